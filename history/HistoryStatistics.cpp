/*
 * Turns a filter over the results table into counts, yields, failure tallies, figures per quantity
 * and chart data, with the database doing the summing, and writes the figures out as JSON or CSV.
 * Names of quantities are looked up among the limits keys and history columns, and only what those
 * tables hold goes into the SQL text; the filter's values are bound. The condition text and its
 * value list are built together, so a statement's values must be listed in the order of its
 * placeholders. ComputeHistoryStatistics runs its four queries in turn and hands over a result
 * only once they have succeeded. The closing functions read shift starts and work out quick time
 * ranges.
 */
#include "history/HistoryStatistics.h"

#include "history/HistoryDatabase.h"
#include "history/HistoryRow.h"
#include "limits/LimitProfile.h"
#include "platform/Language.h"
#include "record/CsvText.h"
#include "record/JsonWriter.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace {

// How a quantity is read from a row: a column, a column scaled into the limits file's unit, or one
// column over another (none where the divisor is 0). Every name here is a column of the history.
struct QuantityForm {
    const char *limitKey;
    const char *column;
    // Null when the quantity is not a ratio. expressionOf tests it before the scale, so a form
    // with a divisor has its scale ignored.
    const char *divisor;
    double scale;
};

// The limits file's quantities that are not a column of their own under their key.
const QuantityForm kDerived[] = {
    {"PF", "pf", nullptr, 1},
    {"Athd", "athd", nullptr, 100},
    {"Alcf", "alp", "alrms", 1},
};

// The text goes into statements unbound, so it must be built from these tables and never from what
// a user typed. Athd gives "(athd * 100)", so a stored 0.05 reads as 5. A quantity with an empty
// limitKey matches no derived form and is read by its column name.
QString expressionOf(const StatisticsQuantity &q)
{
    for (const QuantityForm &f : kDerived) {
        if (q.limitKey != QLatin1String(f.limitKey))
            continue;
        // The CASE has no ELSE, so a divisor of 0 or NULL gives NULL, which the aggregates skip:
        // such a row is missing from n instead of stopping the query.
        if (f.divisor)
            return QStringLiteral("(CASE WHEN %2 <> 0 THEN %1 / %2 END)")
                .arg(QLatin1String(f.column), QLatin1String(f.divisor));
        if (f.scale != 1)
            return QStringLiteral("(%1 * %2)").arg(QLatin1String(f.column)).arg(f.scale);
        return QLatin1String(f.column);
    }
    // A name without a column reads as NULL in each row, which gives a count of 0 and leaves the
    // statement well formed.
    const HistoryColumn *c = FindHistoryColumn(q.name);
    return c ? QString(QLatin1String(c->name)) : QStringLiteral("NULL");
}

std::optional<double> optionalDouble(const QVariant &v)
{
    // Tested first because a null variant can convert to 0, which would pass for a measured value.
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // NaN and infinity are treated as no value, so they cannot spread into the figures or the
    // charts.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// SUM over no rows is NULL, which counts as 0 here. The value passes through a double, exact for
// counts up to 2^53.
qint64 count(const QVariant &v)
{
    // PostgreSQL gives a SUM of integers as numeric, which the driver hands over as text.
    return v.isNull() ? 0 : qint64(std::llround(v.toDouble()));
}

// Trimmed and lowered because the condition compares it with LOWER(TRIM(product_type)). LIKE's own
// wildcards and the escape character are escaped before * and ? are translated: " AB_1* " becomes
// "ab\_1%", where the underscore matches only itself.
QString likePattern(const QString &pattern)
{
    QString like;
    for (const QChar c : pattern.trimmed().toLower()) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            like += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('*'))
            like += QLatin1Char('%');
        else if (c == QLatin1Char('?'))
            like += QLatin1Char('_');
        else
            like += c;
    }
    return like;
}

// Bounds are written in UTC to the millisecond, so the comparison with recorded_at does not depend
// on the zone the filter's time was given in: 06:00 at +08:00 on 1 March 2025 becomes
// "2025-02-28T22:00:00.000Z".
QString storedTime(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// The filter as conditions with their values, every value bound.
QString whereOf(const StatisticsFilter &filter, QVariantList *values)
{
    // Each condition is appended together with its value, which keeps the nth placeholder matched
    // to the nth value. A new condition has to do the same. Values already in the list are kept,
    // not cleared.
    QStringList where;
    if (!filter.typePattern.trimmed().isEmpty()) {
        where << QStringLiteral("LOWER(TRIM(product_type)) LIKE ? ESCAPE '\\'");
        *values << likePattern(filter.typePattern);
    }
    if (!filter.station.isEmpty()) {
        where << QStringLiteral("station = ?");
        *values << filter.station;
    }
    if (!filter.kind.isEmpty()) {
        where << QStringLiteral("kind = ?");
        *values << filter.kind;
    }
    if (filter.since.isValid()) {
        where << QStringLiteral("recorded_at >= ?");
        *values << storedTime(filter.since);
    }
    // The end is exclusive, so two ranges that meet, such as consecutive shifts, never count the
    // same row twice.
    if (filter.until.isValid()) {
        where << QStringLiteral("recorded_at < ?");
        *values << storedTime(filter.until);
    }
    return where.isEmpty() ? QStringLiteral("1 = 1") : where.join(QLatin1String(" AND "));
}

// Wraps one query on the history's connection. Callers read the rows from q themselves, and after
// run it stands before the first row, so next() is needed even for a single-row answer.
class Statement {
public:
    // Forward-only lets the driver hand rows over without caching them for going back; the results
    // can then be walked only with next().
    Statement(HistoryDatabase &db) : q(db.connection()) { q.setForwardOnly(true); }
    // Values are bound by position, so the list must follow the order of the ? marks in the text.
    // The error text is written only on failure and is otherwise left as it was.
    bool run(const QString &sql, const QVariantList &values, QString *error)
    {
        if (!q.prepare(sql)) {
            *error = q.lastError().text().simplified();
            return false;
        }
        for (qsizetype i = 0; i < values.size(); ++i)
            q.bindValue(int(i), values[i]);
        if (!q.exec()) {
            *error = q.lastError().text().simplified();
            return false;
        }
        return true;
    }
    QSqlQuery q;
};

// Chooses between two SQL dialects: any driver other than QPSQL is given the SQLite form.
bool isPostgres(HistoryDatabase &db)
{
    return db.connection().driverName() == QLatin1String("QPSQL");
}

// A unit is its serial, else its type and number: three parts, so that a serial never equals
// a type.
const char kUnit[] = "CASE WHEN serial <> '' THEN serial END, "
                     "CASE WHEN serial IS NULL OR serial = '' THEN product_type END, "
                     "CASE WHEN serial IS NULL OR serial = '' THEN product_number END";

} // namespace

QStringList StatisticsKinds()
{
    return {QStringLiteral("input"), QStringLiteral("output"), QStringLiteral("start"),
            QStringLiteral("input-start")};
}

bool CheckStatisticsFilter(const StatisticsFilter &filter, QString *error)
{
    // The match is exact, case included, so "Input" is refused although type patterns ignore case.
    if (!filter.kind.isEmpty() && !StatisticsKinds().contains(filter.kind)) {
        *error = tx("The test kind \"%1\" is not one of input, output, start, input-start.",
                    "测试类型“%1”不是 input、output、start、input-start 之一。")
                     .arg(filter.kind);
        return false;
    }
    // Equal times are refused too, since the end is left out and no row could match. With only one
    // end set there is nothing to compare.
    if (filter.since.isValid() && filter.until.isValid() && filter.since >= filter.until) {
        *error = tx("The time range is empty: %1 is not before %2.", "时间范围为空：%1 不早于 %2。")
                     .arg(filter.since.toString(Qt::ISODate), filter.until.toString(Qt::ISODate));
        return false;
    }
    return true;
}

QDateTime ParseStatisticsTime(const QString &text)
{
    const QString t = text.trimmed();
    // Only the forms ISO 8601 writes: a date alone, or a date and a time after a T or a space.
    static const QRegularExpression form(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2}([T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,3})?)?(Z|[+-]\\d{2}(:?\\d{2})?)?)?$"));
    // The form checks digits and separators, not the calendar: 2025-02-30 passes here and comes
    // out invalid from Qt's parsing below.
    if (!form.match(t).hasMatch())
        return QDateTime();
    if (t.size() == 10) {
        const QDate day = QDate::fromString(t, Qt::ISODate);
        // The first instant of a day is not midnight where a clock change skips that hour, so it
        // is asked for rather than assumed.
        return day.isValid() ? day.startOfDay() : QDateTime();
    }
    QString iso = t;
    // Index 10 is the separator after the date, a T or a space, and both spellings then take the
    // same parse.
    iso[10] = QLatin1Char('T');
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

// Limits keys are tried before columns, so "athd" is found as the key Athd, in percent and with
// its limits, and not as the bare column athd. A quantity found only as a column has an empty
// limitKey and therefore no limits.
std::optional<StatisticsQuantity> FindStatisticsQuantity(const QString &name)
{
    const QString folded = name.trimmed().toCaseFolded();
    if (folded.isEmpty())
        return std::nullopt;
    for (const LimitQuantityInfo &q : LimitQuantities()) {
        if (QString::fromLatin1(q.key).toCaseFolded() != folded)
            continue;
        // A derived key needs no column under its own name. Any other key needs a scalar column,
        // and without one the search ends here instead of going on to the columns below.
        const bool derived =
            std::any_of(std::begin(kDerived), std::end(kDerived), [&](const QuantityForm &f) {
                return QLatin1String(f.limitKey) == QLatin1String(q.key);
            });
        const HistoryColumn *c = FindHistoryColumn(QLatin1String(q.key));
        // The preheat time is worked out from the start waveforms, which the history does not keep.
        if (!derived && !(c && c->isScalar()))
            return std::nullopt;
        return StatisticsQuantity{QString::fromLatin1(q.key), QString::fromLatin1(q.key)};
    }
    const HistoryColumn *c = FindHistoryColumn(name.trimmed());
    if (!c || !c->isScalar())
        return std::nullopt;
    // expressionOf finds the column again from this name, so FindHistoryColumn must accept the
    // english spelling.
    return StatisticsQuantity{QString::fromLatin1(c->english), QString()};
}

// Stops at the first unknown name; an empty list passes. The chart functions also call it with a
// single failed name, just to get the message.
bool CheckStatisticsQuantities(const QStringList &names, QString *error)
{
    for (const QString &name : names) {
        if (!FindStatisticsQuantity(name)) {
            *error = tx("The quantity \"%1\" is not one the results history keeps.",
                        "测试结果历史记录中没有量“%1”。")
                         .arg(name);
            return false;
        }
    }
    return true;
}

// A limit on a quantity the history does not keep is passed over without an error, so the list can
// be shorter than the profile's set of limits.
std::vector<StatisticsQuantity> LimitedStatisticsQuantities(const LimitProfile &profile)
{
    std::vector<StatisticsQuantity> quantities;
    for (const LimitQuantityInfo &q : LimitQuantities())
        if (profile.limit(q.quantity).isSet())
            if (auto found = FindStatisticsQuantity(QLatin1String(q.key)))
                quantities.push_back(*found);
    return quantities;
}

// The result refers into the profiles passed in, which must outlive it.
const LimitProfile &StatisticsProfile(const LimitProfiles &profiles, const QString &typePattern,
                                      const QString &judgedBy)
{
    if (judgedBy == QLatin1String("default"))
        return profiles.defaultProfile;
    // A name with no matching profile falls through to the type pattern, as when the rows were
    // judged by a profile that the file no longer holds.
    if (!judgedBy.isEmpty())
        for (const LimitProfile &p : profiles.profiles)
            if (SameProfileType(p.type, judgedBy))
                return p;
    if (!typePattern.trimmed().isEmpty()) {
        // The pattern is compared with the profiles' own types first, so a filter of "A*" picks
        // the profile written as "A*" before forType treats the text as a product type.
        for (const LimitProfile &p : profiles.profiles)
            if (SameProfileType(p.type, typePattern))
                return p;
        return profiles.forType(typePattern);
    }
    return profiles.defaultProfile;
}

void SetCapability(QuantityFigures *f)
{
    // Cleared before the early return, so figures from a previous call cannot outlive a change of
    // limits or spread.
    f->cp.reset();
    f->cpk.reset();
    // Written as not greater than 0 so that a NaN spread is refused along with 0, before it is
    // used as a divisor.
    if (!f->mean || !f->sd || !(*f->sd > 0) || (!f->lsl && !f->usl))
        return;
    const double sigma = *f->sd, mean = *f->mean;
    if (f->lsl && f->usl) {
        // With limits 0.90 and 1.10, mean 1.02 and sd 0.02, Cp is 0.20 / 0.12 = 1.67 and Cpk is
        // 0.08 / 0.06 = 1.33, from the upper side. A mean outside the limits makes Cpk negative.
        f->cp = (*f->usl - *f->lsl) / (6 * sigma);
        f->cpk = std::min(*f->usl - mean, mean - *f->lsl) / (3 * sigma);
    } else if (f->usl) {
        f->cpk = (*f->usl - mean) / (3 * sigma);
    } else {
        f->cpk = (mean - *f->lsl) / (3 * sigma);
    }
}

bool ComputeHistoryStatistics(HistoryDatabase &db, const StatisticsFilter &filter, const QStringList &names,
                              const LimitProfiles &profiles, HistoryStatistics *out, QString *error)
{
    // Both checks come before the database is touched, and the names' check is what allows
    // FindStatisticsQuantity to be dereferenced without a test further down.
    if (!CheckStatisticsFilter(filter, error) || !CheckStatisticsQuantities(names, error))
        return false;
    if (!db.isOpen() && !db.open(error, HistorySchemaUse::AsItIs))
        return false;
    // Filled locally and copied to *out only on success, so a query failing halfway leaves the
    // caller's figures unchanged.
    HistoryStatistics s;
    QVariantList values;
    const QString where = whereOf(filter, &values);

    Statement counts(db);
    // passed may be NULL for a row that was not judged; NOT passed is then NULL as well, so the
    // row adds to neither sum.
    if (!counts.run(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN passed THEN 1 ELSE 0 END), "
                                   "SUM(CASE WHEN NOT passed THEN 1 ELSE 0 END), "
                                   "MIN(CASE WHEN passed IS NOT NULL THEN limits_profile END), "
                                   "MAX(CASE WHEN passed IS NOT NULL THEN limits_profile END) "
                                   "FROM results WHERE ") +
                        where,
                    values, error) ||
        !counts.q.next()) {
        // run has already written a reason if it failed; an empty text means that next() found no
        // row.
        if (error->isEmpty())
            *error = counts.q.lastError().text().simplified();
        return false;
    }
    s.tested = count(counts.q.value(0));
    s.passed = count(counts.q.value(1));
    s.failed = count(counts.q.value(2));
    // The remainder is the rows without a verdict. With 10 tested, 6 passed and 2 failed, 2 are
    // not judged and the yield is 6 / 8 = 0.75.
    s.notJudged = s.tested - s.passed - s.failed;
    if (s.passed + s.failed > 0)
        s.yield = double(s.passed) / double(s.passed + s.failed);
    // The smallest and largest names agree only when the judged rows that name a profile name the
    // same one. With a mixture judgedBy stays empty and the type pattern decides the profile.
    const QString low = counts.q.value(3).toString(), high = counts.q.value(4).toString();
    const QString judgedBy = low == high ? low : QString();

    // SQLite gives the other columns of a MIN() group from the row of the minimum, which spares
    // it the window's sort; PostgreSQL numbers each unit's tests.
    const QString firstSql =
        isPostgres(db)
            ? QStringLiteral("SELECT SUM(CASE WHEN passed THEN 1 ELSE 0 END), "
                             "SUM(CASE WHEN passed IS NOT NULL THEN 1 ELSE 0 END) FROM ("
                             "SELECT passed, ROW_NUMBER() OVER (PARTITION BY %1 ORDER BY recorded_at, uid) "
                             "AS k FROM results WHERE %2) AS units WHERE k = 1")
                  .arg(QLatin1String(kUnit), where)
            : QStringLiteral(
                  "SELECT SUM(CASE WHEN passed THEN 1 ELSE 0 END), "
                  "SUM(CASE WHEN passed IS NOT NULL THEN 1 ELSE 0 END) FROM ("
                  "SELECT passed, MIN(recorded_at || uid) FROM results WHERE %2 GROUP BY %1) AS units")
                  .arg(QLatin1String(kUnit), where);
    // Either form returns one row: the units whose first test passed, then the units whose first
    // test was judged. The uid settles which of two tests recorded at the same time is first. A
    // unit whose first test has no verdict is in neither sum, even if a later test passed.
    Statement first(db);
    if (!first.run(firstSql, values, error) || !first.q.next()) {
        if (error->isEmpty())
            *error = first.q.lastError().text().simplified();
        return false;
    }
    // First tests of pass, fail and not judged from three units give 1 / 2 = 0.5. Without a judged
    // first test the figure stays unset, which avoids dividing by 0.
    if (const qint64 judged = count(first.q.value(1)); judged > 0)
        s.firstPassYield = double(count(first.q.value(0))) / double(judged);

    // Each failing item of a verdict is named by its first word, as the view results_failures
    // names it: "FAIL: PF 0.60 < 0.90; H3 34.1 % > 29.4 %" fails PF and H3.
    const QString failuresSql =
        isPostgres(db)
            ? QStringLiteral("SELECT split_part(btrim(f.part), ' ', 1) AS item, COUNT(*) AS n "
                             "FROM results, regexp_split_to_table(substr(verdict, 7), ';') AS f(part) "
                             "WHERE NOT passed AND verdict LIKE 'FAIL: %' AND btrim(f.part) <> '' AND %1 "
                             "GROUP BY 1 ORDER BY 2 DESC, 1")
                  .arg(where)
            : QStringLiteral("WITH RECURSIVE parts(part, rest) AS ("
                             "SELECT '', substr(verdict, 7) || ';' FROM results "
                             "WHERE NOT passed AND verdict LIKE 'FAIL: %' AND %1 "
                             "UNION ALL SELECT trim(substr(rest, 1, instr(rest, ';') - 1)), "
                             "substr(rest, instr(rest, ';') + 1) FROM parts WHERE rest <> '') "
                             "SELECT substr(part, 1, instr(part || ' ', ' ') - 1) AS item, COUNT(*) AS n "
                             "FROM parts WHERE part <> '' GROUP BY 1 ORDER BY 2 DESC, 1")
                  .arg(where);
    // Position 7 is the first character after "FAIL: ". The SQLite form adds a closing ';' so that
    // the last item ends like the others, then cuts one item off per step until nothing is left;
    // its starting rows have an empty part and are filtered out. A row failing two items counts
    // under both, so these counts can add up to more than the failed rows.
    Statement failures(db);
    if (!failures.run(failuresSql, values, error))
        return false;
    while (failures.q.next())
        s.failures.push_back({failures.q.value(0).toString(), count(failures.q.value(1))});

    // Chosen only now because it depends on judgedBy from the first query. It supplies the limits
    // below and, when no names were given, the list of quantities.
    const LimitProfile &profile = StatisticsProfile(profiles, filter.typePattern, judgedBy);
    s.profile = profile.type.isEmpty() ? QStringLiteral("default") : profile.type;
    std::vector<StatisticsQuantity> quantities;
    if (names.isEmpty())
        quantities = LimitedStatisticsQuantities(profile);
    for (const QString &name : names)
        quantities.push_back(*FindStatisticsQuantity(name));
    // Without a quantity the SELECT below would have no columns and fail, so the counts alone are
    // returned as a success.
    if (quantities.empty()) {
        *out = s;
        return true;
    }
    // The sums are taken about a value near the mean (the middle of the limits), so that a
    // spread far below the values themselves keeps its digits.
    QStringList columns;
    // Holds three copies of the centre per quantity, one for each placeholder in its columns; the
    // loop that reads the row finds the centre again at i * 3.
    QVariantList quantityValues;
    for (const StatisticsQuantity &q : quantities) {
        QuantityFigures f;
        f.name = q.name;
        if (const LimitQuantityInfo *info = FindQuantity(q.limitKey)) {
            const Limit &limit = profile.limit(info->quantity);
            f.lsl = limit.min;
            f.usl = limit.max;
        }
        // Limits 0.90 and 1.10 give 1.00, a single limit gives itself, and no limit gives 0, which
        // makes these plain sums.
        const double about = f.lsl && f.usl ? (*f.lsl + *f.usl) / 2 : f.lsl ? *f.lsl : f.usl ? *f.usl : 0.0;
        const QString e = expressionOf(q);
        // Five result columns per quantity: count, sum of differences, sum of squared differences,
        // smallest and largest. The reading loop steps by the same five, so the two must change
        // together. The casts settle the type of the bound centre.
        columns << QStringLiteral(
                       "COUNT(%1), SUM(%1 - CAST(? AS DOUBLE PRECISION)), "
                       "SUM((%1 - CAST(? AS DOUBLE PRECISION)) * (%1 - CAST(? AS DOUBLE PRECISION))), "
                       "MIN(%1), MAX(%1)")
                       .arg(e);
        quantityValues << about << about << about;
        s.quantities.push_back(f);
    }
    Statement figures(db);
    // The centres go before the filter's values because the SELECT list stands before WHERE in the
    // text.
    if (!figures.run(
            QStringLiteral("SELECT %1 FROM results WHERE %2").arg(columns.join(QLatin1String(", ")), where),
            quantityValues + values, error) ||
        !figures.q.next()) {
        if (error->isEmpty())
            *error = figures.q.lastError().text().simplified();
        return false;
    }
    for (std::size_t i = 0; i < s.quantities.size(); ++i) {
        QuantityFigures &f = s.quantities[i];
        const int c = int(i) * 5;
        f.n = count(figures.q.value(c));
        f.min = optionalDouble(figures.q.value(c + 3));
        f.max = optionalDouble(figures.q.value(c + 4));
        if (f.n > 0) {
            const double about = quantityValues[qsizetype(i) * 3].toDouble();
            const double s1 = figures.q.value(c + 1).toDouble(), s2 = figures.q.value(c + 2).toDouble();
            const double n = double(f.n);
            // Values 10.1 and 10.3 about 10 give s1 = 0.4 and s2 = 0.10, so the mean is 10 + 0.4 /
            // 2 = 10.2 and sd is the root of (0.10 - 0.16 / 2) / 1, about 0.141.
            f.mean = about + s1 / n;
            // The smallest and the largest value alone say for certain that every value is the same.
            if (f.n > 1)
                f.sd = f.min && f.max && *f.min == *f.max
                           ? 0.0
                           : std::sqrt(std::max(0.0, (s2 - s1 * s1 / n) / (n - 1)));
            // Takes the shared value itself, since the sum and division could leave the mean a
            // rounding step away from it.
            if (f.min && f.max && *f.min == *f.max)
                f.mean = *f.min;
        }
        // Also called when n is 0; the missing mean then leaves both indices unset.
        SetCapability(&f);
    }
    *out = s;
    return true;
}

bool ComputeQuantityHistogram(HistoryDatabase &db, const StatisticsFilter &filter, const QString &name,
                              double low, double high, int bins, std::vector<qint64> *counts, QString *error)
{
    // Sized and zeroed before anything can fail, so the caller has its full set of bins even after
    // an error. A negative number of bins gives an empty list.
    counts->assign(std::size_t(std::max(bins, 0)), 0);
    const auto q = FindStatisticsQuantity(name);
    if (!q) {
        CheckStatisticsQuantities({name}, error);
        return false;
    }
    // A range without width or with an end that is not finite is no error: the bins stay at 0 and
    // no query is run.
    if (bins <= 0 || !std::isfinite(low) || !std::isfinite(high) || !(high > low))
        return true;
    if (!CheckStatisticsFilter(filter, error))
        return false;
    QVariantList values;
    const QString where = whereOf(filter, &values);
    const QString e = expressionOf(*q);
    // From 0 to 10 in 5 bins the width is 2: a value of 7 gives floor(3.5), bin 3, while 10 would
    // give 5 and is put in bin 4 instead.
    const double width = (high - low) / bins;
    // The highest value belongs to the last bin rather than to one of its own.
    const QString sql =
        QStringLiteral(
            "SELECT b, COUNT(*) FROM (SELECT CASE WHEN %1 >= CAST(? AS DOUBLE PRECISION) THEN %2 "
            "ELSE CAST(FLOOR((%1 - CAST(? AS DOUBLE PRECISION)) / CAST(? AS DOUBLE PRECISION)) AS "
            "INTEGER) END AS b FROM results WHERE %1 >= CAST(? AS DOUBLE PRECISION) AND %1 <= CAST(? AS "
            "DOUBLE PRECISION) AND %3) AS v GROUP BY b")
            .arg(e)
            .arg(bins - 1)
            .arg(where);
    Statement st(db);
    if (!db.isOpen() && !db.open(error, HistorySchemaUse::AsItIs))
        return false;
    // The first three values serve the CASE (top, start, width), the next two the range test in
    // WHERE, and the filter's follow.
    if (!st.run(sql, QVariantList{high, low, width, low, high} + values, error))
        return false;
    while (st.q.next()) {
        const qint64 b = st.q.value(0).toLongLong();
        // The number comes from a floating-point division in the database, so it is checked before
        // it indexes the vector.
        if (b >= 0 && b < bins)
            (*counts)[std::size_t(b)] += st.q.value(1).toLongLong();
    }
    return true;
}

bool FetchQuantityRun(HistoryDatabase &db, const StatisticsFilter &filter, const QString &name, int limit,
                      std::vector<RunPoint> *points, QString *error)
{
    points->clear();
    const auto q = FindStatisticsQuantity(name);
    if (!q) {
        CheckStatisticsQuantities({name}, error);
        return false;
    }
    if (!CheckStatisticsFilter(filter, error))
        return false;
    if (!db.isOpen() && !db.open(error, HistorySchemaUse::AsItIs))
        return false;
    QVariantList values;
    const QString where = whereOf(filter, &values);
    const QString e = expressionOf(*q);
    Statement st(db);
    // Newest first with a LIMIT keeps the latest values, and the uid gives tests of the same time
    // a fixed order. A negative limit is raised to 0, since SQLite would take it as no limit at
    // all.
    if (!st.run(QStringLiteral("SELECT recorded_at, %1 FROM results WHERE %1 IS NOT NULL AND %2 "
                               "ORDER BY recorded_at DESC, uid DESC LIMIT %3")
                    .arg(e, where)
                    .arg(std::max(limit, 0)),
                values, error))
        return false;
    while (st.q.next()) {
        QDateTime t = QDateTime::fromString(StoredHistoryValue(st.q.value(0)).toString(), Qt::ISODateWithMs);
        // A value that is not finite is left out after the LIMIT has applied, so fewer points than
        // asked for may come back.
        if (auto v = optionalDouble(st.q.value(1)))
            points->push_back({t, *v});
    }
    // The query had to run backwards to reach the latest rows; the chart needs them oldest first.
    std::reverse(points->begin(), points->end());
    return true;
}

namespace {

// A missing figure is written as null, so its key is present in each object and a reader can tell
// it from 0.
void optionalMember(JsonWriter &json, const char *key, const std::optional<double> &v)
{
    json.key(key);
    if (v)
        json.value(*v);
    else
        json.null();
}

} // namespace

std::string StatisticsJson(const HistoryStatistics &s)
{
    JsonWriter json(JsonWriter::Layout::MembersOnLines);
    json.beginObject();
    json.member("tested", s.tested);
    json.member("passed", s.passed);
    json.member("failed", s.failed);
    json.member("notJudged", s.notJudged);
    optionalMember(json, "yield", s.yield);
    optionalMember(json, "firstPassYield", s.firstPassYield);
    json.key("failures");
    json.beginArray();
    for (const FailureCount &f : s.failures) {
        json.beginObject();
        json.member("item", f.item);
        json.member("count", f.count);
        json.endObject();
    }
    json.endArray();
    // An object keyed by name, whereas the failures are an array because their order carries
    // meaning. A quantity listed twice in the figures would repeat its key.
    json.key("quantities");
    json.beginObject();
    for (const QuantityFigures &q : s.quantities) {
        json.key(q.name.toStdString());
        json.beginObject();
        json.member("n", q.n);
        optionalMember(json, "mean", q.mean);
        optionalMember(json, "sd", q.sd);
        optionalMember(json, "min", q.min);
        optionalMember(json, "max", q.max);
        optionalMember(json, "cp", q.cp);
        optionalMember(json, "cpk", q.cpk);
        optionalMember(json, "lsl", q.lsl);
        optionalMember(json, "usl", q.usl);
        json.endObject();
    }
    json.endObject();
    json.endObject();
    json.lineBreak();
    return json.take();
}

namespace {

// A missing figure becomes an empty field, which keeps the later columns in place and differs from
// a written 0.
std::string csvNumber(const std::optional<double> &v)
{
    std::string out;
    if (v)
        AppendNumber(out, *v);
    return out;
}

} // namespace

// Three tables in one text, separated by blank lines, each with its own heading line and number of
// columns.
std::string StatisticsCsv(const HistoryStatistics &s)
{
    std::string out = "tested,passed,failed,notJudged,yield,firstPassYield\n";
    // The comma after each count is right for the last one too, because the two yields follow on
    // the same line.
    for (qint64 v : {s.tested, s.passed, s.failed, s.notJudged})
        out += std::to_string(v) + ',';
    out += csvNumber(s.yield) + ',' + csvNumber(s.firstPassYield) + "\n\nitem,count\n";
    for (const FailureCount &f : s.failures)
        out += CsvText(f.item) + ',' + std::to_string(f.count) + '\n';
    out += "\nquantity,n,mean,sd,min,max,cp,cpk,lsl,usl\n";
    for (const QuantityFigures &q : s.quantities) {
        out += CsvText(q.name) + ',' + std::to_string(q.n);
        // The order here must match the heading line above, as nothing else ties a value to its
        // column.
        for (const auto &v : {q.mean, q.sd, q.min, q.max, q.cp, q.cpk, q.lsl, q.usl})
            out += ',' + csvNumber(v);
        out += '\n';
    }
    return out;
}

// Parts that cannot be read and repeated times are dropped, so "06:00,x,06:00" gives the single
// start 06:00.
std::vector<QTime> ParseShiftStarts(const QString &text)
{
    std::vector<QTime> starts;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QTime t = QTime::fromString(part.trimmed(), QStringLiteral("HH:mm"));
        if (t.isValid() && std::find(starts.begin(), starts.end(), t) == starts.end())
            starts.push_back(t);
    }
    // The comparison with the default text ends the recursion: were the default itself unreadable,
    // the result would be empty instead of an endless call.
    if (starts.empty() && text != QLatin1String(kDefaultShiftStarts))
        return ParseShiftStarts(QLatin1String(kDefaultShiftStarts));
    // QuickRangeTimes walks the starts in this order and relies on their being ascending.
    std::sort(starts.begin(), starts.end());
    return starts;
}

std::pair<QDateTime, QDateTime> QuickRangeTimes(QuickRange range, const QDateTime &now,
                                                const std::vector<QTime> &shiftStarts)
{
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    switch (range) {
    // The end is the next day's first instant rather than 24 hours on, so a day with a clock
    // change has its real length.
    case QuickRange::Today: return {today.startOfDay(), today.addDays(1).startOfDay()};
    case QuickRange::LastSevenDays: return {local.addDays(-7), local};
    case QuickRange::ThisShift: break;
    }
    if (shiftStarts.empty())
        return {today.startOfDay(), today.addDays(1).startOfDay()};
    // The last start at or before now (yesterday's last one before today's first), to the next.
    QDateTime start, end;
    // Three days are enough to find both ends. With starts 06:00, 14:00 and 22:00, at 03:00 the
    // shift runs from yesterday's 22:00 to today's 06:00, and at 23:00 from today's 22:00 to
    // tomorrow's 06:00.
    for (int day = -1; day <= 1; ++day) {
        for (const QTime &t : shiftStarts) {
            const QDateTime at(today.addDays(day), t);
            // Times come in ascending order, so start is overwritten until the last one reached,
            // while end keeps the first one after now. A shift starting exactly now is the running
            // one.
            if (at <= local)
                start = at;
            else if (!end.isValid())
                end = at;
        }
    }
    return {start, end};
}
