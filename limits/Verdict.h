#pragma once
#include "limits/LimitProfile.h"
#include "record/TestRecord.h"

#include <QString>
#include <cstdint>
#include <vector>

// One value outside its limit, by the name of the value: "PF 0.82 < 0.90", "H3 34.1 % > 29.4 %".
struct VerdictItem {
    QString name;
    double value = 0; // NaN when the test gave no value (a crest factor without a lamp current)
    double limit = 0;
    bool overMaximum = false; // false: under a minimum
    QString unit;             // written after each number: "", " %", " V", "°", " mA/W"
    int decimals = 2;

    // The item in the same words in both languages; a missing value is "*****" as on the pages:
    // "Alcf ***** (max 1.70)".
    QString text() const;
    bool operator==(const VerdictItem &) const = default;
};

// Makes an item, with enough decimals that the value and the limit never read the same
// ("PF 0.899 < 0.900" rather than "PF 0.90 < 0.90"); `limitDecimals` also shows a limit typed
// with more decimals than the quantity has.
VerdictItem MakeVerdictItem(const QString &name, double value, double limit, bool overMaximum,
                            const QString &unit, int decimals, bool limitDecimals = false);

// The comparisons of every limit. Values are single-precision measurements, so one within a
// millionth of its limit is at the limit; a value that is not a number is outside any limit.
bool AboveMaximum(double value, double maximum);
bool BelowMinimum(double value, double minimum);

// Which limits the harmonic check applied, by the input power.
enum class HarmonicRange {
    NotChecked,     // the profile does not ask for it, or the test did not measure the input
    BelowFiveWatts, // no limits apply
    UpTo25Watts,    // the per-watt limits, or else the alternative with the pulse phases
    Above25Watts,   // percentages of the fundamental
};

enum class VerdictOutcome {
    NoLimits, // nothing the test measured has a limit in its profile
    Pass,
    Fail,
    // The limits file is there but cannot be used: no profile is known to be the right one, so the
    // unit is neither passed nor failed.
    NotJudged,
};

// The verdict on one test, by the profile of the product's type. Other code shows, stores and
// prints it as it is: `failed()` is a batch run's exit status 3, `notJudged()` its 4, `summary()` a
// history row's text.
struct Verdict {
    VerdictOutcome outcome = VerdictOutcome::NoLimits;
    // The type of the profile used; empty for the default profile.
    QString profileType;
    // The hex SHA-256 of the limits file the verdict was judged by; empty when there was none.
    QString limitsSha256;
    // Why the test was not judged, with the place of the fault in the limits file: in the running
    // language, and in English for summary().
    QString reason;
    QString reasonInEnglish;
    // The limits of the profile that the test's sections gave values for.
    int limitsChecked = 0;
    HarmonicRange harmonics = HarmonicRange::NotChecked;
    // From 5 W to 25 W: which of the two ways met the harmonic limits.
    bool perWattMet = false;
    bool alternativeMet = false;
    // Limits first, in the order of LimitQuantities(), then the harmonic check's.
    std::vector<VerdictItem> failures;

    bool passed() const { return outcome == VerdictOutcome::Pass; }
    bool failed() const { return outcome == VerdictOutcome::Fail; }
    bool notJudged() const { return outcome == VerdictOutcome::NotJudged; }
    // The same in every language, for files: "PASS", "FAIL: PF 0.82 < 0.90; H3 34.1 % > 29.4 %"
    // with every item, "NOT JUDGED: the limits file cannot be used: line 5, column 4: ...", or
    // empty when there were no limits.
    QString summary() const;
};

// Judges the sections a test has just filled (SectionInput, SectionOutput, ...) by a profile. The
// record is only read: a verdict never changes a measured value.
Verdict Judge(const LimitProfile &profile, const TestRecord &record, std::uint8_t sections);

// The verdict after a test: the profile of the product's type from the limits file (limitsStore()).
// A file that is there but cannot be used judges nothing: the verdict is NotJudged with the file's
// fault, which has been reported once in a box. Only a missing file means the built-in default.
Verdict JudgeTest(const TestRecord &record, const QString &productType, std::uint8_t sections);

// The texts in the running language.
// "PASS", "FAIL", "NO LIMITS", "NOT JUDGED" / "合格", "不合格", "无限值", "未判定".
QString VerdictBadgeText(const Verdict &verdict);
// The profile as the operator reads it: its type, or "default limits" / "默认限值".
QString VerdictProfileText(const Verdict &verdict);
// The status bar's line, with the first `items` failing items:
// "FAIL (T8-36W): PF 0.82 < 0.90; H3 34.1 % > 29.4 %", "NOT JUDGED: the limits file cannot be
// used: line 5, column 4: ..." / "未判定: 限值文件无法使用：第 5 行第 4 列：...".
QString VerdictStatusText(const Verdict &verdict, int items = 3);
// The verdict strip's text beside its badge: the profile, then every failing item or what was met:
// "T8-36W: PF 0.82 < 0.90; H3 34.1 % > 29.4 %", "T8-36W: 3 limits and the harmonic check met".
QString VerdictStripText(const Verdict &verdict);
// Every item and what was checked, one line each, for the strip's tool tip.
QString VerdictDetails(const Verdict &verdict);
// The harmonic check is no compliance measurement: said wherever it is offered.
QString HarmonicCheckNote();
