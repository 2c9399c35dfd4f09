// What a completed test costs the user-interface thread to land in the results history: making
// the row (the record's scalars, the product, the port, the calibration files' checksum) and
// handing it to the writer thread, while that thread writes the rows before it. Reports the mean,
// the 99th percentile and the longest call, and the longest over the 1 ms allowed (on a loaded
// machine the longest is the scheduler's, not ours: the call takes no lock the writer holds for
// longer than a list operation).
#include "history/ResultsHistory.h"
#include "platform/Language.h"
#include "record/ProductRecord.h"
#include "tests/support/TempPostgres.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <numeric>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

void runAppend(benchmark::State &state, const HistorySettings &settings)
{
    g_appDir = QStringLiteral(ORVALT_BIN_DIR "/");
    ResultsHistory::Options options;
    options.settings = settings;
    ResultsHistory history(options);
    TestRecord record;
    record.Vrms = 220.1f;
    ProductRecord product;
    product.type = QStringLiteral("YZ36");
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        history.recordTest(SectionInput, record, product, QStringLiteral("COM1"));
        const double ms = double(clock.nsecsElapsed()) * 1e-6;
        state.SetIterationTime(ms * 1e-3);
        samples.push_back(ms);
        ++product.number;
    }
    history.waitUntilIdle(120000);
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    const double longest = samples.back();
    state.counters["mean_ms"] = std::accumulate(samples.begin(), samples.end(), 0.0) / double(samples.size());
    state.counters["p99_ms"] = samples[samples.size() * 99 / 100];
    state.counters["longest_ms"] = longest;
    state.counters["longest_over_1ms"] = longest / 1.0;
    state.counters["failing"] = history.failing() ? 1 : 0;
}

void BM_AppendSqlite(benchmark::State &state)
{
    QTemporaryDir data;
    HistorySettings settings;
    settings.dataFolder = data.path();
    runAppend(state, settings);
}
BENCHMARK(BM_AppendSqlite)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_AppendPostgres(benchmark::State &state)
{
    TempPostgres server;
    QString database;
    if (!server.start() || (database = server.createDatabase()).isEmpty()) {
        state.SkipWithError(
            ("PostgreSQL server could not be started: " + server.why()).toStdString().c_str());
        return;
    }
    QTemporaryDir data;
    HistorySettings settings;
    settings.dataFolder = data.path();
    settings.driver = QStringLiteral("QPSQL");
    settings.host = server.host();
    settings.port = server.port();
    settings.database = database;
    settings.user = server.user();
    qputenv(kHistoryPasswordVariable, server.password().toUtf8());
    runAppend(state, settings);
    qunsetenv(kHistoryPasswordVariable);
}
BENCHMARK(BM_AppendPostgres)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
