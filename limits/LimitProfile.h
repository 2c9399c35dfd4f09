#pragma once
#include "record/TestRecord.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The quantities a profile can limit, in the order the dialog and a verdict list them.
enum class LimitQuantity {
    InputVoltage,
    InputCurrent,
    InputPower,
    PowerFactor,
    InputFrequency,
    CurrentThd,
    LampVoltage,
    LampCurrent,
    OutputPower,
    OscillationFrequency,
    LampCrestFactor,
    FilamentCurrent,
    CathodeCurrent,
    StartPeakVoltage,
    PreheatTime,
    InrushCurrent,
};
inline constexpr int kLimitQuantityCount = 16;

// What a limit is compared with. `key` is the name in the limits file and in a verdict, the
// record's own field name where the record holds the value.
struct LimitQuantityInfo {
    LimitQuantity quantity;
    const char *key;
    const char *unit; // as a verdict writes it after a number: " V", " %", "" for a ratio
    int decimals;     // of the value in a verdict
    SectionFlags section;
    const char *english;
    const char *chinese;
};

std::span<const LimitQuantityInfo> LimitQuantities();
const LimitQuantityInfo &QuantityInfo(LimitQuantity quantity);
// The quantity of that file key, compared exactly; null for no quantity.
const LimitQuantityInfo *FindQuantity(const QString &key);

// The value a limit is compared with, in the unit of the quantity (THD in %, the oscillation
// frequency in kHz, the preheat time in s). NaN where the record gives none: a crest factor or a
// power factor with a zero divisor.
double QuantityValue(LimitQuantity quantity, const TestRecord &record);

// A limit with a minimum, a maximum, both or neither (no limit).
struct Limit {
    std::optional<double> min;
    std::optional<double> max;
    bool isSet() const { return min.has_value() || max.has_value(); }
    bool operator==(const Limit &) const = default;
};

// A limit as a box shows it: blank for none, else the number in its shortest form with a point.
QString LimitText(const std::optional<double> &value);
// Reads a limit's box: blank is no limit, else a number with a decimal point ("0.95", "1e-3"). False
// for any other text ("0,95" included, which could be meant either way) and for infinities.
bool ParseLimitText(const QString &text, std::optional<double> *value);

// The limits of one product type. An empty type is the default profile, used for every type
// without a profile of its own.
struct LimitProfile {
    QString type;
    bool harmonicCheck = true;
    std::array<Limit, kLimitQuantityCount> limits{};

    Limit &limit(LimitQuantity q) { return limits[static_cast<std::size_t>(q)]; }
    const Limit &limit(LimitQuantity q) const { return limits[static_cast<std::size_t>(q)]; }
    bool operator==(const LimitProfile &) const = default;
};

// What a fresh installation judges by: the harmonic check and no other limit.
LimitProfile BuiltInDefaultProfile();

// Whether a product type is matched by a profile's type: the same text, trimmed and without regard
// to case, where "*" in the profile's type stands for any run of characters and "?" for one.
bool TypeMatches(const QString &profileType, const QString &productType);

// The profiles of the limits file: the default one and those of the product types, in file order.
struct LimitProfiles {
    LimitProfile defaultProfile = BuiltInDefaultProfile();
    std::vector<LimitProfile> profiles;

    // The profile a product type is judged by: one whose type is the product's exactly (trimmed,
    // without regard to case); else, of those whose "*" and "?" match it, the one with the most
    // other characters, the earlier on a tie; else the default profile.
    const LimitProfile &forType(const QString &productType) const;
    bool operator==(const LimitProfiles &) const = default;
};

// Two profile types that name the same products' exact text.
bool SameProfileType(const QString &a, const QString &b);
