#pragma once
#include <QString>

// A modal message box as the logic sees it. The GUI shows a real box; tests and headless runs
// record or print it.
enum class MsgIcon { None, Error, Warning, Question, Information };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // An empty caption means the application title "Orvalt".
    virtual MsgResult show(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons) = 0;
};

// The sink that boxes go to; the application installs the GUI one, tests install a recorder.
// Without one, boxes are printed.
MessageSink &messages();
void setMessageSink(MessageSink *sink);
// Shortcut for the common error box with an OK button.
MsgResult showMessage(const QString &text, const QString &caption = QString(), MsgIcon icon = MsgIcon::None,
                      MsgButtons buttons = MsgButtons::Ok);
// The answer of a box nobody is asked about: its first button.
MsgResult DefaultAnswer(MsgButtons buttons);

// Prints each box on standard error and answers with the default button; for tools without a window.
class PrintingMessageSink : public MessageSink {
public:
    MsgResult show(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons) override;
};

// Whether the run has no window (a batch run, an export, a report from the command line): a text
// that would send the user to the window's menus or dialogs names the command line's way instead.
bool windowlessRun();
void setWindowlessRun(bool windowless);

// Installs a sink for one scope and puts the previous one back.
class ScopedMessageSink {
public:
    explicit ScopedMessageSink(MessageSink *sink);
    ~ScopedMessageSink();
    ScopedMessageSink(const ScopedMessageSink &) = delete;
    ScopedMessageSink &operator=(const ScopedMessageSink &) = delete;

private:
    MessageSink *previous;
};
