// Cost of writing a record's results as JSON: one input section as orvalt-analyze prints it per
// frame, and a whole document as the export writes it. The numbers are those of a real frame.
// What a user waits for, the export as a whole process, is a few milliseconds of start-up more.
#include "record/JsonWriter.h"
#include "record/RecordExport.h"
#include "record/TestRecord.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Waveforms and spectra with the digits measured values have: counts times a gain, less a mean.
std::unique_ptr<TestRecord> measuredRecord()
{
    auto r = std::make_unique<TestRecord>();
    std::mt19937 noise(3);
    std::uniform_int_distribution<int> lsb(-2, 2);
    const float mean = 3.1171875f;
    for (int i = 0; i < 256; ++i) {
        const double t = 2 * kPi * i / 256;
        r->inputVoltageWave[i] = (std::round(1244 * std::sin(t)) + lsb(noise) - mean) * 0.25f;
        r->inputCurrentWave[i] = (std::round(210 * std::sin(t - 0.2)) + lsb(noise) - mean) * 0.001f;
    }
    for (int k = 0; k < 41; ++k) {
        r->inputVoltageHarmonics[k] =
            311.0f / static_cast<float>(k * k + 1) + 0.00123f * static_cast<float>(k);
        r->inputCurrentHarmonics[k] = 0.21f / static_cast<float>(k + 1) + 0.0000456f * static_cast<float>(k);
    }
    for (int i = 0; i < 500; ++i) {
        r->startVlWave[i] = static_cast<float>(400 + lsb(noise)) * 0.5f;
        r->startAlWave[i] = static_cast<float>(300 + lsb(noise)) * 0.001f;
    }
    for (int j = 0; j < 300; ++j)
        r->lampVoltageWaveA[j] = 700 + lsb(noise);
    r->Vrms = 219.9523f;
    r->Arms = 0.14877534f;
    r->sectionFlags = SectionInput | SectionOutput | SectionStart;
    return r;
}

void InputSectionLine(benchmark::State &state)
{
    const auto record = measuredRecord();
    JsonWriter json;
    for (auto _ : state) {
        json.clear();
        json.beginObject();
        WriteSectionMembers(json, *record, SectionInput);
        json.endObject();
        json.lineBreak();
        benchmark::DoNotOptimize(json.text().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.text().size()));
}
BENCHMARK(InputSectionLine);

void DocumentExportJson(benchmark::State &state)
{
    const auto record = measuredRecord();
    const ProductRecord product;
    for (auto _ : state)
        benchmark::DoNotOptimize(DocumentJson(product, *record));
}
BENCHMARK(DocumentExportJson);

void DocumentExportCsv(benchmark::State &state)
{
    const auto record = measuredRecord();
    const ProductRecord product;
    for (auto _ : state)
        benchmark::DoNotOptimize(DocumentCsv(product, *record));
}
BENCHMARK(DocumentExportCsv);

} // namespace

BENCHMARK_MAIN();
