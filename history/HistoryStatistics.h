#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

class HistoryDatabase;
struct LimitProfile;
struct LimitProfiles;

// The rows a statistic is over. Every field is matched through a bound value, never written into
// a statement. An empty field or an invalid time matches any row.
struct StatisticsFilter {
    // A limits-file type pattern: "*" any run of characters, "?" one, without regard to case.
    QString typePattern;
    QString station;
    // "input", "output", "start" or "input-start".
    QString kind;
    // From `since` (included) to `until` (left out).
    QDateTime since;
    QDateTime until;
};

// The kinds a filter can name, as the history stores them.
QStringList StatisticsKinds();
// Whether the filter can be used; false with the reason in the running language.
bool CheckStatisticsFilter(const StatisticsFilter &filter, QString *error);
// An ISO 8601 time ("2025-03-01T06:00", with seconds, milliseconds or an offset, or a day alone
// for its first instant), local time unless the text gives its offset; invalid for anything else.
QDateTime ParseStatisticsTime(const QString &text);

// A quantity the statistics can be given for: a limits-file key (PF, Athd in %, Alcf, Vrms...) or
// any other scalar the history keeps, named in any case. `name` is its spelling in the record and
// the limits file.
struct StatisticsQuantity {
    QString name;
    // A limits-file key, the one its limits come from; empty for a scalar no limit names.
    QString limitKey;
};
// The quantity of that name, or none: a name from outside is only ever looked up here.
std::optional<StatisticsQuantity> FindStatisticsQuantity(const QString &name);
// The quantities a profile sets a limit on that the history keeps, in the profile's order.
std::vector<StatisticsQuantity> LimitedStatisticsQuantities(const LimitProfile &profile);
// The profile the figures are judged against: the one that judged every judged row of the
// selection (`judgedBy`, as the rows name it, "default" for the default profile) when it is in the
// file, else the one of the type pattern (its own profile, or the profile that type is judged by),
// else the default profile.
const LimitProfile &StatisticsProfile(const LimitProfiles &profiles, const QString &typePattern,
                                      const QString &judgedBy);

struct QuantityFigures {
    QString name;
    qint64 n = 0;
    std::optional<double> mean, sd, min, max, cp, cpk, lsl, usl;
};

// Cp and Cpk of figures whose mean, sd, lsl and usl are set: Cp = (USL - LSL) / 6 sd and Cpk the
// nearer limit's distance over 3 sd; with one limit only that side's Cpk and no Cp; neither when sd
// is 0 (or missing) or no limit is set.
void SetCapability(QuantityFigures *figures);

struct FailureCount {
    QString item;
    qint64 count = 0;
};

struct HistoryStatistics {
    qint64 tested = 0;
    qint64 passed = 0;
    qint64 failed = 0;
    qint64 notJudged = 0;
    // passed / (passed + failed); none without a judged row.
    std::optional<double> yield;
    // Each unit (its serial, else its type and number) once, by its first test in the selection,
    // over the units whose first test was judged.
    std::optional<double> firstPassYield;
    // The failing limit items of the verdicts, the most frequent first.
    std::vector<FailureCount> failures;
    std::vector<QuantityFigures> quantities;
    // The profile the limits came from ("default" for the default one).
    QString profile;
};

// The figures of the rows `filter` selects, each computed by the database. `quantities` are names
// found by FindStatisticsQuantity (an unknown one is refused); none means those the profile sets
// limits on. False with the reason when the database cannot be read.
bool ComputeHistoryStatistics(HistoryDatabase &db, const StatisticsFilter &filter,
                              const QStringList &quantities, const LimitProfiles &profiles,
                              HistoryStatistics *statistics, QString *error);

// Whether every name is a quantity; false with the reason in the running language.
bool CheckStatisticsQuantities(const QStringList &names, QString *error);

// A quantity's values in the selection, for charts: the count in each of `bins` equal bins from
// `low` to `high` (values outside them left out), and the last `limit` values in time order.
bool ComputeQuantityHistogram(HistoryDatabase &db, const StatisticsFilter &filter, const QString &quantity,
                              double low, double high, int bins, std::vector<qint64> *counts, QString *error);
struct RunPoint {
    QDateTime time;
    double value = 0;
};
bool FetchQuantityRun(HistoryDatabase &db, const StatisticsFilter &filter, const QString &quantity, int limit,
                      std::vector<RunPoint> *points, QString *error);

// The figures as `orvalt --stats` writes them.
std::string StatisticsJson(const HistoryStatistics &statistics);
// The figures as a CSV file: one line of counts, the failures, one line per quantity.
std::string StatisticsCsv(const HistoryStatistics &statistics);

// The quick ranges of the Statistics view.
enum class QuickRange { ThisShift, Today, LastSevenDays };
// The shifts' starts from their setting ("06:00,14:00,22:00", section "Statistics", key "shifts"),
// sorted; the default ones when the text names none that can be read.
std::vector<QTime> ParseShiftStarts(const QString &text);
inline constexpr char kDefaultShiftStarts[] = "06:00,14:00,22:00";
// The range at `now` (local time): the shift running (from its start to the next one's, across
// midnight where it runs so), the calendar day, or the seven days up to now.
std::pair<QDateTime, QDateTime> QuickRangeTimes(QuickRange range, const QDateTime &now,
                                                const std::vector<QTime> &shiftStarts);
