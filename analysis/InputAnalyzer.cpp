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

// The frame: the voltage's and the current's 256 words, the mains period in counts of a
// 750 kHz clock, the high-frequency current word and the current range byte.
constexpr int kCurrentWaveAt = 2 * InputAnalyzer::kSamples;
constexpr int kPeriodWordAt = 4 * InputAnalyzer::kSamples;
constexpr int kHfWordAt = kPeriodWordAt + 2;
constexpr int kRangeByteAt = kPeriodWordAt + 4;
constexpr std::uint8_t kRangeA = 0xAA;
// An ADC word's zero.
constexpr std::int32_t kZeroWord = 2048;
// The pulse is searched over two periods.
constexpr int kTwoPeriods = 2 * InputAnalyzer::kSamples;
constexpr float kDegreesPerSample = 360.0f / InputAnalyzer::kSamples;

void indexOutOfRange()
{
    showMessage(QStringLiteral("n 超出范围"), QStringLiteral("输入取值"), MsgIcon::Error);
}

// Mains from 40 to 70 Hz; anything else reads as 0.
float mainsFrequency(float periodCount)
{
    return (periodCount > 10714.0f && periodCount < 18750.0f) ? 750000.0f / periodCount : 0.0f;
}

// Sample k of the doubled period: k = 0 to 511 reads sample k mod 256.
float sampleAt(const float *samples, int k)
{
    return samples[k % InputAnalyzer::kSamples];
}

// Where the voltage rises out of zero after having been at or below it; 512 when it never does.
int risingZero(const float *v)
{
    bool seen = false;
    for (int k = 0; k < kTwoPeriods; ++k) {
        if (sampleAt(v, k) > 0.0f && seen)
            return k;
        if (sampleAt(v, k) <= 0.0f)
            seen = true;
    }
    return kTwoPeriods;
}

// About 10 % of the current peak in whole ADC counts, at least one count.
float pulseThreshold(float peak, float gain)
{
    const std::int32_t counts = TruncCounts(std::floor(peak / gain * 0.1f));
    return gain * static_cast<float>(std::max(counts, 1));
}

// Where the current first exceeds the threshold after having been at or below zero; 0 when it
// never does.
int pulseStart(const float *a, float threshold)
{
    bool seen = false;
    for (int k = 0; k < kTwoPeriods; ++k) {
        if (sampleAt(a, k) > threshold && seen)
            return k;
        if (sampleAt(a, k) <= 0.0f)
            seen = true;
    }
    return 0;
}

// The first largest current from the start on; 0 when nothing exceeds the start's sample.
int pulsePeak(const float *a, int start)
{
    int peak = 0;
    float m = sampleAt(a, start);
    for (int k = start; k < kTwoPeriods; ++k) {
        if (sampleAt(a, k) > m) {
            peak = k;
            m = sampleAt(a, k);
        }
    }
    return peak;
}

int lastAtOrBelow(const float *a, int upTo, double level)
{
    for (int k = upTo; k >= 1; --k) {
        if (static_cast<double>(sampleAt(a, k)) <= level)
            return k;
    }
    return 0;
}

// The pulse's foot: walking back from the peak, the last sample at or below 30 %, 20 % or 10 %
// of the threshold; the first of these within three samples before the start, else the 10 % one.
struct Foot {
    int index;
    double level; // the level the pulse's end is measured at
};
Foot pulseFoot(const float *a, int start, int peak, float threshold)
{
    const double t = threshold;
    const int nA = lastAtOrBelow(a, peak, 0.3 * t);
    const int nB = lastAtOrBelow(a, nA, 0.2 * t);
    const int nC = lastAtOrBelow(a, nB, 0.1 * t);
    if (start - nA >= 0 && start - nA <= 3)
        return {nA, 0.3 * t};
    if (start - nB >= 0 && start - nB <= 3)
        return {nB, 0.2 * t};
    return {nC, 0.1 * t};
}

// Where the current falls back to the foot's level after the peak; 0 when it never does.
int pulseEnd(const float *a, int peak, double level)
{
    for (int k = peak; k < kTwoPeriods; ++k) {
        if (static_cast<double>(sampleAt(a, k)) <= level)
            return k;
    }
    return 0;
}
} // namespace

void ResetSmoothing()
{
    vrmsHistory = SmoothHistory();
    armsHistory = SmoothHistory();
    powerHistory = SmoothHistory();
}

InputAnalyzer::InputAnalyzer()
{
    float dat[kDat1Count];
    calibrationFound = ReadCalibrationFile("dat1.dat", dat, kDat1Count) != kCalibrationFileMissing;
    gV = dat[0];
    gA = dat[1];
    gB = dat[2];
    gH = dat[4];
    oH = dat[5];
}

bool InputAnalyzer::Analyze(const std::uint8_t *frame)
{
    const float currentGain = frame[kRangeByteAt] == kRangeA ? gA : gB;
    freq = mainsFrequency(static_cast<float>(FrameWord(frame, kPeriodWordAt)));
    readWaves(frame, currentGain);
    measureRmsAndPower();
    measurePeaks();
    armshf = (static_cast<float>(FrameWord(frame, kHfWordAt) - kZeroWord) - oH) * gH;
    if (armshf < 0.003f)
        armshf = 0.0f;
    analyzeSpectraOrClearWeakSignals();

    iZero = iStart = iPeak = iEnd = 0;
    phaseStart = phasePeak = phaseEnd = 0.0f;
    if (current.rms < 0.01f || voltage.rms < 5.0f)
        return true;
    FindPulse(currentGain);
    computePhases();
    return true;
}

// Both waves scaled, each without its mean.
void InputAnalyzer::readWaves(const std::uint8_t *frame, float currentGain)
{
    std::int32_t rawV[kSamples];
    std::int32_t rawA[kSamples];
    std::int32_t sumV = 0;
    std::int32_t sumA = 0;
    for (int i = 0; i < kSamples; ++i) {
        rawV[i] = FrameWord(frame, 2 * i) - kZeroWord;
        rawA[i] = FrameWord(frame, kCurrentWaveAt + 2 * i) - kZeroWord;
        sumV += rawV[i];
        sumA += rawA[i];
    }
    const float mV = static_cast<float>(sumV) / static_cast<float>(kSamples);
    const float mA = static_cast<float>(sumA) / static_cast<float>(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        voltage.samples[i] = (static_cast<float>(rawV[i]) - mV) * gV;
        current.samples[i] = (static_cast<float>(rawA[i]) - mA) * currentGain;
    }
}

void InputAnalyzer::measureRmsAndPower()
{
    const float *v = voltage.samples;
    const float *a = current.samples;
    float sv = 0.0f;
    float sa = 0.0f;
    float sp = 0.0f;
    for (int i = 0; i < kSamples; ++i) {
        sv += v[i] * v[i];
        sa += a[i] * a[i];
        sp += v[i] * a[i];
    }
    const float n = static_cast<float>(kSamples);
    voltage.rms = std::sqrt(sv / n);
    current.rms = std::sqrt(sa / n);
    power = sp / n;
}

void InputAnalyzer::measurePeaks()
{
    for (Signal *s : {&voltage, &current}) {
        s->peak = 0.0f;
        for (float x : s->samples)
            if (x > s->peak)
                s->peak = x;
    }
}

// A signal that does not rise above its level is noise: it reads a small rms and nothing else,
// and there is no power. A strong one gets its spectrum and distortion.
void InputAnalyzer::analyzeSpectraOrClearWeakSignals()
{
    // clang-format off
    static const struct {
        Signal InputAnalyzer::*signal;
        float above;
        float weakRms;
        bool clearsHfCurrent;
    } kLevels[] = {
        {&InputAnalyzer::voltage, 5.0f,  0.01f,   false},
        {&InputAnalyzer::current, 0.01f, 0.0001f, true},
    };
    // clang-format on
    for (const auto &level : kLevels) {
        Signal &s = this->*level.signal;
        if (s.rms > level.above) {
            AmplitudeSpectrum(s.samples, s.lines);
            s.thd = HarmonicDistortion(s.lines + 1, ThdMethodIsIec());
            continue;
        }
        s = Signal();
        s.rms = level.weakRms;
        power = 0.0f;
        if (level.clearsHfCurrent)
            armshf = 0.0f;
    }
}

// The current pulse over two periods: where it rises out of its zero, where it peaks and where
// it falls back, relative to the voltage's rising zero.
void InputAnalyzer::FindPulse(float currentGain)
{
    const float *a = current.samples;
    const float threshold = pulseThreshold(current.peak, currentGain);
    iZero = risingZero(voltage.samples);
    iStart = pulseStart(a, threshold);
    iPeak = pulsePeak(a, iStart);
    const Foot foot = pulseFoot(a, iStart, iPeak, threshold);
    iStart = foot.index;
    iEnd = pulseEnd(a, iPeak, foot.level);
}

// The pulse's angles from the voltage's zero, within half a period either side of it.
void InputAnalyzer::computePhases()
{
    if (iStart - iZero > kSamples / 2) {
        iStart -= kSamples;
        iPeak -= kSamples;
        iEnd -= kSamples;
    }
    const float s = static_cast<float>(iStart - iZero) * kDegreesPerSample;
    const float shift = s > 180.0f ? -360.0f : (s < -180.0f ? 360.0f : 0.0f);
    phaseStart = s + shift;
    phasePeak = static_cast<float>(iPeak - iZero) * kDegreesPerSample + shift;
    phaseEnd = static_cast<float>(iEnd - iZero) * kDegreesPerSample + shift;
}

float InputAnalyzer::Vrms()
{
    voltage.rms = SmoothReading(voltage.rms, vrmsHistory);
    return voltage.rms;
}

float InputAnalyzer::Arms()
{
    current.rms = SmoothReading(current.rms, armsHistory);
    return current.rms;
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
    return signalOf(signal).lines[n - 1];
}

float InputAnalyzer::WaveSample(InputSignal signal, int n) const
{
    if (n < 0 || n >= kSamples) {
        indexOutOfRange();
        return 0.0f;
    }
    return signalOf(signal).samples[n];
}
