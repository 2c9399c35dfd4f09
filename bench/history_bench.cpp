// The results history's two figures, on SQLite and on a PostgreSQL server of the benchmark's own:
// - Append: what a completed test costs the user-interface thread to land in the history: making
//   the row (the record's scalars, the product, the port, the calibration files' checksum) and
//   handing it to the writer thread, while that thread writes the rows before it. Reports the
//   mean, the 99th percentile and the longest call, and the longest over the 1 ms allowed, and the
//   longest processor time of a call: on a loaded machine the longest wall time is the
//   scheduler's (the call takes no lock the writer holds for longer than a list operation, and
//   the writer runs at a lower priority).
// - OpenWindow: the History window opening on 100 000 rows, from the command to the first rows
//   painted: the connection, the product types, the matching rows' order and the first page.
//   Reports the longest opening over the 0.5 s allowed.
#include "history/HistoryDatabase.h"
#include "history/ResultsHistory.h"
#include "history/ui/HistoryWindow.h"
#include "platform/Language.h"
#include "record/ProductRecord.h"
#include "tests/support/PostgresHistory.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <numeric>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// The processor time of the calling thread: a call that was only waiting for the processor shows
// a long wall time and a short processor time.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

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
    double longestCpu = 0;
    for (auto _ : state) {
        const double cpuBefore = threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        history.recordTest(SectionInput, record, product, QStringLiteral("COM1"));
        const double ms = double(clock.nsecsElapsed()) * 1e-6;
        state.SetIterationTime(ms * 1e-3);
        samples.push_back(ms);
        longestCpu = std::max(longestCpu, threadCpuMs() - cpuBefore);
        ++product.number;
    }
    history.waitUntilIdle(120000);
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    const double longest = samples.back();
    state.counters["mean_ms"] = std::accumulate(samples.begin(), samples.end(), 0.0) / double(samples.size());
    state.counters["p99_ms"] = samples[samples.size() * 99 / 100];
    state.counters["longest_cpu_ms"] = longestCpu;
    state.counters["longest_ms"] = longest;
    state.counters["longest_over_1ms"] = longest / 1.0;
    state.counters["failing"] = history.failing() ? 1 : 0;
}

constexpr int kRows = 100000;

// A shift's worth of benches: ten types, every unit tested on input and output.
bool fill(const HistorySettings &settings, QString *error)
{
    HistoryDatabase db(settings, QStringLiteral("bench-fill"));
    TestRecord record;
    ProductRecord product;
    std::vector<HistoryEntry> entries;
    entries.reserve(10000);
    for (int i = 0; i < kRows; ++i) {
        record.Vrms = 215.0f + float(i % 100) * 0.1f;
        record.Vlrms = 100.0f + float(i % 37) * 0.1f;
        product.type = QStringLiteral("YZ%1").arg(18 + i % 10);
        product.number = i / 2 + 1;
        HistoryEntry e;
        e.row = MakeHistoryRow(i % 2 ? SectionOutput : SectionInput, record, product, QStringLiteral("COM1"),
                               QStringLiteral("0123456789abcdef"));
        e.row.recordedAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC)
                               .addSecs(qint64(i) * 30)
                               .toString(Qt::ISODateWithMs);
        entries.push_back(std::move(e));
        if (entries.size() == 10000) {
            const HistoryDatabase::WriteResult r = db.write(entries);
            if (!r.ok) {
                *error = r.error;
                return false;
            }
            entries.clear();
        }
    }
    return true;
}

void runOpen(benchmark::State &state, const HistorySettings &settings)
{
    g_english = 0;
    QString error;
    if (!fill(settings, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    double longest = 0;
    int shown = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        HistoryWindow window(settings, {});
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            state.SkipWithError("the window was not shown");
        // Painting asks the model for the visible rows, which its reader brings.
        window.table()->viewport()->repaint();
        window.model().waitForRows(0, HistoryTableModel::kPageRows);
        window.table()->viewport()->repaint();
        const double seconds = double(clock.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds);
        shown = int(window.model().totalRows());
    }
    state.counters["rows"] = shown;
    state.counters["longest_s"] = longest;
    state.counters["longest_over_0.5s"] = longest / 0.5;
}

// Runs the measurement on an empty history of the kind asked for.
void onBackend(benchmark::State &state, bool postgres,
               void (*run)(benchmark::State &, const HistorySettings &))
{
    QTemporaryDir data;
    HistorySettings settings;
    settings.dataFolder = data.path();
    TempPostgres server;
    QString why;
    if (postgres && (!UsePostgresHistory(server, &settings, &why) || !ApplyPostgresSchema(settings, &why))) {
        state.SkipWithError(("PostgreSQL server could not be started: " + why).toStdString().c_str());
        return;
    }
    run(state, settings);
    qunsetenv(kHistoryPasswordVariable);
}

void BM_AppendSqlite(benchmark::State &state)
{
    onBackend(state, false, runAppend);
}
void BM_AppendPostgres(benchmark::State &state)
{
    onBackend(state, true, runAppend);
}
void BM_OpenWindowSqlite(benchmark::State &state)
{
    onBackend(state, false, runOpen);
}
void BM_OpenWindowPostgres(benchmark::State &state)
{
    onBackend(state, true, runOpen);
}
BENCHMARK(BM_AppendSqlite)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_AppendPostgres)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_OpenWindowSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenWindowPostgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
