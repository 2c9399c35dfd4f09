#pragma once
#include "platform/MessageSink.h"

#include <QString>

// What a link operation shows while it runs: the status pane, the transfer progress bar, the
// operator prompt of the start tests and its boxes. The GUI implementation paints each change at
// once; tests record the calls. When an operation runs on the link thread, every call but
// cancelRequested() is carried over to the GUI thread, in order.
class LinkUi {
public:
    virtual ~LinkUi() = default;

    // Pane 0 of the status bar, repainted at once.
    virtual void setStatusText(const QString &text) = 0;
    // Moves the progress bar over the status bar's first pane.
    virtual void placeProgress() = 0;
    // Shows or hides the bar and repaints it.
    virtual void showProgress(bool visible) = 0;
    virtual void setProgressRange(int low, int high) = 0;
    virtual void setProgressStep(int step) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual void stepProgress() = 0;

    // Replaces the prompt text without repainting.
    virtual void setPromptText(const QString &text) = 0;
    // Creates the prompt window centred in the view, unless one exists.
    virtual void showPrompt() = 0;
    virtual void repaintPrompt() = 0;
    virtual void removePrompt() = 0;
    // True once the operator cancelled the prompt; may be called from any thread.
    virtual bool cancelRequested() = 0;

    virtual void beep() = 0;
    virtual MsgResult message(const QString &text, const QString &caption, MsgIcon icon, MsgButtons buttons)
    {
        return showMessage(text, caption, icon, buttons);
    }

    // The screen calls between the two wait until the second, in order; on the link thread, the
    // GUI thread shows them anyway once they have waited some 10 to 30 ms. The window then
    // repaints while the mainframe answers, not while the command byte is on its way to it.
    virtual void holdScreen() {}
    virtual void releaseScreen() {}

    // Around an operation run on the link thread (GUI thread): keep input away from the main
    // window, reset the cancel request.
    virtual void beginTransaction() {}
    virtual void endTransaction() {}
};

// Shows nothing; boxes still go to the message sink. The default until the GUI installs its own.
class NullLinkUi : public LinkUi {
public:
    void setStatusText(const QString &) override {}
    void placeProgress() override {}
    void showProgress(bool) override {}
    void setProgressRange(int, int) override {}
    void setProgressStep(int) override {}
    void setProgressPosition(int) override {}
    void stepProgress() override {}
    void setPromptText(const QString &) override {}
    void showPrompt() override {}
    void repaintPrompt() override {}
    void removePrompt() override {}
    bool cancelRequested() override { return false; }
    void beep() override {}
};

// The user interface the test commands hand to the link; the main frame installs the GUI one.
LinkUi &linkUi();
void setLinkUi(LinkUi *ui);
