/*
 * Checks how a measured record and a profile become a verdict, and how the verdict is put into
 * words. Several tests take the record or the profile built below, change a field or a limit, call
 * Judge with the sections that were measured and compare the failing items as text. Others cover
 * the search for the profile that fits a product type, and the wording for status line, strip,
 * details and files in both languages. The last test runs the whole path: simulated frames go
 * through the analyzers into a record, which is then judged.
 */
#include "analysis/InputAnalyzer.h"
#include "analysis/OutputAnalyzer.h"
#include "analysis/StoreResults.h"
#include "limits/LimitProfile.h"
#include "limits/Verdict.h"
#include "platform/Language.h"
#include "record/TestRecord.h"
#include "sim/FrameSynth.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Switches the language for one block and puts the old one back in the destructor, so an ASSERT
// that leaves a test early cannot pass its language on to the next test.
struct EnglishScope {
    explicit EnglishScope(int english) : saved(g_english) { g_english = english; }
    ~EnglishScope() { g_english = saved; }
    int saved;
};

// An input and an output section of a ballast drawing 41 W at a power factor of 0.82, with a
// clean current, and a lamp at 100 V, 0.30 A and a crest factor of 1.50.
TestRecord measured()
{
    TestRecord r;
    // Judge goes by the sections it is passed, not by these flags: another test judges this record
    // as a start test and gets failures.
    r.sectionFlags = SectionInput | SectionOutput;
    r.Vrms = 200.0f;
    r.Arms = 0.25f;
    // 200 V times 0.25 A is 50 VA, and 41 / 50 = 0.82; likewise the lamp's 0.45 A peak over 0.30 A
    // gives 1.50.
    r.Power = 41.0f;
    r.Freq = 50.0f;
    for (float &h : r.inputCurrentHarmonics)
        h = 0.0f;
    r.inputCurrentHarmonics[2] = 0.35f;
    r.Vlrms = 100.0f;
    r.Alrms = 0.3f;
    r.Alp = 0.45f;
    r.Pout = 30.0f;
    r.oscFreq = 45.0f;
    return r;
}

LimitProfile profile(const char *type)
{
    LimitProfile p;
    p.type = QString::fromUtf8(type);
    // Off, so that verdicts made with this profile rest on its limits alone: one for the input
    // section and two for the output section.
    p.harmonicCheck = false;
    p.limit(LimitQuantity::PowerFactor).min = 0.9;
    p.limit(LimitQuantity::LampCrestFactor).max = 1.7;
    p.limit(LimitQuantity::LampVoltage) = Limit{95.0, 110.0};
    return p;
}

QStringList texts(const Verdict &v)
{
    QStringList out;
    for (const VerdictItem &item : v.failures)
        out << item.text();
    return out;
}

TEST(Verdict, OnlyTheSectionsOfTheTestAreJudged)
{
    const LimitProfile p = profile("T8-36W");
    TestRecord r = measured();

    Verdict v = Judge(p, r, SectionInput);
    EXPECT_EQ(v.outcome, VerdictOutcome::Fail);
    EXPECT_EQ(v.limitsChecked, 1);
    EXPECT_EQ(texts(v), QStringList{"PF 0.82 < 0.90"});
    EXPECT_EQ(v.profileType, QStringLiteral("T8-36W"));

    v = Judge(p, r, SectionOutput);
    EXPECT_EQ(v.outcome, VerdictOutcome::Pass);
    // The lamp voltage has a minimum and a maximum but counts once, so three bounds make two
    // limits.
    EXPECT_EQ(v.limitsChecked, 2);
    EXPECT_EQ(v.summary(), QStringLiteral("PASS"));

    r.Alp = 0.555f;
    r.Vlrms = 120.0f;
    v = Judge(p, r, SectionInput | SectionOutput);
    EXPECT_EQ(v.limitsChecked, 3);
    // Failures come in the order of the quantities, not in the order the limits were set:
    // profile() sets the crest factor before the lamp voltage. The crest factor is 0.555 / 0.3 =
    // 1.85.
    EXPECT_EQ(texts(v), (QStringList{"PF 0.82 < 0.90", "Vlrms 120.0 V > 110.0 V", "Alcf 1.85 > 1.70"}));
    EXPECT_EQ(v.summary(), QStringLiteral("FAIL: PF 0.82 < 0.90; Vlrms 120.0 V > 110.0 V; Alcf 1.85 > 1.70"));

    // No lamp current: no crest factor, which is outside any limit.
    r.Alrms = 0.0f;
    // The peak is divided by zero here. The item prints stars and puts the limit in brackets, and
    // it follows the lamp voltage, which is still too high at 120 V.
    v = Judge(p, r, SectionOutput);
    EXPECT_EQ(texts(v).back(), QStringLiteral("Alcf ***** (max 1.70)"));

    // A test whose sections the profile does not limit has no verdict.
    v = Judge(p, r, SectionStart);
    EXPECT_EQ(v.outcome, VerdictOutcome::NoLimits);
    EXPECT_EQ(v.limitsChecked, 0);
    EXPECT_EQ(v.summary(), QString());
}

TEST(Verdict, TheDefaultProfileJudgesTheHarmonicsOnly)
{
    const LimitProfile p = BuiltInDefaultProfile();
    TestRecord r = measured();
    Verdict v = Judge(p, r, SectionInput | SectionOutput);
    EXPECT_EQ(v.outcome, VerdictOutcome::Pass);
    // The harmonic check is not counted as a limit, yet it is enough for a pass.
    EXPECT_EQ(v.limitsChecked, 0);
    EXPECT_EQ(v.harmonics, HarmonicRange::Above25Watts);

    // The 3rd harmonic may be 30 × 0.82 = 24.6 % of the fundamental.
    r.inputCurrentHarmonics[4] = 0.35f * 0.25f;
    // Slot 4 holds the third harmonic and slot 2 the fundamental, so this is 0.0875 / 0.35 = 25.0
    // %, just over.
    v = Judge(p, r, SectionInput);
    EXPECT_EQ(texts(v), QStringList{"H3 25.0 % > 24.6 %"});

    // Below 5 W nothing applies: no verdict rather than a pass for a ballast that draws nothing.
    r.Power = 0.0f;
    // The 25 % harmonic is still in the record, but below 5 W it is no longer a failure.
    v = Judge(p, r, SectionInput);
    EXPECT_EQ(v.outcome, VerdictOutcome::NoLimits);
    EXPECT_EQ(v.harmonics, HarmonicRange::BelowFiveWatts);
    // The output test alone measures no input.
    EXPECT_EQ(Judge(p, measured(), SectionOutput).outcome, VerdictOutcome::NoLimits);
}

TEST(Verdict, EveryQuantityComesFromItsRecordField)
{
    TestRecord r = measured();
    r.Athd = 0.125f;
    r.Afrms = 0.12f;
    r.Akrms = 0.32f;
    r.startVlPeak = 650.0f;
    r.inStartAp = 12.5f;
    // Filament current from 0.2 s on, the lamp current above a tenth of its final value from 1.5 s.
    for (int i = 20; i < 500; ++i)
        r.startAfWave[i] = 0.2f;
    // One slot is 0.01 s, so slot 20 is 0.2 s and slot 150 is 1.5 s: the preheat time expected
    // below is the 1.3 s between them.
    for (int i = 150; i < 500; ++i)
        r.startAlWave[i] = 0.3f;
    const struct {
        LimitQuantity q;
        double expected;
        const char *unit;
    } cases[] = {
        {LimitQuantity::InputVoltage, 200.0, " V"},   {LimitQuantity::InputCurrent, 0.25, " A"},
        {LimitQuantity::InputPower, 41.0, " W"},      {LimitQuantity::PowerFactor, 0.82, ""},
        {LimitQuantity::InputFrequency, 50.0, " Hz"}, {LimitQuantity::CurrentThd, 12.5, " %"},
        {LimitQuantity::LampVoltage, 100.0, " V"},    {LimitQuantity::LampCurrent, 0.3, " A"},
        {LimitQuantity::OutputPower, 30.0, " W"},     {LimitQuantity::OscillationFrequency, 45.0, " kHz"},
        {LimitQuantity::LampCrestFactor, 1.5, ""},    {LimitQuantity::FilamentCurrent, 0.12, " A"},
        {LimitQuantity::CathodeCurrent, 0.32, " A"},  {LimitQuantity::StartPeakVoltage, 650.0, " V"},
        {LimitQuantity::PreheatTime, 1.3, " s"},      {LimitQuantity::InrushCurrent, 12.5, " A"},
    };
    // A quantity added without a row here stops the test, so none goes unchecked.
    ASSERT_EQ(std::size(cases), std::size_t(kLimitQuantityCount));
    for (const auto &c : cases) {
        const LimitQuantityInfo &info = QuantityInfo(c.q);
        SCOPED_TRACE(info.key);
        EXPECT_EQ(info.quantity, c.q);
        EXPECT_STREQ(info.unit, c.unit);
        // The record holds single-precision values, so 0.12 comes back slightly off; the tolerance
        // scales with the value to suit both 0.12 and 650.
        EXPECT_NEAR(QuantityValue(c.q, r), c.expected, 1e-5 * c.expected);
        EXPECT_EQ(FindQuantity(QString::fromLatin1(info.key)), &info);
        // A limit just under the value fails the test that fills the quantity's section, and only that one.
        LimitProfile p;
        p.harmonicCheck = false;
        p.limit(c.q).max = c.expected * 0.99;
        for (std::uint8_t section : {SectionInput, SectionOutput, SectionStart, SectionInputStart})
            EXPECT_EQ(Judge(p, r, section).failed(), section == info.section) << int(section);
    }
}

TEST(Verdict, ValueAndLimitNeverReadTheSame)
{
    const struct {
        double value;
        double limit;
        bool over;
        int decimals;
        // Marks a limit as typed by a person. Two decimals would print 0.8994 against 0.9 as 0.90
        // < 0.90, a failure that looks like none, so both numbers gain a digit. A typed 0.955
        // gains one too, or it would be shown rounded, as a limit nobody set.
        bool typed;
        const char *text;
    } cases[] = {
        {0.82, 0.9, false, 2, true, "PF 0.82 < 0.90"},
        {0.8994, 0.9, false, 2, true, "PF 0.899 < 0.900"},
        {0.952, 0.955, false, 2, true, "PF 0.952 < 0.955"},
        {1.704, 1.7, true, 2, true, "PF 1.704 > 1.700"},
        // A limit worked out from a measurement keeps the quantity's decimals.
        {34.1, 29.4117, true, 1, false, "PF 34.1 > 29.4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MakeVerdictItem("PF", c.value, c.limit, c.over, "", c.decimals, c.typed).text(),
                  QString::fromUtf8(c.text));
    // A single-precision value within a millionth of its limit is at the limit.
    EXPECT_FALSE(BelowMinimum(0.9f, 0.9));
    // 0.1f is a little above 0.1, so the product is about 10.0000001, within the tolerance;
    // 10.0001 is a hundred-thousandth over and counts as above.
    EXPECT_FALSE(AboveMaximum(0.1f * 100.0, 10.0));
    EXPECT_TRUE(AboveMaximum(10.0001, 10.0));
    // A plain comparison with not-a-number is false both ways and would let a missing value pass,
    // so both functions have to report it as outside.
    EXPECT_TRUE(AboveMaximum(std::nan(""), 10.0));
    EXPECT_TRUE(BelowMinimum(std::nan(""), 10.0));
}

TEST(Verdict, TheDetailsNameEveryFailingItemOfTheLimitsAndOfTheHarmonicCheck)
{
    // The default profile: no limit of its own, the harmonic check failing on two harmonics.
    TestRecord r = measured();
    r.inputCurrentHarmonics[4] = 0.35f * 0.25f;
    r.inputCurrentHarmonics[6] = 0.2f * 0.25f;
    const Verdict harmonics = Judge(BuiltInDefaultProfile(), r, SectionInput);
    ASSERT_EQ(harmonics.failures.size(), 2u);
    LimitProfile t8 = BuiltInDefaultProfile();
    t8.type = QStringLiteral("T8-36W");
    t8.limit(LimitQuantity::PowerFactor).min = 0.9;
    t8.limit(LimitQuantity::InputVoltage) = Limit{198.0, 242.0};
    const Verdict both = Judge(t8, r, SectionInput);
    // One limit and two harmonics: 200 V is within its range, so of the two limits the power
    // factor alone fails. Limits come first in the list, which the indexes below rely on.
    ASSERT_EQ(both.failures.size(), 3u);
    {
        EnglishScope english(1);
        const QStringList lines = VerdictDetails(harmonics).split('\n');
        EXPECT_EQ(lines.mid(1, 5),
                  QStringList({"Limits checked: 0, all met",
                               "Harmonic check, above 25 W: percentages of the fundamental.",
                               "Harmonic items failed: 2", "  " + harmonics.failures[0].text(),
                               "  " + harmonics.failures[1].text()}));
        const QStringList all = VerdictDetails(both).split('\n');
        EXPECT_EQ(all.mid(1, 3),
                  QStringList({"Limits checked: 2, failed: 1", "  PF 0.82 < 0.90",
                               "Harmonic check, above 25 W: percentages of the fundamental."}));
        EXPECT_EQ(all.mid(4, 3), QStringList({"Harmonic items failed: 2", "  " + both.failures[1].text(),
                                              "  " + both.failures[2].text()}));
    }
    EnglishScope chinese(0);
    const QString details = VerdictDetails(both);
    EXPECT_TRUE(details.contains(QString::fromUtf8("检查的限值：2 项，不符合：1 项\n  PF 0.82 < 0.90")));
    EXPECT_TRUE(details.contains(QString::fromUtf8("谐波预检不符合：2 项\n  H3 ")));
}

TEST(Verdict, ProfilesAreMatchedByTheProductType)
{
    LimitProfiles set;
    for (const char *type : {"T8-36W", "T8-*", "T8-36W-*", "T5-??W", "T5-*", "Lamp (28W) [B]"}) {
        LimitProfile p;
        p.type = QString::fromUtf8(type);
        set.profiles.push_back(p);
    }
    const struct {
        const char *product;
        const char *profile; // "" for the default
    } cases[] = {
        {"T8-36W", "T8-36W"},
        {"  t8-36w ", "T8-36W"},              // trimmed, without regard to case
        {"T8-18W", "T8-*"},                   // the one pattern that matches
        {"T8-36W-B", "T8-36W-*"},             // the pattern with more of the type in it
        {"T5-28W", "T5-??W"},                 // more fixed characters than "T5-*"
        {"T5-8W", "T5-*"},                    // "?" is exactly one character
        {"Lamp (28W) [B]", "Lamp (28W) [B]"}, // brackets are plain characters
        {"T58W", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(set.forType(QString::fromUtf8(c.product)).type, QString::fromUtf8(c.profile)) << c.product;

    // Equally specific patterns: the earlier one.
    LimitProfiles tie;
    for (const char *type : {"A*", "*B"}) {
        LimitProfile p;
        p.type = QString::fromUtf8(type);
        tie.profiles.push_back(p);
    }
    EXPECT_EQ(tie.forType("AB").type, QStringLiteral("A*"));
    // A long type against many stars stays quick and right.
    EXPECT_FALSE(TypeMatches(QString(40, '*') + "X", QString(5000, 'a')));
    // The forty stars above would keep a matcher that tries each split for each star busy far too
    // long; this match guards against one that saves time by giving up.
    EXPECT_TRUE(TypeMatches(QStringLiteral("*a*a*a*"), QString(5000, 'a')));
}

TEST(Verdict, StatusTextsInBothLanguages)
{
    Verdict v;
    v.outcome = VerdictOutcome::Fail;
    v.profileType = QStringLiteral("T8-36W");
    // Built by hand rather than by Judge, so what is tested here is the wording alone.
    v.failures = {MakeVerdictItem("PF", 0.82, 0.9, false, "", 2, true),
                  MakeVerdictItem("H3", 34.1, 29.4, true, " %", 1)};
    {
        EnglishScope english(1);
        EXPECT_EQ(VerdictStatusText(v), QStringLiteral("FAIL (T8-36W): PF 0.82 < 0.90; H3 34.1 % > 29.4 %"));
        // The second argument caps the items that are named; the rest are counted, here 2 - 1 = 1.
        EXPECT_EQ(VerdictStatusText(v, 1), QStringLiteral("FAIL (T8-36W): PF 0.82 < 0.90 (and 1 more)"));
    }
    {
        EnglishScope chinese(0);
        EXPECT_EQ(VerdictStatusText(v),
                  QString::fromUtf8("不合格（T8-36W）：PF 0.82 < 0.90；H3 34.1 % > 29.4 %"));
        EXPECT_EQ(VerdictStatusText(v, 1),
                  QString::fromUtf8("不合格（T8-36W）：PF 0.82 < 0.90（另有 1 项）"));
    }
    Verdict pass;
    pass.outcome = VerdictOutcome::Pass;
    pass.harmonics = HarmonicRange::Above25Watts;
    Verdict notJudged;
    notJudged.outcome = VerdictOutcome::NotJudged;
    // The reason is held in two forms: this one goes into summary(), which files keep, while
    // reason, set per language in the loop, goes into the screen texts.
    notJudged.reasonInEnglish = QStringLiteral("the limits file cannot be used: line 5, column 4: x.");
    const struct {
        int english;
        const char *status;
        const char *noLimits;
        const char *reason;
        const char *notJudged;
    } languages[] = {
        {1, "PASS (default limits)", "NO LIMITS (default limits): no limits apply to this test",
         "the limits file cannot be used: line 5, column 4: x.",
         "NOT JUDGED: the limits file cannot be used: line 5, column 4: x."},
        {0, "合格（默认限值）", "无限值（默认限值）：本次测试没有适用的限值",
         "限值文件无法使用：第 5 行第 4 列：x。", "未判定: 限值文件无法使用：第 5 行第 4 列：x。"},
    };
    for (const auto &l : languages) {
        EnglishScope language(l.english);
        EXPECT_EQ(VerdictStatusText(pass), QString::fromUtf8(l.status));
        // A verdict nobody has filled in counts as no limits, so it cannot be taken for a pass.
        EXPECT_EQ(VerdictStatusText(Verdict()), QString::fromUtf8(l.noLimits));
        // A test not judged names no profile: none was known to be the right one.
        notJudged.reason = QString::fromUtf8(l.reason);
        EXPECT_EQ(VerdictStatusText(notJudged), QString::fromUtf8(l.notJudged));
        EXPECT_EQ(VerdictStripText(notJudged), QString::fromUtf8(l.reason));
        EXPECT_TRUE(VerdictDetails(notJudged).startsWith(QString::fromUtf8(l.notJudged)));
        EXPECT_EQ(notJudged.summary(), "NOT JUDGED: the limits file cannot be used: line 5, column 4: x.");
        // The details say that the harmonic check is only an indication.
        EXPECT_TRUE(VerdictDetails(pass).endsWith(HarmonicCheckNote()));
    }
    // The strip says what was met, or every failing item.
    Verdict checked = pass;
    checked.profileType = QStringLiteral("T8-36W");
    // A harmonic check that was not made, or that does not apply below 5 W, is left out of the
    // sentence, so the strip claims nothing that was not tested.
    const struct {
        int limits;
        HarmonicRange harmonics;
        const char *english;
        const char *chinese;
    } strips[] = {
        {0, HarmonicRange::Above25Watts, "T8-36W: the harmonic check is met", "T8-36W：符合谐波预检"},
        {1, HarmonicRange::NotChecked, "T8-36W: the limit is met", "T8-36W：1 项限值符合"},
        {3, HarmonicRange::BelowFiveWatts, "T8-36W: all 3 limits are met", "T8-36W：3 项限值全部符合"},
        {3, HarmonicRange::UpTo25Watts, "T8-36W: all 3 limits and the harmonic check are met",
         "T8-36W：3 项限值和谐波预检全部符合"},
    };
    for (const auto &strip : strips) {
        checked.limitsChecked = strip.limits;
        checked.harmonics = strip.harmonics;
        for (int english : {0, 1}) {
            EnglishScope language(english);
            EXPECT_EQ(VerdictStripText(checked), QString::fromUtf8(english ? strip.english : strip.chinese));
        }
    }
    {
        EnglishScope english(1);
        EXPECT_EQ(VerdictStripText(v), QStringLiteral("T8-36W: PF 0.82 < 0.90; H3 34.1 % > 29.4 %"));
    }
    // What files keep reads the same in either language.
    EXPECT_EQ(v.summary(), QStringLiteral("FAIL: PF 0.82 < 0.90; H3 34.1 % > 29.4 %"));
}

// Input and output sections of the simulated bench's ballast, analysed as the tests do.
TestRecord simulatedBallast(BallastKind kind)
{
    g_appDir = testsupport::binDir();
    // Clears what smoothing carried over, so the second ballast is not mixed with the first.
    ResetSmoothing();
    SimScenario scenario;
    scenario.ballast = kind;
    FrameSynth synth(scenario);
    std::vector<std::uint8_t> frame(5000);
    TestRecord r;
    synth.inputFrame(frame.data());
    InputAnalyzer input;
    EXPECT_TRUE(input.Analyze(frame.data()));
    StoreInputResults(input, r);
    // Overwrites the buffer the input frame was in, so the input analysis and its storing have to
    // be finished by now.
    synth.outputFrame(frame.data());
    OutputAnalyzer output;
    EXPECT_TRUE(output.Analyze(frame.data()));
    StoreOutputResults(output, r);
    return r;
}

TEST(Verdict, HealthyBallastPassesAndPoorOneFailsNamingTheItems)
{
    LimitProfile t8 = profile("T8-36W");
    t8.harmonicCheck = true;
    t8.limit(LimitQuantity::LampVoltage) = Limit{90.0, 110.0};
    const TestRecord healthy = simulatedBallast(BallastKind::Healthy);
    EXPECT_TRUE(Judge(BuiltInDefaultProfile(), healthy, SectionInput).passed());
    EXPECT_TRUE(Judge(t8, healthy, SectionInput | SectionOutput).passed());

    // A rectifier without correction: its power factor, its crest factor and most odd harmonics.
    const TestRecord poor = simulatedBallast(BallastKind::Poor);
    const Verdict v = Judge(t8, poor, SectionInput | SectionOutput);
    ASSERT_TRUE(v.failed());
    std::vector<std::string> names;
    for (const VerdictItem &item : v.failures)
        names.push_back(item.name.toStdString());
    // The whole list in order, limits before harmonics. The lamp voltage is absent because it
    // stays within 90 to 110 V, and a further name would fail the test too.
    const std::vector<std::string> expected = {"PF", "Alcf", "H3", "H5", "H7", "H9", "H11", "H13"};
    EXPECT_EQ(names, expected);
    // Just the start is compared, which leaves the last digit of the simulated value free.
    EXPECT_TRUE(v.failures[0].text().startsWith("PF 0.6")) << v.failures[0].text().toStdString();
    EXPECT_TRUE(v.failures[0].text().endsWith(" < 0.90"));
    EXPECT_TRUE(v.failures[2].text().startsWith("H3 90.")) << v.failures[2].text().toStdString();
    EXPECT_FALSE(Judge(BuiltInDefaultProfile(), poor, SectionInput).passed());
}

} // namespace
