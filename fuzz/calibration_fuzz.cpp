// Any text as the three calibration files, with the four analyzers run on what they read.
//
// The input up to its first NUL byte becomes dat1.dat, dat2.dat and dat3.dat alike (each
// analyzer reads only its own file, so sharing the text loses nothing). After a NUL, the rest of
// the input, repeated, fills every frame; without one, the analyzers get the simulated bench's
// frames of a healthy and of a poor ballast. Whatever the numbers (NaN, infinities, huge gains
// or offsets), no analyzer may reach undefined behaviour or an index out of its range, the
// output waveforms stay non-negative and the preheat time stays within the 5 s recorded. (The
// pages meet every possible float in the document target.)
#include "analysis/CInStartchar.h"
#include "analysis/InputAnalyzer.h"
#include "analysis/OutputAnalyzer.h"
#include "analysis/StartAnalyzer.h"
#include "analysis/StoreResults.h"
#include "analysis/ThdMethod.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Language.h"
#include "sim/FrameSynth.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace fuzzsupport;

namespace {
constexpr int kFrameBytes = OutputAnalyzer::kFrameBytes; // the largest frame

struct Frames {
    std::vector<std::uint8_t> input, output, start, inputStart;
};

Frames synthesized(BallastKind kind)
{
    SimScenario scenario;
    scenario.ballast = kind;
    FrameSynth synth(scenario);
    Frames f;
    f.input.resize(kFrameBytes);
    f.output.resize(kFrameBytes);
    f.start.resize(kFrameBytes);
    f.inputStart.resize(kFrameBytes);
    synth.inputFrame(f.input.data());
    synth.outputFrame(f.output.data());
    synth.startFrame(f.start.data());
    synth.inputStartFrame(f.inputStart.data());
    return f;
}

Frames repeated(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(kFrameBytes);
    for (int i = 0; i < kFrameBytes; ++i)
        bytes[std::size_t(i)] = data[std::size_t(i) % size];
    return {bytes, bytes, bytes, bytes};
}

void analyze(const Frames &frames, bool iec)
{
    thdMethod = iec ? QStringLiteral("IEC") : QStringLiteral("CSA");
    auto record = std::make_unique<TestRecord>();
    int cursorIndex = 0;

    // Twice, so the second reading goes through the smoothing with a history.
    for (int run = 0; run < 2; ++run) {
        InputAnalyzer input;
        check(input.Analyze(frames.input.data()), "the input analysis failed");
        check(input.zeroIndex() >= 0 && input.zeroIndex() <= 512, "input zero index out of range");
        // The angles count whole samples (1.40625 degrees each) between indices of the doubled
        // period, shifted by at most one period.
        for (float phase : {input.startPhase(), input.peakPhase(), input.endPhase()}) {
            const float samples = phase / 1.40625f;
            check(std::isfinite(phase) && samples == std::trunc(samples) && std::fabs(phase) <= 1440.0f,
                  "an input phase off the sample grid", QString::number(phase));
        }
        StoreInputResults(input, *record);
    }

    OutputAnalyzer output;
    check(output.Analyze(frames.output.data()), "the output analysis failed");
    StoreOutputResults(output, *record);
    for (const std::int32_t *wave :
         {record->lampVoltageWaveA, record->filamentCurrentWaveA, record->lampCurrentWaveA,
          record->cathodeCurrentWaveA, record->lampVoltageWaveB, record->filamentCurrentWaveB,
          record->lampCurrentWaveB, record->cathodeCurrentWaveB})
        for (int i = 0; i < 300; ++i)
            check(wave[i] >= 0, "negative output sample", QString::number(wave[i]));

    StartAnalyzer start;
    check(start.Analyze(frames.start.data()), "the start analysis failed");
    for (int index : {start.VlPeakIndex(), start.AfPeakIndex(), start.AlPeakIndex(), start.AkPeakIndex()})
        check(index >= 0 && index < 500, "start peak index out of range", QString::number(index));
    StoreStartResults(start, *record, cursorIndex);
    const float preheat = PreheatTime(*record);
    check(preheat >= 0.0f && preheat <= 5.0f, "preheat time out of range", QString::number(preheat));

    CInStartchar inputStart;
    check(inputStart.Analyze(frames.inputStart.data()), "the input-start analysis failed");
    check(inputStart.VpIndex() >= 0 && inputStart.VpIndex() < CInStartchar::kSamples,
          "input-start voltage index out of range");
    check(inputStart.ApIndex() >= 0 && inputStart.ApIndex() < CInStartchar::kSamples,
          "input-start current index out of range");
    StoreInputStartResults(inputStart, *record, cursorIndex);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    initialize(argc, argv);
    g_appDir = scratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const Frames healthy = synthesized(BallastKind::Healthy);
    static const Frames poor = synthesized(BallastKind::Poor);

    std::size_t textSize = 0;
    while (textSize < size && data[textSize] != 0)
        ++textSize;
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(textSize));
    for (const char *name : {"dat1.dat", "dat2.dat", "dat3.dat"})
        writeFile(g_appDir + QLatin1String(name), text);

    ResetSmoothing();
    const std::size_t frameSize = textSize < size ? size - textSize - 1 : 0;
    if (frameSize > 0) {
        const Frames frames = repeated(data + textSize + 1, frameSize);
        analyze(frames, true);
        analyze(frames, false);
    } else {
        analyze(healthy, true);
        analyze(poor, false);
    }
    return 0;
}
