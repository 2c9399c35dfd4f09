/*
 * Turns a start frame into calibrated waveforms and peaks, then works out which lead is the
 * cathode's. The constructor must load gains and offsets before Analyze runs, and the getters show
 * the last frame analyzed. PreheatTime needs no analyzer: it works on the waves already stored in
 * a record.
 */
#include "analysis/StartAnalyzer.h"

#include "analysis/Calibration.h"
#include "analysis/FrameWords.h"
#include "record/TestRecord.h"

#include <algorithm>
#include <iterator>

StartAnalyzer::StartAnalyzer()
{
    float dat[kDat3Count];
    calibrationFound = ReadCalibrationFile("dat3.dat", dat, kDat3Count) != kCalibrationFileMissing;
    // The first four entries are the gains of channels 0 to 3, the next four their zero offsets.
    for (int j = 0; j < 4; ++j) {
        g[j] = dat[j];
        o[j] = dat[4 + j];
    }
}

bool StartAnalyzer::Analyze(const std::uint8_t *frame)
{
    for (int j = 0; j < 4; ++j) {
        const std::int32_t offset = TruncCounts(o[j]);
        const std::int32_t zero = 2048 + offset;
        std::int32_t raw[500];
        pc[j] = 0;
        pi[j] = 0;
        for (int i = 0; i < 500; ++i) {
            // Samples below the channel's zero are clipped to 0, so no waveform goes negative.
            raw[i] = std::max(FrameWord(frame, 1000 * j + 2 * i) - zero, 0);
            w[j][i] = static_cast<float>(raw[i]) * g[j];
            // Strictly greater, so of several equal peaks the first index is kept.
            if (raw[i] > pc[j]) {
                pc[j] = raw[i];
                pi[j] = i;
            }
        }
        // Less than 12 counts above 2048 is noise, not a signal.
        if (pc[j] + offset < 12) {
            pi[j] = 0;
            pc[j] = 0;
            std::fill(std::begin(w[j]), std::end(w[j]), 0.0f);
        }
        pv[j] = static_cast<float>(pc[j]) * g[j];
    }

    // The lead still carrying more current at the end is the lead-in; a tie goes to lead 1.
    if (w[1][498] >= w[3][498]) {
        cathodeChannel = 1;
        filamentChannel = 3;
    } else {
        cathodeChannel = 3;
        filamentChannel = 1;
    }
    return true;
}

float StartAnalyzer::WaveSample(StartSignal signal, int n) const
{
    if (n < 0 || n > 499)
        return 0.0f;
    switch (signal) {
    case StartSignal::LampVoltage: return w[0][n];
    case StartSignal::FilamentCurrent: return w[filamentChannel][n];
    case StartSignal::LampCurrent: return w[2][n];
    case StartSignal::CathodeCurrent: return w[cathodeChannel][n];
    }
    return 0.0f;
}

float PreheatTime(const TestRecord &record)
{
    int i0 = 0;
    for (int i = 0; i < 500; ++i) {
        if (record.startAfWave[i] >= 0.01f) {
            i0 = i;
            break;
        }
    }
    float sum = 0.0f;
    for (int i = 450; i < 500; ++i)
        sum += record.startAlWave[i];
    // The factor 0.02 is 1/50, which makes m the mean of the last 50 samples.
    const float m = sum * 0.02f;
    if (!(m > 0.001f))
        return 0.0f;
    const float level = 0.1f * m;
    int i1 = 500;
    for (int i = 0; i < 450; ++i) {
        if (record.startAlWave[i] > level) {
            i1 = i;
            break;
        }
    }
    if (i1 < i0)
        return 0.0f;
    // With i0 = 20 and i1 = 120 this gives 100 samples of 10 ms, 1.0 s.
    return static_cast<float>(i1 - i0) * 0.01f;
}
