// The History window opening on 100 000 rows, from the command to the first rows painted: the
// connection, the product types, the matching rows' order and the first page. Reports the
// longest opening over the 0.5 s allowed.
#include "history/HistoryDatabase.h"
#include "history/ui/HistoryWindow.h"
#include "platform/Language.h"
#include "record/ProductRecord.h"
#include "tests/support/TempPostgres.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

// Each of the two benchmarks only prepares a HistorySettings and hands it to runOpen, one with the
// default driver on a temporary folder, the other for a PostgreSQL server started for the
// occasion. runOpen fills the history once, outside the timed loop, so the five openings read the
// same stored rows. The opening is timed by hand with a QElapsedTimer, which is why both
// registrations ask for UseManualTime.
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
        // Rows lie 30 seconds apart, so no two share a time: row 0 is at midnight on 1 January,
        // row 99999 at 17:19:30 on 4 February.
        e.row.recordedAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC)
                               .addSecs(qint64(i) * 30)
                               .toString(Qt::ISODateWithMs);
        entries.push_back(std::move(e));
        // Only full batches are written, so kRows must stay a multiple of 10000; a remainder would
        // be left in entries and never stored.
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
        // Painting asks the model for the visible rows.
        window.table()->viewport()->repaint();
        const double seconds = double(clock.nsecsElapsed()) * 1e-9;
        // The window is destroyed at the end of the iteration, after the clock was read, so
        // closing it is not counted.
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds);
        shown = window.model().rowCount();
    }
    state.counters["rows"] = shown;
    state.counters["longest_s"] = longest;
    // Above 1 the slowest opening missed the limit: 0.4 s gives 0.8, 0.6 s gives 1.2.
    state.counters["longest_over_0.5s"] = longest / 0.5;
}

void BM_OpenWindowSqlite(benchmark::State &state)
{
    QTemporaryDir data;
    HistorySettings settings;
    settings.dataFolder = data.path();
    runOpen(state, settings);
}
BENCHMARK(BM_OpenWindowSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenWindowPostgres(benchmark::State &state)
{
    TempPostgres server;
    QString database;
    // The database is created only once the server has started; an empty name counts as failure
    // too.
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
    // The password travels in the environment, not in the settings, so it must be set before
    // runOpen makes its first connection.
    qputenv(kHistoryPasswordVariable, server.password().toUtf8());
    runOpen(state, settings);
    qunsetenv(kHistoryPasswordVariable);
}
BENCHMARK(BM_OpenWindowPostgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
