/*
 * Load-tests the history on PostgreSQL with many benches writing at once, each a separate process.
 * The main test starts this same executable again with a filter that selects the bench test, which
 * acts only when the bench variable is set. It then compares the row counts.
 */
#include "tests/support/HistoryBackend.h"
#include "tests/support/HistoryLoad.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// One bench of the run below: this program started again with the bench's settings.
TEST(HistoryLoad, OneBenchOfTheLoadRun)
{
    if (qEnvironmentVariableIsEmpty(historyload::kBenchVariable))
        GTEST_SKIP() << "only as one bench of HistoryLoad.TwentyBenchesAndARestartLoseNoRowAndWriteNoneTwice";
    // Leaves at once with the bench's own result as the exit code, without returning to the test
    // runner.
    std::_Exit(historyload::benchMain());
}

TEST(HistoryLoad, TwentyBenchesAndARestartLoseNoRowAndWriteNoneTwice)
{
    HistoryBackend backend;
    QString why;
    if (!backend.start(Backend::Postgres, &why))
        GTEST_SKIP() << "PostgreSQL server could not be started: " << why.toStdString();
    const int benches = 20, rows = 500;
    const historyload::Result r = historyload::run(
        *backend.server, backend.settings, benches, rows, 4, QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=HistoryLoad.OneBenchOfTheLoadRun")});
    ASSERT_TRUE(r.ok) << r.why.toStdString();
    EXPECT_EQ(r.benchesOk, benches);
    // 20 benches of 500 rows make 10000. Fewer rows means a loss, and fewer distinct ones a double
    // write; the two counts per bench catch a loss in one that is hidden by a surplus in another.
    EXPECT_EQ(r.rows, benches * rows);
    EXPECT_EQ(r.distinct, benches * rows);
    EXPECT_EQ(r.fewestOfABench, rows);
    EXPECT_EQ(r.mostOfABench, rows);
    std::printf("%d rows in %.1f s (%.0f rows/s), longest wait %.0f ms\n", r.rows, r.seconds,
                r.rows / std::max(r.seconds, 1e-9), r.longestWaitMs);
}

} // namespace
