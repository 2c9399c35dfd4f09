// The station under faults: each row of the table makes one fault on a bench of its own, runs the
// real program against it and checks what must hold, so that nothing the operator did is lost
// when the program is ended from outside.
#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "app/GuiMessageSink.h"
#include "control/CommandIds.h"
#include "pages/ui/CVelkView.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"
#include "record/DocumentController.h"
#include "record/DocumentFile.h"
#include "sim/PtyServer.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// What the window does in its process before it waits for the signal, as ORVALT_WINDOW_STEPS
// names them: "plus-one" (Ctrl+A), "test" (F3 against the simulated mainframe), "ask" (Exit,
// which puts up the save question), "continuous" (continuous input testing at the real line
// rate, so that the signal mostly comes while a test talks to the mainframe).
constexpr char kWindowProgram[] = "ReliabilityWindow.DISABLED_RunsUntilASignalEndsIt";

// One bench: the user's own folders (settings, history) and what the last run left.
struct Station {
    Station() { QDir().mkpath(settingsFolder()); }
    QString configFolder() const { return dir.filePath("config"); }
    QString dataFolder() const { return dir.filePath("data"); }
    QString settingsFolder() const { return configFolder() + "/Local AppWizard-Generated Applications"; }
    QString settingsFile() const { return settingsFolder() + "/Orvalt.ini"; }
    QString recoveryCopy() const { return settingsFolder() + "/Orvalt-recovery.vlk"; }
    int storedNumber() const { return IniSettingsStore(settingsFile()).readInt("INI", "Number", -1); }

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
        exitedNormally = window.exitStatus() == QProcess::NormalExit;
        exitCode = window.exitCode();
        said = QString::fromUtf8(out + window.readAllStandardError());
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

    std::string says() const
    {
        return QStringLiteral("exit %1%2\n%3")
            .arg(exitCode)
            .arg(exitedNormally ? "" : " (by a signal)", said)
            .toStdString();
    }

    QTemporaryDir dir;
    bool exitedNormally = false;
    int exitCode = -1;
    QString said;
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

void storeNumber(Station &s, int number)
{
    IniSettingsStore store(s.settingsFile());
    store.writeInt("INI", "Number", number);
    store.writeText("INI", "Type", "T8-36W");
}

// The window ended as Exit ends it: by itself, with status 0.
void endedAsExitEndsIt(const Station &s)
{
    EXPECT_TRUE(s.exitedNormally) << s.says();
    EXPECT_EQ(s.exitCode, 0) << s.says();
}

// The recovery copy holds the input test's results, and the next start offers it: Yes opens it as
// the modified, untitled document it was.
void recoveryCopyOffered(Station &s)
{
    ASSERT_TRUE(QFileInfo(s.recoveryCopy()).isFile()) << s.says();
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

} // namespace

TEST(Reliability, EveryFaultOfTheTableIsCaughtAsItsRowSays)
{
    const FaultCase cases[] = {
        {"SIGTERM after Ctrl+A", "number 41 in the settings, Ctrl+A in the window, then SIGTERM",
         "the program ends by itself with status 0, and the next start shows number 42",
         [](Station &s) {
             storeNumber(s, 41);
             ASSERT_TRUE(s.runWindow("plus-one", SIGTERM)) << s.says();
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
             ASSERT_TRUE(s.runWindow("plus-one", SIGKILL)) << s.says();
         },
         [](Station &s) {
             EXPECT_FALSE(s.exitedNormally) << s.says();
             EXPECT_EQ(s.storedNumber(), 42);
         }},
        {"SIGTERM with a modified document",
         "an input test (F3) against the simulated mainframe, then SIGTERM",
         "status 0 without a question; a recovery copy beside the settings, offered at the next start",
         [](Station &s) {
             storeNumber(s, 7);
             ASSERT_TRUE(s.runWindow("test", SIGTERM)) << s.says();
         },
         [](Station &s) {
             endedAsExitEndsIt(s);
             recoveryCopyOffered(s);
         }},
        {"SIGTERM during continuous testing", "continuous input testing at the line's rate, then SIGTERM",
         "the test under way ends as its Cancel ends it; status 0 and the recovery copy",
         [](Station &s) {
             storeNumber(s, 7);
             ASSERT_TRUE(s.runWindow("continuous", SIGTERM)) << s.says();
         },
         [](Station &s) {
             endedAsExitEndsIt(s);
             recoveryCopyOffered(s);
         }},
        {"SIGHUP under the save question", "an input test, Exit, and a logout while the save question is up",
         "status 0 without an answer; the recovery copy is kept and offered",
         [](Station &s) {
             storeNumber(s, 7);
             ASSERT_TRUE(s.runWindow("test,ask", SIGHUP)) << s.says();
         },
         [](Station &s) {
             endedAsExitEndsIt(s);
             recoveryCopyOffered(s);
         }},
    };
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(std::string(c.fault) + ": " + c.made + "; must hold: " + c.holds);
        Station station;
        ASSERT_TRUE(station.dir.isValid());
        c.make(station);
        c.check(station);
    }
}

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
