#include "station/ui/StationMode.h"

#include "control/ContinuousTesting.h"
#include "control/TestCommands.h"
#include "control/TestHost.h"
#include "control/ViewState.h"
#include "history/HistoryDatabase.h"
#include "history/ResultsHistory.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "record/CVelkDoc.h"
#include "record/DocumentController.h"
#include "report/PrintJob.h"
#include "report/ReportPrinter.h"
#include "report/ui/DefaultPrinter.h"
#include "station/UnitFiles.h"
#include "station/UnitHistory.h"
#include "station/ui/OperatorDialog.h"
#include "station/ui/StationPanel.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace {

// The panel covers the top of the pages: the field, the last test, the verdict and its items.
constexpr int kPanelHeight = 380;
// How long the verdict waits for the history's answer about the unit's last test, which has had the
// tests' time already.
constexpr int kHistoryWaitMs = 5;
// How long station mode's start waits for the history's writer.
constexpr int kWriterWaitMs = 2000;

// The boxes of a unit's tests and files: no dialog in the loop. The questions before the start
// tests are answered yes (scanning the unit was the operator's yes); the other texts are kept, to
// be shown in the panel.
class CollectedBoxes : public MessageSink {
public:
    MsgResult show(const QString &text, const QString &, MsgIcon icon, MsgButtons buttons) override
    {
        if (icon == MsgIcon::Question)
            return buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel ? MsgResult::Ok
                                                                                : MsgResult::Yes;
        texts << text;
        return DefaultAnswer(buttons);
    }
    QStringList texts;
};

// The save of a unit: its own file, the product record as the scan made it.
class UnitSavePath : public FileDialogs {
public:
    explicit UnitSavePath(const QString &path) : path(path) {}
    QString askOpenPath() override { return QString(); }
    QString askSavePath(const QString &) override { return path; }

private:
    QString path;
};

class UnchangedProductRecord : public ProductRecordEditor {
public:
    void editProductRecord(ProductRecord &) override {}
};

} // namespace

// The window's test host as the station's tests see it: everything goes to the window (pages,
// history, strip), and the verdicts are kept for the panel.
class StationMode::Host : public TestHost {
public:
    explicit Host(TestHost &inner) : inner(inner) {}
    ViewState &state() override { return inner.state(); }
    bool runLink(LinkOperation operation) override { return inner.runLink(operation); }
    bool runCheckedLink(LinkOperation acquisition, bool &checked,
                        const std::function<void()> &checkPassed) override
    {
        return inner.runCheckedLink(acquisition, checked, checkPassed);
    }
    bool linkCancelled() override { return inner.linkCancelled(); }
    void beginWaitCursor() override { inner.beginWaitCursor(); }
    void endWaitCursor() override { inner.endWaitCursor(); }
    void switchToPage(int page) override { inner.switchToPage(page); }
    void drawPage(int page) override { inner.drawPage(page); }
    void setModified() override { inner.setModified(); }
    void testCompleted(SectionFlags section) override { inner.testCompleted(section); }
    void showVerdict(const Verdict &verdict) override
    {
        verdicts.push_back(verdict);
        inner.showVerdict(verdict);
    }
    int setTimer(int id, int milliseconds) override { return inner.setTimer(id, milliseconds); }
    void killTimer(int handle) override { inner.killTimer(handle); }
    void testEnded() override { inner.testEnded(); }

    std::vector<Verdict> verdicts;

private:
    TestHost &inner;
};

StationMode::StationMode(QMainWindow *window, QWidget *pages, TestHost &host, CVelkDoc &doc, Hooks hooks)
    : window(window), pages(pages), viewHost(host), doc(doc), hooks(std::move(hooks)),
      host(std::make_unique<Host>(host))
{
    DefineTestCommands(commands, *this->host);
}

StationMode::~StationMode()
{
    delete stationPanel;
    delete operatorName;
}

bool StationMode::enter(bool remember)
{
    if (on)
        return true;
    ViewState &state = viewHost.state();
    if (state.testRunning)
        return false;
    OnStopContinuous(viewHost);
    if (hooks.saveModified && !hooks.saveModified())
        return false;
    QString name = state.product.inspector;
    if (!AskOperatorName(window, &name))
        return false;
    state.product.inspector = name;

    config = ReadStationSettings();
    if (remember)
        config.enabled = true;
    // Every key is written, so the settings file shows what a station can set.
    WriteStationSettings(config);
    configProblem.clear();
    if (!ParseStationTests(config.tests, &testCommands, &configProblem))
        configProblem += tx(" Every code is refused.", "所有编码都被拒绝。");
    stationLoop = std::make_unique<StationLoop>(config.scanPattern);
    if (configProblem.isEmpty())
        configProblem = stationLoop->scanPattern().patternProblem();
    // The units tested before are looked up in the database, which has their rows once the writer
    // is done: waited for here, once, rather than at a unit.
    testedHere.clear();
    hooks.history().waitUntilIdle(kWriterWaitMs);

    stationPanel = new StationPanel(pages);
    connect(stationPanel, &StationPanel::scanned, this, &StationMode::scan);
    connect(stationPanel, &StationPanel::acknowledged, this, &StationMode::acknowledge);
    stationPanel->showProblem(configProblem);
    placePanel();
    stationPanel->warmUp();
    pages->installEventFilter(this);
    stationPanel->show();
    stationPanel->raise();

    operatorName = new QToolButton(window->statusBar());
    operatorName->setObjectName(QStringLiteral("OperatorButton"));
    operatorName->setAutoRaise(true);
    operatorName->setFocusPolicy(Qt::NoFocus);
    operatorName->setToolTip(tx("Click to change the operator", "单击以更换操作员"));
    connect(operatorName, &QToolButton::clicked, this, &StationMode::changeOperator);
    window->statusBar()->insertPermanentWidget(0, operatorName);
    operatorName->show();
    showOperator();

    on = true;
    stationPanel->readyForScan();
    if (hooks.refresh)
        hooks.refresh();
    return true;
}

void StationMode::leave(bool remember)
{
    if (!on || viewHost.state().testRunning)
        return;
    // A unit whose verdict is up has its files made first.
    if (stationLoop->state() == StationLoop::State::Keeping)
        keepFiles();
    on = false;
    pages->removeEventFilter(this);
    delete stationPanel;
    if (operatorName) {
        window->statusBar()->removeWidget(operatorName);
        delete operatorName;
    }
    if (remember) {
        config.enabled = false;
        WriteStationSettings(config);
    }
    if (hooks.refresh)
        hooks.refresh();
}

void StationMode::placePanel()
{
    if (stationPanel)
        stationPanel->setGeometry(0, 0, pages->width(), std::min(kPanelHeight, pages->height()));
}

bool StationMode::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pages && event->type() == QEvent::Resize)
        placePanel();
    return QObject::eventFilter(watched, event);
}

void StationMode::showOperator()
{
    if (operatorName)
        operatorName->setText(tx("Operator: %1", "操作员：%1").arg(viewHost.state().product.inspector));
}

void StationMode::changeOperator()
{
    if (!on || (stationLoop->state() != StationLoop::State::Ready &&
                stationLoop->state() != StationLoop::State::Halted))
        return;
    QString name = viewHost.state().product.inspector;
    if (AskOperatorName(window, &name))
        viewHost.state().product.inspector = name;
    showOperator();
    if (stationPanel)
        stationPanel->unitField()->setFocus();
}

void StationMode::scan(const QString &code)
{
    if (!on)
        return;
    ViewState &state = viewHost.state();
    QString reason = configProblem;
    if (!reason.isEmpty() || !stationLoop->scan(code, state.product.type, &reason)) {
        stationPanel->showRefusal(reason);
        beep();
        return;
    }
    const ScannedUnit &unit = stationLoop->unit();
    // A repetition started from the menus meanwhile would measure into the unit's document.
    OnStopContinuous(viewHost);
    // Each unit is a document of its own: nothing of the last one is saved with it.
    if (hooks.newDocument)
        hooks.newDocument();
    state.product.type = unit.type;
    state.product.number = unit.number;
    if (operatorName)
        operatorName->setEnabled(false);
    lookUpPreviousTest();
    stationPanel->showTesting(unit.serial, QString());
    if (hooks.refresh)
        hooks.refresh();
    runTests();
}

void StationMode::lookUpPreviousTest()
{
    const ScannedUnit &unit = stationLoop->unit();
    knownPrevious.reset();
    const auto here = testedHere.find(UnitHistoryKey(unit));
    if (here != testedHere.end()) {
        knownPrevious = here->second;
        return;
    }
    ResultsHistory &history = hooks.history();
    // A history that cannot be written now is not waited for at every unit.
    if (history.failing())
        return;
    // A lookup left over from the last unit ends first (one connection at a time), and its answer
    // is no longer shown.
    if (lookupPoll)
        lookupPoll->stop();
    if (lookup.valid())
        lookup.wait();
    lookup = std::async(std::launch::async, LookUpPreviousTest, history.settings(), unit,
                        QStringLiteral("orvalt-station-%1").arg(++lookups));
}

QString StationMode::previousTestText()
{
    if (knownPrevious)
        return PreviousTestText(*knownPrevious, QDate::currentDate());
    if (!lookup.valid())
        return hooks.history().failing() ? tx("The history cannot be read now.", "现在无法读取历史记录。")
                                         : QString();
    // The lookup ran while the unit was tested; one that has not answered by the verdict does not
    // hold it up, and its answer is shown when it comes.
    if (lookup.wait_for(std::chrono::milliseconds(kHistoryWaitMs)) != std::future_status::ready) {
        showLookupWhenDone();
        return QString();
    }
    return lookupText(lookup.get());
}

QString StationMode::lookupText(const PreviousTestLookup &found) const
{
    if (!found.ok)
        return tx("The history cannot be read: %1", "无法读取历史记录：%1").arg(found.error);
    return found.found ? PreviousTestText(*found.found, QDate::currentDate()) : QString();
}

void StationMode::showLookupWhenDone()
{
    if (!lookupPoll) {
        lookupPoll = new QTimer(this);
        lookupPoll->setInterval(10);
        connect(lookupPoll, &QTimer::timeout, this, [this] {
            if (!lookup.valid()) {
                lookupPoll->stop();
                return;
            }
            if (lookup.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return;
            lookupPoll->stop();
            const QString text = lookupText(lookup.get());
            // Only while the panel still shows the unit it was asked about.
            if (stationPanel && on && lookupSerial == stationLoop->unit().serial) {
                previousText = text;
                stationPanel->showPrevious(text);
            }
        });
    }
    lookupSerial = stationLoop->unit().serial;
    lookupPoll->start();
}

void StationMode::runTests()
{
    const ScannedUnit unit = stationLoop->unit();
    hooks.history().setUnitSerial(unit.serial);
    host->verdicts.clear();
    CollectedBoxes boxes;
    bool complete = true;
    {
        ScopedMessageSink scoped(&boxes);
        for (int command : testCommands) {
            const std::size_t before = host->verdicts.size();
            // A test command hands over its verdict only when every step of it succeeded.
            if (!commands.execute(command) || host->verdicts.size() == before) {
                complete = false;
                break;
            }
        }
    }
    // The window's rows of these tests are made now, with the serial, before it is taken back.
    hooks.history().setUnitSerial(QString());

    StationVerdict result;
    if (complete) {
        result = CombineStationVerdicts(host->verdicts);
    } else {
        result.outcome = StationOutcome::NotTested;
        result.reason = !boxes.texts.isEmpty() ? boxes.texts.join('\n')
                        : viewHost.linkCancelled()
                            ? tx("The test was cancelled: nothing is kept of this unit.",
                                 "测试已取消：此产品的结果不保存。")
                            : tx("A test did not complete: nothing is kept of this unit.",
                                 "有测试没有完成：此产品的结果不保存。");
    }
    stationLoop->testsEnded(result);
    previousText = previousTestText();
    if (result.outcome != StationOutcome::NotTested)
        testedHere[UnitHistoryKey(unit)] = PreviousTest{result.outcome, QDateTime::currentDateTime()};
    stationPanel->showVerdict(result, unit.serial, previousText);
    if (result.outcome == StationOutcome::Fail && config.failSound)
        beep();
    // The verdict is on the screen before anything is written.
    stationPanel->repaint();
    if (verdictShown)
        verdictShown();
    if (!on)
        return;
    if (stationLoop->state() == StationLoop::State::Keeping) {
        QTimer::singleShot(0, this, &StationMode::keepFiles);
        return;
    }
    // What the unit's completed steps measured is in the history; the document keeps nothing of a
    // unit that was not tested, so nothing asks to save it later.
    if (hooks.newDocument)
        hooks.newDocument();
    if (operatorName)
        operatorName->setEnabled(true);
    stationPanel->readyForScan();
    if (hooks.refresh)
        hooks.refresh();
}

void StationMode::keepFiles()
{
    if (!on || stationLoop->state() != StationLoop::State::Keeping)
        return;
    const QStringList failures = writeFiles();
    stationLoop->filesKept(failures);
    stationPanel->showFailures(failures);
    if (!failures.isEmpty())
        beep();
    if (operatorName)
        operatorName->setEnabled(true);
    stationPanel->readyForScan();
    if (hooks.refresh)
        hooks.refresh();
}

QStringList StationMode::writeFiles()
{
    QStringList failures;
    ViewState &state = viewHost.state();
    const ScannedUnit &unit = stationLoop->unit();
    const QDate today = QDate::currentDate();
    const UnitFiles files = NextUnitFiles(config.folder, unit.type, today, unit.number);
    // Taken before the save, which drops the input-start results that the report shows.
    const ReportJob job = MakeReportJob(state);
    const QString folder = QFileInfo(files.document).absolutePath();
    const bool folderMade = QDir().mkpath(folder);
    if (!folderMade) {
        failures << tx("Cannot make the folder \"%1\": the document was not saved.",
                       "无法建立文件夹“%1”：文档没有保存。")
                        .arg(QDir::toNativeSeparators(folder));
    } else {
        CollectedBoxes boxes;
        ScopedMessageSink scoped(&boxes);
        UnitSavePath path(files.document);
        UnchangedProductRecord unchanged;
        DocumentController controller(doc, path, unchanged);
        controller.saved = hooks.saved;
        controller.titleChanged = hooks.titleChanged;
        if (!controller.fileSaveAs())
            failures << (boxes.texts.isEmpty() ? tx("The document was not saved.", "文档没有保存。")
                                               : boxes.texts.join('\n'));
    }
    if (config.pdf) {
        QString reason;
        if (!folderMade || !WriteReportPdf(files.report, job, DefaultReportPageLayout(), today, &reason))
            failures << tx("Cannot write the report to \"%1\".\n%2", "无法把报告写入“%1”。\n%2")
                            .arg(QDir::toNativeSeparators(files.report), reason);
    }
    if (config.print) {
        QString reason;
        if (!PrintReportOnDefaultPrinter(job, today, &reason))
            failures << tx("Cannot print the report.\n%1", "无法打印报告。\n%1").arg(reason);
    }
    return failures;
}

void StationMode::acknowledge()
{
    if (!on)
        return;
    stationLoop->acknowledge();
    stationPanel->showFailures({});
    stationPanel->readyForScan();
}
