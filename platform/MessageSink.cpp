/*
 * Sends message boxes to one process-wide sink and prints them on standard error when no other
 * sink is installed. showMessage() looks up the sink anew for each box, so a change made by
 * setMessageSink() or a ScopedMessageSink applies from the next box on. Sinks are not owned here,
 * so an installed one must live until it is replaced.
 */
#include "platform/MessageSink.h"

#include <cstdio>

namespace {
PrintingMessageSink g_printingSink;
// Never null, because setMessageSink() turns null into the printing sink; messages() can therefore
// dereference it unchecked.
MessageSink *g_sink = &g_printingSink;
bool g_windowless = false;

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
    // Every line on standard error starts with the program's name, as the command line's own
    // messages do; a caption of its own (a test's name) follows it.
    const QString title =
        caption.isEmpty() || caption == QLatin1String("Orvalt") ? QString() : caption + ": ";
    std::fprintf(stderr, "orvalt: %s%s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    return DefaultAnswer(buttons);
}

bool windowlessRun()
{
    return g_windowless;
}

void setWindowlessRun(bool windowless)
{
    g_windowless = windowless;
}

// The current sink is read before the body replaces it. Nested scopes must end in reverse order,
// or an older sink comes back too early.
ScopedMessageSink::ScopedMessageSink(MessageSink *sink) : previous(&messages())
{
    setMessageSink(sink);
}

ScopedMessageSink::~ScopedMessageSink()
{
    setMessageSink(previous);
}
