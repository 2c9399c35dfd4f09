/*
 * Draws the input page from one fixed record onto recording surfaces and compares the recorded
 * texts, lines and pens with values worked out by hand. A test fills or alters the record, picks
 * the language and THD method, draws a Page in the narrow or wide band, and then reads the areas
 * back by number. Areas 1000 to 1004 and 1008 are the value boxes, 1009 the waveform texts, 1005
 * the waveform plot, 1006 and 1007 the voltage and current spectra. Language and method have to be
 * set before the drawing, as they decide what is recorded.
 */
#include "analysis/ThdMethod.h"
#include "control/DisplayPage.h"
#include "pages/InputPage.h"
#include "platform/Language.h"
#include "platform/RecordingSurface.h"
#include "tests/pages_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

using namespace pagesfixture::colours;

using Text = RecordingSurface::Text;
using pagesfixture::ExpectTexts;
using pagesfixture::Language;
using pagesfixture::Method;

// The record every exact expectation below is worked out from.
std::unique_ptr<TestRecord> fixedRecord()
{
    auto r = std::make_unique<TestRecord>();
    ResetTestRecord(*r);
    pagesfixture::SetFixedInputFigures(*r);
    r->startPhase = 12.3f;
    r->peakPhase = 85.0f;
    r->endPhase = 160.4f;
    // One voltage cycle over 256 samples, with 311.8 as its amplitude. The current starts flat at
    // zero so that the few samples set below are the only ones off the zero line.
    for (int i = 0; i < 256; ++i) {
        r->inputVoltageWave[i] = static_cast<float>(311.8 * std::sin(2 * 3.14159265358979 * i / 256));
        r->inputCurrentWave[i] = 0.0f;
    }
    // The two peaks are set outright, so they equal 311.8f exactly and do not hang on the rounding
    // of sin(). The plot test needs sample 64 to lie exactly one division up.
    r->inputVoltageWave[64] = 311.8f;
    r->inputVoltageWave[192] = -311.8f;
    // Only samples above 0.03 A take the high-frequency ripple: 0 and 128 do, 1 and 64 do not.
    r->inputCurrentWave[0] = 0.5f;
    r->inputCurrentWave[1] = 0.02f;
    // 0.03 A sits exactly on the limit and must not take the ripple, which pins the comparison as
    // strictly greater. The -0.4 A sample shows that the size counts, not the sign.
    r->inputCurrentWave[64] = 0.03f;
    r->inputCurrentWave[128] = -0.4f;
    return r;
}

// The input page drawn through its row of the page table.
struct Page : pagesfixture::RecordedPage {
    Page() : RecordedPage(PageInput) {}
};

} // namespace

// The expected texts are the same for both languages, so each band is drawn in both. Power factor
// is power over volts times amperes: 26.75 / (220.5 × 0.1234) = 0.983, and 26.75 / (220.5 ×
// 0.1331) = 0.911 with the wide band's larger current.
TEST(InputPage, ValueBoxesInBothBands)
{
    const auto r = fixedRecord();
    struct Case {
        int wideBand;
        const char *current, *powerFactor, *band;
    };
    // With the high-frequency 0.05 A counted the current is sqrt(0.1234² + 0.05²) = 0.1331 A.
    const Case cases[] = {{0, "0.123A", "0.983", "45Hz-5kHz"}, {1, "0.133A", "0.911", "45Hz-1MHz"}};
    for (const Case &c : cases) {
        for (int english : {0, 1}) {
            Language lang(english);
            Page page;
            page.draw(*r, c.wideBand);
            ExpectTexts(page.texts(1000), {{25, 1, "220.5V", kRed}}, "1000");
            ExpectTexts(page.texts(1001), {{25, 1, c.current, kRed}}, "1001");
            ExpectTexts(page.texts(1002), {{25, 1, "26.75W", kRed}}, "1002");
            ExpectTexts(page.texts(1003), {{25, 1, c.powerFactor, kRed}}, "1003");
            ExpectTexts(page.texts(1004), {{25, 1, "50.00Hz", kRed}}, "1004");
            ExpectTexts(page.texts(1008), {{15, 1, c.band, kRed}}, "1008");
            // One drawing must show each area once; an area left out or drawn twice fails here
            // even if its texts are right.
            for (auto &[id, area] : page.areas)
                EXPECT_EQ(area->timesShown(), 1) << id;
        }
    }
}

// The voltage scale is Vp itself per division. The current scale is half the largest sample,
// because that sample stands two divisions up: 0.5 / 2 = 0.250 A/Div.
TEST(InputPage, WaveformPanelTextsInBothLanguages)
{
    const auto r = fixedRecord();
    {
        Language lang(1);
        Page page;
        page.draw(*r, 0);
        ExpectTexts(page.texts(1009),
                    {{20, 0, "Voltage:", kTeal},
                     {40, 20, "Sensitivity:  311.80  V/Div", kTeal},
                     {40, 40, "Peak Voltage:  311.8  V", kTeal},
                     {20, 65, "Current:", kPurple},
                     {40, 85, "Sensitivity:  0.250  A/Div", kPurple},
                     {40, 105, "Peak Current:  0.500  A", kPurple},
                     {40, 125, "Start Phase:  12.3 °", kPurple},
                     {40, 145, "Peak Phase:  85.0 °", kPurple},
                     {40, 165, "End  Phase :  160.4°", kPurple}},
                    "1009 English");
    }
    {
        Language lang(0);
        Page page;
        // Half of the raised sample gives 0.6061 / 2 = 0.303 A/Div, while the peak text stays at
        // 0.500 because the ripple does not enter it.
        page.draw(*r, 1);
        // With the wide band the ripple lifts sample 0 to 0.5 + 0.05 × 2.1213 = 0.6061 A.
        ExpectTexts(page.texts(1009),
                    {{20, 0, "电压:", kTeal},
                     {40, 20, "格值:  311.80  伏/格", kTeal},
                     {40, 40, "峰值:  311.8  伏", kTeal},
                     {20, 65, "电流:", kPurple},
                     {40, 85, "格值:  0.303  安/格", kPurple},
                     {40, 105, "峰值:  0.500  安", kPurple},
                     {40, 125, "起始相位:  12.3 °", kPurple},
                     {40, 145, "峰值相位:  85.0 °", kPurple},
                     {40, 165, "终止相位:  160.4°", kPurple}},
                    "1009 Chinese");
    }
}

// Measurements close to nothing must not become the scale. A Vp of 0.0105 gives 500.00 V/Div and a
// largest current of 0.000105 A gives 1.000 A/Div.
TEST(InputPage, ScaleFallbacksForAnEmptyMeasurement)
{
    Language lang(1);
    auto r = fixedRecord();
    r->Vp = 0.0105f;
    for (float &c : r->inputCurrentWave)
        c = 0.0001f;
    // The largest magnitude is put on a negative sample. All samples stay below 0.03 A, so even
    // the wide band used here adds no ripple that would lift the current scale.
    r->inputCurrentWave[7] = -0.000105f;
    Page page;
    page.draw(*r, 1);
    const auto texts = page.texts(1009);
    // Checked with ASSERT because the lines below index into the list.
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[1].text, QStringLiteral("Sensitivity:  500.00  V/Div"));
    EXPECT_EQ(texts[4].text, QStringLiteral("Sensitivity:  1.000  A/Div"));

    // The current trace lies flat on the zero line (y = 2 × 39 + 5).
    const auto lines = page.dc(1005).lines();
    // The plot shows two cycles, 512 points joined by 511 segments. The recorded order is five
    // grid lines, then the voltage, then the current.
    ASSERT_EQ(lines.size(), 5u + 511u + 511u);
    // At 1 A per division a sample of 0.0001 A is 0.0001 × 39 = 0.004 pixel, which truncates to no
    // offset at all.
    for (std::size_t i = 5 + 511; i < lines.size(); ++i)
        ASSERT_EQ(lines[i].y2, 83) << i;
}

TEST(InputPage, WaveformPlotGeometry)
{
    const auto r = fixedRecord();
    Page page;
    page.draw(*r, 0);
    const RecordingSurface &dc = page.dc(1005);
    // The indices below rely on the drawing order: grid lines at 0 to 4, voltage segments from 5,
    // current segments from 516. Segment k of a trace runs from point k to point k + 1.
    const auto lines = dc.lines();
    ASSERT_EQ(lines.size(), 5u + 511u + 511u);
    // Client 436 × 166: division 39, grid at 5, 44, 83, 122, 161 across the whole width.
    const int gridY[] = {5, 44, 83, 122, 161};
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(lines[j].y1, gridY[j]);
        EXPECT_EQ(lines[j].y2, gridY[j]);
        EXPECT_EQ(lines[j].x1, 0);
        EXPECT_EQ(lines[j].x2, 436);
        EXPECT_EQ(lines[j].pen, (Pen{PenStyle::Dash, 1, kBlack}));
    }
    // Voltage, point i at x = trunc(i × 436 / 512): a sample equal to Vp is one division up.
    const auto &v64 = lines[5 + 63];
    EXPECT_EQ(v64.x2, 64 * 436 / 512);
    EXPECT_EQ(v64.y2, 44);
    // Point 448 is 256 + 192, so this also proves that the second cycle repeats the first.
    EXPECT_EQ(lines[5 + 447].y2, 122); // sample 192 of the second cycle, -Vp
    EXPECT_EQ(lines[5].pen, (Pen{PenStyle::Solid, 2, kTeal}));
    // The last point lands at 435, since x is scaled by 512 points and not by 511 segments.
    EXPECT_EQ(lines[5 + 510].x2, 511 * 436 / 512);
    // Current: the largest sample (0.5 A) two divisions up, -0.4 A at 83 + trunc(0.8 × 78).
    const std::size_t c0 = 5 + 511;
    EXPECT_EQ(lines[c0].x1, 0);
    EXPECT_EQ(lines[c0].y1, 5);
    // 0.8 × 78 = 62.4, truncated to 62. The offset is truncated before it is applied to the zero
    // line at 83.
    EXPECT_EQ(lines[c0 + 127].y2, 83 + 62);
    EXPECT_EQ(lines[c0 + 255].y2, 5); // second cycle, sample 0
    EXPECT_EQ(lines[c0].pen, (Pen{PenStyle::Solid, 2, kPurple}));
    // The pen of the fresh surface is selected again at the end.
    EXPECT_EQ(dc.currentPen(), RecordingSurface::defaultPen());
}

// The index is phase × 256 / 360, with negative results moved up by one cycle and the fraction
// dropped: -90° gives -64 + 256 = 192, and -0.5° gives 255.64, hence 255.
TEST(InputPage, CursorIndexFromThePeakPhase)
{
    struct Case {
        float phase;
        int index;
    };
    // 180° and -180° meet at the same sample. A huge finite phase stops at 1000000 and is not
    // folded into the cycle, while NaN and both infinities give 0.
    const Case cases[] = {{-90.0f, 192},  {0.0f, 0},     {90.0f, 64},        {180.0f, 128},
                          {-180.0f, 128}, {-0.5f, 255},  {1.0e30f, 1000000}, {std::nanf(""), 0},
                          {INFINITY, 0},  {-INFINITY, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(PeakPhaseCursor(c.phase), c.index) << c.phase;

    // The same rule has to reach the page: drawing leaves the index for the record's peak phase in
    // cursorIndex.
    auto r = fixedRecord();
    r->peakPhase = -90.0f;
    Page page;
    page.draw(*r, 0);
    EXPECT_EQ(page.cursorIndex, 192);
}

TEST(InputPage, SpectraBarsTitlesAndAxisLabels)
{
    const auto r = fixedRecord();
    Language lang(1);
    Method method("IEC");
    Page page;
    page.draw(*r, 0);
    // 376 × 176: pitch 8, first bar at 4 + 28 = 32, baseline 151, bars up to 146 pixels high.
    const RecordingSurface &dc = page.dc(1006);
    const auto lines = dc.lines();
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines[0].x1, 5);
    EXPECT_EQ(lines[0].x2, 371);
    EXPECT_EQ(lines[0].y1, 151);
    EXPECT_EQ(lines[0].pen, (Pen{PenStyle::Solid, 2, kBlack}));
    for (int k = 1; k <= 40; ++k) {
        const auto &bar = lines[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(bar.x1, 32 + (k - 1) * 8);
        EXPECT_EQ(bar.x2, bar.x1);
        EXPECT_EQ(bar.y1, 151);
        EXPECT_EQ(bar.pen, (Pen{PenStyle::Solid, 5, kTeal}));
    }
    // The full height of 146 pixels: 151 - 146 = 5.
    EXPECT_EQ(lines[2].y2, 5);       // the fundamental, the largest bar
    // 2 % of 146 is 2.92 and the bar is 2 pixels high, so heights are truncated, not rounded to
    // the nearest pixel.
    EXPECT_EQ(lines[4].y2, 151 - 2); // 2 % of 146
    EXPECT_EQ(lines[1].y2, 151);     // DC, 0.16 % rounds to nothing
    // sqrt(6.236² + 3.118²) / 311.8 = 2.24 %.
    ExpectTexts(dc.texts(),
                {{272, 20, "Uthd  (IEC)", kBlack},
                 {264, 45, "  2.2%", kBlack},
                 {27, 156, "0", kBlack},
                 {176, 156, "K", kBlack},
                 {339, 156, "39", kBlack}},
                "1006");
    for (const Text &t : dc.texts())
        EXPECT_EQ(t.background, kWhite);
    EXPECT_EQ(page.dc(1007).lines()[1].pen, (Pen{PenStyle::Solid, 5, kPurple}));
}

// Both methods take the root of the summed squares of the harmonics above the fundamental, here
// 0.1775 A. IEC divides it by the fundamental, 0.1775 / 0.3 = 59.2 %. CSA divides by the root of
// all squares including the fundamental, 0.1775 / 0.3486 = 50.9 %. The lower-case "iec" row pins
// that the name is matched by case and that this spelling takes the CSA path.
TEST(InputPage, ThdTitlesByMethodLanguageAndBand)
{
    const auto r = fixedRecord();
    struct Case {
        const char *method;
        int english, wideBand;
        int titleX;
        const char *voltageTitle, *currentTitle, *currentThd;
    };
    // Current: harmonics 0.15, 0.09, 0.03 on 0.3 A; IEC 59.2 %, CSA 50.9 %, with 0.05 A counted 61.5 %.
    const Case cases[] = {
        {"IEC", 1, 0, 272, "Uthd  (IEC)", "Ithd  (IEC)", " 59.2%"},
        {"CSA", 1, 0, 272, "Uthd  (CSA)", "Ithd  (CSA)", " 50.9%"},
        {"IEC", 0, 0, 240, "电压总谐波(IEC)", "电流总谐波(IEC)", " 59.2%"},
        {"CSA", 0, 0, 240, "电压总谐波(CSA)", "电流总谐波(CSA)", " 50.9%"},
        {"IEC", 0, 1, 240, "电压总谐波(IEC)", "电流总谐波(IEC)", " 61.5%"},
        {"iec", 1, 0, 272, "Uthd  (CSA)", "Ithd  (CSA)", " 50.9%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.english) + std::to_string(c.wideBand));
        Language lang(c.english);
        Method method(c.method);
        Page page;
        page.draw(*r, c.wideBand);
        // The voltage figure reads 2.2 % by either method, because harmonics this small barely
        // change the CSA divisor.
        const auto v = page.texts(1006);
        const auto i = page.texts(1007);
        ASSERT_EQ(v.size(), 5u);
        ASSERT_EQ(i.size(), 5u);
        EXPECT_EQ(v[0].text, QString::fromUtf8(c.voltageTitle));
        EXPECT_EQ(v[0].x, c.titleX);
        EXPECT_EQ(i[0].text, QString::fromUtf8(c.currentTitle));
        EXPECT_EQ(i[0].x, c.titleX);
        EXPECT_EQ(i[1].text, QString::fromUtf8(c.currentThd));
        // The voltage has no extra term, whatever the band.
        EXPECT_EQ(v[1].text, QStringLiteral("  2.2%"));
    }
}

// With all current harmonics at zero both divisors are zero, the fundamental for IEC and the total
// for CSA, so each method is tried.
TEST(InputPage, ZeroSpectrumDrawsNoBarsAndAZeroThd)
{
    auto r = fixedRecord();
    for (float &a : r->inputCurrentHarmonics)
        a = 0.0f;
    for (const char *m : {"IEC", "CSA"}) {
        Method method(m);
        Page page;
        page.draw(*r, 1);
        const auto lines = page.dc(1007).lines();
        // Bars of zero height are still recorded as lines, which keeps the count at 41 and the
        // indices valid.
        ASSERT_EQ(lines.size(), 41u);
        for (int k = 1; k <= 40; ++k)
            EXPECT_EQ(lines[k].y2, lines[k].y1) << k;
        const auto texts = page.texts(1007);
        ASSERT_EQ(texts.size(), 5u);
        // The high-frequency term enters the numerator only, so a zero divisor still gives 0.
        EXPECT_EQ(texts[1].text, QStringLiteral("  0.0%"));
        Page narrow;
        narrow.draw(*r, 0);
        EXPECT_EQ(narrow.texts(1007)[1].text, QStringLiteral("  0.0%"));
    }
}

TEST(InputPage, CurrentSpectrumSharesTheVoltageLayout)
{
    const auto r = fixedRecord();
    Language lang(1);
    Page page;
    // Replaced before the drawing by an area smaller than the voltage's 376 × 176, so that a
    // layout computed from its own size would give other coordinates.
    page.areas[1007] = std::make_unique<RecordingArea>(300, 100);
    page.draw(*r, 0);
    const auto lines = page.dc(1007).lines();
    ASSERT_EQ(lines.size(), 41u);
    // The baseline runs over its own width, the bars and texts stand where the voltage's do.
    EXPECT_EQ(lines[0].x2, 295);
    EXPECT_EQ(lines[0].y1, 151);
    // x = 344 lies beyond this area's width of 300, which proves the pitch comes from the voltage
    // area.
    EXPECT_EQ(lines[40].x1, 32 + 39 * 8);
    EXPECT_EQ(lines[2].y2, 5);
    EXPECT_EQ(page.texts(1007)[0].x, 272);
}

TEST(InputPage, WideBandChangesOnlyTheCurrentFigures)
{
    const auto r = fixedRecord();
    Page narrow, wide;
    narrow.draw(*r, 0);
    wide.draw(*r, 1);
    // Two areas count as equal if their calls match one by one in operation, coordinates, text and
    // pen. The text background is not compared.
    auto same = [&](int id) {
        const auto &a = narrow.dc(id).calls();
        const auto &b = wide.dc(id).calls();
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].op != b[i].op || a[i].x != b[i].x || a[i].y != b[i].y || a[i].x2 != b[i].x2 ||
                a[i].y2 != b[i].y2 || a[i].text != b[i].text || !(a[i].pen == b[i].pen))
                return false;
        return true;
    };
    for (int id : {1000, 1002, 1004, 1006})
        EXPECT_TRUE(same(id)) << id;
    // The voltage and the current share the plot 1005, so that area differs although only its
    // current trace moves.
    for (int id : {1001, 1003, 1008, 1009, 1005, 1007})
        EXPECT_FALSE(same(id)) << id;

    const auto tn = narrow.texts(1009), tw = wide.texts(1009);
    ASSERT_EQ(tn.size(), tw.size());
    // Text 4 is the current sensitivity, the only one of the nine that depends on the ripple.
    for (std::size_t i = 0; i < tn.size(); ++i)
        EXPECT_EQ(tn[i].text == tw[i].text, i != 4) << i;

    const auto in = narrow.texts(1007), iw = wide.texts(1007);
    // Text 1 is the THD percentage; the title and the axis labels stay.
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(in[i].text == iw[i].text, i != 1) << i;

    // The traces: the voltage is unchanged; the current scale grows with the ripple on sample 0,
    // which stays the top of the plot, so every other sample off the zero line moves.
    const auto ln = narrow.dc(1005).lines(), lw = wide.dc(1005).lines();
    ASSERT_EQ(ln.size(), lw.size());
    for (std::size_t i = 0; i < 5 + 511; ++i)
        ASSERT_EQ(ln[i].y2, lw[i].y2) << i;
    const std::size_t c0 = 5 + 511;
    for (int i = 1; i < 512; ++i) {
        const int k = i % 256;
        // Sample 1 takes no ripple but shrinks with the scale: 0.02 / 0.5 × 78 = 3.1 becomes 0.02
        // / 0.6061 × 78 = 2.6, so 3 pixels turn into 2. Sample 0 stays at the top, and zero
        // samples stay on the line.
        const bool moves = k == 128 || k == 1 || k == 64;
        EXPECT_EQ(ln[c0 + i - 1].y2 != lw[c0 + i - 1].y2, moves) << i;
    }
}

// Converting a NaN, an infinity or an out-of-range float to int is undefined in C++, so such
// values have to be caught before they become coordinates.
TEST(InputPage, HostileRecordValuesStayOnTheSurface)
{
    auto r = fixedRecord();
    r->Vrms = 0.0f;
    r->Vp = std::numeric_limits<float>::infinity();
    r->peakPhase = std::nanf("");
    r->inputVoltageWave[3] = std::nanf("");
    r->inputCurrentWave[5] = -std::numeric_limits<float>::infinity();
    // Its square is beyond the range of a float, which puts the THD sum to the test as well as the
    // bar scale.
    r->inputCurrentHarmonics[9] = 3.0e38f;
    r->inputVoltageHarmonics[9] = -5.0f;
    Page page;
    page.draw(*r, 1);
    // Without volts there is no divisor for the power factor, so dashes stand in for a number.
    EXPECT_EQ(page.texts(1003)[0].text, QStringLiteral("  ---"));
    EXPECT_EQ(page.cursorIndex, 0);
    for (auto &[id, area] : page.areas)
        for (const auto &l : area->surface().lines()) {
            EXPECT_LE(std::abs(l.y2), 2000000) << id;
            EXPECT_LE(std::abs(l.x2), 2000000) << id;
        }
}

namespace {
// An area that notes, in a shared log, when it is drawn.
class LoggingArea : public RecordingArea {
public:
    // Holds the log by reference, so the log has to outlive the area.
    LoggingArea(int id, std::vector<int> &log) : RecordingArea(300, 170), id(id), log(log) {}
    Surface &begin() override
    {
        log.push_back(id);
        return RecordingArea::begin();
    }

private:
    int id;
    std::vector<int> &log;
};
} // namespace

TEST(InputPage, AreasAreDrawnInPageOrder)
{
    std::vector<int> log;
    // Owns the areas; PageAreas is given references to them, so this map must live until the
    // drawing is over.
    std::map<int, std::unique_ptr<LoggingArea>> a;
    PageAreas areas;
    for (int id : FindPage(PageInput)->controls)
        if (AreaClientSize(id).isValid()) {
            a[id] = std::make_unique<LoggingArea>(id, log);
            areas.add(id, *a[id]);
        }
    const auto r = fixedRecord();
    int cursor = 0;
    DrawInputPage(areas, PageContext{*r, 0, 0, cursor});
    // The order is not numerical: both 1008 and the text panel 1009 come before the plot 1005.
    EXPECT_EQ(log, (std::vector<int>{1000, 1001, 1002, 1003, 1004, 1008, 1009, 1005, 1006, 1007}));
    for (auto &[id, area] : a)
        EXPECT_FALSE(area->isOpen()) << id;
}

TEST(InputPage, ValueBoxesRoundTiesAndKeepANegativeZeroAsPrintfDoes)
{
    auto r = fixedRecord();
    r->Vrms = 230.25f; // an exact tie in binary: printf's "%5.1f" gives 230.2
    r->Power = -0.0f;
    // 50.125 is exact in binary, hence a true tie that goes to the even digit: 50.12.
    r->Freq = 50.125f;
    Language lang(1);
    Page page;
    page.draw(*r, 0);
    ExpectTexts(page.texts(1000), {{25, 1, "230.2V", kRed}}, "1000");
    ExpectTexts(page.texts(1002), {{25, 1, "-0.00W", kRed}}, "1002");
    ExpectTexts(page.texts(1004), {{25, 1, "50.12Hz", kRed}}, "1004");
}
