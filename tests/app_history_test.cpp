#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "control/CommandIds.h"
#include "history/HistoryQueue.h"
#include "history/ui/HistoryWindow.h"
#include "limits/Verdict.h"
#include "pages/ui/CVelkView.h"
#include "platform/MessageSink.h"
#include "platform/PortNames.h"
#include "platform/SettingsStore.h"
#include "platform/TermiosSerialPort.h"
#include "record/DocumentFile.h"
#include "sim/PtyServer.h"
#include "tests/support/HistoryBackend.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Closes the product record dialog that every save shows (cancelling it still saves).
class DialogCloser {
public:
    DialogCloser()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        timer.start();
    }

private:
    QTimer timer;
};

// The program against the simulated mainframe on COM1, keeping its data folder (and so its
// SQLite history and queue) in a folder of the test's own.
struct Bench {
    explicit Bench(SettingsStore *settings = nullptr, SimFault fault = SimFault::None,
                   const QStringList &args = {}, const QString &dataHome = QString())
    {
        qputenv("XDG_DATA_HOME", (dataHome.isEmpty() ? data.path() : dataHome).toLocal8Bit());
        SimOptions options;
        options.paced = false;
        options.fault = fault;
        server = std::make_unique<PtyServer>(options);
        started = server->start();
        setPortOverride(QStringLiteral("COM1"), QString::fromStdString(server->slavePath()));
        const double scale = fault == SimFault::NoAnswer ? 0.1 : 1.0;
        setSerialPortFactory([scale] { return std::make_unique<TermiosSerialPort>(scale); });
        app = std::make_unique<CVelkApp>(testsupport::binDir() + "orvalt");
        ok = app->InitInstance(args, QLocale::Chinese, settings ? settings : &memory);
    }
    ~Bench()
    {
        app->ExitInstance(0);
        setSerialPortFactory(nullptr);
        clearPortOverrides();
    }
    CMainFrame &frame() { return *app->mainFrame(); }
    ResultsHistory &history() { return frame().resultsHistory(); }
    // The rows as a probe of the test's own reads them, once the writer is done.
    std::vector<QVariantList> rows(const QString &columns)
    {
        EXPECT_TRUE(history().waitUntilIdle(20000));
        HistoryBackend probe;
        probe.settings = history().settings();
        return probe.rows(QStringLiteral("SELECT %1 FROM results ORDER BY recorded_at").arg(columns));
    }

    QTemporaryDir data;
    MemorySettingsStore memory;
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
    std::unique_ptr<PtyServer> server;
    std::unique_ptr<CVelkApp> app;
    bool started = false;
    bool ok = false;
};

TEST(AppHistory, EveryCompletedInputTestOfTheWindowAndOfContinuousTestingIsOneRow)
{
    Bench bench;
    ASSERT_TRUE(bench.started && bench.ok);
    CMainFrame &f = bench.frame();
    std::vector<float> vrms;
    ASSERT_TRUE(f.commands().execute(Cmd::TestInput));
    vrms.push_back(f.view().state().record.Vrms);
    // Continuous testing: each tick of the repeat timer runs the same command again.
    f.view().state().continuous.continuousActive = 1;
    for (int i = 0; i < 3; ++i) {
        if (f.view().state().continuous.testTimer != 0)
            f.view().killTimer(f.view().state().continuous.testTimer);
        f.view().state().continuous.testTimer = 0;
        ASSERT_TRUE(f.commands().execute(Cmd::TestInput));
        vrms.push_back(f.view().state().record.Vrms);
    }
    EXPECT_TRUE(bench.sink.boxes.empty());
    const auto rows = bench.rows("kind, port, device, product_number, vrms, uid, verdict");
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0].toString(), "input");
        EXPECT_EQ(rows[i][1].toString(), "COM1");
        EXPECT_EQ(rows[i][2].toString(), QString::fromStdString(bench.server->slavePath()));
        EXPECT_EQ(rows[i][3].toInt(), f.view().state().product.number);
        EXPECT_EQ(float(rows[i][4].toDouble()), vrms[i]);
    }
    EXPECT_NE(rows[0][5], rows[1][5]);
    // Each row carries the verdict of its test: here the default profile's harmonic check.
    const ViewState &state = f.view().state();
    const QString verdict = JudgeTest(state.record, state.product.type, SectionInput).summary();
    EXPECT_FALSE(verdict.isEmpty());
    EXPECT_EQ(rows.back()[6].toString(), verdict);
}

TEST(AppHistory, ARowHoldsTheResultsAndTheTimeOfItsTestsCompletion)
{
    // The row is made once the window is idle, after the page is shown; what changes before then
    // must not reach it.
    Bench bench;
    ASSERT_TRUE(bench.started && bench.ok);
    CMainFrame &f = bench.frame();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(f.commands().execute(Cmd::TestInput));
    const QDateTime after = QDateTime::currentDateTimeUtc();
    ViewState &state = f.view().state();
    const float vrms = state.record.Vrms;
    const int number = state.product.number;
    state.record.Vrms = vrms + 100.0f;
    state.product.number = number + 1;
    QThread::msleep(50);
    const auto rows = bench.rows("vrms, product_number, recorded_at");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(float(rows[0][0].toDouble()), vrms);
    EXPECT_EQ(rows[0][1].toInt(), number);
    const QDateTime recorded = QDateTime::fromString(rows[0][2].toString(), Qt::ISODateWithMs);
    EXPECT_GE(recorded, before.addMSecs(-1));
    EXPECT_LE(recorded, after.addMSecs(1));
}

TEST(AppHistory, ATestThatFailsLeavesNoRow)
{
    Bench bench(nullptr, SimFault::NoAnswer);
    ASSERT_TRUE(bench.started && bench.ok);
    EXPECT_TRUE(bench.frame().commands().execute(Cmd::TestInput));
    EXPECT_EQ(bench.sink.boxes.size(), 1u);
    // Not even a database: nothing was written, so none was made.
    EXPECT_TRUE(bench.history().waitUntilIdle(20000));
    EXPECT_FALSE(QFile::exists(bench.history().settings().sqlitePath()));
}

TEST(AppHistory, SavingGivesTheRowItsDocumentAndTheHistoryWindowOpensIt)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/unit.vlk";
    ProductRecord product;
    product.type = QStringLiteral("YZ40");
    product.number = 41;
    TestRecord empty;
    ASSERT_TRUE(testsupport::writeFile(path, DocumentFile::write(product, empty)));
    Bench bench(nullptr, SimFault::None, {path});
    ASSERT_TRUE(bench.started && bench.ok);
    CMainFrame &f = bench.frame();
    ASSERT_TRUE(f.commands().execute(Cmd::TestInput));
    {
        DialogCloser closer;
        ASSERT_TRUE(f.commands().execute(Cmd::FileSave));
    }
    EXPECT_FALSE(f.document().isModified());
    const auto rows = bench.rows("product_type, product_number, document_path");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), "YZ40");
    EXPECT_EQ(rows[0][1].toInt(), 41);
    EXPECT_EQ(rows[0][2].toString(), f.document().pathName());

    // A second test makes the document modified; opening the saved one from the History window
    // goes through the program's own open, with its save question.
    ASSERT_TRUE(f.commands().execute(Cmd::TestInput));
    ASSERT_TRUE(bench.history().waitUntilIdle(20000));
    QAction *item = f.menuAction(Cmd::ViewHistory);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("历史记录..."));
    item->trigger();
    HistoryWindow *window = f.historyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(window->model().waitForRows(0, 2));
    ASSERT_EQ(window->model().rowCount(), 2);
    int saved = -1;
    for (int row = 0; row < 2; ++row)
        if (!window->model().documentPath(row).isEmpty())
            saved = row;
    ASSERT_GE(saved, 0);
    const float vrmsSaved = float(window->model().rowValues(saved)[HistoryColumnIndex("vrms")].toDouble());
    bench.sink.answers = {MsgResult::No};
    window->openRow(saved);
    ASSERT_EQ(bench.sink.boxes.size(), 1u);
    EXPECT_EQ(bench.sink.boxes[0].icon, MsgIcon::Question);
    EXPECT_EQ(bench.sink.boxes[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_FALSE(f.document().isModified());
    EXPECT_EQ(f.view().state().record.Vrms, vrmsSaved);
    // Asked again, the open window shows the rows anew.
    ASSERT_TRUE(f.commands().execute(Cmd::ViewHistory));
    EXPECT_EQ(f.historyWindow(), window);
}

TEST(AppHistory, AHistoryThatCannotBeWrittenCostsNoTestAndIsSaidOnce)
{
    MemorySettingsStore store;
    // A PostgreSQL server that is not there: nothing listens on port 1.
    store.writeText("History", "driver", "QPSQL");
    store.writeText("History", "host", "127.0.0.1");
    store.writeInt("History", "port", 1);
    Bench bench(&store);
    ASSERT_TRUE(bench.started && bench.ok);
    CMainFrame &f = bench.frame();
    ASSERT_TRUE(f.commands().execute(Cmd::TestInput));
    EXPECT_EQ(f.view().state().record.sectionFlags, SectionInput);
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        return f.messagePaneText().startsWith(QStringLiteral("无法写入测试结果历史记录"));
    })) << f.messagePaneText().toStdString();
    const QString notice = f.messagePaneText();
    EXPECT_TRUE(notice.contains(QStringLiteral("结果已保存在本机"))) << notice.toStdString();
    f.showReady();
    ASSERT_TRUE(f.commands().execute(Cmd::TestInput));
    ASSERT_TRUE(bench.history().waitUntilIdle(20000));
    testsupport::processEventsUntil([] { return false; }, 300);
    // Said once: after the second test the pane keeps the test's verdict.
    EXPECT_EQ(f.messagePaneText(), QStringLiteral("合格（默认限值）"));
    EXPECT_TRUE(bench.sink.boxes.empty());
    EXPECT_EQ(HistoryQueue(bench.history().settings().queuePath()).read().size(), 2u);
}

TEST(AppHistory, PostgreSqlFromTheSettingsTakesThePasswordFromTheEnvironmentOrPgpassOnly)
{
    HistoryBackend backend;
    QString why;
    if (!backend.start(Backend::Postgres, &why))
        GTEST_SKIP() << "PostgreSQL server could not be started: " << why.toStdString();
    const QString password = backend.server->password();
    QTemporaryDir home;
    const QString ini = home.path() + "/Orvalt.ini";
    const auto writeSettings = [&] {
        IniSettingsStore store(ini);
        store.writeText("History", "driver", "QPSQL");
        store.writeText("History", "host", backend.settings.host);
        store.writeInt("History", "port", backend.settings.port);
        store.writeText("History", "database", backend.settings.database);
        store.writeText("History", "user", backend.settings.user);
    };
    writeSettings();
    // One run of the program with one input test; the runs share their data folder, so a row one
    // run could not write waits in its queue for the next.
    const auto runOneTest = [&](int *rows, QString *notice) {
        IniSettingsStore store(ini);
        Bench bench(&store, SimFault::None, {}, home.path() + "/data");
        ASSERT_TRUE(bench.started && bench.ok);
        ASSERT_TRUE(bench.frame().commands().execute(Cmd::TestInput));
        ASSERT_TRUE(bench.history().waitUntilIdle(20000));
        if (bench.history().failing())
            testsupport::processEventsUntil(
                [&] { return !bench.frame().messagePaneText().startsWith(QStringLiteral("就绪")); }, 5000);
        *notice = bench.frame().messagePaneText();
        // The test's own look into the database knows the password.
        const QByteArray environment = qgetenv(kHistoryPasswordVariable);
        qputenv(kHistoryPasswordVariable, password.toUtf8());
        *rows = backend.value("SELECT COUNT(*) FROM results").toInt();
        qputenv(kHistoryPasswordVariable, environment);
        if (environment.isEmpty())
            qunsetenv(kHistoryPasswordVariable);
    };
    int rows = 0;
    QString notice;

    // The password in the environment.
    runOneTest(&rows, &notice);
    EXPECT_EQ(rows, 1) << notice.toStdString();

    // A wrong one: the test still completes, and the status bar does not show the password.
    qputenv(kHistoryPasswordVariable, "wrong-Pa55");
    runOneTest(&rows, &notice);
    EXPECT_EQ(rows, 1);
    EXPECT_TRUE(notice.startsWith(QStringLiteral("无法写入测试结果历史记录"))) << notice.toStdString();
    EXPECT_FALSE(notice.contains("wrong-Pa55"));

    // None in the environment: the client library finds it in ~/.pgpass.
    qunsetenv(kHistoryPasswordVariable);
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    QFile pgpass(home.path() + "/.pgpass");
    ASSERT_TRUE(pgpass.open(QIODevice::WriteOnly));
    pgpass.write(QStringLiteral("%1:%2:%3:%4:%5\n")
                     .arg(backend.settings.host)
                     .arg(backend.settings.port)
                     .arg(backend.settings.database, backend.settings.user, password)
                     .toUtf8());
    pgpass.close();
    ASSERT_TRUE(pgpass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    runOneTest(&rows, &notice);
    qputenv("HOME", oldHome);
    // The row of the wrong password waited in the queue and is written with this one.
    EXPECT_EQ(rows, 3) << notice.toStdString();

    // The settings file the program wrote back holds no password.
    const QByteArray settingsFile = testsupport::readFile(ini);
    EXPECT_TRUE(settingsFile.contains("[History]"));
    EXPECT_TRUE(settingsFile.contains("[INI]"));
    EXPECT_FALSE(settingsFile.contains(password.toUtf8()));
    EXPECT_FALSE(settingsFile.toLower().contains("password"));
    qputenv(kHistoryPasswordVariable, password.toUtf8());
}

} // namespace
