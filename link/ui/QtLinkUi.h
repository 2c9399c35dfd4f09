#pragma once
#include "link/LinkUi.h"
#include "link/ui/PromptWindow.h"

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <atomic>
#include <vector>

class QProgressBar;
class QStatusBar;
class QWidget;

// The link's user interface on the main window: pane 0 of the status bar, the frame's one
// progress bar and the prompt window in the view. While an operation runs on the link thread it
// holds back mouse and key input to the main window (the prompt's Cancel, the controls kept live
// and other windows, such as message boxes, still get theirs); Esc cancels the operation, and a
// close of the main window is refused and announced by closeRequested().
class QtLinkUi : public QObject, public LinkUi {
    Q_OBJECT
public:
    QtLinkUi(QWidget *view, QStatusBar *statusBar, QProgressBar *progress, QObject *parent = nullptr);
    ~QtLinkUi() override;

    void setStatusText(const QString &text) override;
    void placeProgress() override;
    void showProgress(bool visible) override;
    void setProgressRange(int low, int high) override;
    void setProgressStep(int step) override;
    void setProgressPosition(int position) override;
    void stepProgress() override;
    void setPromptText(const QString &text) override;
    void showPrompt() override;
    void repaintPrompt() override;
    void removePrompt() override;
    bool cancelRequested() override { return cancel.load(); }
    void beep() override;
    void beginTransaction() override;
    void endTransaction() override;

    // A key and a control of the main window that keep working during an operation (the stop
    // command of continuous testing).
    void keepLive(QKeyCombination key);
    void keepLive(QWidget *control);

    PromptWindow *promptWindow() const { return prompt; }
    QString promptText() const { return text; }
    void requestCancel() { cancel = true; }
    // Pane 0 of the status bar in global coordinates: the bar left of its permanent indicators.
    QRect statusPaneRect() const;

signals:
    // An operation begins: what the main window offers meanwhile may have changed.
    void transferStarted();
    // The main window was asked to close while an operation ran, and stayed open.
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isLiveKey(const QEvent *event) const;
    bool isLiveControl(const QWidget *w) const;

    QPointer<QWidget> view;
    QPointer<QStatusBar> status;
    QPointer<QProgressBar> progress;
    QPointer<PromptWindow> prompt;
    QString text;
    int step = 1;
    std::atomic<bool> cancel{false};
    bool filtering = false;
    bool arrowPushed = false;
    std::vector<QKeyCombination> liveKeys;
    std::vector<QPointer<QWidget>> liveControls;
};

// Makes a QtLinkUi for the main window the one the test commands use (linkUi()); it lives as long
// as the view.
QtLinkUi *InstallLinkUi(QWidget *view, QStatusBar *statusBar, QProgressBar *progress);
