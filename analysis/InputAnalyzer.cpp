#include "analysis/InputAnalyzer.h"

#include "analysis/Calibration.h"
#include "analysis/Fft.h"
#include "analysis/FrameWords.h"
#include "analysis/ThdMethod.h"
#include "platform/MessageSink.h"

#include <algorithm>
#include <cmath>
#include <iterator>

float SmoothReading(float value, SmoothHistory &history)
{
    if (history.first || value == 0.0f) {
        std::fill(std::begin(history.slot), std::end(history.slot), value);
        history.first = false;
        return value;
    }
    // Relative to the size of the reading: a reading of the other sign is a jump, not a small step.
    if (std::fabs(value - history.slot[0]) / std::fabs(value) < 0.05f) {
        history.slot[3] = history.slot[2];
        history.slot[2] = history.slot[1];
        history.slot[1] = history.slot[0];
        history.slot[0] = value;
        return (history.slot[0] + history.slot[1] + history.slot[2] + history.slot[3]) / 4.0f;
    }
    std::fill(std::begin(history.slot), std::end(history.slot), value);
    return value;
}

namespace {
SmoothHistory vrmsHistory;
SmoothHistory armsHistory;
SmoothHistory powerHistory;

void indexOutOfRange()
{
    showMessage(QStringLiteral("n 超出范围"), QStringLiteral("输入取值"), MsgIcon::Error);
}
}

SmoothHistory &VrmsHistory()
{
    return vrmsHistory;
}
SmoothHistory &ArmsHistory()
{
    return armsHistory;
}
SmoothHistory &PowerHistory()
{
    return powerHistory;
}

void ResetSmoothing()
{
    vrmsHistory = SmoothHistory();
    armsHistory = SmoothHistory();
    powerHistory = SmoothHistory();
}

InputAnalyzer::InputAnalyzer()
{
    float dat[kDat1Count];
    ReadCalibrationFile("dat1.dat", dat, kDat1Count);
    gV = dat[0];
    gA = dat[1];
    gB = dat[2];
    gH = dat[4];
    oH = dat[5];
}

bool InputAnalyzer::Analyze(const std::uint8_t *frame)
{
    std::int32_t rawV[256];
    std::int32_t rawA[256];
    std::int32_t sumV = 0;
    std::int32_t sumA = 0;
    for (int i = 0; i < 256; ++i) {
        rawV[i] = FrameWord(frame, 2 * i) - 2048;
        rawA[i] = FrameWord(frame, 512 + 2 * i) - 2048;
        sumV += rawV[i];
        sumA += rawA[i];
    }
    const float periodCount = static_cast<float>(FrameWord(frame, 1024));
    const std::int32_t hfWord = FrameWord(frame, 1026);
    const float gI = frame[1028] == 0xAA ? gA : gB;

    freq = (periodCount > 10714.0f && periodCount < 18750.0f) ? 750000.0f / periodCount : 0.0f;

    const float mV = static_cast<float>(sumV) / 256.0f;
    const float mA = static_cast<float>(sumA) / 256.0f;
    float sv = 0.0f;
    float sa = 0.0f;
    float sp = 0.0f;
    for (int i = 0; i < 256; ++i) {
        v[i] = (static_cast<float>(rawV[i]) - mV) * gV;
        a[i] = (static_cast<float>(rawA[i]) - mA) * gI;
        sv += v[i] * v[i];
        sa += a[i] * a[i];
        sp += v[i] * a[i];
    }
    vrms = std::sqrt(sv / 256.0f);
    arms = std::sqrt(sa / 256.0f);
    power = sp / 256.0f;

    vp = 0.0f;
    ap = 0.0f;
    for (int i = 0; i < 256; ++i) {
        if (v[i] > vp)
            vp = v[i];
        if (a[i] > ap)
            ap = a[i];
    }

    armshf = (static_cast<float>(hfWord - 2048) - oH) * gH;
    if (armshf < 0.003f)
        armshf = 0.0f;

    if (vrms > 5.0f) {
        AmplitudeSpectrum(v, voltageLines);
        vthd = HarmonicDistortion(voltageLines + 1, ThdMethodIsIec());
    } else {
        vrms = 0.01f;
        power = 0.0f;
        std::fill(std::begin(v), std::end(v), 0.0f);
        std::fill(std::begin(voltageLines), std::end(voltageLines), 0.0f);
        vp = 0.0f;
        vthd = 0.0f;
    }

    if (arms > 0.01f) {
        AmplitudeSpectrum(a, currentLines);
        athd = HarmonicDistortion(currentLines + 1, ThdMethodIsIec());
    } else {
        arms = 0.0001f;
        armshf = 0.0f;
        power = 0.0f;
        std::fill(std::begin(a), std::end(a), 0.0f);
        std::fill(std::begin(currentLines), std::end(currentLines), 0.0f);
        ap = 0.0f;
        athd = 0.0f;
    }

    iZero = iStart = iPeak = iEnd = 0;
    phaseStart = phasePeak = phaseEnd = 0.0f;
    if (arms < 0.01f || vrms < 5.0f)
        return true;

    FindPulse(gI);

    if (iStart - iZero > 128) {
        iStart -= 256;
        iPeak -= 256;
        iEnd -= 256;
    }
    const float s = static_cast<float>(iStart - iZero) * 1.40625f;
    const float shift = s > 180.0f ? -360.0f : (s < -180.0f ? 360.0f : 0.0f);
    phaseStart = s + shift;
    phasePeak = static_cast<float>(iPeak - iZero) * 1.40625f + shift;
    phaseEnd = static_cast<float>(iEnd - iZero) * 1.40625f + shift;
    return true;
}

// The current pulse over two periods (k = 0 to 511 reads sample k mod 256): where it rises out
// of its zero, where it peaks and where it falls back, relative to the voltage's rising zero.
void InputAnalyzer::FindPulse(float gI)
{
    auto cur = [this](int k) { return a[k & 255]; };

    // About 10 % of the current peak in whole ADC counts, at least one count.
    const std::int32_t counts = TruncCounts(std::floor(ap / gI * 0.1f));
    const float threshold = gI * static_cast<float>(std::max(counts, 1));

    iZero = 512;
    bool seen = false;
    for (int k = 0; k < 512; ++k) {
        if (v[k & 255] > 0.0f && seen) {
            iZero = k;
            break;
        }
        if (v[k & 255] <= 0.0f)
            seen = true;
    }

    iStart = 0;
    seen = false;
    for (int k = 0; k < 512; ++k) {
        if (cur(k) > threshold && seen) {
            iStart = k;
            break;
        }
        if (cur(k) <= 0.0f)
            seen = true;
    }

    iPeak = 0;
    float m = cur(iStart);
    for (int k = iStart; k < 512; ++k) {
        if (cur(k) > m) {
            iPeak = k;
            m = cur(k);
        }
    }

    auto lastAtOrBelow = [&](int upTo, double level) {
        for (int k = upTo; k >= 1; --k) {
            if (static_cast<double>(cur(k)) <= level)
                return k;
        }
        return 0;
    };
    const double t = threshold;
    const int nA = lastAtOrBelow(iPeak, 0.3 * t);
    const int nB = lastAtOrBelow(nA, 0.2 * t);
    const int nC = lastAtOrBelow(nB, 0.1 * t);

    double level;
    if (iStart - nA >= 0 && iStart - nA <= 3) {
        iStart = nA;
        level = 0.3 * t;
    } else if (iStart - nB >= 0 && iStart - nB <= 3) {
        iStart = nB;
        level = 0.2 * t;
    } else {
        iStart = nC;
        level = 0.1 * t;
    }

    iEnd = 0;
    for (int k = iPeak; k < 512; ++k) {
        if (static_cast<double>(cur(k)) <= level) {
            iEnd = k;
            break;
        }
    }
}

float InputAnalyzer::Vrms()
{
    vrms = SmoothReading(vrms, vrmsHistory);
    return vrms;
}

float InputAnalyzer::Arms()
{
    arms = SmoothReading(arms, armsHistory);
    return arms;
}

float InputAnalyzer::Power()
{
    power = SmoothReading(power, powerHistory);
    return power;
}

float InputAnalyzer::HarmonicAmplitude(InputSignal signal, int n) const
{
    if (n < 0 || n > 64) {
        indexOutOfRange();
        return 0.0f;
    }
    if (n == 0)
        return 0.0f;
    return signal == InputSignal::Voltage ? voltageLines[n - 1] : currentLines[n - 1];
}

float InputAnalyzer::WaveSample(InputSignal signal, int n) const
{
    if (n < 0 || n > 255) {
        indexOutOfRange();
        return 0.0f;
    }
    return signal == InputSignal::Voltage ? v[n] : a[n];
}
