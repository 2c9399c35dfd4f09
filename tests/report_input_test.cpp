// The two input pages of the report, drawn on a recording surface of an A4 sheet at 600 dpi.
//
// The frame of that sheet: left 413, top 584, right 4543, W 4130, H 5840, u 112. The recording
// surface measures a character-height font of em e as L = e + e/8 + e/16 and m = 3e/5: the
// heading (134) has L 158 and m 80, the body and the bold body (112) L 133 and m 67, the small body
// (86) L 101 and m 51.
#include "report/InputReport1.h"
#include "report/InputReport2.h"
#include "tests/report_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using reportfixture::kDash;
using reportfixture::Language;
using reportfixture::Method;
using reportfixture::RecordedBody;
using reportfixture::solid;
using Line = RecordingSurface::Line;

bool hasLine(const std::vector<Line> &lines, int x1, int y1, int x2, int y2, const Pen &pen)
{
    for (const Line &l : lines)
        if (l.x1 == x1 && l.y1 == y1 && l.x2 == x2 && l.y2 == y2 && l.pen == pen)
            return true;
    return false;
}

TEST(InputReport1, HeadingValueRowAndLegendsInBothLanguages)
{
    const auto r = reportfixture::InputRecord();
    const struct {
        int english;
        int wideBand;
        std::vector<std::tuple<const char *, int, int>> texts;
    } cases[] = {
        {1,
         0,
         {// The heading: the Chinese one's place less ten widths.
          {"Input Characteristics[Narrow Band](I)", 958, 742},
          {" Vrms", 733, 1058},
          {"Arms", 1730, 1058},
          {"Power", 2488, 1058},
          {"PF", 3301, 1058},
          {"Freq.", 3957, 1058},
          {"    220.5(V)", 413, 1216},
          {"  0.125(A)", 1490, 1216},
          {"26.75(W)", 2408, 1216},
          {" 0.971", 3141, 1216},
          {"50.00(Hz)", 3877, 1216},
          {"Voltage", 3025, 1590},
          {"Sensitivity :311.80 V/Div", 3025, 1736},
          {"Peak Voltage:311.8  V", 3025, 1882},
          {"Current", 3025, 2055},
          {"Sensitivity: 0.250 A/Div", 3025, 2201},
          {"Peak Current:0.500 A", 3025, 2348},
          {"Start Phase: 12.3 °", 3025, 2494},
          {"Peak  Phase: 85.0 °", 3025, 2640},
          {"End   Phase: 160.4°", 3025, 2787},
          {"Voltage Spec.", 3025, 3139},
          {"Vthd:    2.2%(IEC)", 3025, 3338},
          {"Vh3:    2.0%", 3025, 3538},
          {"Vh5:    1.0%", 3025, 3737},
          {"Vh7:    0.0%", 3025, 3937},
          {"Vh9:    0.0%", 3025, 4136},
          {"Current Spec.", 3025, 4555},
          {"Athd:   59.3%(IEC)", 3025, 4754},
          {"Ah3:   50.0%", 3025, 4954},
          {"Ah5:   30.0%", 3025, 5153},
          {"Ah7:   10.0%", 3025, 5353},
          {"Ah9:    4.0%", 3025, 5552},
          {"0", 698, 4038},
          {"K", 1634, 4038},
          {"39", 2726, 4038}}},
        {0,
         0,
         {{"输入特性[窄频](一)", 1758, 742},
          {"  电压真有效值", 413, 1058},
          {"电流真有效值", 1490, 1058},
          {"功    率", 2408, 1058},
          {"功率因数", 3141, 1058},
          {"频    率", 3877, 1058},
          {"    220.5(V)", 413, 1216},
          {"电压", 3025, 1590},
          {"格值:  311.80  伏/格", 3025, 1736},
          {"峰值:  311.8  伏", 3025, 1882},
          {"电流", 3025, 2055},
          {"格值:  0.250  安/格", 3025, 2201},
          {"峰值:  0.500  安", 3025, 2348},
          {"起始相位:  12.3 °", 3025, 2494},
          {"峰值相位:  85.0 °", 3025, 2640},
          {"终止相位:  160.4°", 3025, 2787},
          {"电压频谱", 3025, 3139},
          {"总 谐 波:    2.2%(IEC)", 3025, 3338},
          {"三次谐波:    2.0%", 3025, 3538},
          {"电流频谱", 3025, 4555},
          {"总 谐 波:   59.3%(IEC)", 3025, 4754},
          {"九次谐波:    4.0%", 3025, 5552}}},
        // Wide band: the heading, the current with its high-frequency part, the power factor
        // over that current, the current's scale with the ripple and its THD with Ihf squared.
        {1,
         1,
         {{"Input Characteristics[Wide Band](I)", 958, 742},
          {"  0.135(A)", 1490, 1216},
          {" 0.901", 3141, 1216},
          {"Sensitivity: 0.303 A/Div", 3025, 2201},
          {"Athd:   61.6%(IEC)", 3025, 4754}}},
        {0, 1, {{"输入特性[宽频](一)", 1758, 742}, {"  0.135(A)", 1490, 1216}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.english ? "English" : "Chinese");
        SCOPED_TRACE(c.wideBand ? "wide band" : "narrow band");
        Language language(c.english);
        RecordedBody page;
        page.draw(DrawInputReport1, *r, c.wideBand);
        for (const auto &[text, x, y] : c.texts)
            page.expectText(text, x, y);
        // The heading in its font, the value row bold, the legends in the body font.
        EXPECT_EQ(page.dc.texts()[0].font, page.frame.heading);
        EXPECT_EQ(page.text(QStringLiteral("    220.5(V)")).font, page.frame.bodyBold);
        EXPECT_EQ(page.dc.texts().back().font, page.frame.body);
    }
}

TEST(InputReport1, BoxesGridTracesAndBars)
{
    Language language(1);
    const auto r = reportfixture::InputRecord();
    RecordedBody page;
    page.draw(DrawInputReport1, *r);

    const auto boxes = page.rectangles();
    ASSERT_EQ(boxes.size(), 3u);
    const int expected[3][4] = {{547, 1590, 2891, 2812}, {547, 3006, 2891, 4228}, {547, 4422, 2891, 5644}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes[i].x, expected[i][0]);
        EXPECT_EQ(boxes[i].y, expected[i][1]);
        EXPECT_EQ(boxes[i].x2, expected[i][2]);
        EXPECT_EQ(boxes[i].y2, expected[i][3]);
        EXPECT_EQ(boxes[i].pen, solid(3));
    }

    const auto lines = page.dc.lines();
    // Five dashed lines 274 apart from 1651; the middle one is the zero line.
    for (int j = 0; j < 5; ++j)
        EXPECT_TRUE(hasLine(lines, 547, 1651 + 274 * j, 2891, 1651 + 274 * j, kDash)) << j;
    // The voltage peak (sample 64, x = 547 + 64 × 2344 / 512) one division above the zero line,
    // the largest current sample two divisions, -0.4 A 438 units below.
    EXPECT_TRUE(hasLine(lines, 547, 2199, 547, 2199, solid(3))) << "the voltage visits sample 0 too";
    bool voltagePeak = false, currentPeak = false, currentTrough = false;
    for (const Line &l : lines) {
        voltagePeak |= l.x2 == 840 && l.y2 == 1925;
        currentPeak |= l.x1 == 547 && l.y1 == 1651;
        currentTrough |= l.x2 == 1133 && l.y2 == 2637;
    }
    EXPECT_TRUE(voltagePeak);
    EXPECT_TRUE(currentPeak);
    EXPECT_TRUE(currentTrough);

    // The voltage spectrum: baseline at 4033, bars 52 apart from 731, 26 wide, the fundamental
    // at the full 977 and the 3rd harmonic (2 % of it) 19 high.
    EXPECT_TRUE(hasLine(lines, 605, 4033, 2833, 4033, solid(3)));
    EXPECT_TRUE(hasLine(lines, 783, 4033, 783, 4033 - 977, solid(26)));
    EXPECT_TRUE(hasLine(lines, 887, 4033, 887, 4033 - 19, solid(26)));
    EXPECT_TRUE(hasLine(lines, 731 + 39 * 52, 4033, 731 + 39 * 52, 4033, solid(26)));
    // The current spectrum's baseline stands 10 units lower in its box.
    EXPECT_TRUE(hasLine(lines, 605, 5459, 2833, 5459, solid(3)));
    EXPECT_TRUE(hasLine(lines, 783, 5459, 783, 5459 - 977, solid(26)));
    EXPECT_EQ(page.dc.currentPen(), RecordingSurface::defaultPen()) << "the pens are put back";
}

TEST(InputReport1, ThdSuffixAndFormulaFollowTheMethodText)
{
    const auto r = reportfixture::InputRecord();
    const struct {
        const char *method;
        const char *voltage, *current;
    } cases[] = {
        {"IEC", "Vthd:    2.2%(IEC)", "Athd:   59.3%(IEC)"},
        // Only the exact text selects IEC: by the CSA formula the current's THD is 51.0 %.
        {"iec", "Vthd:    2.2%(CSA)", "Athd:   51.0%(CSA)"},
        {"CSA", "Vthd:    2.2%(CSA)", "Athd:   51.0%(CSA)"},
    };
    Language language(1);
    for (const auto &c : cases) {
        Method method(c.method);
        RecordedBody page;
        page.draw(DrawInputReport1, *r);
        EXPECT_TRUE(page.dc.findText(QString::fromLatin1(c.voltage)).has_value()) << c.method;
        EXPECT_TRUE(page.dc.findText(QString::fromLatin1(c.current)).has_value()) << c.method;
    }
}

TEST(InputReport1, EmptyMeasurementsFallBack)
{
    Language language(1);
    auto r = reportfixture::InputRecord();
    for (int i = 0; i < 256; ++i)
        r->inputVoltageWave[i] = r->inputCurrentWave[i] = 0.0f;
    r->Vp = 0.0f;
    r->Vrms = 0.0f;
    // The spectrum's largest entry is its DC term: the percentages are relative to it.
    r->inputCurrentHarmonics[1] = 0.6f;
    RecordedBody page;
    page.draw(DrawInputReport1, *r);
    page.expectText("Sensitivity :500.00 V/Div", 3025, 1736);
    page.expectText("Sensitivity: 1.000 A/Div", 3025, 2201);
    page.expectText(" 0.000", 3141, 1216);
    page.expectText("Ah3:   25.0%", 3025, 4954);
    // Both traces lie on the zero line.
    for (const Line &l : page.dc.lines())
        if (l.pen == solid(3) && l.y1 != l.y2 && l.x1 < 2891 && l.y1 < 3006)
            ADD_FAILURE() << "a trace off the zero line at x " << l.x1;

    // The power factor of a record with neither current nor power is 0, not a NaN.
    r->Vrms = 220.0f;
    r->Arms = 0.0f;
    r->Armshf = 0.0f;
    r->Power = 0.0f;
    for (int wideBand : {0, 1}) {
        page.draw(DrawInputReport1, *r, wideBand);
        page.expectText(" 0.000", 3141, 1216);
    }
}

TEST(InputReport2, SummariesAndTableHeadingsInBothLanguages)
{
    const auto r = reportfixture::InputRecord();
    const struct {
        int english;
        int wideBand;
        std::vector<std::tuple<const char *, int, int>> texts;
    } cases[] = {
        {1,
         0,
         {{"Input Characteristics[Narrow Band](II)", 958, 742},
          {"Vrms:220.5(V)", 547, 1058},
          {"Arms:0.125(A)", 2612, 1058},
          {"VCF :1.41 ", 547, 1191},
          {"ACF :4.00 ", 2612, 1191},
          {"Vthd:2.2  %(IEC)", 547, 1324},
          {"Athd:59.3 %(IEC)", 2612, 1324},
          {"Voltage Spectrum", 547, 1590},
          {"Current Spectrum", 2612, 1590},
          {"K", 700, 1856},
          {"relat.", 1286, 1856},
          {"Vrmsk", 1923, 1856},
          {"Armsk", 3593, 1856},
          {"  mA/W", 4141, 1856}}},
        {0,
         0,
         {{"输入特性[窄频](二)", 1758, 742},
          {"电压真有效值：220.5(V)", 547, 1058},
          {"电流真有效值：0.125(A)", 2612, 1058},
          {"电压波峰比： 1.41", 547, 1191},
          {"电流波峰比： 4.00", 2612, 1191},
          {"电压总谐波：  2.2%(IEC)", 547, 1324},
          {"电流总谐波： 59.3%(IEC)", 2612, 1324},
          {"电压频谱", 547, 1590},
          {"电流频谱", 2612, 1590},
          {"谐波次数", 598, 1856},
          {"相对含量", 1235, 1856},
          {"绝对含量", 1872, 1856},
          {"毫安每瓦", 4141, 1856}}},
        // Wide band: the rms current and its crest factor stay without the high-frequency part,
        // the THD takes it in.
        {1,
         1,
         {{"Input Characteristics[Wide Band](II)", 958, 742},
          {"Arms:0.125(A)", 2612, 1058},
          {"ACF :4.00 ", 2612, 1191},
          {"Athd:61.6 %(IEC)", 2612, 1324}}},
        {0, 1, {{"输入特性[宽频](二)", 1758, 742}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.english ? "English" : "Chinese");
        SCOPED_TRACE(c.wideBand ? "wide band" : "narrow band");
        Language language(c.english);
        RecordedBody page;
        page.draw(DrawInputReport2, *r, c.wideBand);
        for (const auto &[text, x, y] : c.texts)
            page.expectText(text, x, y);
        // The Chinese headers of the two halves stand apart: find the current half's.
        int orderHeaders = 0;
        for (const auto &t : page.dc.texts())
            if (t.y == 1856 && (t.text == QStringLiteral("K") || t.text == QStringLiteral("谐波次数"))) {
                ++orderHeaders;
                EXPECT_TRUE(t.x == (c.english ? 700 : 598) || t.x == (c.english ? 2765 : 2663)) << t.x;
                EXPECT_EQ(t.font, page.frame.bodySmall);
            }
        EXPECT_EQ(orderHeaders, 2);
        const auto lines = page.dc.lines();
        ASSERT_EQ(lines.size(), 1u) << "the halves share only the divider";
        EXPECT_EQ(lines[0].x1, 2478);
        EXPECT_EQ(lines[0].y1, 1058);
        EXPECT_EQ(lines[0].x2, 2478);
        EXPECT_EQ(lines[0].y2, 5646);
        EXPECT_EQ(lines[0].pen, solid(1));
        EXPECT_TRUE(page.rectangles().empty());
    }
}

// The texts of row k in the order they are drawn: voltage order, current order, voltage and
// current relative content, current per watt, voltage and current absolute content.
std::vector<std::pair<QString, int>> tableRow(const RecordedBody &page, int k)
{
    std::vector<std::pair<QString, int>> row;
    for (const auto &t : page.dc.texts())
        if (t.y == 1856 + (k + 1) * 101)
            row.emplace_back(t.text, t.x);
    return row;
}

TEST(InputReport2, EveryOrderFromDcTo39)
{
    Language language(1);
    auto r = reportfixture::InputRecord();
    RecordedBody page;
    page.draw(DrawInputReport2, *r);
    using Row = std::vector<std::pair<QString, int>>;
    EXPECT_EQ(tableRow(page, 0), (Row{{" 0", 649},
                                      {" 0", 2714},
                                      {"  0.2%", 1235},
                                      {"  0.0%", 3128},
                                      {" 0.00", 4192},
                                      {"  0.4", 1872},
                                      {"0.000", 3593}}));
    EXPECT_EQ(tableRow(page, 1), (Row{{" 1", 649},
                                      {" 1", 2714},
                                      {"100.0%", 1235},
                                      {"100.0%", 3128},
                                      {" 7.93", 4192},
                                      {"220.5", 1872},
                                      {"0.212", 3593}}));
    EXPECT_EQ(tableRow(page, 3)[4].first, QStringLiteral(" 3.97"));
    EXPECT_EQ(tableRow(page, 39)[0].first, QStringLiteral("39"));
    EXPECT_TRUE(tableRow(page, 40).empty());

    // Without input power there is no current per watt; without a fundamental the relative
    // contents are the amplitudes × 100.
    r->Power = 0.0f;
    r->inputCurrentHarmonics[2] = 0.0f;
    page.draw(DrawInputReport2, *r);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(tableRow(page, k)[4].first, QStringLiteral(" 0.00")) << k;
    EXPECT_EQ(tableRow(page, 3)[3].first, QStringLiteral(" 15.0%"));
}

} // namespace
