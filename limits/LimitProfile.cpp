/*
 * Holds the table of quantities a limit can apply to, works out each one's value from a test
 * record, and picks the profile a product type is judged by. The fixed rows are completed once, on
 * first use, with section and unit from the record's vocabulary; lookups by enum value or key read
 * that completed copy. The enum value doubles as row index and as index into a profile's limits,
 * so enum and rows must stay in the same order; the assertion checks only their number.
 */
#include "limits/LimitProfile.h"

#include "analysis/StartAnalyzer.h"
#include "record/RecordFields.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

// A quantity whose key is a scalar of the record is that scalar, with its section and unit from
// the record's vocabulary (record/RecordFields.h); the others are computed from the record and
// give both here.
constexpr SectionFlags kRecordScalar = SectionFlags(0);

// clang-format off
const LimitQuantityInfo kQuantityRows[] = {
    {LimitQuantity::InputVoltage, "Vrms", nullptr, 1, kRecordScalar, "Input voltage", "输入电压"},
    {LimitQuantity::InputCurrent, "Arms", nullptr, 3, kRecordScalar, "Input current", "输入电流"},
    {LimitQuantity::InputPower, "Power", nullptr, 2, kRecordScalar, "Input power", "输入功率"},
    {LimitQuantity::PowerFactor, "PF", "", 2, SectionInput, "Power factor", "功率因数"},
    {LimitQuantity::InputFrequency, "Freq", nullptr, 2, kRecordScalar, "Frequency", "频率"},
    {LimitQuantity::CurrentThd, "Athd", " %", 1, SectionInput, "Current THD", "电流总谐波"},
    {LimitQuantity::LampVoltage, "Vlrms", nullptr, 1, kRecordScalar, "Lamp voltage", "灯管电压"},
    {LimitQuantity::LampCurrent, "Alrms", nullptr, 3, kRecordScalar, "Lamp current", "灯管电流"},
    {LimitQuantity::OutputPower, "Pout", nullptr, 1, kRecordScalar, "Output power", "输出功率"},
    {LimitQuantity::OscillationFrequency, "oscFreq", nullptr, 2, kRecordScalar, "Osc. frequency", "振荡频率"},
    {LimitQuantity::LampCrestFactor, "Alcf", "", 2, SectionOutput, "Lamp current CF", "灯电流波峰比"},
    {LimitQuantity::FilamentCurrent, "Afrms", nullptr, 3, kRecordScalar, "Filament current", "灯丝电流"},
    {LimitQuantity::CathodeCurrent, "Akrms", nullptr, 3, kRecordScalar, "Cathode current", "阴极电流"},
    {LimitQuantity::StartPeakVoltage, "startVlPeak", nullptr, 1, kRecordScalar, "Start peak voltage", "启动峰值电压"},
    {LimitQuantity::PreheatTime, "preheatTime", " s", 3, SectionStart, "Preheat time", "预热启动时间"},
    {LimitQuantity::InrushCurrent, "inStartAp", nullptr, 2, kRecordScalar, "Inrush current", "输入冲击电流"},
};
// clang-format on
static_assert(std::size(kQuantityRows) == kLimitQuantityCount);

// The rows with the record's scalars placed, and where each scalar is in the record.
struct Quantities {
    Quantities()
    {
        for (std::size_t i = 0; i < std::size(kQuantityRows); ++i) {
            LimitQuantityInfo &q = info[i] = kQuantityRows[i];
            // A computed quantity keeps the section and unit of its row, and its entry in fields
            // stays null.
            if (q.section != kRecordScalar)
                continue;
            const RecordFieldOf of = FindRecordField(q.key);
            q.section = of.section;
            // A key the vocabulary lacks leaves a null pointer here and an empty unit, and
            // QuantityValue then answers NaN.
            fields[i] = of.field ? of.field->scalar : nullptr;
            // As a verdict writes a unit after a number: " V", nothing for a ratio.
            units[i] = of.field && *of.field->unit ? std::string(" ") + of.field->unit : std::string();
            q.unit = units[i].c_str();
        }
    }
    std::array<LimitQuantityInfo, kLimitQuantityCount> info{};
    std::array<float TestRecord::*, kLimitQuantityCount> fields{};
    std::array<std::string, kLimitQuantityCount> units;
};

// Built in place once and handed out by reference: the unit pointers in info lead into this
// object's own strings, so a copy would still point into the original.
const Quantities &quantities()
{
    static const Quantities all;
    return all;
}

double ratio(double numerator, double denominator)
{
    // Without this a zero divisor could give an infinity, which would look like a value far above
    // a maximum.
    if (denominator == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return numerator / denominator;
}

// "*" any run of characters, "?" one; the classic two-pointer walk, which never backtracks
// further than the last "*", so a long type costs at most pattern × text steps.
bool globMatches(const QString &pattern, const QString &text)
{
    // star is the place of the last "*" met, resume the text position up to which it has
    // swallowed. "T8*W" on "T8-36W": the star is met at 2, swallows "-36" one character at a time,
    // then "W" meets "W" and both ends are reached.
    qsizetype p = 0, t = 0, star = -1, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star >= 0) {
            // A mismatch after a star: let the star take one more character and try the rest of
            // the pattern again from there.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest, so "T8*" also matches "T8".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The one form in which types are compared; spaces inside the text still count.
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
    return quantities().info;
}

const LimitQuantityInfo &QuantityInfo(LimitQuantity quantity)
{
    return quantities().info[static_cast<std::size_t>(quantity)];
}

const LimitQuantityInfo *FindQuantity(const QString &key)
{
    for (const LimitQuantityInfo &q : quantities().info)
        if (key == QLatin1String(q.key))
            return &q;
    return nullptr;
}

double QuantityValue(LimitQuantity quantity, const TestRecord &r)
{
    switch (quantity) {
    case LimitQuantity::PowerFactor: return ratio(r.Power, double(r.Vrms) * r.Arms);
    case LimitQuantity::CurrentThd: return double(r.Athd) * 100.0;
    case LimitQuantity::LampCrestFactor: return ratio(r.Alp, r.Alrms);
    case LimitQuantity::PreheatTime: return ::PreheatTime(r);
    default: break;
    }
    const auto index = static_cast<std::size_t>(quantity);
    // A number outside the enum ends in NaN instead of reading past the array.
    if (index < kLimitQuantityCount) {
        if (float TestRecord::*field = quantities().fields[index])
            return r.*field;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

QString LimitText(const std::optional<double> &value)
{
    // The shortest digits that read back as the same double, so ParseLimitText returns exactly the
    // limit shown.
    return value ? QString::number(*value, 'g', QLocale::FloatingPointShortest) : QString();
}

bool ParseLimitText(const QString &text, std::optional<double> *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value->reset();
        return true;
    }
    bool ok = false;
    const double number = QLocale::c().toDouble(t, &ok);
    // The conversion accepts words such as "inf" and "nan", hence the second test. On failure
    // *value keeps what it had.
    if (!ok || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

// LimitProfiles starts out with this, so it also serves when a limits file has no "default" entry.
LimitProfile BuiltInDefaultProfile()
{
    LimitProfile profile;
    profile.harmonicCheck = true;
    return profile;
}

// The arguments are not interchangeable: wildcards work only in the first.
bool TypeMatches(const QString &profileType, const QString &productType)
{
    return globMatches(folded(profileType), folded(productType));
}

// Compares "*" and "?" as plain characters: "T8*" and "T8-36W" are different profiles, though the
// first matches the second.
bool SameProfileType(const QString &a, const QString &b)
{
    return folded(a) == folded(b);
}

// The reference leads into this object and holds only as long as its profiles are not changed.
const LimitProfile &LimitProfiles::forType(const QString &productType) const
{
    const LimitProfile *best = nullptr;
    qsizetype bestLiterals = -1;
    for (const LimitProfile &p : profiles) {
        if (!hasWildcard(p.type)) {
            // An exact type wins at once, even when a matching pattern came earlier in the list.
            if (SameProfileType(p.type, productType))
                return p;
            continue;
        }
        if (!TypeMatches(p.type, productType))
            continue;
        const QString pattern = folded(p.type);
        // For "T8-36W" the pattern "T8-*" has 3 literal characters and beats "T*" with 1.
        const qsizetype literals = pattern.size() - pattern.count('*') - pattern.count('?');
        // Strictly more, so the earlier pattern keeps a tie; the start at -1 lets a bare "*" with
        // 0 literals win over the default profile.
        if (literals > bestLiterals) {
            best = &p;
            bestLiterals = literals;
        }
    }
    return best ? *best : defaultProfile;
}
