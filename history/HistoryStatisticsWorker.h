#pragma once
#include "history/HistorySettings.h"
#include "history/HistoryStatistics.h"
#include "limits/LimitProfile.h"

#include <QObject>
#include <functional>
#include <memory>

class HistoryDatabase;

// What the Statistics view shows for one selection: the figures, and for the chosen quantity its
// histogram (from `low` to `high`) and its last values in time order.
struct StatisticsResult {
    HistoryStatistics statistics;
    QString chartQuantity;
    double low = 0;
    double high = 0;
    std::vector<qint64> histogram;
    std::vector<RunPoint> run;
    QString error;
};

// The Statistics view's database work, on a thread of its own with a connection of its own, so
// that a slow query never holds the window up. Each answer carries the generation it was asked
// for, so the answer to a replaced question is told apart.
class HistoryStatisticsWorker : public QObject {
    Q_OBJECT
public:
    static constexpr int kHistogramBins = 30;
    static constexpr int kRunPoints = 500;

    explicit HistoryStatisticsWorker(const HistorySettings &settings);
    ~HistoryStatisticsWorker() override;

    // Runs on the worker's thread; `answer` is called there with the result.
    void compute(int generation, const StatisticsFilter &filter, const QStringList &quantities,
                 const LimitProfiles &profiles, const QString &chartQuantity,
                 const std::function<void(int, const StatisticsResult &)> &answer);

private:
    HistorySettings settings;
    std::unique_ptr<HistoryDatabase> db;
};
