/*
 * Follows a unit through a test station, from the scan over the verdict to the lookup of its
 * earlier tests. CombineStationVerdicts folds the verdicts of a unit's tests into one, StationLoop
 * moves between its states as it is told of scans, ended tests and kept files, and
 * FindPreviousTest reads a unit's last result from a database filled by UnitHistoryDb. The parts
 * are tested apart: the loop gets verdicts made by hand and touches no history here. The texts
 * depend on the global g_english, which the text test switches and leaves at 0.
 */
#include "history/HistoryDatabase.h"
#include "history/HistoryRow.h"
#include "platform/Language.h"
#include "record/ProductRecord.h"
#include "station/StationLoop.h"
#include "station/StationSettings.h"
#include "station/StationVerdict.h"
#include "station/UnitHistory.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

Verdict passing()
{
    Verdict v;
    v.outcome = VerdictOutcome::Pass;
    return v;
}

// The comparison passed as an argument decides the sign in the item's text: 0.6 against 0.9 reads
// "PF 0.60 < 0.90", and 120 against 110 reads "Vlrms 120.00 > 110.00". The final 2 gives the
// decimals.
Verdict failing(const char *name, double value, double limit)
{
    Verdict v;
    v.outcome = VerdictOutcome::Fail;
    v.failures.push_back(MakeVerdictItem(QString::fromLatin1(name), value, limit, value > limit, "", 2));
    return v;
}

// The two forms act differently beside a pass. A plain one is a default Verdict, for a test that
// had no limits, and lets the pass through; a damaged one makes the whole unit NotJudged.
Verdict unjudged(bool damaged = false)
{
    Verdict v;
    if (damaged) {
        v.outcome = VerdictOutcome::NotJudged;
        v.reason = QStringLiteral("the limits file cannot be used: line 5, column 4");
    }
    return v;
}

// The rows fix the order of precedence: a fail beats a damaged limits file, which beats a pass,
// which beats a test without limits. Failing items are collected from every test in the order of
// the tests.
TEST(StationVerdict, TheUnitsVerdictFromItsTests)
{
    const struct {
        const char *what;
        std::vector<Verdict> tests;
        StationOutcome outcome;
        QStringList items;
    } cases[] = {
        {"one pass", {passing()}, StationOutcome::Pass, {}},
        {"a fail among passes",
         {passing(), failing("PF", 0.6, 0.9), passing()},
         StationOutcome::Fail,
         {"PF 0.60 < 0.90"}},
        {"every failing item of every test",
         {failing("PF", 0.6, 0.9), failing("Vlrms", 120, 110)},
         StationOutcome::Fail,
         {"PF 0.60 < 0.90", "Vlrms 120.00 > 110.00"}},
        {"nothing had a limit", {unjudged(), unjudged()}, StationOutcome::NotJudged, {}},
        {"a test without limits does not hold up one with",
         {unjudged(), passing()},
         StationOutcome::Pass,
         {}},
        {"a damaged limits file", {passing(), unjudged(true)}, StationOutcome::NotJudged, {}},
        {"a fail outweighs a damaged file",
         {unjudged(true), failing("PF", 0.6, 0.9)},
         StationOutcome::Fail,
         {"PF 0.60 < 0.90"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const StationVerdict v = CombineStationVerdicts(c.tests);
        EXPECT_EQ(v.outcome, c.outcome);
        EXPECT_EQ(v.items, c.items);
        // A reason is present exactly when the unit is not judged, including the row in which no
        // test had a limit.
        EXPECT_EQ(v.reason.isEmpty(), c.outcome != StationOutcome::NotJudged);
    }
    // The reason a test could not be judged is the unit's.
    EXPECT_EQ(CombineStationVerdicts({passing(), unjudged(true)}).reason,
              "the limits file cannot be used: line 5, column 4");
    // An outcome the station does not know is not taken for a pass.
    Verdict unknown;
    unknown.outcome = static_cast<VerdictOutcome>(7);
    // An unknown outcome has to fall to the cautious side both when it is mapped alone and when it
    // is combined with a pass.
    EXPECT_EQ(StationOutcomeOf(unknown), StationOutcome::NotJudged);
    EXPECT_EQ(CombineStationVerdicts({passing(), unknown}).outcome, StationOutcome::NotJudged);
}

TEST(StationVerdict, TextsInBothLanguages)
{
    const QDateTime at(QDate(2027, 1, 3), QTime(10, 42, 5));
    const PreviousTest before{StationOutcome::Fail, at};
    // The texts are chosen when the functions are called, so the flag is set before each group of
    // checks and the same `before` can be read in both languages.
    g_english = 1;
    EXPECT_EQ(StationOutcomeText(StationOutcome::NotJudged), "NOT JUDGED");
    EXPECT_EQ(StationOutcomeText(StationOutcome::NotTested), "NOT TESTED");
    EXPECT_EQ(PreviousTestText(before, at.date()), "tested before: FAIL at 10:42");
    // The second argument is the day to compare with: on the day of the test the time is enough,
    // on another day the date goes in front of it.
    EXPECT_EQ(PreviousTestText(before, at.date().addDays(1)), "tested before: FAIL at 2027-01-03 10:42");
    g_english = 0;
    EXPECT_EQ(StationOutcomeText(StationOutcome::Pass), QString::fromUtf8("合格"));
    EXPECT_EQ(StationOutcomeText(StationOutcome::NotTested), QString::fromUtf8("未测试"));
    EXPECT_EQ(PreviousTestText(before, at.date()), QString::fromUtf8("此前测试过：不合格，10:42"));
}

// The normal round is Ready, Testing, Keeping and back to Ready. A file that could not be kept
// leads from Keeping to Halted, and a unit that was not tested skips Keeping.
TEST(StationLoop, ScanTestKeepNextAndAHaltThatWaitsForTheOperator)
{
    using S = StationLoop::State;
    StationLoop loop(QString::fromLatin1(StationSettings::kDefaultScanPattern));
    QString reason;
    EXPECT_EQ(loop.state(), S::Ready);
    // A current type is given, so the refusal comes from the code itself, which holds no number.
    EXPECT_FALSE(loop.scan(QStringLiteral("x"), QStringLiteral("T8"), &reason));
    EXPECT_EQ(loop.state(), S::Ready);

    // The code brings its own type, so an empty current type does no harm.
    ASSERT_TRUE(loop.scan(QStringLiteral("T8;5"), QString(), &reason));
    EXPECT_EQ(loop.state(), S::Testing);
    EXPECT_EQ(loop.unit().number, 5);
    // A scan while the unit is tested is refused, and the unit stays.
    EXPECT_FALSE(loop.scan(QStringLiteral("T8;6"), QString(), &reason));
    EXPECT_EQ(loop.unit().number, 5);
    // Files only after a verdict.
    loop.filesKept({});
    // An empty list means that nothing failed, so acting on the call here would end the unit
    // before it has a verdict.
    EXPECT_EQ(loop.state(), S::Testing);

    StationVerdict verdict;
    verdict.outcome = StationOutcome::Fail;
    loop.testsEnded(verdict);
    EXPECT_EQ(loop.state(), S::Keeping);
    // Each entry is one failure to show the operator, and a single one is enough to halt the loop.
    loop.filesKept({QStringLiteral("disk full")});
    EXPECT_EQ(loop.state(), S::Halted);
    EXPECT_EQ(loop.failures(), QStringList{"disk full"});
    EXPECT_FALSE(loop.scan(QStringLiteral("T8;6"), QString(), &reason));
    EXPECT_FALSE(reason.isEmpty());
    // Halted refuses scans, as just checked, so the operator has to confirm the failure before the
    // next unit can start.
    loop.acknowledge();
    EXPECT_EQ(loop.state(), S::Ready);

    // A unit that was not tested keeps nothing: straight back to the field.
    ASSERT_TRUE(loop.scan(QStringLiteral("6"), QStringLiteral("T8"), &reason));
    // A default StationVerdict counts as not tested, so the loop does not wait for a call of
    // `filesKept`.
    loop.testsEnded(StationVerdict{});
    EXPECT_EQ(loop.state(), S::Ready);
    // The "disk full" of the halted unit must not still be listed after a later one.
    EXPECT_TRUE(loop.failures().isEmpty());
    // A clean unit.
    ASSERT_TRUE(loop.scan(QStringLiteral("7"), QStringLiteral("T8"), &reason));
    verdict.outcome = StationOutcome::Pass;
    loop.testsEnded(verdict);
    loop.filesKept({});
    EXPECT_EQ(loop.state(), S::Ready);
}

// A history of the test's own with rows as a station leaves them.
class UnitHistoryDb {
public:
    UnitHistoryDb() { settings.dataFolder = dir.path(); }
    // Only collects the row; nothing reaches the database before `write`. `at` is an ISO time,
    // given in UTC by its Z, and an empty `path` stands for a test without a document. The verdict
    // and the path are set after MakeHistoryRow, replacing whatever it put there.
    void add(const QString &type, int number, const QString &at, const QString &verdict, const QString &path)
    {
        ProductRecord product;
        product.type = type;
        product.number = number;
        TestRecord record;
        HistoryEntry entry;
        entry.row = MakeHistoryRow(SectionInput, record, product, QStringLiteral("COM1"), QString(),
                                   QDateTime::fromString(at, Qt::ISODate));
        entry.row.verdict = verdict;
        entry.row.documentPath = path;
        entries.push_back(entry);
    }
    // Hands all collected rows over in one call. `entries` is not emptied, so a second call would
    // pass the same rows again.
    bool write()
    {
        HistoryDatabase db(settings, QStringLiteral("unit-history-writer"));
        QString error;
        if (!db.open(&error))
            return false;
        return db.write(entries).ok;
    }
    // The folder is deleted with this object, so a HistoryDatabase that uses it should be declared
    // after it and thus be destroyed first.
    QTemporaryDir dir;
    HistorySettings settings;
    std::vector<HistoryEntry> entries;
};

TEST(UnitHistory, TheLastTestOfTheUnitWithEveryRowOfItsDocument)
{
    UnitHistoryDb history;
    {
        // A history not made yet has no unit, and the lookup does not make it.
        HistoryDatabase empty(history.settings, QStringLiteral("unit-history-empty"));
        std::optional<PreviousTest> found;
        QString error;
        // A missing history is a normal answer, not an error: the call succeeds and `found` stays
        // empty.
        EXPECT_TRUE(FindPreviousTest(empty, ScannedUnit{"T8;1", "T8", 1}, &found, &error))
            << error.toStdString();
        EXPECT_FALSE(found);
        EXPECT_EQ(empty.schemaVersion(&error), 0);
    }
    // 1042 tested twice: first failed one of its two tests, then passed both; 1043 once, without a
    // document (a test left half-way).
    history.add("T8", 1042, "2027-01-03T09:00:00Z", "PASS", "/d/1042.vlk");
    // Rows with the same document path belong to one test of the unit. The last row of T8 1042
    // names 1042-2.vlk, whose rows are an empty verdict and a pass, so this fail from the earlier
    // document no longer counts.
    history.add("T8", 1042, "2027-01-03T09:00:01Z", "FAIL: Vlrms 120 > 110", "/d/1042.vlk");
    history.add("T8", 1042, "2027-01-03T10:42:00Z", "", "/d/1042-2.vlk");
    history.add("T8", 1042, "2027-01-03T10:42:01Z", "PASS", "/d/1042-2.vlk");
    // Same number, other type, and later than all T8 rows: a lookup that ignored the type would
    // report this fail for T8 1042.
    history.add("T5", 1042, "2027-01-03T11:00:00Z", "FAIL: PF 0.5 < 0.9", "/d/t5.vlk");
    // An empty path must not tie rows together. Grouped by it, this fail would spoil the pass
    // written five seconds later.
    history.add("T8", 1043, "2027-01-03T08:00:00Z", "FAIL: PF 0.5 < 0.9", "");
    history.add("T8", 1043, "2027-01-03T08:00:05Z", "PASS", "");
    ASSERT_TRUE(history.write());

    HistoryDatabase db(history.settings, QStringLiteral("unit-history-lookup"));
    // The serial is a filler that no row was given, so a unit can be found by its type and number
    // alone. EXPECT is used because ASSERT does not compile in a function that returns a value.
    const auto look = [&db](const char *type, int number) {
        ScannedUnit unit{QStringLiteral("code"), QString::fromLatin1(type), number};
        std::optional<PreviousTest> found;
        QString error;
        EXPECT_TRUE(FindPreviousTest(db, unit, &found, &error)) << error.toStdString();
        return found;
    };
    auto found = look("T8", 1042);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->outcome, StationOutcome::Pass);
    // The time is that of the document's last row, 10:42:01, not of its first at 10:42:00.
    EXPECT_EQ(found->at, QDateTime::fromString("2027-01-03T10:42:01Z", Qt::ISODate).toLocalTime());
    found = look("T5", 1042);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->outcome, StationOutcome::Fail);
    // Without a document only the last row counts.
    found = look("T8", 1043);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->outcome, StationOutcome::Pass);
    EXPECT_FALSE(look("T8", 1044));
    // A type that reads like a statement is only ever a value.
    EXPECT_FALSE(look("T8' OR '1'='1", 1042));
}

} // namespace
