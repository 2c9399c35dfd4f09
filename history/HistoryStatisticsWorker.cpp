/*
 * Answers one statistics request at a time over a database connection of its own, kept between
 * requests. The overall figures come first, then the chart quantity's figures, whose range sets
 * the bins, then its histogram and run. Whether a step fails or not, the callback is called once,
 * with the generation passed through unchanged.
 */
#include "history/HistoryStatisticsWorker.h"

#include "history/HistoryDatabase.h"
#include "platform/Language.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

HistoryStatisticsWorker::HistoryStatisticsWorker(const HistorySettings &s) : settings(s) {}

// Defined here, where HistoryDatabase is a complete type, as destroying it through db requires.
HistoryStatisticsWorker::~HistoryStatisticsWorker() = default;

void HistoryStatisticsWorker::compute(int generation, const StatisticsFilter &filter,
                                      const QStringList &quantities, const LimitProfiles &profiles,
                                      const QString &chartQuantity,
                                      const std::function<void(int, const StatisticsResult &)> &answer)
{
    StatisticsResult r;
    r.chartQuantity = chartQuantity;
    // A Qt SQL connection may be used only in the thread that created it, so requests should stay
    // on one thread.
    if (!db)
        db = std::make_unique<HistoryDatabase>(settings, QStringLiteral("orvalt-statistics"));
    QString error;
    if (settings.isSqlite() && !QFileInfo::exists(settings.sqlitePath())) {
        // Looking makes nothing: no file is a history with no rows.
        r.error = tx("there is no results history yet", "还没有测试结果历史记录");
    } else if (!db->isOpen() && !db->open(&error, HistorySchemaUse::AsItIs)) {
        r.error = error;
    } else if (!ComputeHistoryStatistics(*db, filter, quantities, profiles, &r.statistics, &error)) {
        r.error = error;
        // Closed so that the next request opens the database afresh.
        db->close();
    } else if (!chartQuantity.isEmpty()) {
        HistoryStatistics one;
        if (ComputeHistoryStatistics(*db, filter, {chartQuantity}, profiles, &one, &error) &&
            !one.quantities.empty()) {
            const QuantityFigures &q = one.quantities.front();
            const auto &listed = r.statistics.quantities;
            if (std::none_of(listed.begin(), listed.end(),
                             [&](const QuantityFigures &f) { return f.name == q.name; }))
                r.statistics.quantities.push_back(q);
            // The bins reach the limits too, so that their lines fall inside the chart.
            r.low = std::min(q.min.value_or(0), q.lsl.value_or(q.min.value_or(0)));
            // Values from 9.8 to 10.4 with limits 9.5 and 10.2 give a chart from 9.5 to 10.4.
            r.high = std::max(q.max.value_or(1), q.usl.value_or(q.max.value_or(1)));
            // One repeated value without limits gives equal ends, which would leave the bins no
            // width.
            if (!(r.high > r.low))
                r.high = r.low + 1;
            if (!ComputeQuantityHistogram(*db, filter, chartQuantity, r.low, r.high, kHistogramBins,
                                          &r.histogram, &error) ||
                !FetchQuantityRun(*db, filter, chartQuantity, kRunPoints, &r.run, &error))
                r.error = error;
        } else if (!error.isEmpty()) {
            r.error = error;
        }
    }
    r.error = WithoutHistoryPassword(r.error);
    // Called before compute returns, with a result that lives only until then, so a receiver must
    // copy what it keeps.
    answer(generation, r);
}
