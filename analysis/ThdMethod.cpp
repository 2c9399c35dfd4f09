/*
 * Computes total harmonic distortion through one shared formula; the record and display variants
 * only choose where the spectrum starts and which method applies.
 */
#include "analysis/ThdMethod.h"

#include <cmath>

QString thdMethod = QStringLiteral("IEC");

float HarmonicDistortion(const float *h, bool iec, float extra)
{
    float harmonics = 0.0f;
    for (int i = 1; i <= 38; ++i)
        harmonics += h[i] * h[i];
    harmonics += extra;
    if (iec) {
        if (h[0] == 0.0f)
            return 0.0f;
        return std::sqrt(harmonics) / h[0];
    }
    // With h[0] = 4 and h[1] = 3, IEC gives 3/4 = 0.75 and CSA 3/5 = 0.6.
    float all = h[0] * h[0];
    for (int i = 1; i <= 38; ++i)
        all += h[i] * h[i];
    if (all == 0.0f)
        return 0.0f;
    return std::sqrt(harmonics) / std::sqrt(all);
}

float RecordThd(const float entries[41], bool iec, float extra)
{
    return HarmonicDistortion(entries + 2, iec, extra);
}

float DisplayThd(const float entries[41], float extra)
{
    return RecordThd(entries, ThdMethodIsIec(), extra);
}
