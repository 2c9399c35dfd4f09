/*
 * Tests CheckLightingHarmonics at the edges of its limits by taking a record that passes, changing
 * a few values and comparing the names or texts of the failures. Above 25 W there is one set of
 * limits, in percent of the fundamental. From 5 W to 25 W a record passes in either of two ways,
 * by current per watt or by an alternative made of percentages and pulse phases, so a test of one
 * way has to break the other on purpose. Below 5 W nothing is limited.
 */
#include "limits/HarmonicCheck.h"
#include "limits/LimitProfile.h"
#include "limits/Verdict.h"
#include "record/TestRecord.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// An input test at `power` watts with a clean current: 200 V, 0.25 A (a power factor of power / 50),
// a fundamental of 1 A peak and no harmonics, and the pulse phases of a corrected ballast.
TestRecord cleanInput(float power)
{
    // The phases set below lie inside the bounds of the alternative: start up to 60°, peak up to
    // 65°, end from 90°. A test then has to move only the one it is about.
    TestRecord r;
    r.sectionFlags = SectionInput;
    r.Vrms = 200.0f;
    r.Arms = 0.25f;
    r.Power = power;
    for (float &h : r.inputCurrentHarmonics)
        h = 0.0f;
    // With a fundamental of 1, an amplitude is also its share: 0.24 is 24 %.
    r.inputCurrentHarmonics[2] = 1.0f;
    r.startPhase = 10.0f;
    r.peakPhase = 50.0f;
    r.endPhase = 170.0f;
    return r;
}

// Returns a reference, so a test can assign through it. Order 1 is slot 2 and order 39 is slot 40;
// n isn't checked, so the caller keeps it inside the array.
float &order(TestRecord &r, int n)
{
    return r.inputCurrentHarmonics[n + 1];
}

// The per-watt value the harmonics page shows, in mA/W, as a peak amplitude in amperes.
float amplitudeForPerWatt(double milliamperesPerWatt, double power)
{
    // At 20 W, 3.4 mA/W becomes 3.4 * 20 / 707.1136, about 0.096 A. It is worked out in double and
    // narrowed once at the end, because the record holds floats.
    return float(milliamperesPerWatt * power / 707.1136);
}

// Keeps order and repeats, as a harmonic that fails both ways of the lower range is listed twice.
std::vector<std::string> names(const HarmonicCheck &check)
{
    std::vector<std::string> out;
    for (const VerdictItem &item : check.failures)
        out.push_back(item.name.toStdString());
    return out;
}

// One row of the table: the change is applied to a clean record of the given power, and the range
// and the failures are then compared.
struct Case {
    const char *what;
    std::function<void(TestRecord &)> change;
    float power;
    HarmonicRange range;
    std::vector<std::string> failing; // empty: the check passes
};

// Pairs a value at a limit with one slightly above it, so that neither a wrong number nor a wrong
// comparison goes unnoticed. The float 0.1f is a little more than 0.1, so a value at its limit
// passes only if float rounding isn't held against it.
TEST(HarmonicCheck, EveryLimitAtItsValuePassesAndJustAboveFails)
{
    const std::vector<std::string> none;
    // Above 25 W: 40 W at a power factor of 0.80 puts the 3rd harmonic's limit at 24 %.
    const float above = 40.0f;
    // 5 W to 25 W: 20 W. Where only the per-watt limits are meant, the pulse starts at 70°, so the
    // alternative fails; where only the alternative is meant, a 3rd harmonic of 50 % (17.7 mA/W)
    // fails the per-watt limits.
    const float low = 20.0f;
    const auto perWattOnly = [](TestRecord &r) { r.startPhase = 70.0f; };
    // The alternative allows a 3rd harmonic of 86 %, so 50 % breaks the per-watt way alone.
    const auto alternativeOnly = [](TestRecord &r) { order(r, 3) = 0.5f; };
    // When both ways of the lower range fail, the per-watt failures come first and the
    // alternative's after them. At 5 W an H3 of 1 A is about 141 mA/W and 100 %, over both limits,
    // hence H3 twice. At 25.01 W the power factor is about 0.50, so H3 may reach only 15 % and the
    // 50 % fails. Lambdas with [&] refer to locals of this test, which outlive the loop that calls
    // them.
    const std::vector<Case> cases = {
        {"clean above 25 W", [](TestRecord &) {}, above, HarmonicRange::Above25Watts, none},
        {"H2 at 2 %", [](TestRecord &r) { order(r, 2) = 0.02f; }, above, HarmonicRange::Above25Watts, none},
        {"H2 above 2 %",
         [](TestRecord &r) { order(r, 2) = 0.0201f; },
         above,
         HarmonicRange::Above25Watts,
         {"H2"}},
        {"H3 at 30 x PF", [](TestRecord &r) { order(r, 3) = 0.24f; }, above, HarmonicRange::Above25Watts,
         none},
        {"H3 above 30 x PF",
         [](TestRecord &r) { order(r, 3) = 0.2404f; },
         above,
         HarmonicRange::Above25Watts,
         {"H3"}},
        {"H5 at 10 %", [](TestRecord &r) { order(r, 5) = 0.1f; }, above, HarmonicRange::Above25Watts, none},
        {"H5 above 10 %",
         [](TestRecord &r) { order(r, 5) = 0.1005f; },
         above,
         HarmonicRange::Above25Watts,
         {"H5"}},
        {"H7 at 7 %", [](TestRecord &r) { order(r, 7) = 0.07f; }, above, HarmonicRange::Above25Watts, none},
        {"H7 above 7 %",
         [](TestRecord &r) { order(r, 7) = 0.0704f; },
         above,
         HarmonicRange::Above25Watts,
         {"H7"}},
        {"H9 at 5 %", [](TestRecord &r) { order(r, 9) = 0.05f; }, above, HarmonicRange::Above25Watts, none},
        {"H9 above 5 %",
         [](TestRecord &r) { order(r, 9) = 0.0503f; },
         above,
         HarmonicRange::Above25Watts,
         {"H9"}},
        {"H11 and H39 at 3 %", [](TestRecord &r) { order(r, 11) = order(r, 39) = 0.03f; }, above,
         HarmonicRange::Above25Watts, none},
        {"H11 and H39 above 3 %",
         [](TestRecord &r) { order(r, 11) = order(r, 39) = 0.0302f; },
         above,
         HarmonicRange::Above25Watts,
         {"H11", "H39"}},
        {"even orders above the 2nd have no limit", [](TestRecord &r) { order(r, 4) = order(r, 38) = 0.5f; },
         above, HarmonicRange::Above25Watts, none},

        // 25 W belongs to the lower range, whose alternative allows a 3rd harmonic of 50 %.
        {"25 W, H3 at 50 %", alternativeOnly, 25.0f, HarmonicRange::UpTo25Watts, none},
        {"just above 25 W, H3 at 50 %", alternativeOnly, 25.01f, HarmonicRange::Above25Watts, {"H3"}},
        // At 5 W the limits apply; below it nothing does.
        {"5 W, H3 at 100 %",
         [](TestRecord &r) { order(r, 3) = 1.0f; },
         5.0f,
         HarmonicRange::UpTo25Watts,
         {"H3", "H3"}},
        {"below 5 W, H3 at 100 %", [](TestRecord &r) { order(r, 3) = 1.0f; }, 4.99f,
         HarmonicRange::BelowFiveWatts, none},
        {"no power measured", [](TestRecord &r) { order(r, 3) = 1.0f; }, 0.0f, HarmonicRange::BelowFiveWatts,
         none},

        // The per-watt limits, with the alternative failing.
        {"per-watt H3 at 3.4",
         [&](TestRecord &r) { perWattOnly(r), order(r, 3) = amplitudeForPerWatt(3.4, low); }, low,
         HarmonicRange::UpTo25Watts, none},
        {"per-watt H3 above 3.4",
         [&](TestRecord &r) { perWattOnly(r), order(r, 3) = amplitudeForPerWatt(3.41, low); },
         low,
         HarmonicRange::UpTo25Watts,
         {"H3", "startPhase"}},
        {"per-watt H5 at 1.9",
         [&](TestRecord &r) { perWattOnly(r), order(r, 5) = amplitudeForPerWatt(1.9, low); }, low,
         HarmonicRange::UpTo25Watts, none},
        {"per-watt H5 above 1.9",
         [&](TestRecord &r) { perWattOnly(r), order(r, 5) = amplitudeForPerWatt(1.905, low); },
         low,
         HarmonicRange::UpTo25Watts,
         {"H5", "startPhase"}},
        {"per-watt H7 at 1.0",
         [&](TestRecord &r) { perWattOnly(r), order(r, 7) = amplitudeForPerWatt(1.0, low); }, low,
         HarmonicRange::UpTo25Watts, none},
        {"per-watt H7 above 1.0",
         [&](TestRecord &r) { perWattOnly(r), order(r, 7) = amplitudeForPerWatt(1.003, low); },
         low,
         HarmonicRange::UpTo25Watts,
         {"H7", "startPhase"}},
        {"per-watt H9 at 0.5",
         [&](TestRecord &r) { perWattOnly(r), order(r, 9) = amplitudeForPerWatt(0.5, low); }, low,
         HarmonicRange::UpTo25Watts, none},
        {"per-watt H9 above 0.5",
         [&](TestRecord &r) { perWattOnly(r), order(r, 9) = amplitudeForPerWatt(0.502, low); },
         low,
         HarmonicRange::UpTo25Watts,
         {"H9", "startPhase"}},
        {"per-watt H11 at 0.35",
         [&](TestRecord &r) { perWattOnly(r), order(r, 11) = amplitudeForPerWatt(0.35, low); }, low,
         HarmonicRange::UpTo25Watts, none},
        {"per-watt H11 above 0.35",
         [&](TestRecord &r) { perWattOnly(r), order(r, 11) = amplitudeForPerWatt(0.351, low); },
         low,
         HarmonicRange::UpTo25Watts,
         {"H11", "startPhase"}},
        {"per-watt H13 and H39 at 3.85/n",
         [&](TestRecord &r) {
             // Breaks the alternative first, so the result depends on the two harmonics alone.
             perWattOnly(r);
             // From the 13th order on the limit falls as the order rises: 3.85 / 13 is about 0.296
             // mA/W, and 3.85 / 39 about 0.099. Testing both shows that the division is by the
             // order itself.
             order(r, 13) = amplitudeForPerWatt(3.85 / 13, low);
             order(r, 39) = amplitudeForPerWatt(3.85 / 39, low);
         },
         low, HarmonicRange::UpTo25Watts, none},
        {"per-watt H13 and H39 above 3.85/n",
         [&](TestRecord &r) {
             perWattOnly(r);
             // 0.3 % over the limit, about 0.2970 against 0.2962 mA/W, so a check with a much
             // wider tolerance would let it through.
             order(r, 13) = amplitudeForPerWatt(3.85 / 13 * 1.003, low);
             order(r, 39) = amplitudeForPerWatt(3.85 / 39 * 1.003, low);
         },
         low,
         HarmonicRange::UpTo25Watts,
         {"H13", "H39", "startPhase"}},
        {"even orders have no per-watt limit",
         [&](TestRecord &r) { perWattOnly(r), order(r, 2) = order(r, 4) = 0.5f; }, low,
         HarmonicRange::UpTo25Watts, none},

        // The alternative, with the per-watt limits failing.
        {"alternative H3 at 86 %", [](TestRecord &r) { order(r, 3) = 0.86f; }, low,
         HarmonicRange::UpTo25Watts, none},
        {"alternative H3 above 86 %",
         [](TestRecord &r) { order(r, 3) = 0.862f; },
         low,
         HarmonicRange::UpTo25Watts,
         {"H3", "H3"}},
        {"alternative H5 at 61 %", [&](TestRecord &r) { alternativeOnly(r), order(r, 5) = 0.61f; }, low,
         HarmonicRange::UpTo25Watts, none},
        {"alternative H5 above 61 %",
         [&](TestRecord &r) { alternativeOnly(r), order(r, 5) = 0.612f; },
         low,
         HarmonicRange::UpTo25Watts,
         {"H3", "H5", "H5"}},
        {"pulse starts at 60°", [&](TestRecord &r) { alternativeOnly(r), r.startPhase = 60.0f; }, low,
         HarmonicRange::UpTo25Watts, none},
        {"pulse starts after 60°",
         [&](TestRecord &r) { alternativeOnly(r), r.startPhase = 60.1f; },
         low,
         HarmonicRange::UpTo25Watts,
         {"H3", "startPhase"}},
        {"pulse peaks at 65°", [&](TestRecord &r) { alternativeOnly(r), r.peakPhase = 65.0f; }, low,
         HarmonicRange::UpTo25Watts, none},
        {"pulse peaks after 65°",
         [&](TestRecord &r) { alternativeOnly(r), r.peakPhase = 65.1f; },
         low,
         HarmonicRange::UpTo25Watts,
         {"H3", "peakPhase"}},
        {"pulse ends at 90°", [&](TestRecord &r) { alternativeOnly(r), r.endPhase = 90.0f; }, low,
         HarmonicRange::UpTo25Watts, none},
        {"pulse ends before 90°",
         [&](TestRecord &r) { alternativeOnly(r), r.endPhase = 89.9f; },
         low,
         HarmonicRange::UpTo25Watts,
         {"H3", "endPhase"}},
        {"a pulse starting before the zero crossing starts before 60°",
         [&](TestRecord &r) { alternativeOnly(r), r.startPhase = -20.0f; }, low, HarmonicRange::UpTo25Watts,
         none},
        {"neither way: per-watt items, then the alternative's",
         [&](TestRecord &r) {
             // At 20 W this is about 31.8 mA/W against 3.4, and 90 % against 86 %, so it fails in
             // both ways; the 5th order below does the same with 24.7 against 1.9 and 70 % against
             // 61 %.
             order(r, 3) = 0.9f;
             order(r, 5) = 0.7f;
             r.startPhase = 61.0f;
             r.peakPhase = 66.0f;
             // The end of the pulse has a lower bound, unlike start and peak, so too small a value
             // fails here.
             r.endPhase = 80.0f;
         },
         low,
         HarmonicRange::UpTo25Watts,
         {"H3", "H5", "H3", "H5", "startPhase", "peakPhase", "endPhase"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new record for each row, so no change leaks into the next one.
        TestRecord r = cleanInput(c.power);
        c.change(r);
        const HarmonicCheck check = CheckLightingHarmonics(r);
        // Compared on its own, because an empty list of failures could also come from the wrong
        // range.
        EXPECT_EQ(check.range, c.range);
        // A row that meets only one of the two ways expects an empty list: failures of the other
        // way are not reported once the check passes.
        EXPECT_EQ(names(check), c.failing);
        EXPECT_EQ(check.passed(), c.failing.empty());
    }
}

// Goes through the four combinations of the two ways and looks at the two flags, which the list of
// failures can't show when the check passes.
TEST(HarmonicCheck, LowPowerRangePassesByEitherWay)
{
    const float power = 20.0f;
    const struct {
        bool perWattMet;
        bool alternativeMet;
    } ways[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto &way : ways) {
        SCOPED_TRACE(testing::Message() << way.perWattMet << way.alternativeMet);
        TestRecord r = cleanInput(power);
        // 3.0 mA/W is under the limit of 3.4, and 0.5 A is 17.7 mA/W and over it. As a share they
        // are about 8.5 % and 50 %, both below 86 %, so this line never decides the alternative.
        order(r, 3) = way.perWattMet ? amplitudeForPerWatt(3.0, power) : 0.5f;
        // A peak at 80° is past the 65° allowed. It breaks the alternative alone, since the
        // per-watt way doesn't look at phases.
        if (!way.alternativeMet)
            r.peakPhase = 80.0f;
        const HarmonicCheck check = CheckLightingHarmonics(r);
        // Each flag tells about its own way, even when the other has already made the check pass.
        EXPECT_EQ(check.perWattMet, way.perWattMet);
        EXPECT_EQ(check.alternativeMet, way.alternativeMet);
        EXPECT_EQ(check.passed(), way.perWattMet || way.alternativeMet);
    }
}

TEST(HarmonicCheck, ItemsSayTheValueAndTheLimitInTheirUnits)
{
    // 49 W at a power factor of 0.98: the 3rd harmonic may be 29.4 % of the fundamental.
    TestRecord r = cleanInput(49.0f);
    order(r, 3) = 0.341f;
    // 5 % against the 3 % that holds for the high odd orders; the 13th stands for those between
    // the 11th and the 39th.
    order(r, 13) = 0.05f;
    HarmonicCheck check = CheckLightingHarmonics(r);
    // Stops the test if the count is wrong, as the lines below index into the list.
    ASSERT_EQ(check.failures.size(), 2u);
    EXPECT_EQ(check.failures[0].text(), QStringLiteral("H3 34.1 % > 29.4 %"));
    EXPECT_EQ(check.failures[1].text(), QStringLiteral("H13 5.0 % > 3.0 %"));

    r = cleanInput(10.0f);
    // About 0.059 A, or 5.9 % of the fundamental: too much per watt but far below 86 %, so H3
    // appears once, in mA/W. The peak stays at 50° and is not listed.
    order(r, 3) = amplitudeForPerWatt(4.2, 10.0);
    r.startPhase = 72.0f;
    r.endPhase = 85.0f;
    check = CheckLightingHarmonics(r);
    QStringList texts;
    for (const VerdictItem &item : check.failures)
        texts << item.text();
    // One joined text checks order, number and wording together. The sign shows the kind of limit:
    // > for a maximum passed, < for a minimum missed.
    EXPECT_EQ(texts.join(" | "), QString::fromUtf8("H3 4.20 mA/W > 3.40 mA/W | startPhase 72.0° > 60.0° | "
                                                   "endPhase 85.0° < 90.0°"));
}

TEST(HarmonicCheck, AnyRecordGivesAnAnswerWithoutAFundamental)
{
    // A document can hold anything; no fundamental makes every ratio undefined, which fails.
    TestRecord r = cleanInput(40.0f);
    // Takes the divisor away from the percentages.
    r.inputCurrentHarmonics[2] = 0.0f;
    order(r, 3) = 0.1f;
    HarmonicCheck check = CheckLightingHarmonics(r);
    EXPECT_FALSE(check.passed());
    // The 2nd order comes first although only the 3rd was given a current: zero over zero is no
    // ratio either. The value is then shown as stars, and the limit in brackets.
    EXPECT_EQ(check.failures.front().text(), QStringLiteral("H2 ***** (max 2.0 %)"));

    r = cleanInput(std::numeric_limits<float>::quiet_NaN());
    // NaN compares false with any number, so a plain "less than 5" would not catch it; it still
    // has to end up in the range without limits.
    EXPECT_EQ(CheckLightingHarmonics(r).range, HarmonicRange::BelowFiveWatts);
    r = cleanInput(std::numeric_limits<float>::infinity());
    // Without current there is no apparent power, and so no usable power factor.
    r.Arms = 0.0f;
    check = CheckLightingHarmonics(r);
    EXPECT_EQ(check.range, HarmonicRange::Above25Watts);
    // Only the limit of the 3rd order is scaled by the power factor, so it fails even with no 3rd
    // harmonic, while the orders with fixed percentages pass at zero.
    EXPECT_EQ(names(check), std::vector<std::string>{"H3"});
}

} // namespace
