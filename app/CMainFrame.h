#pragma once
#include "control/CommandTable.h"
#include "control/Options.h"
#include "history/ResultsHistory.h"
#include "history/ui/HistoryWindow.h"
#include "live/LivePublisher.h"
#include "record/CVelkDoc.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CVelkView;
class DocumentController;
class DocumentSession;
class EngineerAccess;
class LockKeyReader;
class QLabel;
class QMenu;
class QProgressBar;
class QtLinkUi;
class ReportPrinting;
class StationMode;
class QShortcut;
class QTimer;
class PreviousUnitMark;
class VerdictStrip;

// The program's only top-level window: fixed 800 x 600 at the top-left corner, with the menu bar,
// the keys, the tool bar, the status bar and the hidden progress bar. It holds the one document
// and the one view for the whole run; every menu item, key and button goes through commands().
class CMainFrame : public QMainWindow, public HistoryNotices {
    Q_OBJECT
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    static constexpr int kProgressWindowId = 151;

    explicit CMainFrame(QWidget *parent = nullptr);
    ~CMainFrame() override;

    CommandTable &commands() { return commandTable; }
    CVelkDoc &document() { return doc; }
    DocumentController &documentController();
    CVelkView &view() { return *velkView; }
    // The process-wide progress bar: a hidden child at (80, 530)-(330, 550).
    QProgressBar *progressWindow() const { return progress; }
    using QMainWindow::statusBar;
    // Puts a text into the status bar's message pane (0) until the next prompt or text.
    void setMessagePaneText(const QString &text);
    QString messagePaneText() const;
    // Shows the idle text "就绪" / "Ready" in the message pane.
    void showReady();
    // The results history says in the message pane that it failed or is back.
    void showHistoryNotice(const QString &text) override;
    // Results that could be kept nowhere: a notice at the foot of the page that no verdict or
    // prompt replaces, gone once the results are kept again (an empty text).
    void showHistoryAlarm(const QString &text) override;
    // That notice, null before the first one; hidden when there is none.
    QLabel *historyAlarm() const { return historyAlarmLabel; }

    // Every completed test of the window goes into it (the rows of tests that just completed
    // are made first).
    ResultsHistory &resultsHistory()
    {
        recordPendingRows();
        return *history;
    }
    // The publisher of the results and the bench's state to the plant's broker; null without a
    // "Mqtt" section in the settings.
    LivePublisher *livePublisher() const { return live.get(); }
    // The History window (View menu), made when it is first asked for; null before.
    HistoryWindow *historyWindow() const { return historyView; }
    void showHistoryWindow();

    // Keeps the caption "<document title> - Orvalt" in step with the document.
    void updateTitle();
    // Re-evaluates every command's enable and check rule for the menus and the tool bar; call it
    // after a state change that happened outside a command.
    void refreshCommandUi();

    // Start-up and dropped files: a new document, or the document at a path. A failing open has
    // already been reported when it returns false.
    bool newDocument();
    bool openDocumentFile(const QString &path);

    // Asked when the window is about to close (the save question); the window stays on false.
    std::function<bool()> canClose = [] { return true; };

    // SIGTERM or SIGHUP: the window closes as Exit closes it, but asks nothing. A modified document
    // is kept as a recovery copy (offered at the next start), the settings are written, an open
    // box or dialog is closed, and a test under way is cancelled and closes the window when it
    // ends.
    void endBySignal();
    // Writes the settings when one has changed since they were last written.
    void storeChangedSettings();

    // The menu item and the tool-bar button of a command, null when there is none.
    QAction *menuAction(int id) const;
    QAction *toolBarAction(int id) const;
    QLabel *indicatorPane(int index) const { return indicators[index]; }
    // The pane before CAP with the product's type and number.
    QLabel *productRecordPane() const { return productPane; }
    // The last test's verdict under the page (made when first asked for).
    VerdictStrip *verdictStrip();
    // Over the page while continuous testing is held: the results shown are the unit before's.
    PreviousUnitMark *previousUnitMark() const { return previousMark; }
    // Station mode (View menu, orvalt --station); `remember` keeps it on for the next start.
    bool enterStationMode(bool remember);
    StationMode &station() { return *stationMode; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    QMenu *createPopupMenu() override;

private:
    void buildMenus();
    void buildAccelerators();
    void buildToolBar();
    void buildStatusBar();
    void defineCommands();
    void refreshActions(const std::multimap<int, QAction *> &actions, bool withChecks);
    void refreshIndicators();
    void refreshProductPane();
    // Says in the status bar when continuous testing is held after a failed test, and marks the
    // strip and the page as the unit before's until a test completes.
    void followHeldState();
    void markPreviousUnit(bool previous);
    // Makes the rows of the tests completed since the window was last idle and lets the results
    // history's writer start on them, once the window is idle.
    void releaseHistoryWhenIdle();
    void letHistoryGo();
    void recordPendingRows();
    // Readies, one step at a time once the window is on the screen and its event loop waits,
    // what a test uses for the first time: its page, the verdict strip, the wait cursor, the
    // progress bar. Start-up shows the window first; the first test finds them ready.
    void warmUpStep();
    // Tells the broker what the bench does now (testing, held, idle); nothing when unchanged.
    void publishBenchState();

    CommandTable commandTable;
    CVelkDoc doc;
    std::unique_ptr<DocumentSession> documents;
    std::unique_ptr<ResultsHistory> history;
    std::unique_ptr<LivePublisher> live;
    QPointer<HistoryWindow> historyView;
    CVelkView *velkView = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *productPane = nullptr;
    VerdictStrip *verdict = nullptr;
    QLabel *historyAlarmLabel = nullptr;
    PreviousUnitMark *previousMark = nullptr;
    bool held = false;
    QString heldText;
    // What the product pane shows, so that an unchanged record costs nothing.
    bool productShown = false;
    int shownNumber = 0;
    QString shownType;
    QLabel *indicators[3] = {};
    std::unique_ptr<LockKeyReader> lockKeys;
    std::unique_ptr<ReportPrinting> printing;
    std::unique_ptr<StationMode> stationMode;
    // Who is at the bench: the commands that change results ask for the engineer password.
    std::unique_ptr<EngineerAccess> access;
    // What a protected command found before it ran, for its entry in the audit trail.
    QString limitsBefore;
    QString optionsBefore;
    QString resultOptionsText() const;
    QTimer *idleTimer = nullptr;
    QTimer *historyRelease = nullptr;
    // A completed test's results, as they were when it completed: its row (its verdict, the
    // port's device, a new uid) is made when the window is next idle, after the page is shown.
    struct PendingRow {
        SectionFlags section;
        TestRecord record;
        ProductRecord product;
        QString port;
        QDateTime completedAt;
    };
    std::vector<PendingRow> pendingRows;
    std::multimap<int, QAction *> menuActions;
    std::multimap<int, QAction *> toolActions;
    // The window was asked to close while a test ran.
    bool closePending = false;
    // Ended by a signal: closing asks nothing and keeps a modified document as a recovery copy.
    bool endingBySignal = false;
    QtLinkUi *link = nullptr;
    StoredSettings storedSettings;
    // The next warm-up step; -1 before the window's first paint.
    int warmUpNext = -1;
};
