// The History window on ten million rows, on a SQLite file and on a PostgreSQL server of the
// benchmark's own (ORVALT_SCALE_ROWS sets another count): the rows are made by the database
// itself, a plant's mix of types, stations and days. Reports, each over the 0.5 s allowed:
// - open_s: from the command to the first rows painted (connection, first page); counted_s: to the
//   count of the rows in the status line (not held to the limit: the window is live meanwhile);
// - filter_s: a product type and a range of days, to the first rows painted;
// - sort_time_s: the newest first by time, ascending (the index's order);
// - sort_vrms_s: by a value column that has no index, the slowest sort;
// - scroll_s: a scroll to the end of the rows the view has, which brings the next page;
// and added_mb, what the window added to the process's resident memory (20 MB allowed).
#include "history/HistoryDatabase.h"
#include "history/ui/HistoryWindow.h"
#include "platform/Language.h"
#include "tests/support/PostgresHistory.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include <benchmark/benchmark.h>

namespace {

qint64 scaleRows()
{
    const qint64 n = qEnvironmentVariableIntValue("ORVALT_SCALE_ROWS");
    return n > 0 ? n : 10000000;
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// The rows, made by the database in steps of a million.
bool fill(const HistorySettings &settings, QString *error)
{
    HistoryDatabase db(settings, QStringLiteral("scale-fill"));
    if (!db.open(error, HistorySchemaUse::Upgrade))
        return false;
    const qint64 total = scaleRows();
    const bool pg = settings.isPostgres();
    for (qint64 start = 0; start < total; start += 1000000) {
        const qint64 end = std::min(total, start + 1000000);
        const QString sql =
            pg ? QStringLiteral(
                     "INSERT INTO results (uid, recorded_at, kind, verdict, passed, product_type, product_number, "
                     "station, bench, port, vrms, arms, power, pf, simulated, limits_profile, program_version) "
                     "SELECT CAST(lpad(to_hex(i), 32, '0') AS uuid), timestamptz '2024-01-01 00:00:00+00' + i * "
                     "interval '3 seconds', 'input', CASE WHEN i % 50 = 0 THEN 'FAIL: PF 0.82 < 0.90' ELSE 'PASS' END, "
                     "i % 50 <> 0, 'T8-' || (i % 40), CAST(i / 2 AS INTEGER), 'bench' || (i % 20), 'bench' || (i % 20), "
                     "'COM1', 210 + (i % 200) * 0.1, 0.16, 34 + (i % 17) * 0.5, 0.98, 0, 'default', '1.0' "
                     "FROM generate_series(%1, %2) AS i")
                     .arg(start)
                     .arg(end - 1)
               : QStringLiteral("WITH RECURSIVE c(i) AS (SELECT ") + QString::number(start) +
                     QStringLiteral(" UNION ALL SELECT i + 1 FROM c WHERE i + 1 < ") + QString::number(end) +
                     QStringLiteral(
                         ") "
                         "INSERT INTO results (uid, recorded_at, kind, verdict, passed, product_type, product_number, "
                         "station, bench, port, vrms, arms, power, pf, simulated, limits_profile, program_version) "
                         "SELECT printf('00000000-0000-4000-8000-%012x', i), "
                         "strftime('%Y-%m-%dT%H:%M:%fZ', 1704067200 + i * 3, 'unixepoch'), 'input', "
                         "CASE WHEN i % 50 = 0 THEN 'FAIL: PF 0.82 < 0.90' ELSE 'PASS' END, i % 50 <> 0, "
                         "'T8-' || (i % 40), i / 2, 'bench' || (i % 20), 'bench' || (i % 20), 'COM1', "
                         "210 + (i % 200) * 0.1, 0.16, 34 + (i % 17) * 0.5, 0.98, 0, 'default', '1.0' FROM c");
        QSqlQuery q(db.connection());
        if (!q.exec(sql)) {
            *error = q.lastQuery().left(80) + QLatin1String(": ") + q.lastError().text();
            return false;
        }
        std::fprintf(stderr, "%s: %lld rows\n", pg ? "PostgreSQL" : "SQLite", static_cast<long long>(end));
    }
    QSqlQuery q(db.connection());
    q.exec(pg ? QStringLiteral("ANALYZE results") : QStringLiteral("ANALYZE"));
    return true;
}

// Waits until the rows in view are read (their time is there), then paints them.
void untilShown(HistoryWindow &window)
{
    QTableView *table = window.table();
    const int time = HistoryColumnIndex("recorded_at");
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000) {
        table->viewport()->repaint();
        const int first = std::max(0, table->rowAt(0));
        if (window.model().rowCount() > first && !window.model().index(first, time).data().isNull())
            break;
        // A search that finds nothing shows nothing.
        if (!window.model().waiting() && window.model().rowCount() <= first)
            break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    table->viewport()->repaint();
}

// The time until the window has painted what it shows.
template <typename Step>
double painted(HistoryWindow &window, Step step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    untilShown(window);
    return double(clock.nsecsElapsed()) * 1e-9;
}

void runScale(benchmark::State &state, bool postgres)
{
    g_english = 0;
    QTemporaryDir data;
    HistorySettings settings;
    settings.dataFolder = data.path();
    TempPostgres server;
    QString why;
    if (postgres && (!UsePostgresHistory(server, &settings, &why) || !ApplyPostgresSchema(settings, &why))) {
        state.SkipWithError(("PostgreSQL server could not be started: " + why).toStdString().c_str());
        return;
    }
    if (!fill(settings, &why)) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    {
        // Qt's own first window (fonts, styles, the platform) is not the rows' cost.
        QTemporaryDir empty;
        HistorySettings none;
        none.dataFolder = empty.path();
        HistoryWindow warm(none, {});
        warm.show();
        [[maybe_unused]] const bool shown = QTest::qWaitForWindowExposed(&warm);
    }
    for (auto _ : state) {
        const double before = residentMb();
        QElapsedTimer clock;
        clock.start();
        HistoryWindow window(settings, {});
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            state.SkipWithError("the window was not shown");
        untilShown(window);
        const double open = double(clock.nsecsElapsed()) * 1e-9;
        window.model().waitUntilSearched(120000);
        const double counted = double(clock.nsecsElapsed()) * 1e-9;
        const double filter = painted(window, [&] {
            window.typeBox()->setCurrentText(QStringLiteral("T8-7"));
            window.fromCheck()->setChecked(true);
            window.fromDate()->setDate(QDate(2024, 3, 1));
            window.toCheck()->setChecked(true);
            window.toDate()->setDate(QDate(2024, 6, 30));
            window.find();
        });
        window.typeBox()->setCurrentText(QString());
        window.fromCheck()->setChecked(false);
        window.toCheck()->setChecked(false);
        painted(window, [&] { window.find(); });
        window.model().waitUntilSearched(120000);
        const double sortTime = painted(window, [&] {
            window.table()->sortByColumn(HistoryColumnIndex("recorded_at"), Qt::AscendingOrder);
        });
        const double sortVrms = painted(
            window, [&] { window.table()->sortByColumn(HistoryColumnIndex("vrms"), Qt::DescendingOrder); });
        painted(window, [&] {
            window.table()->sortByColumn(HistoryColumnIndex("recorded_at"), Qt::DescendingOrder);
        });
        const double scroll = painted(window, [&] {
            QScrollBar *bar = window.table()->verticalScrollBar();
            bar->setValue(bar->maximum());
        });
        window.model().waitUntilSearched(120000);
        const double added = residentMb() - before;
        state.SetIterationTime(open);
        state.counters["rows"] = double(window.model().totalRows());
        state.counters["open_s"] = open;
        state.counters["counted_s"] = counted;
        state.counters["filter_s"] = filter;
        state.counters["sort_time_s"] = sortTime;
        state.counters["sort_vrms_s"] = sortVrms;
        state.counters["scroll_s"] = scroll;
        state.counters["open_over_0.5s"] = open / 0.5;
        state.counters["added_mb"] = added;
    }
    qunsetenv(kHistoryPasswordVariable);
}

void BM_HistoryWindowSqlite(benchmark::State &state)
{
    runScale(state, false);
}
void BM_HistoryWindowPostgres(benchmark::State &state)
{
    runScale(state, true);
}
BENCHMARK(BM_HistoryWindowSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HistoryWindowPostgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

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
