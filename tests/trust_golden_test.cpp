// The golden unit: its reference from a completed test, a check within and outside the tolerance,
// when a check is due, and the refusal of production while it is.
#include "tests/support/MemorySettingsStore.h"
#include "trust/GoldenUnit.h"
#include "trust/ProductionGate.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Makes golden references from made-up records, judges further records against them and works out
// when a check is due. makeGolden stores a reference, JudgeGolden compares a record with it, and
// recordCheck stores an outcome that GoldenCheckDue weighs against the interval setting.
// ProductionRefusal is given no golden store, so the tests that use it rely on the one registered
// through setGoldenStore.
TestRecord measured(float vrms, float arms)
{
    TestRecord r{};
    r.Vrms = vrms;
    r.Arms = arms;
    return r;
}

// Registers its store for the length of one test. The destructor's body runs before the members
// are destroyed, so golden still exists when it is unregistered and no pointer to it is left for
// the next test. Keep dir declared before golden, whose path is made from it.
struct GoldenBench {
    GoldenBench() { setGoldenStore(&golden); }
    ~GoldenBench() { setGoldenStore(nullptr); }
    QTemporaryDir dir;
    GoldenStore golden{dir.filePath("Orvalt-golden.json")};
    MemorySettingsStore settings;
};

} // namespace

TEST(GoldenUnit, ACheckPassesWithinTheToleranceOfEachQuantityAndFailsOutsideIt)
{
    GoldenBench bench;
    GoldenReference reference;
    QString reason;
    ASSERT_TRUE(bench.golden.makeGolden("T8-36W", measured(220.0f, 0.36f), SectionInput, &reference, &reason))
        << reason.toStdString();
    // Stored as T8-36W and found as t8-36w: the lookup ignores case.
    const auto back = bench.golden.reference("t8-36w");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->uid, reference.uid);
    EXPECT_NEAR(back->values.at("vrms"), 220.0, 1e-4);

    struct Case {
        float vrms, arms;
        const char *armsTolerance; // goldenTolerance/arms, none when null
        bool passed;
        const char *failure;
    };
    // Deviation counts both ways: 215 is 2.3 % below 220 and fails as 225 does above it. 0.33 is
    // 8.3 % below 0.36, outside the default tolerance but within 10 %. NaN compares false with
    // every number, so a test for "deviation greater than tolerance" would let it pass; it has to
    // fail.
    const Case cases[] = {
        {220.0f, 0.36f, nullptr, true, nullptr},
        {224.3f, 0.357f, nullptr, true, nullptr},    // 1.95 % and 0.8 % off
        {225.0f, 0.36f, nullptr, false, "Vrms 225"}, // 2.3 % off
        {215.0f, 0.36f, nullptr, false, "Vrms 215"},
        {220.0f, 0.33f, nullptr, false, "Arms 0.33"},
        {220.0f, 0.33f, "10", true, nullptr},            // its own tolerance
        {220.0f, 0.33f, "nonsense", false, "Arms 0.33"}, // the default stands
        {NAN, 0.36f, nullptr, false, "Vrms nan"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.vrms << " " << c.arms);
        // A fresh store for each case, so that one case's tolerance cannot carry over to the next.
        MemorySettingsStore settings;
        if (c.armsTolerance)
            settings.writeText("Trust", "goldenTolerance/arms", c.armsTolerance);
        const GoldenVerdict v = JudgeGolden(*back, measured(c.vrms, c.arms), SectionInput, settings);
        EXPECT_EQ(v.passed, c.passed) << v.summary.toStdString();
        if (c.passed)
            EXPECT_EQ(v.summary, "GOLDEN PASS");
        else
            EXPECT_TRUE(v.summary.startsWith(QStringLiteral("GOLDEN FAIL: ") + c.failure))
                << v.summary.toStdString();
    }
    // A wider tolerance for every quantity.
    bench.settings.writeText("Trust", "goldenTolerance", "5");
    // 225 is 2.3 % off, which failed under the default above and passes under 5 %.
    EXPECT_TRUE(JudgeGolden(*back, measured(225.0f, 0.36f), SectionInput, bench.settings).passed);
    // A test of another section measured nothing of the reference.
    EXPECT_FALSE(JudgeGolden(*back, measured(220.0f, 0.36f), SectionOutput, bench.settings).passed);
}

TEST(GoldenUnit, ACheckIsDueByTheIntervalOrAfterAFailureAndRefusesProduction)
{
    GoldenBench bench;
    // Read once and used for both the check times and the judgement, so the time the test itself
    // takes cannot shift a result at the exact limit below.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate today = now.date();
    // A type without a reference is never due.
    EXPECT_FALSE(GoldenCheckDue(bench.golden, bench.settings, "T8-36W", now));
    GoldenReference reference;
    QString reason;
    ASSERT_TRUE(
        bench.golden.makeGolden("T8-36W", measured(220.0f, 0.36f), SectionInput, &reference, &reason));
    // Made but never checked: due.
    EXPECT_TRUE(GoldenCheckDue(bench.golden, bench.settings, "T8-36W", now));
    EXPECT_EQ(ProductionRefusal(bench.settings, today, "T8-36W"), "需要标准样品校验");
    EXPECT_TRUE(ProductionRefusal(bench.settings, today, "T5-14W").isEmpty());

    // No interval is set yet, so the default applies, and 23 hours lie within it.
    ASSERT_TRUE(bench.golden.recordCheck("T8-36W", {reference.uid, now.addSecs(-23 * 3600), true}, &reason));
    EXPECT_FALSE(GoldenCheckDue(bench.golden, bench.settings, "T8-36W", now));
    EXPECT_TRUE(ProductionRefusal(bench.settings, today, "t8-36w").isEmpty());
    // Exactly 24 hours already counts as due. This check is older than the one before it and still
    // takes its place: the last one recorded counts, not the latest by time.
    ASSERT_TRUE(bench.golden.recordCheck("T8-36W", {reference.uid, now.addSecs(-24 * 3600), true}, &reason));
    EXPECT_TRUE(GoldenCheckDue(bench.golden, bench.settings, "T8-36W", now));
    bench.settings.writeInt("Trust", "goldenInterval", 48);
    EXPECT_FALSE(GoldenCheckDue(bench.golden, bench.settings, "T8-36W", now));
    // 0: never due by time; a failed check still holds production.
    bench.settings.writeInt("Trust", "goldenInterval", 0);
    EXPECT_FALSE(GoldenCheckDue(bench.golden, bench.settings, "T8-36W", now));
    ASSERT_TRUE(bench.golden.recordCheck("T8-36W", {reference.uid, now, false}, &reason));
    EXPECT_TRUE(GoldenCheckDue(bench.golden, bench.settings, "T8-36W", now));
    // The pass bears the same time as the failure, so it is the order of recording that lifts the
    // hold.
    ASSERT_TRUE(bench.golden.recordCheck("T8-36W", {reference.uid, now, true}, &reason));
    EXPECT_FALSE(GoldenCheckDue(bench.golden, bench.settings, "T8-36W", now));

    // A new reference wants its own check.
    bench.settings.writeInt("Trust", "goldenInterval", 24);
    // The reference may be null when the caller does not want it back. The pass recorded at now is
    // well within 24 hours, so it is the new reference that makes the check due.
    ASSERT_TRUE(bench.golden.makeGolden("T8-36W", measured(221.0f, 0.36f), SectionInput, nullptr, &reason));
    EXPECT_TRUE(GoldenCheckDue(bench.golden, bench.settings, "T8-36W", now));
}

TEST(GoldenUnit, ADamagedFileHoldsNoReference)
{
    GoldenBench bench;
    // In turn: JSON cut short, an array at the top, a uid that is a number, and values with an odd
    // key or text in place of a number.
    for (const QByteArray &bytes :
         {QByteArray("{"), QByteArray("[]"), QByteArray("{\"references\":{\"x\":{\"uid\":5}}}"),
          QByteArray("{\"references\":{\"x\":{\"uid\":\"u\",\"values\":{\"; DROP\":1,\"vrms\":\"a\"}}}}")}) {
        QFile f(bench.golden.path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const auto r = bench.golden.reference("x");
        // Whether a reference comes back is left open; if one does, it must carry no values to
        // judge by.
        if (r) {
            EXPECT_TRUE(r->values.empty());
        }
        EXPECT_FALSE(bench.golden.lastCheck("x"));
    }
}
