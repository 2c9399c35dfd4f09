// The History window on ten million rows, on a SQLite file and on a PostgreSQL server of the
// benchmark's own (ORVALT_SCALE_ROWS sets another count): the rows are made by the database
// itself, a plant's mix of types, stations and days. Reports, each over the 0.5 s allowed:
// - open_s: from the command to the first rows painted (connection, first page); counted_s: to the
//   count of the rows in the status line (not held to the limit: the window is live meanwhile);
// - filter_s: a product type and a range of days, to the first rows painted; filter_number_s: a
//   unit's number alone;
// - sort_time_s: the newest first by time, ascending (the index's order);
// - sort_vrms_s: by a value column that has no index, the slowest sort;
// - scroll_s: a scroll to the end of the rows the view has, which brings the next page;
// and added_mb, what the window added to the process's resident memory (20 MB allowed).
#include "bench/support/HistoryScaleRows.h"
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
#include <QLineEdit>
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
    if (!FillScaleRows(settings, &why)) {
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
        const double byNumber = painted(window, [&] {
            window.numberEdit()->setText(QStringLiteral("123456"));
            window.find();
        });
        window.model().waitUntilSearched(120000);
        window.numberEdit()->clear();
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
        state.counters["filter_number_s"] = byNumber;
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
