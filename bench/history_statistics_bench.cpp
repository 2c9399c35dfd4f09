// The statistics of the results history on ten million rows (the History window's scale rows), on a
// SQLite file and on a PostgreSQL server of the benchmark's own: what the Statistics tab asks the
// database for (the counts, the failures, Vrms and PF with their capability, Vrms's histogram and
// run chart) over a shift, a day, a week, a week of a type pattern and a station, and the whole
// table. Each figure is the seconds until every number is back and its ratio to the 1 s allowed;
// `_figures_s` is the part before the charts' values.
#include "bench/support/HistoryScaleRows.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryStatistics.h"
#include "limits/LimitProfile.h"
#include "tests/support/PostgresHistory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

LimitProfiles benchProfiles()
{
    LimitProfiles profiles;
    profiles.defaultProfile.limit(LimitQuantity::InputVoltage) = {200.0, 240.0};
    profiles.defaultProfile.limit(LimitQuantity::PowerFactor) = {0.9, std::nullopt};
    return profiles;
}

// Everything the Statistics tab shows for one selection.
double figuresFor(HistoryDatabase &db, const StatisticsFilter &filter, qint64 *tested, double *figures,
                  QString *error)
{
    QElapsedTimer clock;
    clock.start();
    HistoryStatistics s;
    if (!ComputeHistoryStatistics(db, filter, {}, benchProfiles(), &s, error))
        return -1;
    *figures = double(clock.nsecsElapsed()) * 1e-9;
    std::vector<qint64> bins;
    std::vector<RunPoint> run;
    const QuantityFigures &vrms = s.quantities.front();
    if (!ComputeQuantityHistogram(db, filter, vrms.name, vrms.min.value_or(0), vrms.max.value_or(1), 30,
                                  &bins, error) ||
        !FetchQuantityRun(db, filter, vrms.name, 500, &run, error))
        return -1;
    *tested = s.tested;
    return double(clock.nsecsElapsed()) * 1e-9;
}

void runStatistics(benchmark::State &state, bool postgres)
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
    if (!FillScaleRows(settings, &why)) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    // The rows run from 2024-01-01 00:00 UTC, one every 3 s; the selections end in their middle.
    const QDateTime end(QDate(2024, 6, 1), QTime(0, 0), QTimeZone::utc());
    struct Selection {
        const char *name;
        StatisticsFilter filter;
    };
    std::vector<Selection> selections;
    for (const auto &[name, hours] : {std::pair{"shift", 8}, {"day", 24}, {"week", 24 * 7}}) {
        StatisticsFilter f;
        f.since = end.addSecs(-3600LL * hours);
        f.until = end;
        selections.push_back({name, f});
    }
    StatisticsFilter typed = selections.back().filter;
    typed.typePattern = QStringLiteral("T8-2?");
    typed.station = QStringLiteral("bench3");
    selections.push_back({"week_type_station", typed});
    selections.push_back({"all", StatisticsFilter()});
    for (auto _ : state) {
        HistoryDatabase db(settings, QStringLiteral("bench-statistics"));
        double longest = 0;
        for (const Selection &s : selections) {
            qint64 tested = 0;
            double figures = 0;
            const double seconds = figuresFor(db, s.filter, &tested, &figures, &why);
            if (seconds < 0) {
                state.SkipWithError(why.toStdString().c_str());
                return;
            }
            state.counters[std::string(s.name) + "_s"] = seconds;
            state.counters[std::string(s.name) + "_over_1s"] = seconds / 1.0;
            state.counters[std::string(s.name) + "_rows"] = double(tested);
            // Of which the counts, the failures and the quantities' figures, before the charts' values.
            state.counters[std::string(s.name) + "_figures_s"] = figures;
            if (std::string(s.name) != "all")
                longest = std::max(longest, seconds);
        }
        state.SetIterationTime(longest);
    }
    qunsetenv(kHistoryPasswordVariable);
}

void BM_HistoryStatisticsSqlite(benchmark::State &state)
{
    runStatistics(state, false);
}
void BM_HistoryStatisticsPostgres(benchmark::State &state)
{
    runStatistics(state, true);
}
BENCHMARK(BM_HistoryStatisticsSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HistoryStatisticsPostgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
