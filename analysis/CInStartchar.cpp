/*
 * Scales an input-start frame into voltage and current waves and finds the largest magnitude of
 * each. The constructor loads the gains and offsets; each Analyze call then overwrites the waves,
 * peaks and peak indexes that the accessors return.
 */
#include "analysis/CInStartchar.h"

#include "analysis/Calibration.h"
#include "analysis/FrameWords.h"

#include <algorithm>
#include <cmath>
#include <iterator>

CInStartchar::CInStartchar()
{
    float dat[kDat1Count];
    // The eighth number is not needed here.
    calibrationFound = ReadCalibrationFile("dat1.dat", dat, 7) != kCalibrationFileMissing;
    gV = dat[0];
    gI = dat[2];
    oV = dat[5];
    oI = dat[6];
}

bool CInStartchar::Analyze(const std::uint8_t *frame)
{
    Vmax = Amax = 0.0f;
    iV = iA = 0;
    for (int i = 0; i < kSamples; ++i) {
        // Offsets are in counts, so they come off before the gain: word 3248, offset 0, gain 0.25
        // gives 300 V.
        voltage[i] = (static_cast<float>(FrameWord(frame, 2 * i) - 2048) - oV) * gV;
        current[i] = (static_cast<float>(FrameWord(frame, 1050 + 2 * i) - 2048) - oI) * gI;
        // The strict comparison keeps the first of equal peaks.
        if (std::fabs(voltage[i]) > Vmax) {
            iV = i;
            Vmax = std::fabs(voltage[i]);
        }
        if (std::fabs(current[i]) > Amax) {
            iA = i;
            Amax = std::fabs(current[i]);
        }
    }
    // Clearing the samples too keeps wave, peak and index consistent.
    if (Vmax < 20.0f) {
        iV = 0;
        std::fill(std::begin(voltage), std::end(voltage), 0.0f);
        Vmax = 0.0f;
    }
    if (Amax < 0.02f) {
        iA = 0;
        std::fill(std::begin(current), std::end(current), 0.0f);
        Amax = 0.0f;
    }
    return true;
}

float CInStartchar::WaveSample(InStartSignal signal, int n) const
{
    if (n < 0 || n >= kSamples)
        return 0.0f;
    return signal == InStartSignal::Voltage ? voltage[n] : current[n];
}
