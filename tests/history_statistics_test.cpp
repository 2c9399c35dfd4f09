/*
 * Stores eleven made-up test results in a history database, has the program compute statistics
 * over them, and checks the figures against a second calculation written here. Each case's filter
 * and quantities go both to ComputeHistoryStatistics, which reads the database, and to expect(),
 * which loops over the same fixture array in memory, and the two results are compared field by
 * field. One further test pins figures worked out by hand, so the second calculation is not the
 * only judge. These tests run once for each backend; the remaining ones check capability,
 * look-ups, time parsing and shift ranges without a database.
 */
#include "history/HistoryDatabase.h"
#include "history/HistoryStatistics.h"
#include "limits/LimitProfile.h"
#include "tests/support/HistoryBackend.h"

#include <QStringList>
#include <QTimeZone>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <set>

namespace {

// Marks a reading the test did not take. NaN is not finite, so expect() leaves it out of a
// quantity's n, mean and limits of range.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// One test of the fixture, with the values it stored.
struct Fixed {
    int minute; // after 2026-03-02T06:00:00Z
    const char *kind;
    const char *type;
    int number;
    const char *serial;
    const char *station;
    const char *verdict;
    // Empty means the test was not judged, which counts neither as a pass nor as a failure.
    std::optional<bool> passed;
    const char *profile;
    // athd is a fraction here and in the stored row: 0.12 is the 12 % that valueOf() returns.
    double vrms, pf, athd, freq;
};

// Units tested again (S1 failed, then passed; type T8-36 number 7 passed, then failed), a unit
// whose first test was not judged (S3), one type of its own profile, an output test, and types
// that hold the characters LIKE gives a meaning.
const Fixed kTests[] = {
    {0, "input", "T8-36", 1, "S1", "A", "FAIL: PF 0.60 < 0.90; H3 34.1 % > 29.4 %", false, "T8-*", 229.5,
     0.60, 0.12, 50},
    {10, "input", "T8-36", 1, "S1", "A", "PASS", true, "T8-*", 230.4, 0.95, 0.08, 50},
    {20, "input", "T8-36", 7, "", "A", "PASS", true, "T8-*", 231.0, 0.96, 0.09, 50},
    {30, "input", "T8-36", 7, "", "B", "FAIL: Vrms 245.0 V > 240.0 V", false, "T8-*", 245.0, 0.97, 0.10, 50},
    {40, "input", "T8-18", 3, "S3", "B", "NOT JUDGED: the limits file cannot be used: line 3", std::nullopt,
     "", 228.0, 0.93, 0.11, 50},
    {50, "input", "T8-18", 3, "S3", "B", "PASS", true, "T8-*", 232.2, 0.94, 0.07, 50},
    {60, "input", "T5-14", 4, "S4", "A", "FAIL: PF 0.70 < 0.90; Athd 35.0 % > 30.0 %", false, "default",
     230.0, 0.70, 0.35, 50},
    {70, "input", "T8-36", 8, "", "A", "PASS", true, "T8-*", 229.9, 0.95, 0.06, 50},
    {80, "output", "T8-36", 8, "", "A", "", std::nullopt, "", kNone, kNone, kNone, kNone},
    {90, "input", "A_1", 9, "", "C", "PASS", true, "default", 220.0, 0.99, 0.05, 50},
    {100, "input", "AB1", 9, "", "C", "FAIL: PF 0.50 < 0.90", false, "default", 221.0, 0.50, 0.05, 50},
};

// Built in UTC, so the fixture's instants do not move with the time zone of the machine: at(30) is
// 06:30Z everywhere.
QDateTime at(int minute)
{
    return QDateTime(QDate(2026, 3, 2), QTime(6, 0), QTimeZone::utc()).addSecs(minute * 60);
}

// Turns a fixture row into what the writer takes. Each call makes a new uid, so S1's two tests are
// stored as two results and not as one written twice.
HistoryEntry entryOf(const Fixed &t)
{
    HistoryEntry e;
    HistoryRow &r = e.row;
    r.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.recordedAt = at(t.minute).toUTC().toString(Qt::ISODateWithMs); // as the program writes it
    r.kind = QLatin1String(t.kind);
    r.productType = QLatin1String(t.type);
    r.productNumber = t.number;
    r.serial = QLatin1String(t.serial);
    r.station = QLatin1String(t.station);
    r.verdict = QLatin1String(t.verdict);
    r.passed = t.passed;
    r.limitsProfile = QLatin1String(t.profile);
    r.pf = t.pf;
    // PF has a field of its own in the row; the other three readings go in by name, with Athd
    // still a fraction.
    r.values = {{"Vrms", t.vrms}, {"Athd", t.athd}, {"Freq", t.freq}};
    return e;
}

// The four limits cover the shapes that capability tells apart: Vrms and Freq have both sides, PF
// a minimum alone and Athd a maximum alone. The "default" profile that some rows name is not in
// here, and expect() relies on T8-* being the first entry.
LimitProfiles fixtureProfiles()
{
    LimitProfiles profiles;
    LimitProfile t8;
    t8.type = QStringLiteral("T8-*");
    t8.limit(LimitQuantity::InputVoltage) = {220.0, 240.0};
    t8.limit(LimitQuantity::PowerFactor) = {0.9, std::nullopt};
    t8.limit(LimitQuantity::InputFrequency) = {49.0, 51.0};
    t8.limit(LimitQuantity::CurrentThd) = {std::nullopt, 30.0};
    profiles.profiles.push_back(t8);
    return profiles;
}

// --- The independent calculation, straight from the definitions over the fixture itself. ---

struct Case {
    const char *name;
    StatisticsFilter filter;
    // Empty asks for the quantities the profile limits, which expect() fills in when t8Limits is
    // set.
    QStringList quantities;
    // The limits the figures are expected against: the T8-* profile's or none.
    bool t8Limits;
};

// The filter's rules over a fixture row: a field that is empty or an invalid time restricts
// nothing, and the fields that are set must all hold.
bool selected(const Fixed &t, const StatisticsFilter &f)
{
    if (!f.typePattern.isEmpty()) {
        // Both sides are lowered, then * becomes ".*", ? becomes "." and any other character that
        // is not a letter or digit is escaped. "A?1" gives "a.1", which matches A_1 and AB1, while
        // "A_1" matches A_1 alone. regex_match needs the whole type to fit, not a part of it.
        std::string re;
        for (char c : f.typePattern.toLower().toStdString())
            re += c == '*'                           ? std::string(".*")
                  : c == '?'                         ? std::string(".")
                  : std::isalnum((unsigned char)(c)) ? std::string(1, c)
                                                     : std::string("\\") + c;
        std::string type = QString::fromLatin1(t.type).toLower().toStdString();
        if (!std::regex_match(type, std::regex(re)))
            return false;
    }
    if (!f.station.isEmpty() && f.station != QLatin1String(t.station))
        return false;
    if (!f.kind.isEmpty() && f.kind != QLatin1String(t.kind))
        return false;
    // The start belongs to the range and the end does not: from minute 10 to minute 60 the rows at
    // 10, 20, 30, 40 and 50 are taken, and the one at 60 is left out.
    if (f.since.isValid() && at(t.minute) < f.since)
        return false;
    if (f.until.isValid() && at(t.minute) >= f.until)
        return false;
    return true;
}

struct Expected {
    qint64 tested = 0, passed = 0, failed = 0, notJudged = 0;
    // Both stay empty when no test was there to divide by, which is different from a yield of 0.
    std::optional<double> yield, firstPassYield;
    std::map<std::string, qint64> failures;
    std::map<std::string, QuantityFigures> quantities;
};

// Compares case-sensitively and takes any name it does not know for Freq, so callers pass the
// spelling FindStatisticsQuantity gives and only the fixture's four quantities.
double valueOf(const Fixed &t, const QString &q)
{
    if (q == QLatin1String("Vrms"))
        return t.vrms;
    if (q == QLatin1String("PF"))
        return t.pf;
    if (q == QLatin1String("Athd"))
        return t.athd * 100; // the limits file's unit
    return t.freq;
}

// Goes over the selected rows once for the counts, first-pass yield and failed items, then once
// per quantity. With no filter it finds 11 tested, 5 passed, 4 failed and 2 not judged, so the
// yield is 5/9. Of the seven units S3 has no judged first test, and three of the other six passed
// theirs, so the first-pass yield is 3/6.
Expected expect(const Case &c)
{
    Expected e;
    std::vector<const Fixed *> rows;
    for (const Fixed &t : kTests)
        if (selected(t, c.filter))
            rows.push_back(&t);
    std::set<std::string> seen;
    qint64 firstJudged = 0, firstPassed = 0;
    // First-pass yield depends on this order, because the first row met for a unit is taken as its
    // first test. A row added to kTests out of time order would give wrong expectations.
    for (const Fixed *t : rows) { // the fixture is in time order
        ++e.tested;
        if (!t->passed)
            ++e.notJudged;
        else if (*t->passed)
            ++e.passed;
        else
            ++e.failed;
        // A unit is known by its serial, or by type and number together when it has none, so A_1
        // #9 and AB1 #9 stay two units. The "serial " prefix keeps a serial from being mistaken
        // for such a type and number.
        const std::string unit = *t->serial ? std::string("serial ") + t->serial
                                            : std::string(t->type) + " #" + std::to_string(t->number);
        // The insert has to come before the look at passed. S3's unjudged first test then uses up
        // its place, and the pass ten minutes later is not taken for a first one.
        if (seen.insert(unit).second && t->passed) {
            ++firstJudged;
            firstPassed += *t->passed ? 1 : 0;
        }
        const std::string v = t->verdict;
        // An empty optional does not equal false, so tests that were not judged do not get in
        // here.
        if (t->passed == false && v.rfind("FAIL: ", 0) == 0) {
            // The added ";" ends the last item like the others. "PF 0.60 < 0.90; H3 34.1 % > 29.4
            // %;" splits into two parts, and the first word of each, PF and H3, is the item
            // counted.
            std::string rest = v.substr(6) + ";";
            for (std::size_t p; (p = rest.find(';')) != std::string::npos; rest.erase(0, p + 1)) {
                std::string part = rest.substr(0, p);
                // The part after a ";" starts with a space, which would otherwise make its first
                // word empty.
                part.erase(0, part.find_first_not_of(' '));
                if (!part.empty())
                    ++e.failures[part.substr(0, part.find(' '))];
            }
        }
    }
    // The tests not judged are left out of the divisor; with none judged the yield stays empty and
    // nothing is divided by zero.
    if (e.passed + e.failed)
        e.yield = double(e.passed) / double(e.passed + e.failed);
    if (firstJudged)
        e.firstPassYield = double(firstPassed) / double(firstJudged);
    QStringList names = c.quantities;
    if (names.isEmpty() && c.t8Limits)
        names = {"Vrms", "PF", "Freq", "Athd"};
    for (const QString &name : names) {
        // Changes "vrms" or "FREQ" to the table's own spelling, which valueOf() and the comparison
        // by name need. The result is dereferenced unchecked, so a case may ask for known names
        // only.
        const QString q = FindStatisticsQuantity(name)->name;
        QuantityFigures f;
        f.name = q;
        std::vector<double> xs;
        // Drops the output test's missing readings; one NaN in the sum would make the mean NaN as
        // well.
        for (const Fixed *t : rows)
            if (std::isfinite(valueOf(*t, q)))
                xs.push_back(valueOf(*t, q));
        f.n = qint64(xs.size());
        // Set before the values are looked at, so the limits are expected even for a quantity with
        // no reading.
        if (c.t8Limits) {
            const Limit l = fixtureProfiles().profiles[0].limit(FindQuantity(q)->quantity);
            f.lsl = l.min;
            f.usl = l.max;
        }
        if (!xs.empty()) {
            double sum = 0;
            for (double x : xs)
                sum += x;
            const double mean = sum / double(xs.size());
            f.mean = mean;
            f.min = *std::min_element(xs.begin(), xs.end());
            f.max = *std::max_element(xs.begin(), xs.end());
            // The sample deviation divides by n - 1, so a single value has none and sd stays
            // empty. That is the case for the pattern A_1, which selects one row.
            if (xs.size() > 1) {
                double ss = 0;
                for (double x : xs)
                    ss += (x - mean) * (x - mean);
                f.sd = std::sqrt(ss / double(xs.size() - 1));
                // A constant quantity has sd 0 and gets no capability, since the formulas divide
                // by it.
                if (*f.sd > 0 && (f.lsl || f.usl)) {
                    const double s = *f.sd;
                    // Station B's Vrms values 245.0, 228.0 and 232.2 have mean 235.07 and sd 8.86.
                    // With limits 220 and 240, Cp is 20 / 53.13 = 0.376, and Cpk takes the nearer
                    // limit: 4.93 / 26.57 = 0.186.
                    if (f.lsl && f.usl) {
                        f.cp = (*f.usl - *f.lsl) / (6 * s);
                        f.cpk = std::min(*f.usl - mean, mean - *f.lsl) / (3 * s);
                    } else {
                        // With one limit there is no width for Cp, and Cpk is the distance to that
                        // limit alone.
                        f.cpk = f.usl ? (*f.usl - mean) / (3 * s) : (mean - *f.lsl) / (3 * s);
                    }
                }
            }
        }
        e.quantities[q.toStdString()] = f;
    }
    return e;
}

// Both must be present or both missing. The tolerance is 1e-9 up to a size of 1 and grows with the
// value above it, so 240 may differ by 2.4e-7. A failed ASSERT leaves this helper only, and the
// calling test goes on.
void expectSame(const std::optional<double> &got, const std::optional<double> &want, const char *what)
{
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (want) {
        EXPECT_NEAR(*got, *want, 1e-9 * std::max(1.0, std::fabs(*want))) << what;
    }
}

StatisticsFilter typed(const char *pattern)
{
    StatisticsFilter f;
    f.typePattern = QLatin1String(pattern);
    return f;
}

std::vector<Case> cases()
{
    // Spelled differently from the names in the results, so each case using it also needs the
    // look-up to ignore case.
    const QStringList all = {"vrms", "PF", "athd", "FREQ"};
    StatisticsFilter stationB;
    stationB.station = QStringLiteral("B");
    StatisticsFilter output;
    output.kind = QStringLiteral("output");
    StatisticsFilter window;
    // Takes in S3's unjudged row, which names no profile; the T8-* limits are still expected,
    // because the judged rows in the range all name that profile.
    window.since = at(10);
    window.until = at(60);
    StatisticsFilter nobody;
    nobody.station = QStringLiteral("nobody");
    // If the quote ended an SQL literal, the rest would be a condition true for every row. As
    // plain text it matches no type, so 0 tests are expected.
    StatisticsFilter injected = typed("x' OR '1'='1");
    // The limits are expected only where the judged rows selected agree on T8-*. Without a filter
    // T8-* and "default" are mixed, and the output test names no profile, so those cases expect
    // none.
    return {
        {"every row, the quantities asked for, no profile's limits", {}, all, false},
        {"a type pattern in another case: the profile that judged them", typed("t8-*"), {}, true},
        {"one station: every judged row by T8-*", stationB, all, true},
        {"one kind", output, all, false},
        {"a time range: its start in, its end out", window, all, true},
        {"LIKE's underscore is a character of the type", typed("A_1"), all, false},
        {"? stands for one character", typed("A?1"), all, false},
        {"nothing selected", nobody, all, false},
        {"a quote in a pattern is a character", injected, all, false},
    };
}

} // namespace

// Gives every test a database of the backend under test, already filled with kTests.
class HistoryStatisticsTest : public HistoryBackendTest {
protected:
    // The base class has to go first, since backend.settings is used right after it. It can skip
    // the test, and a skip does not end this function by itself, hence the check. A failed ASSERT
    // here keeps the test body from running.
    void SetUp() override
    {
        HistoryBackendTest::SetUp();
        if (IsSkipped())
            return;
        QString why;
        // On Postgres the schema has to be applied before the first write.
        if (GetParam() == Backend::Postgres) {
            ASSERT_TRUE(ApplyPostgresSchema(backend.settings, &why)) << why.toStdString();
        }
        HistoryDatabase writer(backend.settings, QStringLiteral("stats-fixture"));
        std::vector<HistoryEntry> entries;
        for (const Fixed &t : kTests)
            entries.push_back(entryOf(t));
        const HistoryDatabase::WriteResult written = writer.write(entries);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        ASSERT_EQ(written.rowsWritten, int(std::size(kTests)));
    }
};

TEST_P(HistoryStatisticsTest, FiguresAgreeWithAnIndependentCalculation)
{
    HistoryDatabase db(backend.settings, QStringLiteral("stats-reader"));
    // All cases run in one test over the same rows, which is possible because they only read; the
    // trace names the case that failed.
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        HistoryStatistics s;
        QString error;
        ASSERT_TRUE(ComputeHistoryStatistics(db, c.filter, c.quantities, fixtureProfiles(), &s, &error))
            << error.toStdString();
        const Expected e = expect(c);
        EXPECT_EQ(s.tested, e.tested);
        EXPECT_EQ(s.passed, e.passed);
        EXPECT_EQ(s.failed, e.failed);
        EXPECT_EQ(s.notJudged, e.notJudged);
        expectSame(s.yield, e.yield, "yield");
        expectSame(s.firstPassYield, e.firstPassYield, "firstPassYield");
        // Put into a map so that items with equal counts may come in any order; the order by count
        // is checked on its own below.
        std::map<std::string, qint64> failures;
        for (const FailureCount &f : s.failures)
            failures[f.item.toStdString()] = f.count;
        EXPECT_EQ(failures, e.failures);
        // Comparing with > asks for counts that do not rise, so ties pass.
        EXPECT_TRUE(
            std::is_sorted(s.failures.begin(), s.failures.end(),
                           [](const FailureCount &a, const FailureCount &b) { return a.count > b.count; }));
        ASSERT_EQ(s.quantities.size(), e.quantities.size());
        for (const QuantityFigures &q : s.quantities) {
            SCOPED_TRACE(q.name.toStdString());
            // Has to be fatal, because at() below would throw for a name that is not expected.
            ASSERT_TRUE(e.quantities.count(q.name.toStdString()));
            const QuantityFigures &w = e.quantities.at(q.name.toStdString());
            EXPECT_EQ(q.n, w.n);
            expectSame(q.mean, w.mean, "mean");
            expectSame(q.sd, w.sd, "sd");
            expectSame(q.min, w.min, "min");
            expectSame(q.max, w.max, "max");
            expectSame(q.cp, w.cp, "cp");
            expectSame(q.cpk, w.cpk, "cpk");
            expectSame(q.lsl, w.lsl, "lsl");
            expectSame(q.usl, w.usl, "usl");
        }
    }
}

TEST_P(HistoryStatisticsTest, KnownFiguresOfTheT8Profile)
{
    // Worked out by hand, so that the independent calculation above is itself checked.
    HistoryDatabase db(backend.settings, QStringLiteral("stats-reader"));
    HistoryStatistics s;
    QString error;
    ASSERT_TRUE(ComputeHistoryStatistics(db, typed("T8-*"), {}, fixtureProfiles(), &s, &error))
        << error.toStdString();
    EXPECT_EQ(s.profile, QStringLiteral("T8-*"));
    // The rows at minutes 0 to 50, 70 and 80; T5-14, A_1 and AB1 do not match the pattern.
    EXPECT_EQ(s.tested, 8);
    EXPECT_EQ(s.passed, 4);
    EXPECT_EQ(s.failed, 2);
    EXPECT_EQ(s.notJudged, 2) << "the test judged by no limits file and the output test judged by no limit";
    EXPECT_DOUBLE_EQ(*s.yield, 4.0 / 6.0);
    // S1 first failed; T8-36 #7 first passed; S3 first not judged, left out; T8-36 #8 passed.
    EXPECT_DOUBLE_EQ(*s.firstPassYield, 2.0 / 3.0);
    // PF and H3 from S1's first test, Vrms from the second test of T8-36 #7.
    ASSERT_EQ(s.failures.size(), 3u);
    ASSERT_EQ(s.quantities.size(), 4u);
    // The quantities come in the order Vrms, PF, Freq, Athd, which these indexes rely on.
    const QuantityFigures &freq = s.quantities[2];
    EXPECT_EQ(freq.name, QStringLiteral("Freq"));
    // Seven readings of exactly 50: the deviation has to be there and be 0. An empty optional
    // would not equal 0.0.
    EXPECT_EQ(freq.sd, 0.0);
    EXPECT_FALSE(freq.cp);
    EXPECT_FALSE(freq.cpk);
    const QuantityFigures &pf = s.quantities[1];
    EXPECT_EQ(pf.name, QStringLiteral("PF"));
    EXPECT_FALSE(pf.cp) << "one limit: no Cp";
    EXPECT_TRUE(pf.cpk) << "the lower side's";
}

// Runs each TEST_P above once per backend, with BackendName making the suffix that tells the runs
// apart.
INSTANTIATE_TEST_SUITE_P(Backends, HistoryStatisticsTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

TEST(HistoryStatistics, CapabilityFollowsTheLimitsThatAreSet)
{
    struct Row {
        std::optional<double> lsl, usl, sd;
        std::optional<double> cp, cpk;
    };
    // In the first row Cp is (3 - 1) / (6 * 0.25) = 4/3, and Cpk is the nearer distance, 0.5, over
    // 3 * 0.25. In the second, (2.5 - 1) / (3 * 0.5) gives 1.0.
    const Row rows[] = {
        {1.0, 3.0, 0.25, 4.0 / 3.0, 0.5 / 0.75},     // mean 2.5: the upper side is nearer
        {1.0, std::nullopt, 0.5, std::nullopt, 1.0}, // the lower limit alone
        {std::nullopt, 3.0, 0.5, std::nullopt, 1.0 / 3.0},
        {1.0, 3.0, 0.0, std::nullopt, std::nullopt}, // a constant
        {std::nullopt, std::nullopt, 0.5, std::nullopt, std::nullopt},
        {1.0, 3.0, std::nullopt, std::nullopt, std::nullopt}, // one value only
    };
    for (const Row &r : rows) {
        QuantityFigures f;
        f.mean = 2.5;
        f.sd = r.sd;
        f.lsl = r.lsl;
        f.usl = r.usl;
        SetCapability(&f);
        expectSame(f.cp, r.cp, "cp");
        expectSame(f.cpk, r.cpk, "cpk");
    }
}

TEST(HistoryStatistics, QuantitiesAndFiltersFromOutsideAreLookedUpNotUsed)
{
    EXPECT_EQ(FindStatisticsQuantity("pf")->name, QStringLiteral("PF"));
    EXPECT_EQ(FindStatisticsQuantity("VRMS")->name, QStringLiteral("Vrms"));
    EXPECT_EQ(FindStatisticsQuantity("vthd")->name, QStringLiteral("Vthd")) << "a scalar no limit names";
    // Text from outside gets through only if it is a known quantity, so even product_type, a
    // column of the history, is refused.
    for (const char *name : {"", "preheatTime", "vrms; DROP TABLE results", "product_type", "passed"})
        EXPECT_FALSE(FindStatisticsQuantity(name)) << name;
    QString error;
    EXPECT_FALSE(CheckStatisticsQuantities({"Vrms", "bogus"}, &error));
    EXPECT_TRUE(error.contains("bogus"));
    StatisticsFilter f;
    // The message has to list the kinds that are accepted, input-start among them. That kind is
    // then used below, so the second refusal can come only from the range.
    f.kind = QStringLiteral("input'--");
    EXPECT_FALSE(CheckStatisticsFilter(f, &error));
    EXPECT_TRUE(error.contains("input-start"));
    f.kind = QStringLiteral("input-start");
    f.since = at(10);
    f.until = at(10);
    EXPECT_FALSE(CheckStatisticsFilter(f, &error)) << "an empty range";
}

TEST(HistoryStatistics, TimesAreIsoOrRefused)
{
    // QDateTime compares instants, so 08:30 at +02:00 equals 06:30Z, which is at(30). A date alone
    // means local midnight, and a bare count of seconds or trailing text is refused.
    EXPECT_EQ(ParseStatisticsTime("2026-03-02T06:00:00Z"), at(0));
    EXPECT_EQ(ParseStatisticsTime("2026-03-02 08:30+02:00"), at(30));
    EXPECT_EQ(ParseStatisticsTime("2026-03-02T06:00:00.500Z"), at(0).addMSecs(500));
    EXPECT_EQ(ParseStatisticsTime("2026-03-02"), QDate(2026, 3, 2).startOfDay());
    for (const char *bad :
         {"", "yesterday", "2026-13-01", "2026-03-02T25:00", "1741000000", "2026-03-02T06:00Zjunk"})
        EXPECT_FALSE(ParseStatisticsTime(bad).isValid()) << bad;
}

TEST(HistoryStatistics, QuickRangesFollowTheShifts)
{
    // The shifts expected below start at 06:00, 14:00 and 22:00.
    const std::vector<QTime> shifts = ParseShiftStarts(QLatin1String(kDefaultShiftStarts));
    ASSERT_EQ(shifts.size(), 3u);
    const QDate d(2026, 3, 2);
    // A local time on the day d or some days from it: local(-1, 22) is 22:00 on 1 March.
    const auto local = [&](int dayOffset, int h, int m = 0) {
        return QDateTime(d.addDays(dayOffset), QTime(h, m));
    };
    const struct {
        QDateTime now;
        QDateTime since, until;
    } cases[] = {
        {local(0, 6), local(0, 6), local(0, 14)}, // a shift's first minute is its own
        {local(0, 13, 59), local(0, 6), local(0, 14)},
        {local(0, 23), local(0, 22), local(1, 6)}, // the night shift runs past midnight
        {local(0, 3), local(-1, 22), local(0, 6)}, // and began yesterday
    };
    for (const auto &c : cases) {
        const auto [since, until] = QuickRangeTimes(QuickRange::ThisShift, c.now, shifts);
        EXPECT_EQ(since, c.since) << c.now.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(until, c.until) << c.now.toString(Qt::ISODate).toStdString();
    }
    // At 03:00 the night shift still belongs to yesterday, but Today is the calendar day, from
    // midnight to midnight.
    EXPECT_EQ(QuickRangeTimes(QuickRange::Today, local(0, 3), shifts),
              std::make_pair(local(0, 0), local(1, 0)));
    // Ends at the present moment and not at midnight: 03:00 on 23 February to 03:00 on 2 March.
    EXPECT_EQ(QuickRangeTimes(QuickRange::LastSevenDays, local(0, 3), shifts),
              std::make_pair(local(-7, 3), local(0, 3)));
    // One shift a day runs from its start to the next day's.
    EXPECT_EQ(QuickRangeTimes(QuickRange::ThisShift, local(0, 3), ParseShiftStarts("07:30")),
              std::make_pair(local(-1, 7, 30), local(0, 7, 30)));
    // Spaces are trimmed, "junk" and hour 25 dropped, the second 06:00 merged with the first, and
    // the rest sorted.
    EXPECT_EQ(ParseShiftStarts("22:00, 06:00,junk,25:00,06:00"),
              (std::vector<QTime>{QTime(6, 0), QTime(22, 0)}));
    EXPECT_EQ(ParseShiftStarts("nothing"), shifts) << "a setting that names no shift gives the default ones";
}
