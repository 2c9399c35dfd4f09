/*
 * Feeds hand-built measurement frames to InputAnalyzer and checks the voltage, current, power,
 * frequency, harmonic and phase readings. A test fills an InputFrame in raw counts, the analyzer
 * scales them with the gains from a temporary dat1.dat, and the results are read from the analyzer
 * or, through run(), from a TestRecord. The smoothing history and thdMethod live outside the
 * analyzer and carry over from one analysis to the next, so the fixture resets both around each
 * test. Tests that analyze repeatedly and need independent readings reset the smoothing
 * themselves.
 */
#include "analysis/InputAnalyzer.h"
#include "analysis/StoreResults.h"
#include "analysis/ThdMethod.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "record/TestRecord.h"
#include "support/TestSupport.h"
#include "tests/support/RecordingMessageSink.h"

#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A program directory with one dat1.dat; analyzers created while it lives read that file.
class Dat1Dir {
public:
    // With the default numbers one count is 0.25 V, 0.001 A or 0.01 A depending on the range byte,
    // and 0.0001 A for the high-frequency current. The offsets are zero, so expected values are
    // plain products.
    explicit Dat1Dir(const char *numbers = "0.25 0.001 0.01 0 0.0001 0 0 0") : previous(g_appDir)
    {
        testsupport::writeFile(dir.filePath("dat1.dat"), numbers);
        g_appDir = dir.path() + QLatin1Char('/');
    }
    // The destructor body runs before the members are destroyed, so g_appDir has left the
    // temporary directory by the time it is deleted.
    ~Dat1Dir() { g_appDir = previous; }

private:
    QTemporaryDir dir;
    QString previous;
};

// Frame layout in bytes: 256 voltage words from 0, 256 current words from 512, the period count at
// 1024, the high-frequency current at 1026 and the range byte at 1028. A new frame is silent but
// otherwise valid.
struct InputFrame {
    std::uint8_t bytes[InputAnalyzer::kFrameBytes] = {};
    InputFrame()
    {
        for (int i = 0; i < 256; ++i) {
            setVoltage(i, 0);
            setCurrent(i, 0);
        }
        // The frequency is 750000 divided by this count, so 15000 gives 50 Hz.
        setWord(1024, 15000);
        setWord(1026, 2048);
        // 0xAA selects the finer current gain, 0.001 A per count.
        bytes[1028] = 0xAA;
    }
    // Words are stored low byte first.
    void setWord(int at, int value)
    {
        bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
        bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }
    // A word of 2048 means zero, so counts may be negative here although the stored word is not.
    void setVoltage(int i, int counts) { setWord(2 * i, 2048 + counts); }
    void setCurrent(int i, int counts) { setWord(512 + 2 * i, 2048 + counts); }
    // A sinusoid of `peak` counts whose rising zero crossing lies halfway before sample `zero`.
    void sineVoltage(double peak, double zero)
    {
        // The half sample makes `zero` the first positive sample: with a peak of 1244 it holds 15
        // counts and the sample before it -15, so no sample is exactly zero at the crossing.
        for (int i = 0; i < 256; ++i)
            setVoltage(i, static_cast<int>(std::lround(peak * std::sin(2 * kPi * (i - zero + 0.5) / 256))));
    }
    // A positive shift, in radians, delays the current. Without one, the crossing falls exactly on
    // sample 0, half a sample later than that of a voltage made with zero = 0.
    void sineCurrent(double peak, double shift = 0)
    {
        for (int i = 0; i < 256; ++i)
            setCurrent(i, static_cast<int>(std::lround(peak * std::sin(2 * kPi * i / 256 - shift))));
    }
};

class InputAnalyzerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSmoothing();
        thdMethod = QStringLiteral("IEC");
    }
    void TearDown() override
    {
        ResetSmoothing();
        thdMethod = QStringLiteral("IEC");
    }
    // Analyzes one frame the way a test does and returns the stored section.
    std::unique_ptr<TestRecord> run(const InputFrame &frame)
    {
        // A new analyzer reads dat1.dat again but does not start a new average; only
        // ResetSmoothing does that.
        InputAnalyzer analyzer;
        EXPECT_TRUE(analyzer.Analyze(frame.bytes));
        auto record = std::make_unique<TestRecord>();
        StoreInputResults(analyzer, *record);
        return record;
    }
    Dat1Dir dat;
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
};

TEST(SmoothReading, AveragesSteadyReadingsAndRestartsOnAJump)
{
    struct Step {
        float in;
        float out;
    };
    // The output is the mean of the last four readings, and a restart fills all four places with
    // the new one. After 230, the reading 231 gives (3 * 230 + 231) / 4 = 230.25, and 229 then
    // gives (230 + 230 + 231 + 229) / 4 = 230. The steps share one history, so their order
    // matters.
    const Step steps[] = {
        {230.0f, 230.0f},
        {231.0f, 230.25f},
        {229.0f, 230.0f},
        {230.0f, 230.0f},
        {250.0f, 250.0f},
        {251.0f, 250.25f},
        {0.0f, 0.0f},
        {10.0f, 10.0f},
        {10.2f, 10.05f},
        // A power reading that changes sign is a jump; negative readings average among themselves.
        {96.95f, 96.95f},
        {-95.53f, -95.53f},
        {-95.0f, -95.3975f},
        {-50.0f, -50.0f},
    };
    SmoothHistory history;
    for (const Step &s : steps)
        EXPECT_FLOAT_EQ(SmoothReading(s.in, history), s.out) << "reading " << s.in;
}

TEST(SmoothReading, AJumpOfExactlyFivePercentRestarts)
{
    SmoothHistory history;
    // The step from 95 to 100 is exactly five percent of the new reading, and the limit itself
    // already restarts. The next result, (3 * 100 + 99) / 4 = 99.75, shows that nothing of the 95
    // is left.
    SmoothReading(95.0f, history);
    EXPECT_FLOAT_EQ(SmoothReading(100.0f, history), 100.0f);
    EXPECT_FLOAT_EQ(SmoothReading(99.0f, history), 99.75f);
}

TEST_F(InputAnalyzerTest, HealthyMainsReadings)
{
    InputFrame frame;
    // 1244 counts at 0.25 V make a peak of 311 V, 210 counts at 0.001 A make 0.210 A, and the 50
    // high-frequency counts make 0.005 A.
    frame.sineVoltage(1244, 0);
    frame.sineCurrent(210, 0.2);
    frame.setWord(1026, 2048 + 50);
    auto r = run(frame);
    EXPECT_NEAR(r->Vrms, 311.0 / std::sqrt(2.0), 0.05);
    EXPECT_NEAR(r->Arms, 0.210 / std::sqrt(2.0), 0.0005);
    // The voltage leads by half a sample more than the 0.2 rad of the current.
    EXPECT_NEAR(r->Power, r->Vrms * r->Arms * std::cos(0.2 + kPi / 256), 0.02);
    EXPECT_FLOAT_EQ(r->Freq, 50.0f);
    EXPECT_NEAR(r->Armshf, 0.005, 1e-6);
    EXPECT_NEAR(r->Vp, 311.0, 0.25);
    EXPECT_NEAR(r->Ap, 0.210, 0.001);
    EXPECT_EQ(r->inputVoltageHarmonics[0], 0.0f);
    // The fundamental is found at entry 2, not 1, which is why the check for absent harmonics
    // starts at entry 3.
    EXPECT_NEAR(r->inputVoltageHarmonics[2], 311.0, 0.1);
    EXPECT_NEAR(r->inputCurrentHarmonics[2], 0.210, 0.001);
    for (int k = 3; k <= 40; ++k)
        EXPECT_LT(r->inputVoltageHarmonics[k], 0.1) << "entry " << k;
    EXPECT_LT(r->Vthd, 0.001);
    // The stored waveform is the scaled sample with the mean removed.
    EXPECT_NEAR(r->inputVoltageWave[64], 311.0, 0.3);
    EXPECT_NEAR(r->inputCurrentWave[0], 0.210 * std::sin(-0.2), 0.001);
}

TEST_F(InputAnalyzerTest, FrequencyWindow)
{
    // A frequency is kept only between 40 and 70 Hz. A count of 10714 gives 70.002 Hz and reads as
    // zero, 10715 gives 69.995 Hz and stays; 18750 is exactly 40 Hz and is already outside. A
    // count of 0 must not lead to a division by zero.
    struct Case {
        int count;
        float hz;
    };
    const Case cases[] = {
        {15000, 50.0f}, {10714, 0.0f}, {10715, 750000.0f / 10715}, {18749, 750000.0f / 18749}, {18750, 0.0f},
        {0, 0.0f},      {65535, 0.0f},
    };
    for (const Case &c : cases) {
        InputFrame frame;
        frame.sineVoltage(1244, 0);
        frame.setWord(1024, c.count);
        InputAnalyzer analyzer;
        analyzer.Analyze(frame.bytes);
        EXPECT_FLOAT_EQ(analyzer.Freq(), c.hz) << "period count " << c.count;
    }
}

TEST_F(InputAnalyzerTest, RangeByteChoosesTheCurrentGain)
{
    struct Case {
        std::uint8_t range;
        double gain;
    };
    // Only 0xAA selects the fine gain; the neighbouring value and both extremes fall to the coarse
    // one. The same 200 counts are then 0.2 A or 2 A.
    const Case cases[] = {{0xAA, 0.001}, {0xAB, 0.01}, {0x00, 0.01}, {0xFF, 0.01}};
    for (const Case &c : cases) {
        InputFrame frame;
        frame.sineVoltage(1244, 0);
        frame.sineCurrent(200);
        frame.bytes[1028] = c.range;
        InputAnalyzer analyzer;
        analyzer.Analyze(frame.bytes);
        EXPECT_NEAR(analyzer.Ap(), 200 * c.gain, 200 * c.gain * 1e-3) << int(c.range);
    }
}

TEST_F(InputAnalyzerTest, SilentVoltageGivesTheReplacementValues)
{
    InputFrame frame;
    frame.sineCurrent(200);
    auto r = run(frame);
    // The replacement for an absent voltage is 0.01 rather than zero, unlike the peak, the power
    // and the distortion.
    EXPECT_FLOAT_EQ(r->Vrms, 0.01f);
    EXPECT_EQ(r->Vp, 0.0f);
    EXPECT_EQ(r->Vthd, 0.0f);
    EXPECT_EQ(r->Power, 0.0f);
    // Phases are counted from the rising voltage crossing, and a flat voltage has none.
    EXPECT_EQ(r->startPhase, 0.0f);
    EXPECT_EQ(r->peakPhase, 0.0f);
    EXPECT_EQ(r->endPhase, 0.0f);
    for (int k = 0; k <= 40; ++k)
        EXPECT_EQ(r->inputVoltageHarmonics[k], 0.0f);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(r->inputVoltageWave[i], 0.0f);
    // The current is still measured.
    EXPECT_NEAR(r->Ap, 0.2, 0.001);
    EXPECT_GT(r->inputCurrentHarmonics[2], 0.19f);
}

TEST_F(InputAnalyzerTest, WeakCurrentGivesTheReplacementValuesWhateverTheMethod)
{
    for (const char *method : {"IEC", "CSA"}) {
        thdMethod = QString::fromLatin1(method);
        InputFrame frame;
        frame.sineVoltage(1244, 0);
        // 9 counts at 0.001 A: about 6 mA rms, with a square shape full of harmonics.
        for (int i = 0; i < 256; ++i)
            frame.setCurrent(i, i < 128 ? 6 : -6);
        // 500 counts are 0.05 A, well above the 3 mA limit for this reading. It must still become
        // zero, because the weak main current removes it.
        frame.setWord(1026, 2048 + 500);
        // Without this, the second method would be averaged with the readings of the first.
        ResetSmoothing();
        auto r = run(frame);
        EXPECT_FLOAT_EQ(r->Arms, 0.0001f) << method;
        EXPECT_EQ(r->Armshf, 0.0f) << method;
        EXPECT_EQ(r->Power, 0.0f) << method;
        EXPECT_EQ(r->Ap, 0.0f) << method;
        EXPECT_EQ(r->Athd, 0.0f) << method;
        for (int k = 0; k <= 40; ++k)
            EXPECT_EQ(r->inputCurrentHarmonics[k], 0.0f) << method;
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(r->inputCurrentWave[i], 0.0f) << method;
        EXPECT_EQ(r->startPhase, 0.0f) << method;
        // The voltage side is unaffected by the weak current.
        EXPECT_GT(r->Vrms, 200.0f) << method;
    }
}

TEST_F(InputAnalyzerTest, SmallHighFrequencyReadingIsZero)
{
    struct Case {
        int word;
        float amperes;
    };
    // 0.0001 A per count: 29 counts are below 3 mA, 31 above; a word under 2048 is negative.
    const Case cases[] = {{2048 + 29, 0.0f}, {2048 + 31, 0.0031f}, {2000, 0.0f}};
    for (const Case &c : cases) {
        InputFrame frame;
        frame.sineVoltage(1244, 0);
        frame.sineCurrent(200);
        // The word 2000 lies 48 counts below zero, which is 4.8 mA in size and would pass the
        // limit if the sign were ignored.
        frame.setWord(1026, c.word);
        InputAnalyzer analyzer;
        analyzer.Analyze(frame.bytes);
        EXPECT_NEAR(analyzer.Armshf(), c.amperes, 1e-7) << c.word;
    }
}

TEST_F(InputAnalyzerTest, ThdMethodIsReadAtEachAnalysis)
{
    // "IEC" relates the harmonics to the fundamental, other texts relate them to the total. For
    // this square wave the first ratio is 0.471, and the second is 0.471 / sqrt(1 + 0.471 * 0.471)
    // = 0.426. The comparison is case-sensitive, so "iec" takes the second way.
    struct Case {
        const char *method;
        double thd;
    };
    const Case cases[] = {{"IEC", 0.471}, {"CSA", 0.426}, {"iec", 0.426}, {"", 0.426}};
    InputFrame frame;
    for (int i = 0; i < 256; ++i)
        frame.setVoltage(i, i < 128 ? 400 : -400);
    frame.sineCurrent(200);
    for (const Case &c : cases) {
        thdMethod = QString::fromLatin1(c.method);
        InputAnalyzer analyzer;
        analyzer.Analyze(frame.bytes);
        EXPECT_NEAR(analyzer.Vthd(), c.thd, 0.002) << '"' << c.method << '"';
        // A pure sine has almost no harmonics, so its distortion stays near zero by either method.
        EXPECT_LT(analyzer.Athd(), 0.01);
    }
}

TEST_F(InputAnalyzerTest, CurrentPulsePhases)
{
    // One sample is 360 / 256 = 1.40625 degrees. In the first case the pulse begins at sample 42,
    // so its start is sample 41, 30 samples after the crossing at 11, or 42.19 degrees. In the
    // second case the start is 200 samples after the crossing, more than half of 256, and becomes
    // 200 - 256 = -56.
    struct Case {
        double zero;    // rising voltage crossing at this sample
        int pulseStart; // first sample of the current pulse
        float start, peak, end;
    };
    // A triangular pulse of 19 samples: the start falls on the sample before it, the peak 10
    // samples later, the end 20 samples later.
    const Case cases[] = {
        {11, 11 + 31, 30 * 1.40625f, 40 * 1.40625f, 50 * 1.40625f},
        // More than half a period late: the pulse belongs to the period before.
        {11, 11 + 201, -56 * 1.40625f, -46 * 1.40625f, -36 * 1.40625f},
        // The crossing comes late and the pulse early: shifted forward by 360 degrees.
        {200, 11, -190 * 1.40625f + 360, -180 * 1.40625f + 360, -170 * 1.40625f + 360},
    };
    for (const Case &c : cases) {
        InputFrame frame;
        frame.sineVoltage(1244, c.zero);
        // The pulse rises from 100 counts to 1000 at its tenth sample and falls back to 100, so it
        // has a single peak and clear edges.
        for (int j = 0; j < 19; ++j)
            frame.setCurrent(c.pulseStart + j, static_cast<int>(1000 * (1.0 - std::abs(j - 9) / 10.0)));
        InputAnalyzer analyzer;
        analyzer.Analyze(frame.bytes);
        EXPECT_EQ(analyzer.zeroIndex(), static_cast<int>(c.zero)) << c.pulseStart;
        EXPECT_FLOAT_EQ(analyzer.startPhase(), c.start) << c.pulseStart;
        EXPECT_FLOAT_EQ(analyzer.peakPhase(), c.peak) << c.pulseStart;
        EXPECT_FLOAT_EQ(analyzer.endPhase(), c.end) << c.pulseStart;
    }
}

TEST_F(InputAnalyzerTest, SmoothingCarriesFromTestToTest)
{
    InputFrame low;
    low.sineVoltage(1244, 0);
    low.sineCurrent(200);
    InputFrame high;
    // 1264 is within five percent of 1244, so the higher voltage is averaged with the lower one
    // instead of restarting the history.
    high.sineVoltage(1264, 0);
    high.sineCurrent(200);

    const float first = run(low)->Vrms;
    // The history is cleared before and after the second run, so both reference values are
    // unsmoothed and the sequence below starts empty.
    ResetSmoothing();
    const float rawHigh = run(high)->Vrms;
    ResetSmoothing();

    // Only its effect on the history matters: it fills the average with the low reading, which
    // then weighs three to one against the high one.
    run(low);
    auto second = run(high);
    EXPECT_FLOAT_EQ(second->Vrms, (3 * first + rawHigh) / 4);
    // The current did not change, so its average is the same reading.
    EXPECT_NEAR(second->Arms, run(low)->Arms, 1e-7);
}

TEST_F(InputAnalyzerTest, OutOfRangeReadOutsShowTheBoxAndGiveZero)
{
    InputFrame frame;
    frame.sineVoltage(1244, 0);
    frame.sineCurrent(200);
    InputAnalyzer analyzer;
    analyzer.Analyze(frame.bytes);
    // The box keeps its Chinese text in both language settings.
    for (int english : {0, 1}) {
        g_english = english;
        sink.boxes.clear();
        EXPECT_EQ(analyzer.HarmonicAmplitude(InputSignal::Voltage, -1), 0.0f);
        EXPECT_EQ(analyzer.HarmonicAmplitude(InputSignal::Current, 65), 0.0f);
        EXPECT_EQ(analyzer.WaveSample(InputSignal::Voltage, 256), 0.0f);
        EXPECT_EQ(analyzer.WaveSample(InputSignal::Current, -5), 0.0f);
        ASSERT_EQ(sink.boxes.size(), 4u);
        for (const auto &box : sink.boxes) {
            EXPECT_EQ(box.text, QStringLiteral("n 超出范围"));
            EXPECT_EQ(box.caption, QStringLiteral("输入取值"));
            EXPECT_EQ(box.icon, MsgIcon::Error);
        }
    }
    // This fixture does not restore the language, so the test does it.
    g_english = 0;
    sink.boxes.clear();
    EXPECT_EQ(analyzer.HarmonicAmplitude(InputSignal::Voltage, 0), 0.0f);
    EXPECT_GT(analyzer.HarmonicAmplitude(InputSignal::Voltage, 2), 300.0f);
    // Entry 64 and sample 255 are the last valid positions, so neither may show a box.
    analyzer.HarmonicAmplitude(InputSignal::Voltage, 64);
    analyzer.WaveSample(InputSignal::Current, 255);
    EXPECT_TRUE(sink.boxes.empty());
}

TEST_F(InputAnalyzerTest, GarbageFramesStayDefined)
{
    // Every word at its extremes and random bytes: nothing may read outside the frame or crash.
    std::uint32_t noiseStart = 12345;
    // The fixed start value makes every run use the same frames. Round 0 sets every byte to 0xFF
    // and round 1 to 0x00; the later rounds use pseudo-random bytes.
    for (int round = 0; round < 50; ++round) {
        InputFrame frame;
        for (auto &b : frame.bytes) {
            noiseStart = noiseStart * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods.
            b = round == 0 ? 0xFF : round == 1 ? 0x00 : static_cast<std::uint8_t>(noiseStart >> 24);
        }
        InputAnalyzer analyzer;
        EXPECT_TRUE(analyzer.Analyze(frame.bytes));
        // Even a meaningless frame must give a phase within one turn either way; a NaN would fail
        // both comparisons.
        EXPECT_GE(analyzer.startPhase(), -360.0f);
        EXPECT_LE(analyzer.startPhase(), 360.0f);
    }
}

} // namespace
