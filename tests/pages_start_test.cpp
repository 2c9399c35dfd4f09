/*
 * Checks the start page, which shows four traces of 500 samples, 0.01 s apart, with a cursor and a
 * value box in each plot. Plots are areas 101 to 104, and the text area of a plot has the number 4
 * higher. A test builds the record, gives a Page its cursor index, draws and reads back texts and
 * lines in drawing order: grid, trace, cursor. Peaks and peak times come from their own record
 * fields, while the preheat time follows from the waves, so changing one does not move the other.
 * The last test renders simulated ballasts and also drags the cursor.
 */
#include "control/DisplayPage.h"
#include "pages/CursorReadout.h"
#include "pages/StartPage.h"
#include "platform/RecordingSurface.h"
#include "platform/ui/Canvas.h"
#include "tests/pages_fixture.h"
#include "tests/pages_rendering.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace pagesfixture::colours;

using pagesfixture::ExpectTexts;
using pagesfixture::Language;

// A cold start: the filament is heated from 0.20 s, the lamp voltage strikes at 0.35 s, the lamp
// ignites at 1.50 s and carries 0.42 A from there on; so the preheat time is 1.30 s.
std::unique_ptr<TestRecord> fixedRecord()
{
    auto r = std::make_unique<TestRecord>();
    ResetTestRecord(*r);
    // Index 20 is 0.20 s and index 150 is 1.50 s. The preheat time is worked out from these steps
    // in the filament and lamp currents.
    for (int i = 0; i < 500; ++i) {
        r->startVlWave[i] = i < 150 ? 250.0f : 100.0f;
        r->startAfWave[i] = i >= 20 ? 0.6f : 0.0f;
        r->startAlWave[i] = i >= 150 ? 0.42f : 0.0f;
        r->startAkWave[i] = i >= 20 ? 0.9f : 0.0f;
    }
    // The single peaks are written after the loop, which would otherwise overwrite them. Sample 35
    // is the strike at 0.35 s and sample 123 the filament peak at 1.23 s.
    r->startVlWave[35] = 399.9f;
    r->startAfWave[123] = 1.49f;
    r->startAkWave[400] = 1.2f;
    // The peak fields are set by hand, since the page prints them without searching the waves.
    // They have to agree with the samples above for the record to make sense.
    r->startVlPeak = 399.9f;
    r->startAfPeak = 1.49f;
    r->startAlPeak = 0.42f;
    r->startAkPeak = 1.2f;
    r->startVlPeakTime = 0.35f;
    r->startAfPeakTime = 1.23f;
    // The lamp current wave is flat from 1.50 s on, so this time is not tied to a highest sample.
    // It is exactly the limit at which the value box still stands at the right.
    r->startAlPeakTime = 2.5f;
    r->startAkPeakTime = 4.0f;
    r->sectionFlags = SectionStart;
    return r;
}

struct Page : pagesfixture::RecordedPage {
    // The cursor index is taken as given, also outside the 500 samples; limiting it is left to the
    // drawing, and the tests read the member back afterwards.
    explicit Page(int cursor) : RecordedPage(PageStart) { cursorIndex = cursor; }
};

} // namespace

TEST(StartPage, TextAreasInEnglish)
{
    const auto r = fixedRecord();
    Language lang(1);
    Page page(0);
    page.draw(*r);
    // The plot is five divisions high and ten wide. 100 V per division makes a full scale of 500
    // V, and 500 ms per division covers the 5 s of the 500 samples.
    ExpectTexts(page.texts(105),
                {{20, 2, "Lamp Voltage(rms)", kRed},
                 {40, 21, "Sensitivity:   100.00 V/Div", kRed},
                 {40, 40, "Peak Volt  :   399.9 V", kRed},
                 {20, 59, "Time", kRed},
                 {40, 78, "Sensitivity:  500 ms/Div", kRed},
                 {40, 97, "Time to Vp:  0.35 s", kRed}},
                "105");
    ExpectTexts(page.texts(106),
                {{20, 2, "Filament Current(rms)", kGreen},
                 {40, 21, "Sensitivity:  0.300 A/Div", kGreen},
                 {40, 40, "Peak  Cur  :  1.490 A", kGreen},
                 {20, 59, "Time", kGreen},
                 {40, 78, "Sensitivity:  500 ms/Div", kGreen},
                 {40, 97, "Time to Ap:  1.23 s", kGreen}},
                "106");
    // The preheat time is drawn last, although it shares row 59 with the word Time, to the right
    // of it. Later tests therefore find it with back() or at index 6.
    ExpectTexts(page.texts(107),
                {{20, 2, "Lamp Current(rms)", kBlue},
                 {40, 21, "Sensitivity:  0.300 A/Div", kBlue},
                 {40, 40, "Peak  Cur  :  0.420 A", kBlue},
                 {20, 59, "Time", kBlue},
                 {40, 78, "Sensitivity:  500 ms/Div", kBlue},
                 {40, 97, "Time to Ap:  2.50 s", kBlue},
                 {80, 59, "Preheat time:  1.300 s", kWhite}},
                "107");
    ExpectTexts(page.texts(108),
                {{20, 2, "Cathode Current(rms)", kPurple},
                 {40, 21, "Sensitivity:  0.300 A/Div", kPurple},
                 {40, 40, "Peak  Cur  :  1.200 A", kPurple},
                 {20, 59, "Time", kPurple},
                 {40, 78, "Sensitivity:  500 ms/Div", kPurple},
                 {40, 97, "Time to Ap:  4.00 s", kPurple}},
                "108");
}

TEST(StartPage, TextAreasInChinese)
{
    const auto r = fixedRecord();
    Language lang(0);
    Page page(0);
    page.draw(*r);
    ExpectTexts(page.texts(105),
                {{20, 2, "灯管电压(有效值)", kRed},
                 {40, 21, "灵  敏  度：     100.00 伏/格", kRed},
                 {40, 40, "峰值电压：     399.9 伏", kRed},
                 {20, 59, "时间", kRed},
                 {40, 78, "灵  敏  度：      500  毫秒/格", kRed},
                 {40, 97, "达到峰值时间： 0.35 秒", kRed}},
                "105");
    ExpectTexts(page.texts(106),
                {{20, 2, "灯丝电流(有效值)", kGreen},
                 {40, 21, "灵  敏  度：     0.300 安/格", kGreen},
                 {40, 40, "峰值电流：    1.490 安", kGreen},
                 {20, 59, "时间", kGreen},
                 {40, 78, "灵  敏  度：      500  毫秒/格", kGreen},
                 {40, 97, "达到峰值时间： 1.23 秒", kGreen}},
                "106");
    const auto lamp = page.texts(107);
    // The texts are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(lamp.size(), 7u);
    EXPECT_EQ(lamp[0].text, QStringLiteral("灯管电流(有效值)"));
    EXPECT_EQ(lamp[6].text, QStringLiteral("预热启动时间:1.300秒"));
    EXPECT_EQ(lamp[6].color, kWhite);
    EXPECT_EQ(lamp[6].x, 80);
    EXPECT_EQ(lamp[6].y, 59);
    // The cathode current's time division has one blank less.
    ExpectTexts(page.texts(108),
                {{20, 2, "导入阴极电流(有效值)", kPurple},
                 {40, 21, "灵  敏  度：     0.300 安/格", kPurple},
                 {40, 40, "峰值电流：    1.200 安", kPurple},
                 {20, 59, "时间", kPurple},
                 {40, 78, "灵  敏  度：     500  毫秒/格", kPurple},
                 {40, 97, "达到峰值时间： 4.00 秒", kPurple}},
                "108");
}

TEST(StartPage, FullScalesAtTheirThresholds)
{
    struct Case {
        float TestRecord::*peak;
        float value;
        int area;
        const char *sensitivity;
    };
    // A peak that reaches the limit switches to the coarser range: 399.9 V keeps 500 V full scale,
    // 400 V moves to 1000 V. For the currents 1.5 A moves from 1.5 A to 3 A full scale.
    // Comparisons with NaN are false, so a NaN peak stays on the finer range.
    const Case cases[] = {
        {&TestRecord::startVlPeak, 399.9f, 105, "Sensitivity:   100.00 V/Div"},
        {&TestRecord::startVlPeak, 400.0f, 105, "Sensitivity:   200.00 V/Div"},
        {&TestRecord::startAfPeak, 1.4999f, 106, "Sensitivity:  0.300 A/Div"},
        {&TestRecord::startAfPeak, 1.5f, 106, "Sensitivity:  0.600 A/Div"},
        {&TestRecord::startAlPeak, 1.5f, 107, "Sensitivity:  0.600 A/Div"},
        {&TestRecord::startAkPeak, 1.5f, 108, "Sensitivity:  0.600 A/Div"},
        {&TestRecord::startAkPeak, std::nanf(""), 108, "Sensitivity:  0.300 A/Div"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sensitivity);
        // Only the peak field is changed and the samples stay as they were, which shows that the
        // range follows the field.
        auto r = fixedRecord();
        (*r).*c.peak = c.value;
        Language lang(1);
        Page page(0);
        page.draw(*r);
        EXPECT_EQ(page.texts(c.area)[1].text, QString::fromLatin1(c.sensitivity));
        // A sample at the full scale reaches the top edge; 0 lies on the bottom edge.
        const StartTrace t = StartTraceOf(*r, c.area - 105);
        const int H = page.dc(c.area - 4).height();
        // Values are measured upwards from the bottom edge, so the y coordinate falls as the value
        // grows.
        EXPECT_EQ(StartValueY(H, t.fullScale, t.fullScale), 0);
        EXPECT_EQ(StartValueY(H, 0.0f, t.fullScale), H);
    }
}

TEST(StartPage, PlotGridTraceCursorAndBox)
{
    const auto r = fixedRecord();
    Page page(123);
    page.draw(*r);
    const RecordingSurface &dc = page.dc(101); // 436 × 117
    const auto lines = dc.lines();
    // 13 grid lines, 499 segments joining 500 samples, and the cursor as the last line. The
    // indices below depend on this order.
    ASSERT_EQ(lines.size(), 13u + 499u + 1u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].y1, (i + 1) * 23);
        EXPECT_EQ(lines[i].x2, 436);
        EXPECT_EQ(lines[i].pen, (Pen{PenStyle::Dash, 1, kBlack}));
    }
    for (int j = 0; j < 9; ++j) {
        EXPECT_EQ(lines[4 + j].x1, (j + 1) * 43);
        EXPECT_EQ(lines[4 + j].y2, 117);
    }
    // 250 V of 500 lies half way up; the strike of 399.9 V at sample 35 near the top.
    const auto &first = lines[13];
    EXPECT_EQ(first.x1, 0);
    // 117 × 250 / 500 = 58.5 is cut to 58 before it is taken from the height, which gives 59.
    EXPECT_EQ(first.y1, 117 - 58);
    EXPECT_EQ(first.pen, (Pen{PenStyle::Solid, 2, kRed}));
    // Segment 34 joins samples 34 and 35, so its end is the strike.
    EXPECT_EQ(lines[13 + 34].x2, 30); // sample 35 at trunc(35 / (500 / 436))
    // 117 × 399.9 / 500 is about 93.6, cut to 93.
    EXPECT_EQ(lines[13 + 34].y2, 117 - 93);
    EXPECT_EQ(lines[13 + 498].x2, 435);
    EXPECT_EQ(lines[13 + 498].y2, 117 - 23);
    // The cursor at sample 123, from the bottom up to the trace.
    const auto &cursor = lines.back();
    // 123 × 436 / 500 = 107.256 is cut to 107. The line starts on the lowest pixel row, 116, and
    // ends at the height of sample 123, where the voltage is 250 V.
    EXPECT_EQ(cursor.x1, 107);
    EXPECT_EQ(cursor.x2, 107);
    EXPECT_EQ(cursor.y1, 116);
    EXPECT_EQ(cursor.y2, 117 - 58);
    EXPECT_EQ(cursor.pen, (Pen{PenStyle::Solid, 2, kBlack}));

    int rectangles = 0;
    for (const auto &call : dc.calls())
        if (call.op == RecordingSurface::Op::Rectangle) {
            ++rectangles;
            // Time to Vp 0.35 s: the box stands at the right.
            EXPECT_EQ(call.x, 300);
            EXPECT_EQ(call.y, 10);
            EXPECT_EQ(call.x2, 400);
            EXPECT_EQ(call.y2, 60);
            EXPECT_EQ(call.pen, (Pen{PenStyle::Solid, 2, kBlack}));
        }
    EXPECT_EQ(rectangles, 1);
    // The box shows the sample under the cursor and not the peak. In area 102 the two agree,
    // because the filament peak lies on sample 123.
    ExpectTexts(dc.texts(), {{320, 15, " 1.23(s)", kBlack}, {320, 35, "250.0(V)", kBlack}}, "101");
    ExpectTexts(page.texts(102), {{320, 15, " 1.23(s)", kBlack}, {320, 35, "1.490(A)", kBlack}}, "102");
    EXPECT_EQ(page.dc(102).lines()[13].pen, (Pen{PenStyle::Solid, 2, kGreen}));
    EXPECT_EQ(page.dc(103).lines()[13].pen, (Pen{PenStyle::Solid, 2, kBlue}));
    EXPECT_EQ(page.dc(104).lines()[13].pen, (Pen{PenStyle::Solid, 2, kPurple}));
    EXPECT_EQ(dc.currentPen(), RecordingSurface::defaultPen());
}

TEST(StartPage, ValueBoxSideByTheTimeToPeak)
{
    struct Case {
        float time;
        int left;
    };
    // A peak after 2.5 s puts the box at the left; exactly 2.5 s keeps it at the right.
    const Case cases[] = {{2.5f, 300}, {2.51f, 100}, {0.0f, 300}, {4.99f, 100}, {std::nanf(""), 300}};
    // The limit is the middle of the 5 s axis. A peak in the right half sends the box to the left,
    // so that it does not cover the peak. A NaN time fails the comparison and leaves the box at
    // the right.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        auto r = fixedRecord();
        r->startAlPeakTime = c.time;
        Page page(0);
        page.draw(*r);
        const auto texts = page.texts(103);
        ASSERT_EQ(texts.size(), 2u);
        // The box is found by its first text, 20 pixels inside its left edge: 320 or 120.
        EXPECT_EQ(texts[0].x, c.left + 20);
        EXPECT_EQ(StartBoxLeft(c.time), c.left);
    }
}

TEST(StartPage, CursorFromAnyIndexStaysOnTheSamples)
{
    struct Case {
        int cursor;
        int x;
        const char *time;
    };
    // An input-start test can leave 524, a garbled document anything; the page draws the nearest
    // sample and leaves the index as it is.
    const Case cases[] = {{0, 0, " 0.00(s)"},      {1, 0, " 0.01(s)"},   {499, 435, " 4.99(s)"},
                          {524, 435, " 4.99(s)"},  {-28, 0, " 0.00(s)"}, {INT_MAX, 435, " 4.99(s)"},
                          {INT_MIN, 0, " 0.00(s)"}};
    const auto r = fixedRecord();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cursor);
        Page page(c.cursor);
        page.draw(*r);
        // One index serves all four plots, so the cursor and the time must agree in each.
        for (int area : {101, 102, 103, 104}) {
            const auto cursor = page.dc(area).lines().back();
            EXPECT_EQ(cursor.x1, c.x) << area;
            EXPECT_EQ(page.texts(area)[0].text, QString::fromLatin1(c.time)) << area;
        }
        // The limit applies to the drawing only; writing it back would change an index that the
        // page does not own alone.
        EXPECT_EQ(page.cursorIndex, c.cursor);
    }
}

TEST(StartPage, ExtremeSamplesDrawClamped)
{
    auto r = fixedRecord();
    const float wild[] = {std::nanf(""), INFINITY, -INFINITY, 3.4e38f, -3.4e38f};
    for (int i = 0; i < 500; ++i) {
        // The five values alternate, so neighbouring samples differ and segments run between
        // opposite limits. Cursor 3 falls on 3.4e38, which puts a very long number in the value
        // boxes.
        r->startVlWave[i] = r->startAfWave[i] = r->startAlWave[i] = r->startAkWave[i] = wild[i % 5];
    }
    // Infinite and NaN peaks and times go through the choice of range, the side of the box and the
    // number formats.
    r->startVlPeak = r->startAlPeakTime = INFINITY;
    r->startAfPeak = r->startAkPeakTime = std::nanf("");
    for (int english : {0, 1}) {
        Language lang(english);
        Page page(3);
        page.draw(*r);
        for (int area : {101, 102, 103, 104})
            for (const auto &l : page.dc(area).lines()) {
                // Offsets are limited to 1000000, and the plot height of at most 117 is added to
                // that; the bound of 1000200 leaves room for both.
                ASSERT_LE(std::abs(l.y1), 1000200) << area;
                ASSERT_LE(std::abs(l.y2), 1000200) << area;
            }
        EXPECT_EQ(page.texts(107).size(), 7u);
    }
}

TEST(StartPage, PreheatTimeOfNoIgnitionIsZero)
{
    auto r = fixedRecord();
    // Only the wave is cleared and startAlPeak keeps its 0.42, so the result of zero must come
    // from the samples. The filament still starts at 0.20 s, and without an ignition to measure
    // to, the time is 0 and not negative.
    for (float &a : r->startAlWave)
        a = 0.0f;
    Language lang(1);
    Page page(0);
    page.draw(*r);
    EXPECT_EQ(page.texts(107).back().text, QStringLiteral("Preheat time:  0.000 s"));
}

TEST(StartPage, RenderingOfSimulatedBallasts)
{
    // The healthy ballast's page also after a drag of the cursor.
    pagesfixture::RenderSimulatedBallasts(
        PageStart, QStringLiteral("start_page"), SectionStart,
        [](pagesfixture::ShownPage &shown, BallastKind kind, const QString &language) {
            EXPECT_EQ(shown.view.canvas(107)->background(), (Rgb{192, 192, 192}));
            EXPECT_TRUE(pagesfixture::HasColor(shown.view.canvas(107)->image(), QColor(255, 255, 255)));
            EXPECT_TRUE(pagesfixture::HasColor(shown.view.canvas(102)->image(), QColor(0, 128, 0)));
            if (kind == BallastKind::Healthy) {
                // The helper saves its own picture before it calls this check, so the drag can't
                // alter that one. The move is reported with the left button held, and the moved
                // cursor goes into a second picture for each language.
                shown.view.OnMouseMove(MouseLeft, QPoint(300, 200));
                const QString dragged = QStringLiteral("start_page_drag_%1.png").arg(language);
                EXPECT_TRUE(shown.picture().save(testsupport::outputDir() + dragged));
            }
        });
}
