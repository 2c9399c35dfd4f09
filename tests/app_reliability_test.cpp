// The station under faults: each row of the table makes one fault on a bench of its own, runs the
// real program against it and checks what must hold, so that a bad unit is never passed and no
// result passes for what it is not.
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "control/CommandIds.h"
#include "history/HistoryQueue.h"
#include "history/HistoryRow.h"
#include "history/ResultsHistory.h"
#include "pages/ui/CVelkView.h"
#include "platform/PortNames.h"
#include "record/DocumentFile.h"
#include "record/ui/CProductRecordDialog.h"
#include "tests/app_fixture.h"
#include "tests/app_process.h"
#include "tests/support/FileFaults.h"
#include "tests/support/HistoryBackend.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// orvalt-sim on a pseudo-terminal of its own, as fast as it can send: the instrument on the line.
class Instrument {
public:
    explicit Instrument(const QStringList &options = {})
    {
        process.start(
            testsupport::binDir() + QStringLiteral("orvalt-sim"),
            QStringList{QStringLiteral("--fast"), QStringLiteral("--marker-delay"), QStringLiteral("20")} +
                options);
        if (process.waitForStarted(5000) && process.waitForReadyRead(5000))
            device = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~Instrument()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
    QProcess process;
    QString device;
};

// One bench: the user's own folders (settings, limits file, history) and what the last run of the
// program left.
struct Station {
    Station()
    {
        QDir().mkpath(settingsFolder());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
    }
    QString settingsFolder() const { return dir.filePath("config/Local AppWizard-Generated Applications"); }
    QString limitsFile() const { return settingsFolder() + "/Orvalt-limits.json"; }
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    // The real instrument's line, started on first use.
    const QString &device()
    {
        if (!instrument)
            instrument = std::make_unique<Instrument>();
        EXPECT_FALSE(instrument->device.isEmpty());
        return instrument->device;
    }

    // `orvalt ARGS --json FILE`; the JSON it wrote is in `json`.
    void runBatch(const QStringList &args)
    {
        const QString file = path("run.json");
        QFile::remove(file);
        outcome = appprocess::RunOrvalt(args + QStringList{"--json", file}, env);
        json = QJsonDocument::fromJson(testsupport::readFile(file)).object();
    }
    std::vector<QVariantList> historyRows(const QString &columns) const
    {
        HistoryBackend probe;
        probe.settings.dataFolder = dir.filePath("data/Orvalt");
        if (!QFileInfo::exists(probe.settings.dataFolder + "/history.sqlite"))
            return {};
        return probe.rows(QStringLiteral("SELECT %1 FROM results ORDER BY recorded_at").arg(columns));
    }
    QString says() const
    {
        return QString::fromUtf8("exit %1, standard error:\n%2").arg(outcome.exitCode).arg(outcome.err);
    }

    QTemporaryDir dir;
    QProcessEnvironment env = appprocess::HeadlessEnvironment();
    std::unique_ptr<Instrument> instrument;
    appprocess::Outcome outcome;
    QJsonObject json;
    // What a row's fault needs kept while the row runs (a mounted file system).
    std::shared_ptr<void> fault;
};

// A row of the fault table: the fault, how it is made, what must hold, then the making (which runs
// the program) and the check of what it left.
struct FaultCase {
    const char *fault;
    const char *made;
    const char *holds;
    std::function<void(Station &)> make;
    std::function<void(Station &)> check;
};

// A line's limits: the unit on the line (power factor 0.98) fails the power factor of its type.
constexpr char kLineLimits[] = "{\n"
                               "  \"version\": 1,\n"
                               "  \"profiles\": [\n"
                               "    {\"type\": \"T8-36W\", \"limits\": {\"PF\": {\"min\": 0.99}}},\n"
                               "  ]\n"
                               "}\n";

QByteArray withoutTrailingComma(const char *text)
{
    return QByteArray(text).replace("}},\n", "}}\n");
}

QStringList unitOnTheLine(Station &s, const char *tests = "input")
{
    return {"--batch", tests, "--com1", s.device(), "--product", "type=T8-36W", "number=17"};
}

// The verdict of every test of the last run's JSON, and the history's rows, say NOT JUDGED with the
// place of the fault; nothing passed or failed.
void notJudgedEverywhere(Station &s, const char *place)
{
    EXPECT_EQ(s.outcome.exitCode, 4) << s.says().toStdString();
    const QJsonArray tests = s.json["tests"].toArray();
    ASSERT_FALSE(tests.isEmpty()) << s.says().toStdString();
    for (const QJsonValue &t : tests) {
        EXPECT_EQ(t["status"].toString(), "completed");
        const QString verdict = t["verdict"].toString();
        EXPECT_TRUE(verdict.startsWith("NOT JUDGED: ")) << verdict.toStdString();
        EXPECT_TRUE(verdict.contains(QLatin1String(place))) << verdict.toStdString();
    }
    EXPECT_EQ(s.json["exitStatus"].toInt(), 4);
    const auto rows = s.historyRows("verdict");
    ASSERT_EQ(rows.size(), std::size_t(tests.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i][0].toString(), tests[qsizetype(i)]["verdict"].toString());
    EXPECT_FALSE(s.outcome.err.contains("PASS")) << s.says().toStdString();
}

TEST(Reliability, EveryFaultOfTheTableIsCaughtAsItsRowSays)
{
    const FaultCase cases[] = {
        {"limits file as the line wrote it", "a T8-36W profile asking for PF 0.99, no fault",
         "the unit with PF 0.98 fails: FAIL, exit status 3",
         [](Station &s) {
             ASSERT_TRUE(testsupport::writeFile(s.limitsFile(), withoutTrailingComma(kLineLimits)));
             s.runBatch(unitOnTheLine(s));
         },
         [](Station &s) {
             EXPECT_EQ(s.outcome.exitCode, 3) << s.says().toStdString();
             EXPECT_EQ(s.json["tests"][0]["verdict"].toString(), "FAIL: PF 0.98 < 0.99");
         }},
        {"no limits file", "a fresh installation", "the built-in default profile judges: PASS, exit status 0",
         [](Station &s) { s.runBatch(unitOnTheLine(s)); },
         [](Station &s) {
             EXPECT_EQ(s.outcome.exitCode, 0) << s.says().toStdString();
             EXPECT_EQ(s.json["tests"][0]["verdict"].toString(), "PASS");
         }},
        {"damaged limits file", "one trailing comma after the last profile",
         "no unit is judged: NOT JUDGED with the line and column, in the JSON, the history and on "
         "standard error; exit status 4",
         [](Station &s) {
             ASSERT_TRUE(testsupport::writeFile(s.limitsFile(), kLineLimits));
             s.runBatch(unitOnTheLine(s, "input,output"));
         },
         [](Station &s) {
             notJudgedEverywhere(s, "line 5, column 4");
             EXPECT_TRUE(s.outcome.err.contains("orvalt: input: NOT JUDGED: ")) << s.says().toStdString();
         }},
        {"damaged limits file, Chinese station", "the trailing comma, LANG=zh_CN.UTF-8",
         "standard error says 未判定; the files keep the one text of every language",
         [](Station &s) {
             ASSERT_TRUE(testsupport::writeFile(s.limitsFile(), kLineLimits));
             s.env.insert("LANG", "zh_CN.UTF-8");
             s.runBatch(unitOnTheLine(s));
         },
         [](Station &s) {
             notJudgedEverywhere(s, "line 5, column 4");
             EXPECT_TRUE(s.outcome.err.contains(QString::fromUtf8("orvalt: input：未判定: ")))
                 << s.says().toStdString();
             EXPECT_TRUE(s.outcome.err.contains(QString::fromUtf8("第 5 行第 4 列")))
                 << s.says().toStdString();
         }},
        {"unreadable limits file", "a folder where the file belongs",
         "NOT JUDGED, exit status 4, whatever the unit measured",
         [](Station &s) {
             ASSERT_TRUE(QDir().mkpath(s.limitsFile()));
             s.runBatch(unitOnTheLine(s));
         },
         [](Station &s) { notJudgedEverywhere(s, "not a plain file"); }},
        {"limits file wrong inside", "a minimum above its maximum",
         "NOT JUDGED naming the profile and the limit, exit status 4",
         [](Station &s) {
             ASSERT_TRUE(testsupport::writeFile(
                 s.limitsFile(),
                 R"({"profiles": [{"type": "T8-36W", "limits": {"PF": {"min": 0.99, "max": 0.9}}}]})"));
             s.runBatch(unitOnTheLine(s));
         },
         [](Station &s) { notJudgedEverywhere(s, "profile 1 (T8-36W)"); }},
        {"simulator and a real device", "--com1 DEVICE --simulate, in either order, and with --com2",
         "refused with exit status 2 and a message; nothing is tested",
         [](Station &s) {
             const QList<QStringList> lines = {{"--com1", "/dev/ttyUSB7", "--simulate"},
                                               {"--simulate", "--com1", "/dev/ttyUSB7"},
                                               {"--simulate", "--com2", "/dev/ttyUSB7"}};
             for (const QStringList &line : lines) {
                 s.runBatch(QStringList{"--batch", "input"} + line);
                 EXPECT_EQ(s.outcome.exitCode, 2) << line.join(' ').toStdString() << s.says().toStdString();
                 EXPECT_TRUE(s.outcome.err.contains("--simulate")) << s.says().toStdString();
                 EXPECT_TRUE(s.json.isEmpty());
             }
             // The window refuses it as well, before it opens.
             s.outcome = appprocess::RunOrvalt({"--simulate", "--com1", "/dev/ttyUSB7"}, s.env);
         },
         [](Station &s) {
             EXPECT_EQ(s.outcome.exitCode, 2) << s.says().toStdString();
             EXPECT_TRUE(s.historyRows("uid").empty());
         }},
        {"simulated results", "--batch input,output --simulate with --pdf",
         "\"simulated\": true at the top of the JSON and in each test; SIMULATED on every report page",
         [](Station &s) {
             s.runBatch({"--batch", "input,output", "--simulate", "--pdf", s.path("unit.pdf")});
         },
         [](Station &s) {
             EXPECT_EQ(s.outcome.exitCode, 0) << s.says().toStdString();
             EXPECT_EQ(s.json["simulated"], QJsonValue(true));
             const QJsonArray tests = s.json["tests"].toArray();
             ASSERT_EQ(tests.size(), 2);
             for (const QJsonValue &t : tests)
                 EXPECT_EQ(t["simulated"], QJsonValue(true));
             const QString text = appprocess::PdfText(s.path("unit.pdf"));
             const qsizetype pages = text.count(QChar('\f'));
             EXPECT_EQ(pages, 4);
             EXPECT_EQ(text.count("SIMULATED"), pages) << text.toStdString();
         }},
        {"real instrument", "--batch input --com1 on the instrument's line with --pdf",
         "\"simulated\": false at the top and in each test; no mark on the report",
         [](Station &s) {
             s.runBatch({"--batch", "input", "--com1", s.device(), "--pdf", s.path("unit.pdf")});
         },
         [](Station &s) {
             EXPECT_EQ(s.outcome.exitCode, 0) << s.says().toStdString();
             EXPECT_EQ(s.json["simulated"], QJsonValue(false));
             EXPECT_EQ(s.json["tests"][0]["simulated"], QJsonValue(false));
             const QString text = appprocess::PdfText(s.path("unit.pdf"));
             EXPECT_EQ(text.count(QChar('\f')), 2);
             EXPECT_FALSE(text.contains("SIMULATED"));
         }},
        {"results kept nowhere", "PostgreSQL down (nothing on port 1) and the data folder full",
         "exit status 5 and the reason on standard error, in the first run as in the next; nothing queued",
         [](Station &s) {
             ASSERT_TRUE(testsupport::writeFile(s.settingsFolder() + "/Orvalt.ini",
                                                "[History]\ndriver=QPSQL\nhost=127.0.0.1\nport=1\n"));
             // A full file system where one can be mounted (as root, which no permission stops); else
             // a folder this user cannot write.
             auto full = std::make_shared<testsupport::SmallFileSystem>(64);
             QString data = s.dir.filePath("data");
             if (full->available()) {
                 data = full->path("data");
                 ASSERT_TRUE(QDir().mkpath(data + "/Orvalt"));
                 ASSERT_TRUE(full->fillLeaving(0));
                 s.fault = full;
             } else {
                 ASSERT_TRUE(QDir().mkpath(data + "/Orvalt"));
                 ASSERT_EQ(::chmod(QFile::encodeName(data + "/Orvalt").constData(), 0500), 0);
             }
             s.env.insert("XDG_DATA_HOME", data);
             s.runBatch({"--batch", "input", "--simulate"});
         },
         [](Station &s) {
             EXPECT_EQ(s.outcome.exitCode, 5) << s.says().toStdString();
             EXPECT_EQ(s.json["exitStatus"].toInt(), 5);
             EXPECT_TRUE(s.outcome.err.contains("The results history cannot be written"))
                 << s.says().toStdString();
             EXPECT_TRUE(s.outcome.err.contains(
                 "1 results were kept neither in the results history nor on this computer"))
                 << s.says().toStdString();
             const QString queue = s.env.value("XDG_DATA_HOME") + "/Orvalt/history-queue.jsonl";
             s.runBatch({"--batch", "input", "--simulate"});
             EXPECT_EQ(s.outcome.exitCode, 5) << s.says().toStdString();
             EXPECT_TRUE(s.outcome.err.contains("The results history cannot be written"))
                 << s.says().toStdString();
             EXPECT_TRUE(HistoryQueue(queue).read().empty());
         }},
    };
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fault << " (" << c.made << "): " << c.holds);
        Station station;
        c.make(station);
        c.check(station);
    }
}

// Answers the window's modal dialogs while it lives, each time one is shown: the product record
// dialog with OK, a file dialog with `file`, and a box fails the test.
class DialogAnswers : public QObject {
public:
    DialogAnswers() { qApp->installEventFilter(this); }
    ~DialogAnswers() override { qApp->removeEventFilter(this); }
    QString file;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() != QEvent::Show || !dialog || !dialog->isModal())
            return false;
        // Once its own event loop runs, which answering may nest the next dialog's in.
        QTimer::singleShot(0, dialog, [this, dialog] {
            if (auto *record = qobject_cast<CProductRecordDialog *>(dialog)) {
                qobject_cast<QPushButton *>(record->control(1))->click();
            } else if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
                files->selectFile(file);
                static_cast<QDialog *>(files)->accept();
            } else {
                if (auto *box = qobject_cast<QMessageBox *>(dialog))
                    ADD_FAILURE() << box->text().toStdString();
                dialog->reject();
            }
        });
        return false;
    }
};

// The window's report as Export PDF writes it, as text.
QString exportedReport(CMainFrame &frame, DialogAnswers &answers, const QString &pdf)
{
    answers.file = pdf;
    QFile::remove(pdf);
    EXPECT_TRUE(frame.commands().execute(Cmd::FileExportPdf));
    return appprocess::PdfText(pdf);
}

TEST(Reliability, TheWindowOnTheSimulatorSaysSoInItsTitleAndOnEveryReportPage)
{
    QTemporaryDir dir;
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CVelkApp app(testsupport::binDir() + "orvalt");
    ASSERT_TRUE(app.InitInstance({"--simulate"}, QLocale::Chinese, &store));
    CMainFrame &frame = *app.mainFrame();
    EXPECT_EQ(testsupport::shownTitle(frame), QString::fromUtf8("无标题 - Orvalt - 模拟主机"));

    DialogAnswers answers;
    ASSERT_TRUE(frame.commands().execute(Cmd::TestInput));
    ASSERT_EQ(frame.view().state().record.sectionFlags, SectionInput);
    QString report = exportedReport(frame, answers, dir.filePath("sim.pdf"));
    EXPECT_EQ(report.count(QChar('\f')), 2);
    EXPECT_EQ(report.count(QString::fromUtf8("模拟")), 2) << report.toStdString();

    // Saved and opened again in this run, the document still says where its results came from; a
    // document this run did not make from the simulator does not.
    answers.file = dir.filePath("sim.vlk");
    ASSERT_TRUE(frame.commands().execute(Cmd::FileSaveAs));
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("sim.vlk")));
    auto record = std::make_unique<TestRecord>(frame.view().state().record);
    ASSERT_TRUE(
        testsupport::writeFile(dir.filePath("bench.vlk"), DocumentFile::write(ProductRecord(), *record)));
    ASSERT_TRUE(frame.openDocumentFile(dir.filePath("bench.vlk")));
    report = exportedReport(frame, answers, dir.filePath("bench.pdf"));
    EXPECT_EQ(report.count(QChar('\f')), 2);
    EXPECT_FALSE(report.contains(QString::fromUtf8("模拟"))) << report.toStdString();
    ASSERT_TRUE(frame.openDocumentFile(dir.filePath("sim.vlk")));
    report = exportedReport(frame, answers, dir.filePath("again.pdf"));
    EXPECT_EQ(report.count(QString::fromUtf8("模拟")), 2) << report.toStdString();
    EXPECT_TRUE(sink.boxes.empty());

    // The port moved to a device of the bench: the title says no more, at once.
    choosePortDevice(QStringLiteral("COM1"), QStringLiteral("/dev/ttyS0"));
    EXPECT_TRUE(testsupport::processEventsUntil(
        [&] { return testsupport::shownTitle(frame) == QString::fromUtf8("sim.vlk - Orvalt"); }, 5000))
        << testsupport::shownTitle(frame).toStdString();
    app.ExitInstance(0);
    clearPortOverrides();
    qunsetenv("XDG_DATA_HOME");
}

// A history row knows whether its results came from the simulated mainframe, by the port's device.
TEST(Reliability, AHistoryRowSaysWhetherTheSimulatorMadeItsResults)
{
    const struct {
        const char *source;
        bool mapped;
        PortSource from;
        bool simulated;
    } cases[] = {
        {"the settings", false, PortSource::Settings, false},
        {"--com1", true, PortSource::CommandLine, false},
        {"--simulate", true, PortSource::Simulator, true},
    };
    TestRecord record;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        clearPortOverrides();
        if (c.mapped)
            setPortOverride(QStringLiteral("COM1"), QStringLiteral("/dev/pts/9"), c.from);
        EXPECT_EQ(MakeHistoryRow(SectionInput, record, ProductRecord(), "COM1", "").simulated, c.simulated);
        EXPECT_FALSE(MakeHistoryRow(SectionInput, record, ProductRecord(), "COM2", "").simulated);
    }
    clearPortOverrides();
}

// What a station script sorts its units by is in the help, in both languages.
TEST(Reliability, TheHelpNamesEveryExitStatusOfABatchRun)
{
    const struct {
        int status;
        const char *english;
        const char *chinese;
    } statuses[] = {
        {3, "3 when every test ran and one failed its acceptance limits",
         "3 表示所有测试都已运行但有测试不符合验收限值"},
        {4, "4 when every test ran\nand one was not judged (NOT JUDGED",
         "4 表示所有测试都已运行\n但有测试未判定"},
        {5,
         "5 when\nthe results of a completed test could be kept neither in the results history nor in its\nqueue",
         "5 表示有已完成测试的结果既未写入测试结果历史记录，\n也未能保存在其本机队列中"},
    };
    for (const char *lang : {"C", "zh_CN.UTF-8"}) {
        const appprocess::Outcome r =
            appprocess::RunOrvalt({"--help"}, appprocess::HeadlessEnvironment(lang));
        EXPECT_EQ(r.exitCode, 0);
        const QString usage = QString::fromUtf8(r.out);
        for (const auto &s : statuses)
            EXPECT_TRUE(usage.contains(QString::fromUtf8(lang[0] == 'C' ? s.english : s.chinese)))
                << lang << " says nothing of " << s.status << ":\n"
                << usage.toStdString();
    }
}

// The results history's faults in the window, made on a window of the test's own: its table.
// Puts the data folder (the SQLite history and its queue) where the test says for one bench.
class DataHome {
public:
    explicit DataHome(const QString &path) : old(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(path));
    }
    ~DataHome() { qputenv("XDG_DATA_HOME", old); }
    DataHome(const DataHome &) = delete;
    DataHome &operator=(const DataHome &) = delete;

private:
    QByteArray old;
};

// One run of the input test as continuous testing repeats it: the repeat timer's tick is the
// test itself, so the run does not wait for the timer.
void repeatInputTest(appfixture::SimulatedBench &bench, int times)
{
    ViewState &state = bench.state();
    state.continuous.continuousActive = 1;
    for (int i = 0; i < times; ++i) {
        if (state.continuous.testTimer != 0)
            bench.view().killTimer(state.continuous.testTimer);
        state.continuous.testTimer = 0;
        ASSERT_TRUE(bench.frame().commands().execute(Cmd::TestInput));
        // The window lets the writer go once it is idle.
        QCoreApplication::processEvents();
    }
}

std::vector<QVariantList> historyRows(const HistorySettings &settings, const QString &sql)
{
    HistoryBackend probe;
    probe.settings = settings;
    return probe.rows(sql);
}

void databaseFileDeletedDuringContinuousTests()
{
    QTemporaryDir data;
    DataHome home(data.path());
    appfixture::SimulatedBench bench;
    ASSERT_TRUE(bench.started && bench.ok);
    ResultsHistory &history = bench.frame().resultsHistory();
    repeatInputTest(bench, 3);
    ASSERT_TRUE(bench.frame().resultsHistory().waitUntilIdle(20000));
    const QString file = history.settings().sqlitePath();
    ASSERT_TRUE(QFile::exists(file));
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    repeatInputTest(bench, 4);
    ASSERT_TRUE(bench.frame().resultsHistory().waitUntilIdle(20000));
    EXPECT_FALSE(history.failing());
    ASSERT_TRUE(QFile::exists(file)) << "the rows after the deletion went nowhere";
    EXPECT_EQ(historyRows(history.settings(), "SELECT COUNT(*) FROM results").front().front().toInt(), 4);
    EXPECT_FALSE(QFile::exists(history.settings().queuePath()));
}

void resultsKeptNowhereInTheWindow()
{
    // The data folder's parent is a file: neither the database nor the queue can be made there.
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("blocker"), "not a folder"));
    DataHome home(dir.filePath("blocker/data"));
    appfixture::SimulatedBench bench;
    ASSERT_TRUE(bench.started && bench.ok);
    CMainFrame &f = bench.frame();
    repeatInputTest(bench, 1);
    ASSERT_TRUE(
        testsupport::processEventsUntil([&] { return f.historyAlarm() && f.historyAlarm()->isVisible(); }));
    const QString alarm = f.historyAlarm()->text();
    EXPECT_TRUE(alarm.contains(QStringLiteral("也无法保存在本机"))) << alarm.toStdString();
    // The next tests' verdicts go to the status bar and the strip; the notice stays, whole.
    repeatInputTest(bench, 3);
    testsupport::processEventsUntil([] { return false; }, 700);
    QLabel *label = f.historyAlarm();
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), alarm);
    EXPECT_TRUE(f.view().rect().contains(label->geometry())) << "the notice is cut off by the window";
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_TRUE(f.resultsHistory().failing());
}

struct WindowFaultCase {
    const char *name;
    const char *made;  // how the fault is made
    const char *holds; // what must hold
    std::function<void()> run;
};

const WindowFaultCase kWindowFaults[] = {
    {"HistoryFileDeleted", "the SQLite file and its -wal and -shm are deleted between continuous tests",
     "it is made anew and every later row is in it, nothing queued",
     databaseFileDeletedDuringContinuousTests},
    {"HistoryKeptNowhereWindow",
     "neither the database nor the queue can be made (the data folder's parent is a file)",
     "a notice says so at the page's foot and stays, whole, through the next verdicts",
     resultsKeptNowhereInTheWindow},
};

void PrintTo(const WindowFaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReliabilityWindow : public ::testing::TestWithParam<WindowFaultCase> {};

TEST_P(ReliabilityWindow, FaultOfTheHistoryIsSurvived)
{
    const WindowFaultCase &c = GetParam();
    SCOPED_TRACE(std::string(c.made) + " -> " + c.holds);
    c.run();
}

INSTANTIATE_TEST_SUITE_P(Faults, ReliabilityWindow, ::testing::ValuesIn(kWindowFaults),
                         [](const ::testing::TestParamInfo<WindowFaultCase> &info) {
                             return info.param.name;
                         });

} // namespace
