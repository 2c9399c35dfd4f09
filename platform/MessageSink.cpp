/*
 * Sends message boxes through one replaceable global sink, with a static printing sink behind it,
 * so the pointer is never null. An installed sink is not owned and must stay alive until it is
 * replaced.
 */
#include "platform/MessageSink.h"

#include <cstdio>

namespace {
PrintingMessageSink g_printingSink;
MessageSink *g_sink = &g_printingSink;

} // namespace

MessageSink &messages()
{
    return *g_sink;
}

void setMessageSink(MessageSink *sink)
{
    g_sink = sink ? sink : &g_printingSink;
}

MsgResult DefaultAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel: return MsgResult::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgResult::Yes;
    }
    return MsgResult::Ok;
}

MsgResult showMessage(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons)
{
    return messages().show(text, caption, icon, buttons);
}

MsgResult PrintingMessageSink::show(const QString &text, const QString &caption, MsgIcon, MsgButtons buttons)
{
    const QString title = caption.isEmpty() ? QStringLiteral("Orvalt") : caption;
    std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    return DefaultAnswer(buttons);
}

// The old sink is read before the body replaces it. Nested scopes must end in reverse order, or an
// outer sink comes back too early.
ScopedMessageSink::ScopedMessageSink(MessageSink *sink) : previous(&messages())
{
    setMessageSink(sink);
}

ScopedMessageSink::~ScopedMessageSink()
{
    setMessageSink(previous);
}
