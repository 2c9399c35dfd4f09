/*
 * Checks the page that shows the inrush after switching on: two traces of 525 samples, their peaks
 * and peak times, and a cursor with a readout box. Tests build a record with fixedRecord, set the
 * page's cursorIndex before drawing where it matters, and read the recorded calls back by control
 * id. The plot is drawn in a fixed order of grid, voltage, current and cursor, which the constants
 * kVoltage, kCurrent and kCursor turn into line indices. Out-of-range cursors and unusable samples
 * are drawn as well, and a last test renders simulated ballasts to real images.
 */
#include "control/DisplayPage.h"
#include "pages/InputStartPage.h"
#include "platform/Language.h"
#include "platform/RecordingSurface.h"
#include "platform/ui/Canvas.h"
#include "tests/pages_fixture.h"
#include "tests/pages_rendering.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

using namespace pagesfixture::colours;
using pagesfixture::Language;

using Text = RecordingSurface::Text;
using Line = RecordingSurface::Line;

// The record the expectations below are worked out from: the voltage peak negative at sample 20,
// the inrush peak at sample 60.
std::unique_ptr<TestRecord> fixedRecord()
{
    auto r = std::make_unique<TestRecord>();
    ResetTestRecord(*r);
    r->inStartVp = 320.0f;
    r->inStartAp = 12.5f;
    // Times are in milliseconds, a sample number times a step of about 0.0853 ms: sample 20 is at
    // 1.7 ms and sample 60 at 5.1 ms.
    r->inStartVpTime = static_cast<float>(20 * 0.08532423208191126);
    r->inStartApTime = static_cast<float>(60 * 0.08532423208191126);
    // The stored peak is a magnitude, 320, while the sample is negative. The trace therefore has
    // to go down from the zero line although the peak is positive.
    r->inStartVoltageWave[20] = -320.0f;
    r->inStartVoltageWave[100] = 160.0f;
    r->inStartCurrentWave[60] = 12.5f;
    r->inStartCurrentWave[61] = -6.25f;
    // 524 is the last of the 525 samples, so it tests the right end of the trace and of the
    // cursor's range.
    r->inStartCurrentWave[524] = 3.125f;
    r->sectionFlags = SectionInputStart;
    return r;
}

struct Page : pagesfixture::RecordedPage {
    Page() : RecordedPage(PageInputStart) {}
};

void expectText(const Text &t, int x, int y, const char *text, Rgb color)
{
    // Adds the expected text to each failure message, since this helper is shared by boxes, labels
    // and the cursor readout.
    SCOPED_TRACE(text);
    EXPECT_EQ(t.text, QString::fromUtf8(text));
    EXPECT_EQ(t.x, x);
    EXPECT_EQ(t.y, y);
    EXPECT_EQ(t.color, color);
}

// The plot's client is 756 × 396: divisions of 96 pixels, the zero line at 197.
constexpr int kW = 756, kH = 396, kZero = 197;
// Grid 5, voltage 525, current 525, cursor 1: the lines of the plot in drawing order, a trace's
// line i ending at sample i.
constexpr std::size_t kVoltage = 5, kCurrent = kVoltage + 525, kCursor = kCurrent + 525;

} // namespace

TEST(InputStartPage, ValueBoxesAndLabelsInBothLanguages)
{
    const auto r = fixedRecord();
    struct Label {
        int id, x;
        const char *text;
        Rgb color;
    };
    const Label english[] = {{1025, 5, "Vp", kTeal},
                             {1026, 0, "Time to Vp", kTeal},
                             {1027, 5, "Ap", kBlue},
                             {1028, 20, "Time to Ap", kBlue}};
    const Label chinese[] = {{1025, 5, "电压峰值", kTeal},
                             {1026, 0, "电压达到峰值时间", kTeal},
                             {1027, 5, "电流峰值", kBlue},
                             {1028, 0, "电流达到峰值时间", kBlue}};
    // 0 selects Chinese and 1 English. The value boxes are the same in both, so they are checked
    // inside the loop against one list.
    for (int lang : {0, 1}) {
        Language guard(lang);
        Page page;
        page.draw(*r);
        const std::pair<int, const char *> boxes[] = {
            {1029, "320.0V"}, {1030, "  1.7ms"}, {1031, "12.500A"}, {1032, "  5.1ms"}};
        for (const auto &[id, text] : boxes) {
            const auto texts = page.texts(id);
            // The size is asserted first, as reading texts[0] of an empty list would be undefined.
            ASSERT_EQ(texts.size(), 1u) << id;
            expectText(texts[0], 25, 1, text, kRed);
            EXPECT_EQ(texts[0].mode, BackgroundMode::Transparent);
        }
        // Both arrays have to keep the same length: otherwise the conditional would yield a
        // pointer, and the range loop would not compile.
        for (const Label &l : lang ? english : chinese) {
            const auto texts = page.texts(l.id);
            ASSERT_EQ(texts.size(), 1u) << l.id;
            expectText(texts[0], l.x, 1, l.text, l.color);
            EXPECT_EQ(texts[0].mode, BackgroundMode::Transparent);
        }
    }
}

TEST(InputStartPage, GridAndBothTracesScaledToTheirOwnPeaks)
{
    const auto r = fixedRecord();
    Page page;
    // The cursor is put on a known sample ahead of drawing, because it adds the last line counted
    // below.
    page.cursorIndex = 60;
    page.draw(*r);
    const RecordingSurface &dc = page.dc(1024);
    ASSERT_EQ(dc.width(), kW);
    ASSERT_EQ(dc.height(), kH);
    const auto lines = dc.lines();
    ASSERT_EQ(lines.size(), kCursor + 1);
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(lines[j].x1, 0);
        EXPECT_EQ(lines[j].x2, kW);
        EXPECT_EQ(lines[j].y1, 5 + 96 * j);
        EXPECT_EQ(lines[j].y2, 5 + 96 * j);
        EXPECT_EQ(lines[j].pen, (Pen{PenStyle::Dash, 1, kBlack}));
    }
    struct Trace {
        std::size_t first;
        Pen pen;
    };
    for (const Trace &t :
         {Trace{kVoltage, Pen{PenStyle::Solid, 1, kTeal}}, Trace{kCurrent, Pen{PenStyle::Solid, 1, kBlue}}}) {
        // It starts at the first sample and runs to x = trunc(i × W / 525).
        EXPECT_EQ(lines[t.first].x1, 0);
        // The first line of a trace starts and ends on sample 0, so it has no length. That is why
        // 525 samples give 525 lines, and why line i ends on sample i.
        EXPECT_EQ(lines[t.first].y1, kZero);
        for (int i = 0; i < 525; ++i) {
            const Line &l = lines[t.first + i];
            ASSERT_EQ(l.x2, i * kW / 525) << i;
            ASSERT_EQ(l.pen, t.pen) << i;
        }
        EXPECT_EQ(lines[t.first + 524].x2, 754); // the last sample, just short of the edge
    }
    // The voltage's peak magnitude lies one division from the zero line, the current's two.
    EXPECT_EQ(lines[kVoltage + 20].y2, kZero + 96);
    EXPECT_EQ(lines[kVoltage + 100].y2, kZero - 48);
    EXPECT_EQ(lines[kVoltage + 21].y2, kZero);
    // The current uses two divisions, 192 pixels, for its peak of 12.5 A. Half of that with a
    // negative sign is 96 down, and a quarter is 48 up.
    EXPECT_EQ(lines[kCurrent + 60].y2, kZero - 192);
    EXPECT_EQ(lines[kCurrent + 61].y2, kZero + 96);
    EXPECT_EQ(lines[kCurrent + 524].y2, kZero - 48);
    // The pen selected at the start has to be put back after the last line.
    EXPECT_EQ(dc.currentPen(), RecordingSurface::defaultPen());
}

TEST(InputStartPage, CursorAndItsBoxAtEveryIndex)
{
    const auto r = fixedRecord();
    struct Case {
        int cursorIndex;
        int sample, x, top;
        const char *time, *current;
    };
    // x = trunc(k / q) with q = 525 / 756 in single precision; an index outside 0..524 (from
    // another page or a garbled record) is held to the samples there are.
    const Case cases[] = {
        {60, 60, 86, kZero - 192, "  5.1(ms)", "12.500(A)"},
        {61, 61, 87, kZero + 96, "  5.2(ms)", "-6.250(A)"},
        {0, 0, 0, kZero, "  0.0(ms)", "0.000(A)"},
        {524, 524, 754, kZero - 48, " 44.7(ms)", "3.125(A)"},
        {525, 524, 754, kZero - 48, " 44.7(ms)", "3.125(A)"},
        {711, 524, 754, kZero - 48, " 44.7(ms)", "3.125(A)"},
        {-28, 0, 0, kZero, "  0.0(ms)", "0.000(A)"},
        {INT_MIN, 0, 0, kZero, "  0.0(ms)", "0.000(A)"},
    };
    // An index is limited before it is used for the position, the height and both texts, so 525
    // and 711 give the same picture as 524, and the negative ones the same as 0. For a valid index
    // such as 61, x = 61 × 1.44 = 87.84, cut to 87.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cursorIndex);
        Page page;
        page.cursorIndex = c.cursorIndex;
        page.draw(*r);
        const RecordingSurface &dc = page.dc(1024);
        const auto lines = dc.lines();
        ASSERT_EQ(lines.size(), kCursor + 1);
        const Line &cursor = lines[kCursor];
        EXPECT_EQ(cursor.x1, c.x);
        EXPECT_EQ(cursor.x2, c.x);
        // The cursor starts at the bottom row of the client, 395.
        EXPECT_EQ(cursor.y1, kH - 1);
        // It ends on the current trace, not on the voltage: at sample 60 that is the peak, two
        // divisions above the zero line.
        EXPECT_EQ(cursor.y2, c.top);
        EXPECT_EQ(cursor.pen, (Pen{PenStyle::Solid, 2, kBlack}));
        // Drawing leaves the cursor where it was: only the readout moves it.
        EXPECT_EQ(page.cursorIndex, c.cursorIndex);

        std::vector<RecordingSurface::Call> boxes;
        for (const auto &call : dc.calls())
            if (call.op == RecordingSurface::Op::Rectangle)
                boxes.push_back(call);
        // Exactly one rectangle may be drawn, which makes boxes[0] the readout box.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].x, 330);
        EXPECT_EQ(boxes[0].y, 10);
        EXPECT_EQ(boxes[0].x2, 430);
        EXPECT_EQ(boxes[0].y2, 60);
        EXPECT_EQ(boxes[0].pen, (Pen{PenStyle::Solid, 2, kBlack}));

        const auto texts = dc.texts();
        ASSERT_EQ(texts.size(), 2u);
        // The readout shows the time first and the current below it. For index 524 the time is 524
        // × 0.0853 = 44.7 ms.
        expectText(texts[0], 350, 15, c.time, kBlack);
        expectText(texts[1], 350, 35, c.current, kBlack);
        for (const Text &t : texts)
            EXPECT_EQ(t.background, kWhite);
    }
}

TEST(InputStartPage, CursorOnThePeakShowsTheTimeOfTheValueBox)
{
    const auto r = fixedRecord();
    Page page;
    page.cursorIndex = 60;
    page.draw(*r);
    // The value box takes its time from the record's stored peak time, while the cursor works its
    // own out from the sample index. On the same sample both have to agree to the printed digit.
    const QString box = page.texts(1032)[0].text;
    const QString cursor = page.texts(1024)[0].text;
    EXPECT_EQ(box, QStringLiteral("  5.1ms"));
    EXPECT_EQ(cursor, QStringLiteral("  5.1(ms)"));
}

TEST(InputStartPage, AMissingSignalLiesOnTheZeroLine)
{
    // A voltage below 20 V or a current below 0.02 A is stored as a zero trace with peak 0; a
    // garbled document may also carry a zero peak with samples, or samples that are no numbers.
    struct Case {
        const char *what;
        float vp, ap;
        bool voltageFlat, currentFlat;
    };
    const Case cases[] = {
        {"no voltage", 0.0f, 12.5f, true, false},
        {"no current", 320.0f, 0.0f, false, true},
        {"neither", 0.0f, 0.0f, true, true},
        {"peaks that are no numbers", std::nanf(""), std::nanf(""), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The waves keep their samples in each case and only the peaks change, so a flat trace
        // comes from the unusable peak and not from missing samples.
        auto r = fixedRecord();
        r->inStartVp = c.vp;
        r->inStartAp = c.ap;
        Page page;
        page.cursorIndex = 60;
        page.draw(*r);
        const auto lines = page.dc(1024).lines();
        ASSERT_EQ(lines.size(), kCursor + 1);
        // Tests the end point of each of a trace's 525 lines and stops at the first one off the
        // zero line.
        auto flat = [&](std::size_t first) {
            for (std::size_t i = first; i < first + 525; ++i)
                if (lines[i].y2 != kZero)
                    return false;
            return true;
        };
        EXPECT_EQ(flat(kVoltage), c.voltageFlat);
        EXPECT_EQ(flat(kCurrent), c.currentFlat);
        // The cursor ends on the current trace, so it drops to the zero line along with that
        // trace. In the row without voltage it must still reach the peak.
        EXPECT_EQ(lines[kCursor].y2 == kZero, c.currentFlat);
    }

    auto r = fixedRecord();
    // The cursor is placed on this sample, so the infinity enters both the trace and the height of
    // the cursor line.
    r->inStartCurrentWave[60] = std::numeric_limits<float>::infinity();
    r->inStartVoltageWave[3] = std::nanf("");
    // Scaled to a peak of 320 this is still about 10 to the power of 38, far outside the range of
    // an int, although the sample itself is finite.
    r->inStartVoltageWave[4] = -3.0e38f;
    Page page;
    page.cursorIndex = 60;
    page.draw(*r);
    for (const Line &l : page.dc(1024).lines()) {
        EXPECT_LE(std::abs(l.y2), 2000000);
        // Both ends are tested because a bad sample is the end of one line and the start of the
        // next.
        EXPECT_LE(std::abs(l.y1), 2000000);
    }
}

TEST(InputStartPage, RenderingOfSimulatedBallasts)
{
    pagesfixture::RenderSimulatedBallasts(
        PageInputStart, QStringLiteral("inputstart_page"), SectionInputStart,
        [](pagesfixture::ShownPage &shown, BallastKind, const QString &) {
            // Teal and blue show that the voltage and current traces reach the image, and the red
            // below stands for the text of the peak current box. Positions are not tested here.
            const QImage plot = shown.view.canvas(1024)->image();
            EXPECT_TRUE(pagesfixture::HasColor(plot, QColor(0, 128, 128)));
            EXPECT_TRUE(pagesfixture::HasColor(plot, QColor(0, 0, 255)));
            EXPECT_TRUE(pagesfixture::HasColor(shown.view.canvas(1031)->image(), QColor(255, 0, 0)));
        });
}
