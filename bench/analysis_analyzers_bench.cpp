// Cost of analyzing one realistic frame of each kind, with the shipped calibration files.
#include "analysis/CInStartchar.h"
#include "analysis/InputAnalyzer.h"
#include "analysis/OutputAnalyzer.h"
#include "analysis/StartAnalyzer.h"
#include "analysis/StoreResults.h"
#include "platform/Language.h"
#include "record/TestRecord.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Stores the low byte first: 15000 (0x3A98) becomes 98 3A. Bits above the lower sixteen are
// dropped, and the caller must leave room for two bytes at the offset.
void putWord(std::uint8_t *bytes, int at, int value)
{
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void useShippedCalibration()
{
    // Has to run before an analyzer is constructed, since construction reads calibration from this
    // folder.
    g_appDir = QStringLiteral(ORVALT_BIN_DIR "/");
}

// 220 V mains with a little third and fifth harmonic and ADC noise; a rectifier-like current
// pulse of 0.15 A rms around the voltage peak.
struct InputFrame {
    std::uint8_t bytes[InputAnalyzer::kFrameBytes] = {};
    InputFrame()
    {
        // The fixed seed gives the same noise in every run, so timings compare the same frame.
        std::mt19937 noise(1);
        std::uniform_int_distribution<int> lsb(-1, 1);
        for (int i = 0; i < 256; ++i) {
            // An angle in radians: the 256 samples span exactly one mains period.
            const double t = 2 * kPi * i / 256;
            const double v = 1244 * std::sin(t) + 25 * std::sin(3 * t) + 10 * std::sin(5 * t);
            const double a = 210 * std::sin(t - 0.1) + 30 * std::sin(3 * t) + 12 * std::sin(5 * t);
            // Samples swing around 2048. The voltage amplitudes add up to at most 1279, plus 1 of
            // noise, so words stay within 769 to 3327. Voltage fills bytes 0 to 511, current 512
            // to 1023.
            putWord(bytes, 2 * i, 2048 + static_cast<int>(std::lround(v)) + lsb(noise));
            putWord(bytes, 512 + 2 * i, 2048 + static_cast<int>(std::lround(a)) + lsb(noise));
        }
        putWord(bytes, 1024, 15000);
        putWord(bytes, 1026, 2048 + 40);
        bytes[1028] = 0xAA;
    }
};

// A 45 kHz lamp at 100 V and 0.3 A: rectified high-frequency envelopes in both windows.
struct OutputFrame {
    std::uint8_t bytes[OutputAnalyzer::kFrameBytes] = {};
    OutputFrame()
    {
        const int peaks[8] = {707, 707, 300, 300, 424, 424, 500, 500};
        for (int c = 0; c < 8; ++c)
            for (int j = 0; j < 300; ++j) {
                // Runs from 0.1 to 1.0 and repeats every 50 samples, six humps per channel; c
                // shifts the phase by one radian per channel. A peak of 707 thus gives words from
                // 2118 to about 2755.
                const double envelope = std::fabs(std::sin(2 * kPi * j / 100.0 + c)) * 0.9 + 0.1;
                // Eight blocks of 300 words take 600 bytes each, so the single words start at byte
                // 4800.
                putWord(bytes, 600 * c + 2 * j, 2048 + static_cast<int>(peaks[c] * envelope));
            }
        putWord(bytes, 4800, 2048 + 500);
        putWord(bytes, 4802, 2048 + 210);
        putWord(bytes, 4804, 2048 + 300);
        putWord(bytes, 4806, 2048 + 350);
        putWord(bytes, 4808, 4500);
        putWord(bytes, 4810, 2048 + 280);
    }
};

// Preheat from 0.2 s, ignition at 1.5 s with a voltage spike, steady lamp afterwards.
struct StartFrame {
    std::uint8_t bytes[StartAnalyzer::kFrameBytes] = {};
    StartFrame()
    {
        for (int i = 0; i < 500; ++i) {
            // Samples are 10 ms apart: index 20 is 0.2 s, index 150 is 1.5 s, and the spike lasts
            // five samples, 50 ms.
            const int vl = i < 150 ? 400 : (i < 155 ? 1200 : 200);
            const int lead1 = i >= 20 ? 400 : 0;
            const int lamp = i >= 150 ? 300 : 0;
            const int lead2 = i >= 20 ? (i >= 150 ? 350 : 400) : 0;
            putWord(bytes, 2 * i, 2048 + vl);
            putWord(bytes, 1000 + 2 * i, 2048 + lead1);
            putWord(bytes, 2000 + 2 * i, 2048 + lamp);
            putWord(bytes, 3000 + 2 * i, 2048 + lead2);
        }
    }
};

// Switch-on at sample 100 with an inrush that decays over the 45 ms.
struct InStartFrame {
    std::uint8_t bytes[CInStartchar::kFrameBytes] = {};
    InStartFrame()
    {
        for (int i = 0; i < 525; ++i) {
            // Time in milliseconds, 293 samples per 25 ms; the last index, 524, is at about 44.7
            // ms. Dividing by 20 below gives a 50 Hz wave.
            const double t = i * 25.0 / 293;
            putWord(bytes, 2 * i, 2048 + static_cast<int>(1244 * std::sin(2 * kPi * t / 20)));
            // The envelope falls to 1/e every 40 samples. At index 100, about 8.5 ms, the sine is
            // near 0.44, so the inrush begins around 667 counts rather than 1500.
            const double inrush =
                i < 100 ? 0 : 1500 * std::exp(-(i - 100) / 40.0) * std::sin(2 * kPi * t / 20);
            putWord(bytes, 1050 + 2 * i, 2048 + static_cast<int>(inrush));
        }
    }
};

void InputAnalyze(benchmark::State &state)
{
    useShippedCalibration();
    InputFrame frame;
    // Built outside the loop, so reading the calibration is not timed.
    InputAnalyzer analyzer;
    for (auto _ : state) {
        analyzer.Analyze(frame.bytes);
        // Using a result keeps the compiler from discarding the work as unused.
        benchmark::DoNotOptimize(analyzer.Athd());
    }
}
BENCHMARK(InputAnalyze);

// What one input test costs in analysis: a fresh analyzer (reading dat1.dat), the analysis and
// the copy into the record.
void InputTestAnalysis(benchmark::State &state)
{
    useShippedCalibration();
    InputFrame frame;
    // Allocated once before timing; each pass stores its results into the same record.
    auto record = std::make_unique<TestRecord>();
    for (auto _ : state) {
        InputAnalyzer analyzer;
        analyzer.Analyze(frame.bytes);
        StoreInputResults(analyzer, *record);
        benchmark::DoNotOptimize(record->Vrms);
    }
}
BENCHMARK(InputTestAnalysis);

void OutputAnalyze(benchmark::State &state)
{
    useShippedCalibration();
    OutputFrame frame;
    OutputAnalyzer analyzer;
    for (auto _ : state) {
        analyzer.Analyze(frame.bytes);
        benchmark::DoNotOptimize(analyzer.Pout());
    }
}
BENCHMARK(OutputAnalyze);

// Times repeated analysis of one unchanged frame by one analyzer, with set-up left out.
void StartAnalyze(benchmark::State &state)
{
    useShippedCalibration();
    StartFrame frame;
    StartAnalyzer analyzer;
    for (auto _ : state) {
        analyzer.Analyze(frame.bytes);
        benchmark::DoNotOptimize(analyzer.startAlPeak());
    }
}
BENCHMARK(StartAnalyze);

void InputStartAnalyze(benchmark::State &state)
{
    useShippedCalibration();
    InStartFrame frame;
    CInStartchar analyzer;
    for (auto _ : state) {
        analyzer.Analyze(frame.bytes);
        benchmark::DoNotOptimize(analyzer.inStartAp());
    }
}
BENCHMARK(InputStartAnalyze);

} // namespace

// The BENCHMARK lines register their functions during static initialisation, before this main runs
// them.
BENCHMARK_MAIN();
