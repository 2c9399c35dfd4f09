// The faults a production line meets, each made the way it happens there, and what must hold
// whatever they do: a table with one row for each.
#include "app/CMainFrame.h"
#include "control/CommandIds.h"
#include "history/HistoryQueue.h"
#include "history/ResultsHistory.h"
#include "pages/ui/CVelkView.h"
#include "tests/app_fixture.h"
#include "tests/app_process.h"
#include "tests/support/FileFaults.h"
#include "tests/support/HistoryBackend.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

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

void postgresDownAndDataFolderFullInABatchRun()
{
    QTemporaryDir dir;
    const QString settingsFolder = dir.filePath("config/Local AppWizard-Generated Applications");
    QDir().mkpath(settingsFolder);
    // Nothing listens on port 1.
    ASSERT_TRUE(testsupport::writeFile(settingsFolder + "/Orvalt.ini",
                                       "[History]\ndriver=QPSQL\nhost=127.0.0.1\nport=1\n"));
    // A full file system where one can be mounted (as root, which ignores permissions); else a
    // folder this user cannot write.
    std::unique_ptr<testsupport::SmallFileSystem> full;
    QString dataHome = dir.filePath("data");
    full = std::make_unique<testsupport::SmallFileSystem>(64);
    if (full->available()) {
        dataHome = full->path("data");
        ASSERT_TRUE(QDir().mkpath(dataHome + "/Orvalt"));
        ASSERT_TRUE(full->fillLeaving(0));
    } else {
        ASSERT_TRUE(QDir().mkpath(dataHome + "/Orvalt"));
        ASSERT_EQ(::chmod(QFile::encodeName(dataHome + "/Orvalt").constData(), 0500), 0);
    }
    QProcessEnvironment env = appprocess::HeadlessEnvironment();
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dataHome);
    const appprocess::Outcome first = appprocess::RunOrvalt({"--batch", "input", "--simulate"}, env);
    EXPECT_EQ(first.exitCode, 5) << first.err.toStdString();
    // The first run says why, as a later one does.
    EXPECT_TRUE(first.err.contains("The results history cannot be written")) << first.err.toStdString();
    EXPECT_TRUE(first.err.contains("1 results were kept neither in the results history nor on this computer"))
        << first.err.toStdString();
    const appprocess::Outcome second = appprocess::RunOrvalt({"--batch", "input", "--simulate"}, env);
    EXPECT_EQ(second.exitCode, 5);
    EXPECT_TRUE(second.err.contains("The results history cannot be written")) << second.err.toStdString();
    EXPECT_TRUE(HistoryQueue(dataHome + "/Orvalt/history-queue.jsonl").read().empty());
}

struct FaultCase {
    const char *name;
    const char *made;  // how the fault is made
    const char *holds; // what must hold
    std::function<void()> run;
};

const FaultCase kFaults[] = {
    {"HistoryFileDeleted", "the SQLite file and its -wal and -shm are deleted between continuous tests",
     "it is made anew and every later row is in it, nothing queued",
     databaseFileDeletedDuringContinuousTests},
    {"HistoryKeptNowhereWindow",
     "neither the database nor the queue can be made (the data folder's parent is a file)",
     "a notice says so at the page's foot and stays, whole, through the next verdicts",
     resultsKeptNowhereInTheWindow},
    {"HistoryKeptNowhereBatch", "PostgreSQL down and the data folder full for a batch run",
     "exit status 5 and the reason on standard error, in the first run as in later ones",
     postgresDownAndDataFolderFullInABatchRun},
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class Reliability : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Reliability, FaultIsSurvived)
{
    const FaultCase &c = GetParam();
    SCOPED_TRACE(std::string(c.made) + " -> " + c.holds);
    c.run();
}

INSTANTIATE_TEST_SUITE_P(Faults, Reliability, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase> &info) { return info.param.name; });

} // namespace
