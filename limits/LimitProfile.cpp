/*
 * Describes the quantities that can have limits, reads their values from a test record, converts
 * limits to and from text, and picks the limit profile for a product type. The table kQuantities
 * is the shared base: QuantityInfo() indexes it by enum value and FindQuantity() searches it by
 * key. Type comparisons go through folded(), so case and surrounding spaces do not matter in exact
 * or wildcard matches. forType() builds on both kinds of match and falls back to the default
 * profile.
 */
#include "limits/LimitProfile.h"

#include "analysis/StartAnalyzer.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// clang-format off
const LimitQuantityInfo kQuantities[] = {
    {LimitQuantity::InputVoltage, "Vrms", " V", 1, SectionInput, "Input voltage", "输入电压"},
    {LimitQuantity::InputCurrent, "Arms", " A", 3, SectionInput, "Input current", "输入电流"},
    {LimitQuantity::InputPower, "Power", " W", 2, SectionInput, "Input power", "输入功率"},
    {LimitQuantity::PowerFactor, "PF", "", 2, SectionInput, "Power factor", "功率因数"},
    {LimitQuantity::InputFrequency, "Freq", " Hz", 2, SectionInput, "Frequency", "频率"},
    {LimitQuantity::CurrentThd, "Athd", " %", 1, SectionInput, "Current THD", "电流总谐波"},
    {LimitQuantity::LampVoltage, "Vlrms", " V", 1, SectionOutput, "Lamp voltage", "灯管电压"},
    {LimitQuantity::LampCurrent, "Alrms", " A", 3, SectionOutput, "Lamp current", "灯管电流"},
    {LimitQuantity::OutputPower, "Pout", " W", 1, SectionOutput, "Output power", "输出功率"},
    {LimitQuantity::OscillationFrequency, "oscFreq", " kHz", 2, SectionOutput, "Osc. frequency", "振荡频率"},
    {LimitQuantity::LampCrestFactor, "Alcf", "", 2, SectionOutput, "Lamp current CF", "灯电流波峰比"},
    {LimitQuantity::FilamentCurrent, "Afrms", " A", 3, SectionOutput, "Filament current", "灯丝电流"},
    {LimitQuantity::CathodeCurrent, "Akrms", " A", 3, SectionOutput, "Cathode current", "阴极电流"},
    {LimitQuantity::StartPeakVoltage, "startVlPeak", " V", 1, SectionStart, "Start peak voltage", "启动峰值电压"},
    {LimitQuantity::PreheatTime, "preheatTime", " s", 3, SectionStart, "Preheat time", "预热启动时间"},
    {LimitQuantity::InrushCurrent, "inStartAp", " A", 2, SectionInputStart, "Inrush current", "输入冲击电流"},
};
// clang-format on
static_assert(std::size(kQuantities) == kLimitQuantityCount);

// NaN stands for "no value" here. A plain division by zero could give infinity, which would count
// as greater than any finite maximum.
double ratio(double numerator, double denominator)
{
    if (denominator == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return numerator / denominator;
}

// "*" any run of characters, "?" one; the classic two-pointer walk, which never backtracks
// further than the last "*", so a long type costs at most pattern × text steps.
bool globMatches(const QString &pattern, const QString &text)
{
    // `star` is the position of the last "*" in the pattern, -1 before one is met; `resume` is
    // where the text after that star's run is currently assumed to begin.
    qsizetype p = 0, t = 0, star = -1, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The run starts out empty, and the pattern after the star is tried at the current
            // character first.
            star = p++;
            resume = t;
        } else if (star >= 0) {
            // After a mismatch the star's run takes one more character and the rest of the pattern
            // starts over. With "a*c" and "abcc", the "b" and then the first "c" go into the run,
            // and the last "c" completes the match.
            p = star + 1;
            t = ++resume;
        } else {
            // No star can absorb the difference: "t8" fails on "t8-36" once the pattern is used
            // up.
            return false;
        }
    }
    // Stars left at the end match an empty run, so "t8*" also accepts "t8". Anything else left
    // over means the text was too short.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

QString folded(const QString &type)
{
    return type.trimmed().toCaseFolded();
}

bool hasWildcard(const QString &type)
{
    return type.contains('*') || type.contains('?');
}

} // namespace

std::span<const LimitQuantityInfo> LimitQuantities()
{
    return kQuantities;
}

const LimitQuantityInfo &QuantityInfo(LimitQuantity quantity)
{
    // The enum value is the index, so the rows must stand in the order of the enum. The
    // static_assert catches a wrong number of rows but not two swapped ones, which would silently
    // return the wrong name and unit.
    return kQuantities[static_cast<std::size_t>(quantity)];
}

// The key must match exactly, including case; an unknown key gives nullptr. The result points into
// the static table and must not be deleted.
const LimitQuantityInfo *FindQuantity(const QString &key)
{
    for (const LimitQuantityInfo &q : kQuantities)
        if (key == QLatin1String(q.key))
            return &q;
    return nullptr;
}

double QuantityValue(LimitQuantity quantity, const TestRecord &r)
{
    switch (quantity) {
    case LimitQuantity::InputVoltage: return r.Vrms;
    case LimitQuantity::InputCurrent: return r.Arms;
    case LimitQuantity::InputPower: return r.Power;
    // Real power over apparent power: 44.16 W at 230 V and 0.2 A is 44.16 / 46 = 0.96. With no
    // voltage or no current the result is NaN.
    case LimitQuantity::PowerFactor: return ratio(r.Power, double(r.Vrms) * r.Arms);
    case LimitQuantity::InputFrequency: return r.Freq;
    // The record holds a fraction and the table's unit is percent: 0.12 becomes 12.
    case LimitQuantity::CurrentThd: return double(r.Athd) * 100.0;
    case LimitQuantity::LampVoltage: return r.Vlrms;
    case LimitQuantity::LampCurrent: return r.Alrms;
    case LimitQuantity::OutputPower: return r.Pout;
    case LimitQuantity::OscillationFrequency: return r.oscFreq;
    case LimitQuantity::LampCrestFactor: return ratio(r.Alp, r.Alrms);
    case LimitQuantity::FilamentCurrent: return r.Afrms;
    case LimitQuantity::CathodeCurrent: return r.Akrms;
    case LimitQuantity::StartPeakVoltage: return r.startVlPeak;
    case LimitQuantity::PreheatTime: return ::PreheatTime(r);
    case LimitQuantity::InrushCurrent: return r.inStartAp;
    }
    // Reached only by a value that no case above lists.
    return std::numeric_limits<double>::quiet_NaN();
}

QString LimitText(const std::optional<double> &value)
{
    // The shortest form that reads back as the same double, so 0.1 stays "0.1". No limit becomes
    // empty text, which ParseLimitText() turns back into no limit.
    return value ? QString::number(*value, 'g', QLocale::FloatingPointShortest) : QString();
}

// Empty text is valid and clears the limit. When the result is false, `*value` is unchanged, so
// the caller still has the former limit.
bool ParseLimitText(const QString &text, std::optional<double> *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value->reset();
        return true;
    }
    bool ok = false;
    // The C locale keeps the decimal point whatever the user's language, in line with what
    // LimitText() writes.
    const double number = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

LimitProfile BuiltInDefaultProfile()
{
    LimitProfile profile;
    profile.harmonicCheck = true;
    return profile;
}

// The order of the arguments matters, as the first is the pattern: "T8*" matches "t8-36", but not
// the other way round.
bool TypeMatches(const QString &profileType, const QString &productType)
{
    return globMatches(folded(profileType), folded(productType));
}

// Wildcards count as ordinary characters here: "T8*" equals " t8* " but not "T8-36".
bool SameProfileType(const QString &a, const QString &b)
{
    return folded(a) == folded(b);
}

// An exact type wins over every pattern, wherever it stands in the list; among matching patterns
// the one with the most literal characters wins. For "T8-36", "*" scores 0, "T8*" 2 and "T8-3?" 4,
// so the last is chosen. The reference points into this object, so it must not be kept across
// changes to the profiles.
const LimitProfile &LimitProfiles::forType(const QString &productType) const
{
    const LimitProfile *best = nullptr;
    // Starting below zero lets a bare "*", which has no literals, still win over the default
    // profile.
    qsizetype bestLiterals = -1;
    for (const LimitProfile &p : profiles) {
        if (!hasWildcard(p.type)) {
            if (SameProfileType(p.type, productType))
                return p;
            continue;
        }
        if (!TypeMatches(p.type, productType))
            continue;
        const QString pattern = folded(p.type);
        const qsizetype literals = pattern.size() - pattern.count('*') - pattern.count('?');
        // The strict comparison keeps the earlier profile when two patterns have equally many
        // literals.
        if (literals > bestLiterals) {
            best = &p;
            bestLiterals = literals;
        }
    }
    return best ? *best : defaultProfile;
}
