#include "analysis/OutputAnalyzer.h"

#include "analysis/Calibration.h"
#include "analysis/FrameWords.h"
#include "platform/MessageSink.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// The frame: eight waveforms of 300 words, then the four rms words in lead order, the
// oscillation frequency in units of 10 Hz and the output power word.
constexpr int kWaveBytes = 2 * OutputAnalyzer::kSamples;
constexpr int kRmsWordsAt = 8 * kWaveBytes;
constexpr int kFrequencyWordAt = kRmsWordsAt + 8;
constexpr int kPowerWordAt = kRmsWordsAt + 10;
// An ADC word's zero.
constexpr std::int32_t kZeroWord = 2048;
// The column of the power word's gain and offset.
constexpr int kPowerColumn = 8;

using Lead = OutputAnalyzer::Lead;

// A weak signal is noise: its lead's waveforms, peak and what depends on them are cleared.
struct WeakSignalCheck {
    enum class Measure { SampleRms, WordRms };
    Lead lead;
    Measure measure;
    float below;          // weak when the measure is below this level
    float sampleRmsAfter; // the sample rms of a weak lead (SampleRms checks only)
    bool clearsPower;
    bool clearsValley;
};

using Measure = WeakSignalCheck::Measure;

// Applied in this order.
// clang-format off
const WeakSignalCheck kWeakSignalChecks[] = {
    // lead                        measure             below  sample rms  power  valley
    {OutputAnalyzer::LampVoltage,  Measure::SampleRms, 5.0f,  1.0f,       true,  false},
    {OutputAnalyzer::Lead1,        Measure::SampleRms, 0.01f, 0.001f,     false, false},
    {OutputAnalyzer::LampCurrent,  Measure::SampleRms, 0.01f, 0.001f,     true,  true},
    {OutputAnalyzer::Lead2,        Measure::SampleRms, 0.01f, 0.001f,     false, false},
    {OutputAnalyzer::LampVoltage,  Measure::WordRms,   5.0f,  0.0f,       true,  false},
    {OutputAnalyzer::LampCurrent,  Measure::WordRms,   0.01f, 0.0f,       true,  true},
    {OutputAnalyzer::Lead1,        Measure::WordRms,   0.01f, 0.0f,       false, false},
    {OutputAnalyzer::Lead2,        Measure::WordRms,   0.01f, 0.0f,       false, false},
};
// clang-format on

void clearChannel(std::int32_t *samples)
{
    std::fill(samples, samples + OutputAnalyzer::kSamples, 0);
}

std::int32_t largest(const std::int32_t *a, const std::int32_t *b)
{
    std::int32_t m = 0;
    for (int i = 0; i < OutputAnalyzer::kSamples; ++i) {
        m = std::max(m, a[i]);
        m = std::max(m, b[i]);
    }
    return m;
}

float sampleRms(const std::int32_t *a, const std::int32_t *b, float gain)
{
    double sum = 0.0;
    for (int i = 0; i < OutputAnalyzer::kSamples; ++i)
        sum += static_cast<double>(a[i]) * a[i] + static_cast<double>(b[i]) * b[i];
    return gain * static_cast<float>(std::sqrt(sum / (2.0 * OutputAnalyzer::kSamples)));
}

// The index of a minimum of w from `from` on: the search goes on for `span` samples past the
// latest minimum found, and no further than the end; of equal samples the first counts.
int minimumFrom(const std::int32_t *w, int from, int span)
{
    int at = from;
    for (int i = from + 1; i < at + span && i < OutputAnalyzer::kSamples; ++i)
        if (w[i] < w[at])
            at = i;
    return at;
}
} // namespace

OutputAnalyzer::OutputAnalyzer()
{
    calibrationFound =
        ReadCalibrationFile("dat2.dat", &T[0][0], kDat2Rows * kDat2Columns) != kCalibrationFileMissing;
}

bool OutputAnalyzer::Analyze(const std::uint8_t *frame)
{
    readSamples(frame);
    f = static_cast<float>(FrameWord(frame, kFrequencyWordAt) * 0.01);
    interpolateGains();
    readWordValues(frame);
    removeSampleZeros();
    measurePeaks();
    measureLampCurrentValley();
    measureSampleRms();
    applyWeakSignalChecks();
    computeCrestFactors();
    limitPower();
    assignLeads();
    return true;
}

void OutputAnalyzer::readSamples(const std::uint8_t *frame)
{
    for (int c = 0; c < 8; ++c) {
        for (int j = 0; j < kSamples; ++j)
            ch[c][j] = FrameWord(frame, kWaveBytes * c + 2 * j);
    }
}

// Linear in the frequency between the two table rows around it (20 to 70 kHz); outside that
// range the nearest two rows are extended.
void OutputAnalyzer::interpolateGains()
{
    int r = 0;
    while (r < 4 && f >= 30.0f + 10.0f * static_cast<float>(r))
        ++r;
    const float x1 = 20.0f + 10.0f * static_cast<float>(r);
    const float x2 = x1 + 10.0f;
    for (int c = 0; c < 9; ++c) {
        const float y1 = T[r][c];
        const float y2 = T[r + 1][c];
        k[c] = (y1 * x2 - x1 * y2) / (x2 - x1) + (y2 - y1) / (x2 - x1) * f;
    }
}

void OutputAnalyzer::readWordValues(const std::uint8_t *frame)
{
    // The offset always pulls the power toward zero.
    const std::int32_t wP = FrameWord(frame, kPowerWordAt);
    const float counts = static_cast<float>(wP - kZeroWord);
    const float offset = T[6][kPowerColumn];
    P = (wP > kZeroWord ? counts - offset : counts + offset) * k[kPowerColumn];

    for (int i = 0; i < kLeads; ++i) {
        const std::int32_t w = FrameWord(frame, kRmsWordsAt + 2 * i);
        lead[i].rms = (static_cast<float>(w - kZeroWord) - T[6][i]) * k[2 * i];
    }
}

// Each sample relative to its lead's zero; what lies below it counts as 0.
void OutputAnalyzer::removeSampleZeros()
{
    for (int c = 0; c < 8; ++c) {
        const std::int32_t zero = kZeroWord + TruncCounts(T[6][4 + c / 2]);
        for (int j = 0; j < kSamples; ++j)
            ch[c][j] = std::max(ch[c][j] - zero, 0);
    }
}

void OutputAnalyzer::measurePeaks()
{
    for (int i = 0; i < kLeads; ++i)
        lead[i].peak = static_cast<float>(largest(ch[2 * i], ch[2 * i + 1])) * k[2 * i + 1];
}

// Two successive minima of the lamp current in waveform A; both searches stay inside the
// waveform, and without room for the second one there is no difference to report.
void OutputAnalyzer::measureLampCurrentValley()
{
    const std::int32_t *w = ch[2 * LampCurrent];
    const int j1 = minimumFrom(w, 30, 65);
    const std::int32_t m1 = w[j1];
    valley = 0.0f;
    if (j1 + 95 < kSamples && m1 != 0) {
        const std::int32_t m2 = w[minimumFrom(w, j1 + 95, 80)];
        valley = static_cast<float>(std::abs(m1 - m2)) * 100.0f / static_cast<float>(m1);
    }
}

void OutputAnalyzer::measureSampleRms()
{
    for (int i = 0; i < kLeads; ++i)
        lead[i].sampleRms = sampleRms(ch[2 * i], ch[2 * i + 1], k[2 * i + 1]);
}

void OutputAnalyzer::applyWeakSignalChecks()
{
    for (const WeakSignalCheck &check : kWeakSignalChecks) {
        LeadValues &l = lead[check.lead];
        const bool bySamples = check.measure == Measure::SampleRms;
        if (!((bySamples ? l.sampleRms : l.rms) < check.below))
            continue;
        clearChannel(ch[2 * check.lead]);
        clearChannel(ch[2 * check.lead + 1]);
        l.peak = 0.0f;
        if (bySamples)
            l.sampleRms = check.sampleRmsAfter;
        else
            l.rms = 0.0f;
        if (check.clearsPower)
            P = 0.0f;
        if (check.clearsValley)
            valley = 0.0f;
    }
}

// The crest factor of the samples and the rms that follows from it; 0 where a divisor is 0.
void OutputAnalyzer::computeCrestFactors()
{
    for (LeadValues &l : lead) {
        l.cf = l.rms == 0.0f ? 0.0f : l.sampleRms / l.rms;
        l.rmshf = l.cf == 0.0f ? 0.0f : l.peak / l.cf;
    }
}

// The active power is never more than the apparent power.
void OutputAnalyzer::limitPower()
{
    const float apparent = lead[LampVoltage].rms * lead[LampCurrent].rms;
    if (apparent != 0.0f && std::fabs(P) > apparent)
        P = 0.99f * apparent;
}

// The lead-in current is the larger of the two leads; on a tie both read from lead 2.
void OutputAnalyzer::assignLeads()
{
    cathodeIsLead1 = lead[Lead1].rms > lead[Lead2].rms;
    filamentIsLead2 = lead[Lead1].rms >= lead[Lead2].rms;
}

float OutputAnalyzer::Pout() const
{
    return std::fabs(P);
}

const std::int32_t *OutputAnalyzer::channel(OutputWave wave) const
{
    switch (wave) {
    case OutputWave::LampVoltageA: return ch[0];
    case OutputWave::LampVoltageB: return ch[1];
    case OutputWave::LampCurrentA: return ch[4];
    case OutputWave::LampCurrentB: return ch[5];
    case OutputWave::FilamentCurrentA: return filamentIsLead2 ? ch[6] : ch[2];
    case OutputWave::FilamentCurrentB: return filamentIsLead2 ? ch[7] : ch[3];
    case OutputWave::CathodeCurrentA: return cathodeIsLead1 ? ch[2] : ch[6];
    case OutputWave::CathodeCurrentB: return cathodeIsLead1 ? ch[3] : ch[7];
    }
    return ch[0];
}

std::int32_t OutputAnalyzer::WaveSample(OutputWave wave, int n) const
{
    if (n < 0 || n >= kSamples) {
        showMessage(QStringLiteral("n 超出范围！"), QStringLiteral("溢出"), MsgIcon::Error);
        return 0;
    }
    return channel(wave)[n];
}
