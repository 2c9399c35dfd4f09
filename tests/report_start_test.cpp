// The start and input-start pages of the report on a recording surface of an A4 sheet at 600 dpi.
//
// Frame: left 413, top 584, W 4130, H 5840. Recording metrics: heading L 158 and m 80, body L 133
// and m 67. The boxes start at 1058, 1195 apart and 1049 high, from xa = 413 + 80 = 493 to 2891,
// so Wp = 2398 and a sample s lies at 493 + trunc(s / (500 / 2398 in single precision)).
#include "report/InputStartReport.h"
#include "report/StartReport.h"
#include "tests/report_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using reportfixture::kDash;
using reportfixture::Language;
using reportfixture::RecordedBody;
using reportfixture::solid;
using Line = RecordingSurface::Line;

constexpr int kBoxTop[4] = {1058, 2253, 3448, 4643};
constexpr int kBoxHeight = 1049;

std::unique_ptr<TestRecord> startRecord()
{
    auto r = std::make_unique<TestRecord>();
    ResetTestRecord(*r);
    r->sectionFlags = SectionStart;
    for (int i = 0; i < 500; ++i) {
        r->startVlWave[i] = 100.0f;
        // The filament current from sample 20, the lamp current from 150: preheated for 1.30 s.
        r->startAfWave[i] = i < 20 ? 0.0f : 0.2f;
        r->startAlWave[i] = i < 150 ? 0.0f : 0.3f;
        r->startAkWave[i] = 0.25f;
    }
    r->startVlWave[50] = 400.0f;
    // Exactly at the thresholds: 400 V switches to the 1000 V scale, 1.5 A to the 3 A scale.
    r->startVlPeak = 400.0f;
    r->startAfPeak = 1.5f;
    r->startAlPeak = 1.49f;
    r->startAkPeak = 0.5f;
    r->startVlPeakTime = 0.5f;
    // 2.5 s keeps the inset on the right; only a later peak moves it left.
    r->startAfPeakTime = 2.5f;
    r->startAlPeakTime = 2.51f;
    r->startAkPeakTime = 0.3f;
    return r;
}

using Expected = std::vector<std::tuple<const char *, int, int>>;

TEST(StartReport, LegendsWithScalesPeaksAndTimesInBothLanguages)
{
    const auto r = startRecord();
    const struct {
        int english;
        Expected texts;
    } cases[] = {
        {1,
         {{"Start Characteristics", 1358, 742},
          {"Lamp Voltage(rms)", 3025, 1191},
          {"Sensitivity: 200.00 V/Div", 3025, 1324},
          {"Peak Volt  : 400.0 V", 3025, 1457},
          {"Time", 3025, 1723},
          {"Sensitivity: 500  ms/Div", 3025, 1856},
          {"Time to Vp : 0.50 s", 3025, 1989},
          {"Filament Current(rms)", 3025, 2386},
          {"Sensitivity : 0.600 A/Div", 3025, 2519},
          {"Peak Current: 1.500 A", 3025, 2652},
          // The filament block alone writes "To" with a capital T.
          {"Time To Ap : 2.50 s", 3025, 3184},
          {"Lamp Current(rms)", 3025, 3581},
          {"Sensitivity : 0.300 A/Div", 3025, 3714},
          {"Peak Current: 1.490 A", 3025, 3847},
          {"Time to Ap : 2.51 s", 3025, 4379},
          {"Preheat time: 1.300 s", 3025, 4645},
          {"Cathode Current(rms)", 3025, 4776},
          {"Time to Ap : 0.30 s", 3025, 5574}}},
        {0,
         {{"启动特性", 2158, 742},
          {"灯管电压(有效值)", 3025, 1191},
          {"灵 敏 度： 200.00 伏/格", 3025, 1324},
          {"峰值电压： 400.0 伏", 3025, 1457},
          {"时间", 3025, 1723},
          {"灵 敏 度： 500  毫秒/格", 3025, 1856},
          {"达到峰值时间： 0.50 秒", 3025, 1989},
          {"灯丝电流(有效值)", 3025, 2386},
          {"灵 敏 度： 0.600 安/格", 3025, 2519},
          {"峰值电流： 1.500 安", 3025, 2652},
          {"达到峰值时间： 2.50 秒", 3025, 3184},
          {"灯管电流(有效值)", 3025, 3581},
          {"预热启动时间:  1.300秒", 3025, 4645},
          {"导入阴极电流(有效值)", 3025, 4776}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.english ? "English" : "Chinese");
        Language language(c.english);
        RecordedBody page;
        page.draw(DrawStartReport, *r);
        for (const auto &[text, x, y] : c.texts)
            page.expectText(text, x, y);
    }
}

bool hasLine(const std::vector<Line> &lines, int x1, int y1, int x2, int y2, const Pen &pen)
{
    for (const Line &l : lines)
        if (l.x1 == x1 && l.y1 == y1 && l.x2 == x2 && l.y2 == y2 && l.pen == pen)
            return true;
    return false;
}

TEST(StartReport, GridCurvesAndTheCursorAtSampleZero)
{
    Language language(1);
    const auto r = startRecord();
    RecordedBody page;
    page.draw(DrawStartReport, *r, 0, 0);
    const auto lines = page.dc.lines();
    for (int j = 0; j < 4; ++j) {
        const int top = kBoxTop[j];
        for (int i = 1; i <= 4; ++i)
            EXPECT_TRUE(hasLine(lines, 493, top + 209 * i, 2891, top + 209 * i, kDash)) << j << " row " << i;
        for (int i = 1; i <= 9; ++i)
            EXPECT_TRUE(hasLine(lines, 493 + 239 * i, top, 493 + 239 * i, top + kBoxHeight, kDash))
                << j << " column " << i;
    }
    // Box 1 on the 1000 V scale: 100 V is 104 units up, the 400 V of sample 50 (x 732) 419.
    const int bottom = kBoxTop[0] + kBoxHeight;
    EXPECT_TRUE(hasLine(lines, 493, bottom - 104, 497, bottom - 104, solid(3)));
    bool peak = false;
    for (const Line &l : lines)
        peak |= l.x2 == 732 && l.y2 == bottom - 419 && l.pen == solid(3);
    EXPECT_TRUE(peak);
    // The cursor on sample 0 stands on the left edge, from the curve down to the box's bottom.
    EXPECT_TRUE(hasLine(lines, 493, bottom - 104, 493, bottom, solid(3)));
    // Box 3 on the 1.5 A scale (its peak is just below the threshold): the 0.3 A from sample 150
    // on lie a fifth of the box up.
    const int bottom3 = kBoxTop[2] + kBoxHeight;
    EXPECT_TRUE(hasLine(lines, 1212, bottom3 - 209, 1217, bottom3 - 209, solid(3)));
}

TEST(StartReport, InsetsRightUnlessThePeakComesLate)
{
    const auto r = startRecord();
    Language language(1);
    RecordedBody page;
    page.draw(DrawStartReport, *r, 0, 0);
    const auto boxes = page.rectangles();
    // The four boxes, each followed by its inset.
    ASSERT_EQ(boxes.size(), 8u);
    const struct {
        int left, right, textX;
        const char *value;
    } insets[4] = {
        {1787, 2516, 1835, "100.0(V)"},
        {1787, 2516, 1835, "0.000(A)"},
        // Box 3 peaks after 2.5 s: its inset moves left, out of the way.
        {588, 1317, 636, "0.000(A)"},
        {1787, 2516, 1835, "0.250(A)"},
    };
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const int top = kBoxTop[j];
        EXPECT_EQ(boxes[2 * j].x, 493);
        EXPECT_EQ(boxes[2 * j].y, top);
        EXPECT_EQ(boxes[2 * j].x2, 2891);
        EXPECT_EQ(boxes[2 * j].y2, top + kBoxHeight);
        const auto &inset = boxes[2 * j + 1];
        EXPECT_EQ(inset.x, insets[j].left);
        EXPECT_EQ(inset.y, top + 104);
        EXPECT_EQ(inset.x2, insets[j].right);
        EXPECT_EQ(inset.y2, top + 419);
        EXPECT_EQ(inset.pen, solid(3));
        page.expectText(" 0.00(s)", insets[j].textX, top + 104 + 15);
        page.expectText(insets[j].value, insets[j].textX, top + 209 + 52);
    }
    // The insets' texts are drawn before the body font is chosen, in the heading's.
    EXPECT_EQ(page.text(QStringLiteral("100.0(V)")).font, page.frame.heading);
}

TEST(StartReport, ACursorPastTheCurvesIsHeldOnTheirLastSample)
{
    const auto r = startRecord();
    Language language(1);
    // An input-start test leaves the cursor up to sample 524.
    for (const auto &[cursor, time, x] :
         {std::tuple{524, " 4.99(s)", 2886}, std::tuple{-3, " 0.00(s)", 493}}) {
        RecordedBody page;
        page.draw(DrawStartReport, *r, 0, cursor);
        EXPECT_TRUE(page.dc.findText(QString::fromLatin1(time)).has_value()) << cursor;
        const int bottom = kBoxTop[3] + kBoxHeight;
        EXPECT_TRUE(hasLine(page.dc.lines(), x, bottom - 174, x, bottom, solid(3))) << cursor;
    }
    EXPECT_EQ(StartReportCursor(524), 499);
    EXPECT_EQ(StartReportCursor(-3), 0);
}

std::unique_ptr<TestRecord> inputStartRecord()
{
    auto r = std::make_unique<TestRecord>();
    ResetTestRecord(*r);
    r->sectionFlags = SectionInputStart;
    r->inStartVp = 311.0f;
    r->inStartVpTime = 5.03f;
    r->inStartAp = 14.68f;
    r->inStartApTime = 5.2f;
    r->inStartVoltageWave[100] = 311.0f;
    r->inStartCurrentWave[110] = 14.68f;
    return r;
}

TEST(InputStartReport, ValueRowInBothLanguages)
{
    const auto r = inputStartRecord();
    const struct {
        int english;
        Expected texts;
    } cases[] = {
        {1,
         {{"Input Start Characteristics", 958, 742},
          {"Vp", 813, 1058},
          {"Time to Vp", 1570, 1058},
          {"Ap", 2848, 1058},
          {"Time to Ap", 3491, 1058},
          {"   311.0(V)", 413, 1216},
          // The English voltage time stands 50 units right of the Chinese one.
          {"    5.0(ms)", 1380, 1216},
          {"14.680(A)", 2648, 1216},
          {"   5.2(ms)", 3381, 1216}}},
        {0,
         {{"    输入启动特性", 1758, 742},
          {"  电压峰值", 413, 1058},
          {"电压达到峰值时间", 1330, 1058},
          {"电流峰值", 2648, 1058},
          {"电流达到峰值时间", 3381, 1058},
          {"   311.0(V)", 413, 1216},
          {"    5.0(ms)", 1330, 1216},
          {"14.680(A)", 2648, 1216},
          {"   5.2(ms)", 3381, 1216}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.english ? "English" : "Chinese");
        Language language(c.english);
        RecordedBody page;
        page.draw(DrawInputStartReport, *r);
        for (const auto &[text, x, y] : c.texts)
            page.expectText(text, x, y);
        EXPECT_EQ(page.text(QStringLiteral("14.680(A)")).font, page.frame.bodyBold);
    }
}

// The box from xa = 413 + 2 × 67 = 547 to the right edge 4543, from T = 1590 to 5281: five lines
// 830 apart from 1774, the centre at 3434, sample i at 547 + trunc(i × 3996 / 525).
TEST(InputStartReport, OneWideBoxWithBothTracesOnTheirPeaks)
{
    Language language(1);
    auto r = inputStartRecord();
    RecordedBody page;
    page.draw(DrawInputStartReport, *r);
    const auto boxes = page.rectangles();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].x, 547);
    EXPECT_EQ(boxes[0].y, 1590);
    EXPECT_EQ(boxes[0].x2, 4543);
    EXPECT_EQ(boxes[0].y2, 5281);
    EXPECT_EQ(boxes[0].pen, solid(3));

    const auto lines = page.dc.lines();
    // Five grid lines, the voltage visiting all 525 samples from its start, the current 524.
    ASSERT_EQ(lines.size(), 5u + 525u + 524u);
    for (int j = 0; j < 5; ++j)
        EXPECT_TRUE(hasLine(lines, 547, 1774 + 830 * j, 4543, 1774 + 830 * j, kDash)) << j;
    EXPECT_TRUE(hasLine(lines, 547, 3434, 547, 3434, solid(3))) << "the voltage's first visit";
    // The voltage peak one division up, the current peak two.
    bool voltagePeak = false, currentPeak = false;
    for (const Line &l : lines) {
        voltagePeak |= l.x2 == 1308 && l.y2 == 3434 - 830;
        currentPeak |= l.x2 == 1384 && l.y2 == 3434 - 1660;
    }
    EXPECT_TRUE(voltagePeak);
    EXPECT_TRUE(currentPeak);
    EXPECT_EQ(lines.back().x2, 547 + 524 * 3996 / 525);

    // Without an inrush peak the current's scale is 2 A: 1 A lies one division up.
    r->inStartAp = 0.0f;
    r->inStartCurrentWave[110] = 1.0f;
    page.draw(DrawInputStartReport, *r);
    bool oneAmpere = false;
    for (const Line &l : page.dc.lines())
        oneAmpere |= l.x2 == 1384 && l.y2 == 3434 - 830;
    EXPECT_TRUE(oneAmpere);
}

} // namespace
