// The output page and the input and output summary of the report on a recording surface of an A4
// sheet at 600 dpi.
//
// Frame: left 413, top 584, W 4130, H 5840. Recording metrics: heading L 158 and m 80, body L 133
// and m 67. The boxes start at T0 = 584 + 3 × 158 = 1058 and are q = 1195 apart, each
// h = 1195 - 146 = 1049 high, from xa to xb = 2891; the legends stand at 2891 + 2 × 67 = 3025.
#include "report/InputOutputSummary.h"
#include "report/OutputReport.h"
#include "tests/report_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using reportfixture::kDash;
using reportfixture::Language;
using reportfixture::Method;
using reportfixture::RecordedBody;
using reportfixture::solid;
using Line = RecordingSurface::Line;

using Expected = std::vector<std::tuple<const char *, int, int>>;

TEST(OutputReport, LegendsOfTheFourBoxesInBothLanguages)
{
    const auto r = reportfixture::OutputRecord();
    const struct {
        int english;
        Expected texts;
    } cases[] = {
        {1,
         {{"Steady State Characterictics", 1358, 742},
          {"Lamp Voltage", 3025, 1058},
          {"Vlrms  : 100.0(V)", 3025, 1324},
          {"Vlp    : 141.4(V) ", 3025, 1457},
          {"Vlcf   : 1.41 ", 3025, 1590},
          {"Vlhfrms: 102.5(V)", 3025, 1723},
          {"Vlcfhf : 1.42 ", 3025, 1856},
          {"Filament Current", 3025, 2253},
          {"Afrms  : 0.000(A)", 3025, 2519},
          {"Afp    : 0.200(A) ", 3025, 2652},
          {"Afcf   : *****", 3025, 2785},
          {"Afrmshf: 0.130(A)", 3025, 2918},
          {"Afcfhf : 1.40 ", 3025, 3051},
          // The current blocks start half a line higher.
          {"Lamp Current", 3025, 3448},
          {"Alrms  : 0.300(A)", 3025, 3647},
          {"Alp    : 0.450(A) ", 3025, 3780},
          {"Alcf   : 1.50 ", 3025, 3913},
          {"Alrmshf: 0.310(A)", 3025, 4046},
          {"Alcfhf : 1.41 ", 3025, 4179},
          {"Pout   : 28.9 (W)", 3025, 4312},
          {"Cathode Current", 3025, 4643},
          {"Akrms  : 0.320(A)", 3025, 4842},
          {"Akp    : 0.480(A) ", 3025, 4975},
          {"Akcf   : 1.50 ", 3025, 5108},
          {"Akrmshf: 0.330(A)", 3025, 5241},
          {"Akcfhf : 1.42 ", 3025, 5374},
          {"Freq   : 45.14(kHz)", 3025, 5507}}},
        {0,
         {{"稳态特性", 2158, 742},
          {"灯管电压", 3025, 1058},
          {"真有效值：100.0(V)", 3025, 1324},
          {"峰    值：141.4(V) ", 3025, 1457},
          {"波峰系数：1.41 ", 3025, 1590},
          {"单个最大高频波", 3025, 1723},
          {"真有效值：102.5(V)", 3025, 1856},
          {"波峰系数：1.42 ", 3025, 1989},
          {"灯丝电流", 3025, 2253},
          {"真有效值：0.000(A)", 3025, 2519},
          {"波峰系数：*****", 3025, 2785},
          {"单个最大高频波", 3025, 2918},
          {"波峰系数：1.40 ", 3025, 3184},
          // The sub-heading sits at 5L, 5.5L and 4.5L in the three kinds of block.
          {"灯管电流", 3025, 3448},
          {"真有效值：0.300(A)", 3025, 3647},
          {"单个最大高频波", 3025, 4179},
          {"真有效值：0.310(A)", 3025, 4312},
          {"波峰系数：1.41 ", 3025, 4445},
          {"输出功率：28.9 (W)", 3025, 4578},
          {"导入阴极电流", 3025, 4643},
          {"波峰系数：1.50 ", 3025, 5108},
          {"单个最大高频波", 3025, 5241},
          {"真有效值：0.330(A)", 3025, 5374},
          {"波峰系数：1.42 ", 3025, 5507},
          {"振荡频率：45.14(kHz)", 3025, 5663}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.english ? "English" : "Chinese");
        Language language(c.english);
        RecordedBody page;
        page.draw(DrawOutputReport, *r);
        for (const auto &[text, x, y] : c.texts)
            page.expectText(text, x, y);
        EXPECT_EQ(page.dc.texts().back().font, page.frame.body);
    }
}

TEST(OutputReport, BoxesAndStrokesAboveAndBelowTheCentreLines)
{
    Language language(1);
    const auto r = reportfixture::OutputRecord();
    RecordedBody page;
    page.draw(DrawOutputReport, *r);

    const auto boxes = page.rectangles();
    ASSERT_EQ(boxes.size(), 4u);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(boxes[j].x, 573);
        EXPECT_EQ(boxes[j].y, 1058 + 1195 * j);
        EXPECT_EQ(boxes[j].x2, 2891);
        EXPECT_EQ(boxes[j].y2, 1058 + 1195 * j + 1049);
        EXPECT_EQ(boxes[j].pen, solid(3));
    }

    // 300 separate strokes a box, black ANDed with the page, never joined to the one before.
    const auto lines = page.dc.lines();
    ASSERT_EQ(lines.size(), 1200u);
    const int centre[4] = {1583, 2778, 3973, 5168};
    for (const Line &l : lines) {
        EXPECT_EQ(l.pen, solid(2));
        EXPECT_EQ(l.mode, RasterMode::Mask);
    }
    const auto &calls = page.dc.calls();
    for (std::size_t i = 1; i < calls.size(); ++i) {
        if (calls[i].op == RecordingSurface::Op::LineTo) {
            EXPECT_EQ(calls[i - 1].op, RecordingSurface::Op::MoveTo) << "call " << i;
        }
    }
    // The lamp voltage's largest sample (800, its own scale) reaches 472 units above the centre
    // line, window B's 400 reaches half as far below; the next stroke starts afresh.
    EXPECT_EQ(lines[0].x1, 573);
    EXPECT_EQ(lines[0].y1, centre[0] - 472);
    EXPECT_EQ(lines[0].x2, 580);
    EXPECT_EQ(lines[0].y2, centre[0] + 236);
    EXPECT_EQ(lines[1].y1, centre[0]);
    EXPECT_EQ(lines[1].x1, 580);
    // Without a filament current the strokes lie on the centre line.
    for (int i = 300; i < 600; ++i) {
        EXPECT_EQ(lines[i].y1, centre[1]);
        EXPECT_EQ(lines[i].y2, centre[1]);
    }
    // Five counts on the floor's scale of 1000 are 2 units.
    EXPECT_EQ(lines[610].y1, centre[2] - 2);
    // The cathode current's last sample of window B is its own scale: the full gain below.
    EXPECT_EQ(lines[1199].y2, centre[3] + 472);
    EXPECT_EQ(page.dc.currentMode(), RasterMode::Copy) << "the mask mode stays on this page";
}

// The input and the output fixtures in one record.
std::unique_ptr<TestRecord> summaryRecord()
{
    auto r = reportfixture::InputRecord();
    const auto output = reportfixture::OutputRecord();
    r->Vlrms = output->Vlrms;
    r->Afrms = output->Afrms;
    r->Alrms = output->Alrms;
    r->Akrms = output->Akrms;
    r->Alp = output->Alp;
    r->Pout = output->Pout;
    r->oscFreq = output->oscFreq;
    std::copy_n(output->lampVoltageWaveA, 300, r->lampVoltageWaveA);
    std::copy_n(output->lampVoltageWaveB, 300, r->lampVoltageWaveB);
    std::copy_n(output->lampCurrentWaveA, 300, r->lampCurrentWaveA);
    std::copy_n(output->lampCurrentWaveB, 300, r->lampCurrentWaveB);
    r->sectionFlags = SectionInput | SectionOutput;
    return r;
}

// The summary's geometry: T0 = 584 + 4 × 158 = 1216, box height e = 1031, the output boxes at
// S = 3037 and U = 4542; the values at xb + m = 2958.
TEST(InputOutputSummary, HeadingsAndValuesInBothLanguages)
{
    const auto r = summaryRecord();
    const struct {
        int english;
        int wideBand;
        Expected texts;
    } cases[] = {
        {1,
         0,
         {// The heading a third of the way across, the English one ten widths left of that.
          {"Input & Output Characteristics Test Report", 776, 742},
          {"I.Input Characteristics", 413, 900},
          {"II.Output Characteristics", 413, 2563},
          {"Lamp Voltage Wave", 573, 2879},
          {"Lamp Current Wave", 573, 4384},
          {"Vrms: 220.5(V)", 2958, 1216},
          {"Vp  : 311.8(V)", 2958, 1349},
          {"Vthd: 2.2  %(IEC)", 2958, 1482},
          {"Arms: 0.125(A)", 2958, 1615},
          {"Ap  : 0.500(A)", 2958, 1748},
          {"Athd: 59.3 %(IEC)", 2958, 1881},
          {"Power:26.75(W)", 2958, 2014},
          {"PF  : 0.971", 2958, 2147},
          {"Freq: 50.00(Hz)", 2958, 2280},
          {"Vlrms: 100.0(V)", 2958, 3037},
          // The English page lists the lamp current before the filament current.
          {"Alrms: 0.300(A)", 2958, 3303},
          {"Afrms: 0.000(A)", 2958, 3569},
          {"Akrms: 0.320(A)", 2958, 3835},
          {"Pout : 28.9 (W)", 2958, 4101},
          {"Freq: 45.140(kHz)", 2958, 4808},
          {"Alcf: 1.50 ", 2958, 5074}}},
        {0,
         0,
         {{"输入输出特性综合报告", 1576, 742},
          {"一、输入特性", 413, 900},
          {"二、输出特性", 413, 2563},
          {"灯电压波形", 573, 2879},
          {"灯电流波形", 573, 4384},
          {"电压有效值:220.5(V)", 2958, 1216},
          {"电压峰值:  311.8(V)", 2958, 1349},
          {"电压总谐波:  2.2%(IEC)", 2958, 1482},
          {"电流有效值:0.125(A)", 2958, 1615},
          {"电流峰值:  0.500(A)", 2958, 1748},
          {"电流总谐波: 59.3%(IEC)", 2958, 1881},
          {"功    率:  26.75(W)", 2958, 2014},
          {"功率因数:  0.971", 2958, 2147},
          {"频    率:  50.00(Hz)", 2958, 2280},
          {"灯管电压:100.0(V)", 2958, 3037},
          // The Chinese page the filament current first, under its own label.
          {"灯丝电流:0.000(A)", 2958, 3303},
          {"灯管电流:0.300(A)", 2958, 3569},
          {"阴极电流:0.320(A)", 2958, 3835},
          {"输出功率: 28.9(W)", 2958, 4101},
          {"振荡频率:45.140(kHz)", 2958, 4808},
          {"灯管电流波峰比: 1.50", 2958, 5074}}},
        // Wide band changes the current THD alone: the current and the power factor stay.
        {1,
         1,
         {{"Arms: 0.125(A)", 2958, 1615}, {"Athd: 61.6 %(IEC)", 2958, 1881}, {"PF  : 0.971", 2958, 2147}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.english ? "English" : "Chinese");
        SCOPED_TRACE(c.wideBand ? "wide band" : "narrow band");
        Language language(c.english);
        RecordedBody page;
        page.draw(DrawInputOutputSummary, *r, c.wideBand);
        for (const auto &[text, x, y] : c.texts)
            page.expectText(text, x, y);
        EXPECT_EQ(
            page.text(c.english ? QStringLiteral("PF  : 0.971") : QStringLiteral("功率因数:  0.971")).font,
            page.frame.bodyBold);
    }
}

bool hasLine(const std::vector<Line> &lines, int x1, int y1, int x2, int y2, const Pen &pen)
{
    for (const Line &l : lines)
        if (l.x1 == x1 && l.y1 == y1 && l.x2 == x2 && l.y2 == y2 && l.pen == pen)
            return true;
    return false;
}

TEST(InputOutputSummary, BoxesWaveformsAndStrokes)
{
    Language language(1);
    const auto r = summaryRecord();
    for (int wideBand : {0, 1}) {
        SCOPED_TRACE(wideBand ? "wide band" : "narrow band");
        RecordedBody page;
        page.draw(DrawInputOutputSummary, *r, wideBand);
        const auto boxes = page.rectangles();
        ASSERT_EQ(boxes.size(), 3u);
        const int expected[3][4] = {
            {573, 1216, 2891, 2247}, {573, 3037, 2891, 4068}, {573, 4542, 2891, 5573}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(boxes[i].x, expected[i][0]);
            EXPECT_EQ(boxes[i].y, expected[i][1]);
            EXPECT_EQ(boxes[i].x2, expected[i][2]);
            EXPECT_EQ(boxes[i].y2, expected[i][3]);
            EXPECT_EQ(boxes[i].pen, solid(3));
        }
        const auto lines = page.dc.lines();
        // The input plot of the first input page with the box's height: lines 231 apart from 1267.
        for (int j = 0; j < 5; ++j)
            EXPECT_TRUE(hasLine(lines, 573, 1267 + 231 * j, 2891, 1267 + 231 * j, kDash)) << j;
        // The current as recorded in either band: its largest sample two divisions up.
        bool currentPeak = false;
        for (const Line &l : lines)
            currentPeak |= l.x1 == 573 && l.y1 == 1267 && l.pen == solid(3);
        EXPECT_TRUE(currentPeak);
        // The lamp voltage's first stroke with the gain of 463 around its centre line at 3553.
        EXPECT_TRUE(hasLine(lines, 573, 3553 - 463, 580, 3553 + 231, solid(3)));
        for (const Line &l : lines) {
            if (l.y1 >= 3037) {
                EXPECT_EQ(l.mode, RasterMode::Mask);
            }
        }
    }
}

TEST(InputOutputSummary, NoPowerFactorOrCrestFactorWithoutTheirDivisors)
{
    auto r = summaryRecord();
    r->Vrms = 0.0f;
    r->Power = 0.0f;
    r->Alrms = 0.0f;
    // Without output samples the traces lie on their centre lines, 3553 and 5058.
    std::fill_n(r->lampVoltageWaveA, 300, 0);
    std::fill_n(r->lampVoltageWaveB, 300, 0);
    std::fill_n(r->lampCurrentWaveA, 300, 0);
    const struct {
        int english;
        const char *pf, *crest;
    } cases[] = {{1, "PF  : 0.000", "Alcf: *****"}, {0, "功率因数:  0.000", "灯管电流波峰比:*****"}};
    for (const auto &c : cases) {
        Language language(c.english);
        RecordedBody page;
        page.draw(DrawInputOutputSummary, *r);
        page.expectText(c.pf, 2958, 2147);
        page.expectText(c.crest, 2958, 5074);
        for (const Line &l : page.dc.lines()) {
            if (l.mode != RasterMode::Mask)
                continue;
            const int centre = l.y1 < 4542 ? 3553 : 5058;
            EXPECT_EQ(l.y1, centre);
            EXPECT_EQ(l.y2, centre);
        }
    }
}

} // namespace
