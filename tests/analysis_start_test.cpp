/*
 * Builds synthetic frames of raw counts, runs them through StartAnalyzer or CInStartchar, and
 * compares the peaks, peak positions and waves with values worked out by hand. Some checks read
 * the analyzer itself, others the TestRecord that StoreStartResults or StoreInputStartResults
 * fills from it. The calibration numbers come from a dat file in a temporary folder to which
 * DatDir points the global g_appDir, so a DatDir has to exist before the analyzer does its work.
 * PreheatTime is tested without a frame, on waves written straight into a record.
 */
#include "analysis/CInStartchar.h"
#include "analysis/StartAnalyzer.h"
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

// Points g_appDir at a temporary folder holding one calibration file for as long as the object
// lives. The destructor body puts the old value back before the member QTemporaryDir removes the
// folder. Nested objects must end in reverse order, which scoping gives.
class DatDir {
public:
    DatDir(const char *name, const char *numbers) : previous(g_appDir)
    {
        testsupport::writeFile(dir.filePath(QString::fromLatin1(name)), numbers);
        // QTemporaryDir::path() has no slash at its end, so one is added to let a file name follow
        // g_appDir directly.
        g_appDir = dir.path() + QLatin1Char('/');
    }
    ~DatDir() { g_appDir = previous; }

private:
    QTemporaryDir dir;
    QString previous;
};

// Stores a sample low byte first; `at` counts bytes, not samples. For example 2048 + 1200 = 3248 =
// 0x0CB0 is stored as B0, then 0C.
void putWord(std::uint8_t *bytes, int at, int value)
{
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Four channels of 500 samples; every sample starts at the zero 2048.
struct StartFrame {
    std::uint8_t bytes[StartAnalyzer::kFrameBytes] = {};
    StartFrame()
    {
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 500; ++i)
                set(j, i, 0);
    }
    // A channel takes 500 samples of 2 bytes, so channel 2, sample 300 starts at byte 2000 + 600 =
    // 2600. The tests use channel 0 for lamp voltage, 1 and 3 for the two leads and 2 for lamp
    // current.
    void set(int channel, int i, int counts) { putWord(bytes, 1000 * channel + 2 * i, 2048 + counts); }
    // Covers `from` up to but not including `to`, so 0 to 500 is a whole channel.
    void fill(int channel, int from, int to, int counts)
    {
        for (int i = from; i < to; ++i)
            set(channel, i, counts);
    }
};

// 525 voltage samples followed by 525 current samples, two bytes each. The currents therefore
// start at byte 1050, and current 293 lies at 1050 + 586 = 1636.
struct InStartFrame {
    std::uint8_t bytes[CInStartchar::kFrameBytes] = {};
    InStartFrame()
    {
        for (int i = 0; i < 525; ++i) {
            voltage(i, 0);
            current(i, 0);
        }
    }
    void voltage(int i, int counts) { putWord(bytes, 2 * i, 2048 + counts); }
    void current(int i, int counts) { putWord(bytes, 1050 + 2 * i, 2048 + counts); }
};

// Installs a recording message sink for the length of a test. `sink` is declared first because
// `scoped` holds its address and must be destroyed before it.
class StartTest : public ::testing::Test {
protected:
    RecordingMessageSink sink;
    ScopedMessageSink scoped{&sink};
};

// The lamp current counts only when its peak reaches 12 counts above 2048. The cut falls at the
// same raw count with and without the offset: with offset 2, a peak of 12 is kept although only 10
// counts, or 0.010 A, remain of it.
TEST_F(StartTest, WeakChannelThreshold)
{
    struct Case {
        const char *dat;
        int offset;     // the lamp-current offset, truncated
        int peakCounts; // above 2048
        bool kept;
    };
    const Case cases[] = {
        {"0.5 0.001 0.001 0.001 0 0 0 0", 0, 11, false},
        {"0.5 0.001 0.001 0.001 0 0 0 0", 0, 12, true},
        // An offset of 2.7 moves the zero to 2050: 2059 is 9 + 2 counts, 2060 is 10 + 2.
        {"0.5 0.001 0.001 0.001 0 0 2.7 0", 2, 11, false},
        {"0.5 0.001 0.001 0.001 0 0 2.7 0", 2, 12, true},
    };
    for (const Case &c : cases) {
        DatDir dat("dat3.dat", c.dat);
        StartFrame frame;
        // The plateau is one count below the peak, so sample 300 is the only maximum and sample
        // 200 can show that the offset comes off the wave as well.
        frame.fill(2, 100, 500, c.peakCounts - 1);
        frame.set(2, 300, c.peakCounts);
        StartAnalyzer analyzer;
        analyzer.Analyze(frame.bytes);
        const int offset = c.offset;
        if (c.kept) {
            EXPECT_EQ(analyzer.AlPeakIndex(), 300) << c.dat << ' ' << c.peakCounts;
            EXPECT_FLOAT_EQ(analyzer.startAlPeak(), (c.peakCounts - offset) * 0.001f);
            EXPECT_FLOAT_EQ(analyzer.WaveSample(StartSignal::LampCurrent, 200),
                            (c.peakCounts - 1 - offset) * 0.001f);
        } else {
            EXPECT_EQ(analyzer.AlPeakIndex(), 0) << c.dat << ' ' << c.peakCounts;
            EXPECT_EQ(analyzer.startAlPeak(), 0.0f);
            // A weak channel is cleared as a whole, not just its peak. ASSERT stops at the first
            // sample that is not zero instead of reporting up to 500 failures.
            for (int i = 0; i < 500; ++i)
                ASSERT_EQ(analyzer.WaveSample(StartSignal::LampCurrent, i), 0.0f);
        }
    }
}

// Follows one frame through Analyze and StoreStartResults into the record. A sample lasts 0.01 s,
// so index 151 becomes 1.51 s, and 1200 counts at 0.5 V give 600 V.
TEST_F(StartTest, PeaksLeadsAndStoredTimes)
{
    DatDir dat("dat3.dat", "0.5 0.001 0.001 0.001 0 0 0 0");
    struct Case {
        int lead1At498, lead2At498;
        bool lead1IsCathode;
    };
    // At sample 498 the lead with more current is the lead-in; a tie goes to lead 1.
    const Case cases[] = {{300, 100, true}, {100, 300, false}, {200, 200, true}};
    for (const Case &c : cases) {
        StartFrame frame;
        frame.fill(0, 0, 500, 200);
        frame.set(0, 7, 1200);
        frame.set(0, 9, 1200); // equal peaks: the first one counts
        // The steady level decides which lead is which at sample 498, while the single spikes at
        // 30 and 40 make the leads distinguishable. With levels 100 and 300, lead 2 becomes the
        // cathode, so its 0.8 A at 0.40 s must appear as startAkPeak and lead 1's 0.9 A at 0.30 s
        // as startAfPeak.
        frame.fill(1, 0, 500, c.lead1At498);
        frame.set(1, 30, 900);
        frame.fill(3, 0, 500, c.lead2At498);
        frame.set(3, 40, 800);
        frame.fill(2, 150, 500, 300);
        frame.set(2, 151, 450);
        frame.set(2, 20, -30); // below the zero point reads as 0
        StartAnalyzer analyzer;
        analyzer.Analyze(frame.bytes);
        auto record = std::make_unique<TestRecord>();
        // -1 is no valid sample, so a cursor that was not set would show.
        int cursor = -1;
        StoreStartResults(analyzer, *record, cursor);
        const int cathodeIndex = c.lead1IsCathode ? 30 : 40;
        const int filamentIndex = c.lead1IsCathode ? 40 : 30;
        EXPECT_FLOAT_EQ(record->startVlPeak, 600.0f);
        EXPECT_FLOAT_EQ(record->startVlPeakTime, 0.07f);
        EXPECT_FLOAT_EQ(record->startAlPeak, 0.45f);
        EXPECT_FLOAT_EQ(record->startAlPeakTime, 1.51f);
        EXPECT_FLOAT_EQ(record->startAkPeak, c.lead1IsCathode ? 0.9f : 0.8f);
        EXPECT_FLOAT_EQ(record->startAfPeak, c.lead1IsCathode ? 0.8f : 0.9f);
        EXPECT_FLOAT_EQ(record->startAkPeakTime, cathodeIndex * 0.01f);
        EXPECT_FLOAT_EQ(record->startAfPeakTime, filamentIndex * 0.01f);
        // The cursor goes to the lamp-current peak, not to the voltage peak at sample 7.
        EXPECT_EQ(cursor, 151);
        EXPECT_FLOAT_EQ(record->startAkWave[498], (c.lead1IsCathode ? c.lead1At498 : c.lead2At498) * 0.001f);
        EXPECT_FLOAT_EQ(record->startAfWave[498], (c.lead1IsCathode ? c.lead2At498 : c.lead1At498) * 0.001f);
        EXPECT_EQ(record->startAlWave[20], 0.0f);
        EXPECT_FLOAT_EQ(record->startVlWave[0], 100.0f);
    }
}

// The time runs from the start of filament current to ignition: (150 - 20) * 0.01 = 1.30 s.
// Without filament current it counts from sample 0, and without a usable ignition after the
// filament it is 0. Ignition at 460 expects 4.80 s, which is the 480 samples from 20 to the end of
// the section, not the 440 up to ignition.
TEST(PreheatTime, FromTheStoredStartSection)
{
    struct Case {
        const char *name;
        int filamentFrom; // -1: never
        int lampFrom;     // -1: never
        float lampLevel;
        float seconds;
    };
    const Case cases[] = {
        {"normal start", 20, 150, 0.3f, 1.30f},
        {"ignites late", 20, 460, 0.3f, 4.80f},
        {"no filament current", -1, 150, 0.3f, 1.50f},
        {"lamp current never settles", 20, -1, 0.3f, 0.0f},
        {"a milliampere is not enough", 20, 150, 0.001f, 0.0f},
        {"ignites before the filament", 200, 150, 0.3f, 0.0f},
        {"ignites with the filament", 150, 150, 0.3f, 0.0f},
    };
    for (const Case &c : cases) {
        auto record = std::make_unique<TestRecord>();
        if (c.filamentFrom >= 0)
            for (int i = c.filamentFrom; i < 500; ++i)
                record->startAfWave[i] = 0.2f;
        if (c.lampFrom >= 0)
            for (int i = c.lampFrom; i < 500; ++i)
                record->startAlWave[i] = c.lampLevel;
        EXPECT_FLOAT_EQ(PreheatTime(*record), c.seconds) << c.name;
    }
}

TEST_F(StartTest, InputStartPeaksAndTimes)
{
    DatDir dat("dat1.dat", "0.25 0.001 0.001 0 0.0001 0 0 0");
    InStartFrame frame;
    // A background of 250 V with alternating sign and of 0 to 0.2 A, well below the spikes set
    // next, so the search has to find the peaks among real values of both signs.
    for (int i = 0; i < 525; ++i) {
        frame.voltage(i, (i % 2 ? 1 : -1) * 1000);
        frame.current(i, (i % 3) * 100);
    }
    frame.voltage(77, -1280); // -320 V
    frame.current(293, -2000);
    frame.current(400, 2000); // the same magnitude later does not win
    CInStartchar analyzer;
    analyzer.Analyze(frame.bytes);
    auto record = std::make_unique<TestRecord>();
    int cursor = -1;
    StoreInputStartResults(analyzer, *record, cursor);
    EXPECT_FLOAT_EQ(record->inStartVp, 320.0f);
    // Sample times are index * 25 / 293: sample 293 falls on exactly 25, sample 77 on about 6.57.
    EXPECT_FLOAT_EQ(record->inStartVpTime, static_cast<float>(77 * 25.0 / 293));
    EXPECT_FLOAT_EQ(record->inStartAp, 2.0f);
    EXPECT_FLOAT_EQ(record->inStartApTime, 25.0f);
    EXPECT_EQ(cursor, 293);
    // The peak is a magnitude, but the stored wave keeps its sign.
    EXPECT_FLOAT_EQ(record->inStartVoltageWave[77], -320.0f);
    EXPECT_FLOAT_EQ(record->inStartVoltageWave[1], 250.0f);
    EXPECT_FLOAT_EQ(record->inStartCurrentWave[524], 0.2f);
}

// Each signal is judged by itself: dropping the current leaves the voltage peak alone and the
// reverse. At 0.25 V a count, 79 counts are 19.75 V and vanish, 80 are 20 V and stay. With
// offsets, (400 - 10.5) * 0.25 = 97.375 V and (500 + 0.5) * 0.001 = 0.5005 A.
TEST_F(StartTest, InputStartWeakSignalsAndOffsets)
{
    struct Case {
        const char *dat;
        int voltageCounts, currentCounts;
        float vp, ap;
    };
    const Case cases[] = {
        // 0.019 A is not an inrush: the whole current goes; 0.02 A stays.
        {"0.25 0 0.001 0 0 0 0", 400, 19, 100.0f, 0.0f},
        {"0.25 0 0.001 0 0 0 0", 400, 20, 100.0f, 0.02f},
        // Under 20 V there is no voltage.
        {"0.25 0 0.001 0 0 0 0", 79, 500, 0.0f, 0.5f},
        {"0.25 0 0.001 0 0 0 0", 80, 500, 20.0f, 0.5f},
        // Values 6 and 7 are the voltage and current offsets, taken without truncation.
        {"0.25 0 0.001 0 0 10.5 -0.5", 400, 500, 97.375f, 0.5005f},
    };
    for (const Case &c : cases) {
        DatDir dat("dat1.dat", c.dat);
        InStartFrame frame;
        frame.voltage(100, c.voltageCounts);
        frame.current(200, c.currentCounts);
        CInStartchar analyzer;
        analyzer.Analyze(frame.bytes);
        EXPECT_FLOAT_EQ(analyzer.inStartVp(), c.vp) << c.dat << ' ' << c.voltageCounts;
        EXPECT_FLOAT_EQ(analyzer.inStartAp(), c.ap) << c.dat << ' ' << c.currentCounts;
        // The index falls back to 0 together with the peak. Comparing with 0.0f is exact here
        // because the expected value is a literal from the table.
        EXPECT_EQ(analyzer.VpIndex(), c.vp == 0.0f ? 0 : 100);
        EXPECT_EQ(analyzer.ApIndex(), c.ap == 0.0f ? 0 : 200);
        if (c.ap == 0.0f) {
            EXPECT_EQ(analyzer.WaveSample(InStartSignal::Current, 200), 0.0f);
        }
        if (c.vp == 0.0f) {
            EXPECT_EQ(analyzer.WaveSample(InStartSignal::Voltage, 100), 0.0f);
        }
    }
}

} // namespace
