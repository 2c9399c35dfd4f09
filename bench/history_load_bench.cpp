// Twenty benches writing into one PostgreSQL server at once, 500 rows each, the server restarted
// once a third of the rows are in; each bench is this program started again, with the program's
// own writer. Reports the rows per second from the first bench's start to the last one's end, the
// longest a row waited from its test to its commit, and the rows lost and written twice (both 0).
// `paced`: a row every 4 ms per bench (a busy line), else as fast as the benches make them.
#include "tests/support/HistoryLoad.h"
#include "tests/support/PostgresHistory.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void runLoad(benchmark::State &state, int gapMs)
{
    const int benches = 20, rows = 500;
    for (auto _ : state) {
        QTemporaryDir data;
        HistorySettings settings;
        settings.dataFolder = data.path();
        TempPostgres server;
        QString why;
        if (!UsePostgresHistory(server, &settings, &why) || !ApplyPostgresSchema(settings, &why)) {
            state.SkipWithError(("PostgreSQL server could not be started: " + why).toStdString().c_str());
            return;
        }
        const historyload::Result r = historyload::run(server, settings, benches, rows, gapMs,
                                                       QCoreApplication::applicationFilePath(), {});
        qunsetenv(kHistoryPasswordVariable);
        if (!r.ok) {
            state.SkipWithError(r.why.toStdString().c_str());
            return;
        }
        state.SetIterationTime(r.seconds);
        state.counters["rows_per_s"] = double(r.rows) / r.seconds;
        state.counters["longest_wait_ms"] = r.longestWaitMs;
        state.counters["lost"] = double(benches * rows - r.distinct);
        state.counters["twice"] = double(r.rows - r.distinct);
        state.counters["benches_ok"] = r.benchesOk;
    }
}

void BM_TwentyBenchesWithARestart(benchmark::State &state)
{
    runLoad(state, 0);
}
void BM_TwentyBenchesWithARestartPaced(benchmark::State &state)
{
    runLoad(state, 4);
}
BENCHMARK(BM_TwentyBenchesWithARestart)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_TwentyBenchesWithARestartPaced)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty(historyload::kBenchVariable))
        return historyload::benchMain();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
