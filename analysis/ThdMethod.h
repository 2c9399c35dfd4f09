#pragma once
#include <QString>

// The method of the total harmonic distortion: only the exact text "IEC" selects the IEC
// formula, anything else means CSA. "IEC" until the stored setting is read.
extern QString thdMethod;

inline bool ThdMethodIsIec()
{
    return thdMethod == QLatin1String("IEC");
}

// THD of a spectrum given from the fundamental on: h[0] is the fundamental, h[1] to h[38] the
// 2nd to 39th harmonics. IEC divides by the fundamental, CSA by the rms of fundamental and
// harmonics together; `extra` is a squared term added to the numerator only. A zero divisor
// gives 0. Sums are single precision.
float HarmonicDistortion(const float *h, bool iec, float extra = 0.0f);

// THD from a record's 41-entry harmonic array (entry 2 the fundamental, entries 3 to 40 the
// harmonics) by the given method.
float RecordThd(const float entries[41], bool iec, float extra = 0.0f);

// The THD a page shows: by the current thdMethod, with `extra` (the squared high-frequency
// current when the wide-band option is on, else 0) in the numerator.
float DisplayThd(const float entries[41], float extra);
