// The station under faults: each row of the table makes one fault on a bench of its own, runs the
// real program against it and checks what must hold, so that a bad unit is never passed, no
// result passes for what it is not, and nothing the operator did is lost when the program is ended
// from outside.
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "app/GuiMessageSink.h"
#include "control/CommandIds.h"
#include "history/HistoryQueue.h"
#include "history/HistoryRow.h"
#include "history/ResultsHistory.h"
#include "pages/ui/CVelkView.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"
#include "record/DocumentFile.h"
#include "record/ui/CProductRecordDialog.h"
#include "sim/PtyServer.h"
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
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// What the window does in its process before it waits for the signal, as ORVALT_WINDOW_STEPS
// names them: "plus-one" (Ctrl+A), "test" (F3 against the simulated mainframe), "ask" (Exit,
// which puts up the save question), "continuous" (continuous input testing at the real line
// rate, so that the signal mostly comes while a test talks to the mainframe).
constexpr char kWindowProgram[] = "ReliabilityWindow.DISABLED_RunsUntilASignalEndsIt";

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
    QString configFolder() const { return dir.filePath("config"); }
    QString dataFolder() const { return dir.filePath("data"); }
    QString settingsFile() const { return settingsFolder() + "/Orvalt.ini"; }
    QString recoveryCopy() const { return settingsFolder() + "/Orvalt-recovery.vlk"; }
    int storedNumber() const { return IniSettingsStore(settingsFile()).readInt("INI", "Number", -1); }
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

    // The window in a process of its own, ended by `signal` once it has done the steps; false
    // when it never got ready.
    bool runWindow(const QString &steps, int signal)
    {
        QProcess window;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVALT_WINDOW_STEPS", steps);
        env.insert("ORVALT_WINDOW_CONFIG", configFolder());
        env.insert("ORVALT_WINDOW_DATA", dataFolder());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        window.setProcessEnvironment(env);
        window.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=") + kWindowProgram, "--gtest_also_run_disabled_tests"});
        QByteArray out;
        const bool ready = testsupport::processEventsUntil([&] {
            window.waitForReadyRead(50);
            out += window.readAllStandardOutput();
            return out.contains("window ready") || window.state() == QProcess::NotRunning;
        });
        if (ready && out.contains("window ready"))
            ::kill(pid_t(window.processId()), signal);
        else
            window.kill();
        EXPECT_TRUE(window.waitForFinished(30000));
        out += window.readAllStandardOutput();
        windowExitedNormally = window.exitStatus() == QProcess::NormalExit;
        windowExit = window.exitCode();
        windowSaid = QString::fromUtf8(out + window.readAllStandardError());
        return out.contains("window ready");
    }

    // The next start of the window, in this process, with the operator's answers to its boxes.
    void startAgain(std::vector<MsgResult> answers, const std::function<void(CMainFrame &)> &look)
    {
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        const QByteArray data = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configFolder()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataFolder()));
        {
            RecordingMessageSink sink;
            sink.answers = std::move(answers);
            ScopedMessageSink scoped(&sink);
            CVelkApp app(testsupport::binDir() + "orvalt");
            ASSERT_TRUE(app.InitInstance({}, QLocale::Chinese));
            boxes = sink.boxes;
            look(*app.mainFrame());
            app.ExitInstance(0);
        }
        qputenv("XDG_CONFIG_HOME", config);
        qputenv("XDG_DATA_HOME", data);
    }

    std::string windowSays() const
    {
        return QStringLiteral("exit %1%2\n%3")
            .arg(windowExit)
            .arg(windowExitedNormally ? "" : " (by a signal)", windowSaid)
            .toStdString();
    }

    QTemporaryDir dir;
    QProcessEnvironment env = appprocess::HeadlessEnvironment();
    std::unique_ptr<Instrument> instrument;
    appprocess::Outcome outcome;
    QJsonObject json;
    // What a row's fault needs kept while the row runs (a mounted file system).
    std::shared_ptr<void> fault;
    // The window's run of runWindow, and the boxes of its next start.
    bool windowExitedNormally = false;
    int windowExit = -1;
    QString windowSaid;
    std::vector<RecordingMessageSink::Box> boxes;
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

void storeNumber(Station &s, int number)
{
    IniSettingsStore store(s.settingsFile());
    store.writeInt("INI", "Number", number);
    store.writeText("INI", "Type", "T8-36W");
}

// The window ended as Exit ends it: by itself, with status 0.
void endedAsExitEndsIt(const Station &s)
{
    EXPECT_TRUE(s.windowExitedNormally) << s.windowSays();
    EXPECT_EQ(s.windowExit, 0) << s.windowSays();
}

// The recovery copy holds the input test's results, and the next start offers it: Yes opens it as
// the modified, untitled document it was.
void recoveryCopyOffered(Station &s)
{
    ASSERT_TRUE(QFileInfo(s.recoveryCopy()).isFile()) << s.windowSays();
    ProductRecord product;
    auto record = std::make_unique<TestRecord>();
    ASSERT_EQ(DocumentFile::read(testsupport::readFile(s.recoveryCopy()), product, *record),
              DocumentFile::ReadError::None);
    EXPECT_TRUE(record->sectionFlags & SectionInput);
    EXPECT_GT(record->Vrms, 100.0f);
    EXPECT_EQ(product.type, QStringLiteral("T8-36W"));
    const float vrms = record->Vrms;
    s.startAgain({MsgResult::Yes}, [&](CMainFrame &frame) {
        const ViewState &state = frame.view().state();
        EXPECT_TRUE(state.record.sectionFlags & SectionInput);
        EXPECT_EQ(state.record.Vrms, vrms);
        EXPECT_TRUE(frame.document().isModified());
        EXPECT_TRUE(frame.document().pathName().isEmpty());
    });
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.boxes[0].text,
              QStringLiteral("Orvalt 结束时“无标题”有尚未保存的修改，已保留一份恢复副本。\n\n"
                             "是否打开恢复副本？选“否”将丢弃它。"));
    EXPECT_EQ(s.boxes[0].buttons, MsgButtons::YesNo);
    EXPECT_FALSE(QFileInfo::exists(s.recoveryCopy()));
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
        {"SIGTERM after Ctrl+A", "number 41 in the settings, Ctrl+A in the window, then SIGTERM",
         "the program ends by itself with status 0, and the next start shows number 42",
         [](Station &s) {
             storeNumber(s, 41);
             ASSERT_TRUE(s.runWindow("plus-one", SIGTERM)) << s.windowSays();
         },
         [](Station &s) {
             endedAsExitEndsIt(s);
             EXPECT_EQ(s.storedNumber(), 42);
             s.startAgain({}, [](CMainFrame &frame) { EXPECT_EQ(frame.view().state().product.number, 42); });
             EXPECT_TRUE(s.boxes.empty()) << "nothing to recover";
         }},
        {"a crash after Ctrl+A", "number 41 in the settings, Ctrl+A, then SIGKILL",
         "the settings hold 42 already: they are written when they change",
         [](Station &s) {
             storeNumber(s, 41);
             ASSERT_TRUE(s.runWindow("plus-one", SIGKILL)) << s.windowSays();
         },
         [](Station &s) {
             EXPECT_FALSE(s.windowExitedNormally) << s.windowSays();
             EXPECT_EQ(s.storedNumber(), 42);
         }},
        {"SIGTERM with a modified document",
         "an input test (F3) against the simulated mainframe, then SIGTERM",
         "status 0 without a question; a recovery copy beside the settings, offered at the next start",
         [](Station &s) {
             storeNumber(s, 7);
             ASSERT_TRUE(s.runWindow("test", SIGTERM)) << s.windowSays();
         },
         [](Station &s) {
             endedAsExitEndsIt(s);
             recoveryCopyOffered(s);
         }},
        {"SIGTERM during continuous testing", "continuous input testing at the line's rate, then SIGTERM",
         "the test under way ends as its Cancel ends it; status 0 and the recovery copy",
         [](Station &s) {
             storeNumber(s, 7);
             ASSERT_TRUE(s.runWindow("continuous", SIGTERM)) << s.windowSays();
         },
         [](Station &s) {
             endedAsExitEndsIt(s);
             recoveryCopyOffered(s);
         }},
        {"SIGHUP under the save question", "an input test, Exit, and a logout while the save question is up",
         "status 0 without an answer; the recovery copy is kept and offered",
         [](Station &s) {
             storeNumber(s, 7);
             ASSERT_TRUE(s.runWindow("test,ask", SIGHUP)) << s.windowSays();
         },
         [](Station &s) {
             endedAsExitEndsIt(s);
             recoveryCopyOffered(s);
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

// The window of a row, started by the row in a process of its own (see Station::runWindow).
TEST(ReliabilityWindow, DISABLED_RunsUntilASignalEndsIt)
{
    const QStringList steps = qEnvironmentVariable("ORVALT_WINDOW_STEPS").split(',');
    qputenv("XDG_CONFIG_HOME", qgetenv("ORVALT_WINDOW_CONFIG"));
    qputenv("XDG_DATA_HOME", qgetenv("ORVALT_WINDOW_DATA"));
    SimOptions options;
    options.paced = steps.contains("continuous");
    PtyServer server(options);
    ASSERT_TRUE(server.start());
    setPortOverride(QStringLiteral("COM1"), QString::fromStdString(server.slavePath()));
    GuiMessageSink boxes;
    ScopedMessageSink scoped(&boxes);
    CVelkApp app(testsupport::binDir() + "orvalt");
    ASSERT_TRUE(app.InitInstance({}, QLocale::Chinese));
    CMainFrame &frame = *app.mainFrame();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    const auto ready = [] {
        std::printf("window ready\n");
        std::fflush(stdout);
    };
    if (steps.contains("plus-one")) {
        const int before = frame.view().state().product.number;
        QTest::keyClick(&frame, Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(frame.view().state().product.number, before + 1);
    }
    if (steps.contains("test")) {
        QTest::keyClick(&frame, Qt::Key_F3);
        ASSERT_TRUE(testsupport::processEventsUntil(
            [&] { return frame.document().isModified() && !frame.view().state().testRunning; }));
    }
    if (steps.contains("continuous")) {
        frame.commands().execute(Cmd::ContinuousInput);
        // The first test runs inside the command; the signal comes in one of the next ones.
        ASSERT_TRUE(frame.document().isModified());
    }
    if (steps.contains("ask")) {
        // Exit puts up the save question; the signal comes while it waits for an answer.
        QTimer::singleShot(0, &frame, [&frame] { frame.close(); });
        auto *poll = new QTimer(&frame);
        QObject::connect(poll, &QTimer::timeout, [poll, ready] {
            if (QApplication::activeModalWidget()) {
                poll->stop();
                ready();
            }
        });
        poll->start(20);
    } else {
        QTimer::singleShot(0, ready);
    }
    const int code = QApplication::exec();
    app.ExitInstance(code);
    clearPortOverrides();
    EXPECT_EQ(code, 0);
}

} // namespace
