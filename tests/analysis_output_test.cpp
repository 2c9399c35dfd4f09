#include "analysis/OutputAnalyzer.h"
#include "analysis/StoreResults.h"
#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "record/TestRecord.h"
#include "support/TestSupport.h"
#include "tests/support/RecordingMessageSink.h"

#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>

namespace {

const char *const kFlatTable = "0.2 0.2 0.001 0.001 0.001 0.001 0.001 0.001 0.1\n"
                               "0.2 0.2 0.001 0.001 0.001 0.001 0.001 0.001 0.1\n"
                               "0.2 0.2 0.001 0.001 0.001 0.001 0.001 0.001 0.1\n"
                               "0.2 0.2 0.001 0.001 0.001 0.001 0.001 0.001 0.1\n"
                               "0.2 0.2 0.001 0.001 0.001 0.001 0.001 0.001 0.1\n"
                               "0.2 0.2 0.001 0.001 0.001 0.001 0.001 0.001 0.1\n"
                               "0 0 0 0 0 0 0 0 0\n";

class Dat2Dir {
public:
    explicit Dat2Dir(const QByteArray &numbers = kFlatTable) : previous(g_appDir)
    {
        testsupport::writeFile(dir.filePath("dat2.dat"), numbers);
        g_appDir = dir.path() + QLatin1Char('/');
    }
    ~Dat2Dir() { g_appDir = previous; }

private:
    QTemporaryDir dir;
    QString previous;
};

// A healthy lamp at 45 kHz with the flat table: 100 V, 0.3 A, leads 0.3 A and 0.5 A, 28 W.
struct OutputFrame {
    std::uint8_t bytes[OutputAnalyzer::kFrameBytes] = {};
    OutputFrame()
    {
        fill(0, 700);
        fill(1, 700);
        fill(2, 400);
        fill(3, 400);
        fill(4, 420);
        fill(5, 420);
        fill(6, 700);
        fill(7, 700);
        rms(0, 500);
        rms(1, 300);
        rms(2, 300);
        rms(3, 500);
        word(4808, 4500);
        word(4810, 2048 + 280);
    }
    void word(int at, int value)
    {
        bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
        bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }
    void sample(int channel, int j, int counts) { word(600 * channel + 2 * j, 2048 + counts); }
    void fill(int channel, int counts)
    {
        for (int j = 0; j < 300; ++j)
            sample(channel, j, counts);
    }
    void rms(int index, int counts) { word(4800 + 2 * index, 2048 + counts); }
};

class OutputAnalyzerTest : public ::testing::Test {
protected:
    std::unique_ptr<TestRecord> run(const OutputFrame &frame)
    {
        OutputAnalyzer analyzer;
        EXPECT_TRUE(analyzer.Analyze(frame.bytes));
        auto record = std::make_unique<TestRecord>();
        StoreOutputResults(analyzer, *record);
        return record;
    }
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
};

TEST_F(OutputAnalyzerTest, HealthyLamp)
{
    Dat2Dir dat;
    auto r = run(OutputFrame());
    EXPECT_NEAR(r->Vlrms, 100.0, 1e-3);
    EXPECT_NEAR(r->Alrms, 0.3, 1e-5);
    EXPECT_NEAR(r->Afrms, 0.3, 1e-5);
    EXPECT_NEAR(r->Akrms, 0.5, 1e-5);
    EXPECT_NEAR(r->Vlp, 140.0, 1e-3);
    EXPECT_NEAR(r->Alp, 0.42, 1e-5);
    EXPECT_NEAR(r->Pout, 28.0, 1e-3);
    EXPECT_FLOAT_EQ(r->oscFreq, 45.0f);
    // Constant windows: the sample rms equals the peak, so the crest factor is peak / rms.
    EXPECT_NEAR(r->Vlcfhf, 1.4, 1e-5);
    EXPECT_NEAR(r->Vlrmshf, 100.0, 1e-3);
    EXPECT_NEAR(r->Alcfhf, 1.4, 1e-5);
    EXPECT_EQ(r->lampVoltageWaveA[0], 700);
    EXPECT_EQ(r->lampCurrentWaveB[299], 420);
    EXPECT_EQ(r->lampCurrentValleyDiff, 0.0f);
}

TEST_F(OutputAnalyzerTest, GainsFollowTheFrequency)
{
    // Gains that double from row to row, so every segment has its own slope; column c is
    // scaled by c + 1.
    QByteArray table;
    const double rows[6] = {1, 2, 4, 8, 16, 32};
    for (double row : rows) {
        for (int c = 0; c < 9; ++c)
            table += QByteArray::number(row * (c + 1) * 0.01) + ' ';
        table += '\n';
    }
    table += "0 0 0 0 0 0 0 0 0\n";
    Dat2Dir dat(table);
    struct Case {
        int word;
        double row; // the interpolated row value
    };
    const Case cases[] = {
        {4500, 6.0},  // halfway between 40 and 50 kHz
        {7500, 40.0}, // beyond 70 kHz: the 60-70 segment goes on
        {6000, 16.0}, {5999, 15.992}, {2000, 1.0}, {2500, 1.5},
        {1500, 0.5},  {0, -1.0},      {3000, 2.0}, {6500, 24.0},
    };
    for (const Case &c : cases) {
        OutputFrame frame;
        frame.word(4808, c.word);
        OutputAnalyzer analyzer;
        analyzer.Analyze(frame.bytes);
        for (int col = 0; col < 9; ++col)
            EXPECT_NEAR(analyzer.gain(col), c.row * (col + 1) * 0.01, 1e-5 * std::abs(c.row * (col + 1)))
                << "frequency word " << c.word << " column " << col;
        // Below 5 V the lamp voltage reads as absent.
        const double volts = 500 * c.row * 0.01;
        EXPECT_NEAR(analyzer.Vlrms(), volts < 5.0 ? 0.0 : volts, 1e-4 * std::abs(c.row)) << c.word;
    }
}

TEST_F(OutputAnalyzerTest, FrequencyWordIsTensOfHertz)
{
    Dat2Dir dat;
    // The stored frequency is the float nearest to word / 100 kHz.
    struct Case {
        int word;
        float kHz;
    };
    const Case cases[] = {{4500, 45.0f},  {5, 0.05f}, {10, 0.1f},      {4505, 45.05f},
                          {3333, 33.33f}, {0, 0.0f},  {65535, 655.35f}};
    for (const Case &c : cases) {
        OutputFrame frame;
        frame.word(4808, c.word);
        EXPECT_EQ(run(frame)->oscFreq, c.kHz) << c.word;
    }
}

TEST_F(OutputAnalyzerTest, PowerOffsetPullsTowardZero)
{
    Dat2Dir dat(QByteArray(kFlatTable).replace("0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 0 0 5"));
    struct Case {
        int word;
        float watts;
    };
    const Case cases[] = {{2048, 0.5f}, {2048 + 100, 9.5f}, {2048 - 100, 9.5f}, {2048 + 3, 0.2f}};
    for (const Case &c : cases) {
        OutputFrame frame;
        frame.word(4810, c.word);
        OutputAnalyzer analyzer;
        analyzer.Analyze(frame.bytes);
        EXPECT_NEAR(analyzer.Pout(), c.watts, 1e-5) << c.word;
    }
}

TEST_F(OutputAnalyzerTest, PowerAboveTheApparentPowerIsLimited)
{
    Dat2Dir dat;
    OutputFrame frame;
    frame.word(4810, 2048 + 400); // 40 W against 100 V x 0.3 A
    EXPECT_NEAR(run(frame)->Pout, 0.99 * 30.0, 1e-3);
    frame.word(4810, 2048 - 400);
    EXPECT_NEAR(run(frame)->Pout, 0.99 * 30.0, 1e-3);
}

TEST_F(OutputAnalyzerTest, LeadAssignment)
{
    Dat2Dir dat;
    struct Case {
        int lead1, lead2; // rms counts, mA
        float filament, cathode;
        int filamentSample, cathodeSample; // which window-A level each waveform shows
    };
    const Case cases[] = {
        {300, 500, 0.3f, 0.5f, 400, 700},
        {500, 300, 0.3f, 0.5f, 700, 400},
        // A tie takes both from lead 2.
        {400, 400, 0.4f, 0.4f, 700, 700},
    };
    for (const Case &c : cases) {
        OutputFrame frame;
        frame.rms(1, c.lead1);
        frame.rms(3, c.lead2);
        auto r = run(frame);
        EXPECT_NEAR(r->Afrms, c.filament, 1e-5) << c.lead1 << '/' << c.lead2;
        EXPECT_NEAR(r->Akrms, c.cathode, 1e-5) << c.lead1 << '/' << c.lead2;
        EXPECT_EQ(r->filamentCurrentWaveA[10], c.filamentSample) << c.lead1 << '/' << c.lead2;
        EXPECT_EQ(r->filamentCurrentWaveB[10], c.filamentSample) << c.lead1 << '/' << c.lead2;
        EXPECT_EQ(r->cathodeCurrentWaveA[10], c.cathodeSample) << c.lead1 << '/' << c.lead2;
        EXPECT_EQ(r->cathodeCurrentWaveB[10], c.cathodeSample) << c.lead1 << '/' << c.lead2;
        EXPECT_NEAR(r->Afp, c.filamentSample * 0.001, 1e-5);
        EXPECT_NEAR(r->Akp, c.cathodeSample * 0.001, 1e-5);
    }
}

TEST_F(OutputAnalyzerTest, WeakLampVoltageSamples)
{
    Dat2Dir dat;
    OutputFrame frame;
    frame.fill(0, 20); // 4 V sample rms, while the rms word still says 100 V
    frame.fill(1, 20);
    auto r = run(frame);
    EXPECT_NEAR(r->Vlrms, 100.0, 1e-3);
    EXPECT_EQ(r->Vlp, 0.0f);
    EXPECT_EQ(r->Pout, 0.0f);
    EXPECT_EQ(r->lampVoltageWaveA[5], 0);
    EXPECT_EQ(r->lampVoltageWaveB[5], 0);
    // The crest factor is taken from the replacement sample rms of 1.0.
    EXPECT_NEAR(r->Vlcfhf, 0.01, 1e-6);
    EXPECT_EQ(r->Vlrmshf, 0.0f);
}

TEST_F(OutputAnalyzerTest, WeakLampVoltageWord)
{
    Dat2Dir dat;
    struct Case {
        int counts;
        bool kept;
    };
    // 0.2 V per count: 24 counts are 4.8 V, 26 counts 5.2 V.
    const Case cases[] = {{24, false}, {26, true}, {-100, false}};
    for (const Case &c : cases) {
        OutputFrame frame;
        frame.rms(0, c.counts);
        auto r = run(frame);
        if (c.kept) {
            EXPECT_NEAR(r->Vlrms, c.counts * 0.2, 1e-4);
            EXPECT_EQ(r->lampVoltageWaveA[0], 700);
            // 28 W is above 5.2 V x 0.3 A, so the limit applies.
            EXPECT_NEAR(r->Pout, 0.99 * r->Vlrms * r->Alrms, 1e-4);
        } else {
            EXPECT_EQ(r->Vlrms, 0.0f) << c.counts;
            EXPECT_EQ(r->Vlp, 0.0f) << c.counts;
            EXPECT_EQ(r->Pout, 0.0f) << c.counts;
            EXPECT_EQ(r->Vlcfhf, 0.0f) << c.counts;
            EXPECT_EQ(r->Vlrmshf, 0.0f) << c.counts;
            for (int j = 0; j < 300; ++j) {
                ASSERT_EQ(r->lampVoltageWaveA[j], 0);
                ASSERT_EQ(r->lampVoltageWaveB[j], 0);
            }
        }
    }
}

TEST_F(OutputAnalyzerTest, WeakCurrents)
{
    Dat2Dir dat;
    {
        // Lamp-current samples under 10 mA: windows, peak and power go, the rms word stays,
        // and the crest factor uses the replacement sample rms of 0.001.
        OutputFrame frame;
        frame.fill(4, 9);
        frame.fill(5, 9);
        auto r = run(frame);
        EXPECT_NEAR(r->Alrms, 0.3, 1e-5);
        EXPECT_EQ(r->Alp, 0.0f);
        EXPECT_EQ(r->Pout, 0.0f);
        EXPECT_EQ(r->lampCurrentWaveA[0], 0);
        EXPECT_NEAR(r->Alcfhf, 0.001 / 0.3, 1e-6);
    }
    {
        // Lamp-current word under 10 mA.
        OutputFrame frame;
        frame.rms(2, 9);
        auto r = run(frame);
        EXPECT_EQ(r->Alrms, 0.0f);
        EXPECT_EQ(r->Alp, 0.0f);
        EXPECT_EQ(r->Pout, 0.0f);
        EXPECT_EQ(r->Alcfhf, 0.0f);
        EXPECT_EQ(r->lampCurrentWaveB[100], 0);
        EXPECT_NEAR(r->Vlrms, 100.0, 1e-3);
    }
    {
        // A silent lead 1: its samples and rms go, and it becomes the filament lead.
        OutputFrame frame;
        frame.fill(2, 5);
        frame.fill(3, 5);
        frame.rms(1, 5);
        auto r = run(frame);
        EXPECT_EQ(r->Afrms, 0.0f);
        EXPECT_EQ(r->Afp, 0.0f);
        EXPECT_EQ(r->Afcfhf, 0.0f);
        EXPECT_EQ(r->filamentCurrentWaveA[0], 0);
        EXPECT_NEAR(r->Akrms, 0.5, 1e-5);
    }
    {
        // Lead 2 samples weak but its rms word healthy: crest factor from 0.001.
        OutputFrame frame;
        frame.fill(6, 5);
        frame.fill(7, 5);
        auto r = run(frame);
        EXPECT_NEAR(r->Akrms, 0.5, 1e-5);
        EXPECT_EQ(r->Akp, 0.0f);
        EXPECT_NEAR(r->Akcfhf, 0.001 / 0.5, 1e-6);
        EXPECT_EQ(r->cathodeCurrentWaveB[0], 0);
    }
}

TEST_F(OutputAnalyzerTest, SampleZeroPointUsesTheTruncatedOffset)
{
    Dat2Dir dat(QByteArray(kFlatTable).replace("0 0 0 0 0 0 0 0 0", "0 0 0 0 2.9 0 -1.5 0 0"));
    OutputFrame frame;
    frame.sample(0, 0, 1);  // below the zero point 2050
    frame.sample(0, 1, 12); // 10 counts above it
    frame.sample(4, 0, 12); // channel 4's zero point is 2047
    auto r = run(frame);
    EXPECT_EQ(r->lampVoltageWaveA[0], 0);
    EXPECT_EQ(r->lampVoltageWaveA[1], 10);
    EXPECT_EQ(r->lampVoltageWaveA[2], 698);
    EXPECT_EQ(r->lampCurrentWaveA[0], 13);
}

TEST_F(OutputAnalyzerTest, LampCurrentValleys)
{
    Dat2Dir dat;
    {
        OutputFrame frame;
        frame.sample(4, 40, 300);
        frame.sample(4, 140, 240);
        EXPECT_NEAR(run(frame)->lampCurrentValleyDiff, 20.0, 1e-4);
    }
    {
        // The first minimum moves along a falling ramp up to the end of the window; there is
        // no room for a second one, and nothing beyond sample 299 is read.
        OutputFrame frame;
        for (int j = 0; j < 300; ++j)
            frame.sample(4, j, 1000 - 2 * j);
        EXPECT_EQ(run(frame)->lampCurrentValleyDiff, 0.0f);
    }
    {
        // A first minimum at 210 leaves the second search no sample to start on.
        OutputFrame frame;
        for (int j = 30; j <= 210; ++j)
            frame.sample(4, j, 1000 - 2 * j);
        for (int j = 211; j < 300; ++j)
            frame.sample(4, j, 1000);
        EXPECT_EQ(run(frame)->lampCurrentValleyDiff, 0.0f);
    }
    {
        // A first minimum of 0 counts gives 0 rather than a division by zero.
        OutputFrame frame;
        frame.sample(4, 50, -5);
        frame.sample(4, 150, 100);
        EXPECT_EQ(run(frame)->lampCurrentValleyDiff, 0.0f);
    }
}

TEST_F(OutputAnalyzerTest, OutOfRangeSampleShowsTheBox)
{
    Dat2Dir dat;
    OutputAnalyzer analyzer;
    analyzer.Analyze(OutputFrame().bytes);
    for (int english : {0, 1}) {
        g_english = english;
        sink.boxes.clear();
        EXPECT_EQ(analyzer.WaveSample(OutputWave::LampVoltageA, 300), 0);
        EXPECT_EQ(analyzer.WaveSample(OutputWave::CathodeCurrentB, -1), 0);
        ASSERT_EQ(sink.boxes.size(), 2u);
        EXPECT_EQ(sink.boxes[0].text, QStringLiteral("n 超出范围！"));
        EXPECT_EQ(sink.boxes[0].caption, QStringLiteral("溢出"));
        EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Error);
    }
    g_english = 0;
    sink.boxes.clear();
    EXPECT_EQ(analyzer.WaveSample(OutputWave::LampVoltageB, 299), 700);
    EXPECT_TRUE(sink.boxes.empty());
}

TEST_F(OutputAnalyzerTest, GarbageFramesAndTablesStayDefined)
{
    // Offsets far outside any count range and random frames: no undefined conversion, no
    // negative waveform sample.
    Dat2Dir dat(
        QByteArray(kFlatTable).replace("0 0 0 0 0 0 0 0 0", "nan inf -inf 1e30 -1e30 nan 1e30 -1e30 nan"));
    std::uint32_t noiseStart = 99;
    for (int round = 0; round < 20; ++round) {
        OutputFrame frame;
        for (auto &b : frame.bytes) {
            noiseStart = noiseStart * 1664525u + 1013904223u;
            b = round == 0 ? 0xFF : static_cast<std::uint8_t>(noiseStart >> 24);
        }
        auto r = run(frame);
        for (int j = 0; j < 300; ++j) {
            ASSERT_GE(r->lampVoltageWaveA[j], 0);
            ASSERT_GE(r->cathodeCurrentWaveB[j], 0);
        }
        EXPECT_FALSE(r->Pout < 0.0f);
    }
}

} // namespace
