#pragma once
#include "control/CommandTable.h"
#include "station/StationLoop.h"
#include "station/StationSettings.h"
#include "station/UnitHistory.h"
#include "station/ui/StationPanel.h"

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <vector>

class CVelkDoc;
class QMainWindow;
class QTimer;
class ResultsHistory;
class TestHost;
struct ViewState;

// Station mode: scan a unit, its tests run, its verdict comes up large, its document, report and
// print are made without a question, and the field waits for the next unit. The panel lies over
// the top of the pages and the operator's name sits in the status bar; leaving gives the window
// back as it was.
class StationMode : public QObject {
    Q_OBJECT
public:
    // What the station needs of the window around it.
    struct Hooks {
        // A new document without a question (the records of the last unit go).
        std::function<void()> newDocument;
        // The save question for a modified document, once before station mode starts; false
        // when it was cancelled.
        std::function<bool()> saveModified;
        // The window's results history, with the rows of the tests just completed recorded.
        std::function<ResultsHistory &()> history;
        // A unit's document was written there: its rows get the path, the title follows.
        std::function<void(const QString &path)> saved;
        std::function<void()> titleChanged;
        // The menus, the tool bar and the product pane follow a change of state.
        std::function<void()> refresh;
    };

    // `host` runs the tests as the window's commands do, on the window's records; the panel lies
    // over the top of `pages`.
    StationMode(QMainWindow *window, QWidget *pages, TestHost &host, CVelkDoc &doc, Hooks hooks);
    ~StationMode() override;

    bool active() const { return on; }
    // Starts station mode: the save question, the operator's name, the settings; false when the
    // operator cancelled one of the questions. `remember` writes `enabled` so the next start is
    // in station mode too.
    bool enter(bool remember);
    // Leaves it; `remember` writes `enabled` off.
    void leave(bool remember);

    // A scanned code, as Enter in the unit field hands it over.
    void scan(const QString &code);
    // The operator has read what could not be kept of the last unit.
    void acknowledge();
    // Asks the operator's name again.
    void changeOperator();

    StationPanel *panel() const { return stationPanel; }
    QToolButton *operatorButton() const { return operatorName; }
    const StationLoop &loop() const { return *stationLoop; }
    const StationSettings &stationSettings() const { return config; }
    // The unit's last test is still being looked up in the history.
    bool lookingUp() const { return lookup.valid(); }

    // Called once a unit's verdict is on the screen, before its files are made (the benchmark
    // and the tests watch it).
    std::function<void()> verdictShown;
    // The short sound of a refused code, a failing unit and a file that could not be made.
    std::function<void()> beep = [] { QApplication::beep(); };

private:
    class Host;
    void runTests();
    void keepFiles();
    QStringList writeFiles();
    // Starts looking the unit up in the history while its tests run; a unit tested in this run is
    // known already.
    void lookUpPreviousTest();
    // What the lookup found, waited for a moment at most.
    QString previousTestText();
    QString lookupText(const PreviousTestLookup &found) const;
    void showLookupWhenDone();
    void showOperator();
    void placePanel();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QMainWindow *window;
    QWidget *pages;
    TestHost &viewHost;
    CVelkDoc &doc;
    Hooks hooks;
    bool on = false;
    StationSettings config;
    QString configProblem;
    std::vector<int> testCommands;
    std::unique_ptr<StationLoop> stationLoop;
    std::unique_ptr<Host> host;
    CommandTable commands;
    // The units tested since station mode started, newest verdict first: their rows may still be on
    // their way to the database.
    std::map<QString, PreviousTest> testedHere;
    std::optional<PreviousTest> knownPrevious;
    std::future<PreviousTestLookup> lookup;
    int lookups = 0;
    QTimer *lookupPoll = nullptr;
    QString lookupSerial;
    QPointer<StationPanel> stationPanel;
    QPointer<QToolButton> operatorName;
    QString previousText;
};
