// The simulated mainframe's frames, read back through the program's analyzers with the shipped
// calibration files: they must look like a real bench.
#include "analysis/CInStartchar.h"
#include "analysis/InputAnalyzer.h"
#include "analysis/OutputAnalyzer.h"
#include "analysis/StartAnalyzer.h"
#include "analysis/StoreResults.h"
#include "link/Protocol.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "record/TestRecord.h"
#include "sim/FrameSynth.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Smoothing is state shared by the whole process, so it is reset before each test; otherwise
// readings would depend on which tests ran earlier.
class SimFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appDir = testsupport::binDir();
        ResetSmoothing();
    }
    // Must stay declared before the scoped sink: members are destroyed in reverse order, so the
    // scope that points here ends first.
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
    // One buffer for all frames of a test: each synthesis overwrites it, so a frame has to be
    // analyzed before the next is made.
    std::uint8_t frame[kReceiveBufferSize] = {};
};

// The fixed default start value makes the noise the same on each run, so the tolerances below
// cannot fail by chance.
SimScenario scenario(BallastKind kind, unsigned noiseStart = 7)
{
    SimScenario s;
    s.ballast = kind;
    s.noiseStart = noiseStart;
    return s;
}

// The ranges for power factor and current distortion of the two ballasts do not overlap, so a
// mix-up of the scenarios would fail even though their powers are close.
TEST_F(SimFrames, InputOfAHealthyAndAPoorBallast)
{
    struct Case {
        BallastKind kind;
        double pfLow, pfHigh;
        double athdLow, athdHigh;
        double powerLow, powerHigh;
    };
    const Case cases[] = {
        {BallastKind::Healthy, 0.96, 0.995, 0.02, 0.15, 32.0, 36.0},
        {BallastKind::Poor, 0.40, 0.75, 0.80, 2.50, 34.0, 38.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind == BallastKind::Healthy ? "healthy" : "poor");
        FrameSynth synth(scenario(c.kind));
        synth.inputFrame(frame);
        EXPECT_EQ(frame[1028], 0xAA) << "the fine current range";
        InputAnalyzer a;
        // Keeps the healthy ballast's readings from being smoothed into those of the poor one.
        ResetSmoothing();
        ASSERT_TRUE(a.Analyze(frame));
        const float vrms = a.Vrms(), arms = a.Arms(), power = a.Power();
        EXPECT_NEAR(vrms, 220.0, 2.0);
        EXPECT_NEAR(a.Freq(), 50.0, 0.1);
        // 311 × 1.025 is about 318.8 V, so 312.8 to 324.8 V is accepted.
        EXPECT_NEAR(a.Vp(), 311.0 * (1 + 0.025), 6.0);
        // Real power over apparent power: 34 W at 220 V and 0.158 A give about 0.98, while 36 W at
        // 0.273 A give about 0.60.
        const double pf = power / (vrms * arms);
        EXPECT_GT(pf, c.pfLow);
        EXPECT_LT(pf, c.pfHigh);
        EXPECT_GT(a.Athd(), c.athdLow);
        EXPECT_LT(a.Athd(), c.athdHigh);
        EXPECT_GT(power, c.powerLow);
        EXPECT_LT(power, c.powerHigh);
        EXPECT_LT(a.Vthd(), 0.04);
        EXPECT_GT(a.Armshf(), 0.003);
        // The current pulse sits around the voltage crest, not somewhere random.
        EXPECT_GT(a.peakPhase(), 30.0);
        EXPECT_LT(a.peakPhase(), 130.0);
    }
    EXPECT_TRUE(sink.boxes.empty()) << "every calibration file was found";
}

TEST_F(SimFrames, OutputOfAHealthyBallast)
{
    FrameSynth synth(scenario(BallastKind::Healthy));
    synth.outputFrame(frame);
    OutputAnalyzer a;
    ASSERT_TRUE(a.Analyze(frame));
    EXPECT_NEAR(a.Vlrms(), 100.0, 2.0);
    EXPECT_NEAR(a.Alrms(), 0.30, 0.01);
    EXPECT_NEAR(a.oscFreq(), 45.0, 0.5);
    // Just below 100 V × 0.30 A = 30 W.
    EXPECT_NEAR(a.Pout(), 29.0, 1.5);
    EXPECT_NEAR(a.Vlp() / a.Vlrms(), 1.414 * 1.03, 0.05) << "a sine with a little ripple";
    EXPECT_NEAR(a.Vlcfhf(), 1.414, 0.05);
    EXPECT_NEAR(a.Afrms(), 0.12, 0.01) << "the filament lead";
    // The lamp and filament currents add as squares: the root of 0.30² + 0.12² is 0.323 A.
    EXPECT_NEAR(a.Akrms(), 0.323, 0.01) << "the cathode lead carries the lamp current too";
    EXPECT_LT(a.lampCurrentValleyDiff(), 5.0);
    EXPECT_GT(a.Vlrmshf(), 95.0);
}

TEST_F(SimFrames, OutputRippleTellsTheBallastsApart)
{
    FrameSynth healthy(scenario(BallastKind::Healthy)), poor(scenario(BallastKind::Poor));
    healthy.outputFrame(frame);
    OutputAnalyzer a;
    ASSERT_TRUE(a.Analyze(frame));
    // Overwrites the frame that the first analyzer read. Its values are used further down, so the
    // test relies on the analyzer keeping its own results.
    poor.outputFrame(frame);
    OutputAnalyzer b;
    ASSERT_TRUE(b.Analyze(frame));
    EXPECT_GT(b.Alp() / b.Alrms(), a.Alp() / a.Alrms() + 0.2) << "higher crest factor";
    EXPECT_GT(b.lampCurrentValleyDiff(), 3.0);
    EXPECT_NEAR(b.oscFreq(), 42.0, 0.5);
}

// Follows the program's path from frame to analyzer to record, and takes the preheat time from the
// stored record. The strike ranges are disjoint: without preheat the lamp needs the higher
// voltage.
TEST_F(SimFrames, StartWithAndWithoutPreheat)
{
    struct Case {
        BallastKind kind;
        double preheatLow, preheatHigh;
        double strikeLow, strikeHigh;
    };
    const Case cases[] = {
        {BallastKind::Healthy, 0.80, 0.95, 550.0, 700.0},
        {BallastKind::Poor, 0.0, 0.08, 800.0, 1000.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind == BallastKind::Healthy ? "healthy" : "poor");
        FrameSynth synth(scenario(c.kind));
        synth.startFrame(frame);
        StartAnalyzer a;
        ASSERT_TRUE(a.Analyze(frame));
        auto record = std::make_unique<TestRecord>();
        int cursor = 0;
        StoreStartResults(a, *record, cursor);
        const float preheat = PreheatTime(*record);
        // Inclusive, because the poor ballast's lower limit is 0.0 and a preheat of exactly zero
        // must pass.
        EXPECT_GE(preheat, c.preheatLow);
        EXPECT_LE(preheat, c.preheatHigh);
        EXPECT_GT(a.startVlPeak(), c.strikeLow);
        EXPECT_LT(a.startVlPeak(), c.strikeHigh);
        // Settled lamp current near 0.3 A rms (0.42 A peak) at the end of the five seconds.
        EXPECT_NEAR(record->startAlWave[499], 0.43, 0.03);
        EXPECT_GT(record->startAkWave[498], record->startAfWave[498]) << "cathode lead carries more";
    }
}

// The voltage peak is again 311 × 1.025, about 318.8 V, here within 8 V. For the inrush both its
// size and its place in the wave are checked, as a peak of the right height at the wrong moment
// would not be an inrush.
TEST_F(SimFrames, InputStartShowsAnInrush)
{
    FrameSynth synth(scenario(BallastKind::Healthy));
    synth.inputStartFrame(frame);
    CInStartchar a;
    ASSERT_TRUE(a.Analyze(frame));
    EXPECT_NEAR(a.inStartVp(), 311.0 * 1.025, 8.0);
    EXPECT_GT(a.inStartAp(), 8.0);
    EXPECT_LT(a.inStartAp(), 20.0);
    EXPECT_GE(a.ApIndex(), 60);
    EXPECT_LE(a.ApIndex(), 101) << "the inrush peaks when the load switch closes";
    // Before the switch closes no current flows.
    EXPECT_NEAR(a.WaveSample(InStartSignal::Current, 10), 0.0, 0.02);
}

TEST_F(SimFrames, RepeatedFramesVaryALittle)
{
    FrameSynth synth(scenario(BallastKind::Healthy, 99));
    float v[4];
    for (float &x : v) {
        // The same synthesizer makes all four frames, so its noise runs on from one to the next.
        synth.inputFrame(frame);
        InputAnalyzer a;
        ASSERT_TRUE(a.Analyze(frame));
        // Without this the next reading could be smoothed towards this one, and the comparison
        // would no longer show the frames' own variation.
        ResetSmoothing();
        x = a.Vrms();
    }
    bool differ = false;
    for (int i = 1; i < 4; ++i) {
        differ = differ || v[i] != v[0];
        // At 220 V the band of 2 % is 4.4 V either way from the first reading.
        EXPECT_LT(std::abs(v[i] - v[0]) / v[0], 0.02) << "inside the smoothing band";
    }
    // Needed beside the upper limit, which four identical frames would also meet.
    EXPECT_TRUE(differ);
    // The same start value gives the same bench.
    std::uint8_t again[kInputFrameBytes], first[kInputFrameBytes];
    // Two separate synthesizers, each on its first frame: the bytes must match exactly, not just
    // the readings.
    FrameSynth a(scenario(BallastKind::Poor, 5)), b(scenario(BallastKind::Poor, 5));
    a.inputFrame(first);
    b.inputFrame(again);
    EXPECT_TRUE(std::equal(first, first + kInputFrameBytes, again));
}

} // namespace
