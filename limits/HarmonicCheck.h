#pragma once
#include "limits/Verdict.h"
#include "record/TestRecord.h"

#include <vector>

// The harmonic limits for lighting equipment, applied to the input current's spectrum of one
// frame. Above 25 W of input power: percentages of the fundamental (2nd 2 %, 3rd 30 × power
// factor %, 5th 10 %, 7th 7 %, 9th 5 %, odd 11th to 39th 3 %). From 5 W to 25 W: either the
// per-watt limits (3rd 3.4, 5th 1.9, 7th 1.0, 9th 0.5, 11th 0.35, odd 13th to 39th 3.85/n mA/W,
// rms milliamperes per watt as the harmonics page shows them) or the alternative (3rd at most
// 86 %, 5th at most 61 % of the fundamental, and the current pulse starting at or before 60°,
// peaking at or before 65° and not ending before 90°). Below 5 W no limits apply.
struct HarmonicCheck {
    HarmonicRange range = HarmonicRange::NotChecked;
    bool perWattMet = false;
    bool alternativeMet = false;
    // Empty when the limits are met. From 5 W to 25 W, when neither way meets them, the per-watt
    // items come first, then the alternative's.
    std::vector<VerdictItem> failures;

    bool passed() const { return failures.empty(); }
};

HarmonicCheck CheckLightingHarmonics(const TestRecord &record);
