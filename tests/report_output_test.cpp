// The output page of the report on a recording surface of an A4 sheet at 600 dpi.
//
// Frame: left 413, top 584, W 4130, H 5840. Recording metrics: heading L 158 and m 80, body L 133
// and m 67. The boxes start at T0 = 584 + 3 × 158 = 1058 and are q = 1195 apart, each
// h = 1195 - 146 = 1049 high, from xa to xb = 2891; the legends stand at 2891 + 2 × 67 = 3025.
#include "report/OutputReport.h"
#include "tests/report_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using reportfixture::Language;
using reportfixture::RecordedBody;
using reportfixture::solid;
using Line = RecordingSurface::Line;

std::unique_ptr<TestRecord> outputRecord()
{
    auto r = std::make_unique<TestRecord>();
    ResetTestRecord(*r);
    r->sectionFlags = SectionOutput;
    r->Vlrms = 100.0f;
    r->Vlp = 141.4f;
    r->Vlrmshf = 102.5f;
    r->Vlcfhf = 1.42f;
    // No filament current: its crest factor has no rms to divide by.
    r->Afrms = 0.0f;
    r->Afp = 0.2f;
    r->Afrmshf = 0.13f;
    r->Afcfhf = 1.40f;
    r->Alrms = 0.3f;
    r->Alp = 0.45f;
    r->Alrmshf = 0.31f;
    r->Alcfhf = 1.41f;
    r->Akrms = 0.32f;
    r->Akp = 0.48f;
    r->Akrmshf = 0.33f;
    r->Akcfhf = 1.42f;
    r->Pout = 28.9f;
    r->oscFreq = 45.14f;
    r->lampVoltageWaveA[0] = 800;
    r->lampVoltageWaveB[0] = 400;
    // Five counts are below the current scale's floor of 6: the scale becomes 1000.
    r->lampCurrentWaveA[10] = 5;
    r->cathodeCurrentWaveB[299] = 300;
    return r;
}

using Expected = std::vector<std::tuple<const char *, int, int>>;

TEST(OutputReport, LegendsOfTheFourBoxesInBothLanguages)
{
    const auto r = outputRecord();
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
    const auto r = outputRecord();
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

} // namespace
