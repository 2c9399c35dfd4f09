#include "control/DisplayPage.h"
#include "pages/CursorReadout.h"
#include "pages/ui/CVelkView.h"
#include "platform/RecordingSurface.h"
#include "platform/ui/Canvas.h"
#include "tests/pages_fixture.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pagesfixture::colours;

const Pen kInvertPen{PenStyle::Solid, 2, Rgb{255, 0, 0}};

std::unique_ptr<TestRecord> startRecord()
{
    auto r = std::make_unique<TestRecord>();
    ResetTestRecord(*r);
    for (int i = 0; i < 500; ++i) {
        r->startVlWave[i] = 250.0f;
        r->startAfWave[i] = r->startAlWave[i] = r->startAkWave[i] = 0.75f;
    }
    r->startVlWave[250] = 500.0f;
    r->startAlWave[250] = 0.123f;
    r->startVlPeak = 500.0f;
    r->startAfPeak = r->startAlPeak = r->startAkPeak = 0.75f;
    // The lamp voltage and the cathode current peak late, so their boxes stand at the left.
    r->startVlPeakTime = 2.51f;
    r->startAfPeakTime = 2.5f;
    r->startAlPeakTime = 0.1f;
    r->startAkPeakTime = 4.0f;
    for (int i = 0; i < 525; ++i)
        r->inStartCurrentWave[i] = 5.0f;
    r->inStartCurrentWave[262] = 10.0f;
    r->inStartCurrentWave[524] = -10.0f;
    r->inStartAp = 10.0f;
    return r;
}

// The plot areas of a page as recording areas at their real client sizes, with the cursor.
struct Plots {
    explicit Plots(int page, int cursor) : recorded(page) { recorded.cursorIndex = cursor; }
    bool drag(const TestRecord &record, int page, unsigned flags, int x, int y)
    {
        PageAreas given;
        for (auto &[id, area] : recorded.areas)
            given.add(id, *area);
        return CursorDrag(given, PageContext{record, 0, 0, recorded.cursorIndex}, page, flags, x, y);
    }
    int overlays() const
    {
        int n = 0;
        for (const auto &[id, area] : recorded.areas) {
            n += area->timesOverlaid();
            EXPECT_FALSE(area->isOpen()) << id;
        }
        return n;
    }
    pagesfixture::RecordedPage recorded;
};

// Every line of a drag is drawn in invert mode with the width-2 pen, and the mode and pen are put
// back afterwards.
void expectInvertingLines(const RecordingSurface &dc, std::size_t count)
{
    const auto lines = dc.lines();
    ASSERT_EQ(lines.size(), count);
    for (const auto &l : lines) {
        EXPECT_EQ(l.mode, RasterMode::Invert);
        EXPECT_EQ(l.pen.width, kInvertPen.width);
        EXPECT_EQ(l.x1, l.x2);
    }
    EXPECT_EQ(dc.currentMode(), RasterMode::Copy);
    EXPECT_EQ(dc.currentPen(), RecordingSurface::defaultPen());
}

// The readout's box drawn again as the page draws it: once, at its place, black frame of the
// page's cursor pen, in copy mode.
void expectBoxRedrawn(const RecordingSurface &dc, int left)
{
    std::vector<RecordingSurface::Call> boxes;
    for (const auto &call : dc.calls())
        if (call.op == RecordingSurface::Op::Rectangle)
            boxes.push_back(call);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].x, left);
    EXPECT_EQ(boxes[0].y, 10);
    EXPECT_EQ(boxes[0].x2, left + 100);
    EXPECT_EQ(boxes[0].y2, 60);
    EXPECT_EQ(boxes[0].pen, kCursorPen);
    EXPECT_EQ(boxes[0].mode, RasterMode::Copy);
}

} // namespace

TEST(CursorReadout, DragByPointerAndFlags)
{
    struct Case {
        int page;
        unsigned flags;
        int x, y;
        bool acts;
        int index;
    };
    // The start plots run from x = 10 to 450 in the view, the sample is (x - 10) / 440 × 500;
    // the input-start plot from x = 10 to 770 and y = 70 to 470, the sample (x - 10) / 760 × 525.
    // Without a move the cursor stays at 7.
    const Case cases[] = {
        {PageStart, MouseLeft, 230, 200, true, 250},
        {PageStart, MouseLeft, 11, 200, true, 1},
        {PageStart, MouseLeft, 449, 200, true, 498},
        {PageStart, MouseLeft, 10, 200, false, 7},
        {PageStart, MouseLeft, 450, 200, false, 7},
        {PageStart, MouseLeft, 600, 200, false, 7},
        // The start page knows no vertical bounds.
        {PageStart, MouseLeft, 230, 550, true, 250},
        {PageStart, MouseLeft | MouseShift, 230, 200, false, 7},
        {PageStart, MouseLeft | MouseControl, 230, 200, false, 7},
        {PageStart, MouseLeft | MouseAlt, 230, 200, false, 7},
        {PageStart, MouseLeft | MouseRight, 230, 200, false, 7},
        {PageStart, MouseLeft | MouseMiddle, 230, 200, false, 7},
        {PageStart, MouseLeft | MouseOtherButton, 230, 200, false, 7},
        {PageStart, MouseRight, 230, 200, false, 7},
        {PageStart, 0, 230, 200, false, 7},
        {PageInputStart, MouseLeft, 390, 270, true, 262},
        {PageInputStart, MouseLeft, 11, 270, true, 0},
        {PageInputStart, MouseLeft, 769, 270, true, 524},
        {PageInputStart, MouseLeft, 10, 270, false, 7},
        {PageInputStart, MouseLeft, 770, 270, false, 7},
        {PageInputStart, MouseLeft, 390, 70, false, 7},
        {PageInputStart, MouseLeft, 390, 470, false, 7},
        {PageInputStart, MouseLeft, 390, 71, true, 262},
        {PageInputStart, MouseLeft, 390, 469, true, 262},
        {PageInputStart, MouseLeft, 390, 20, false, 7},
        {PageInputStart, MouseLeft, 390, 500, false, 7},
        {PageInputStart, MouseLeft | MouseShift, 390, 270, false, 7},
        {PageInputStart, MouseLeft | MouseRight, 390, 270, false, 7},
    };
    const auto r = startRecord();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + ": " + std::to_string(c.flags) + " at " + std::to_string(c.x) +
                     "," + std::to_string(c.y));
        Plots plots(c.page, 7);
        EXPECT_EQ(plots.drag(*r, c.page, c.flags, c.x, c.y), c.acts);
        EXPECT_EQ(plots.recorded.cursorIndex, c.index);
        const std::vector<int> plotAreas =
            c.page == PageStart ? std::vector<int>{101, 102, 103, 104} : std::vector<int>{1024};
        EXPECT_EQ(plots.overlays(), c.acts ? static_cast<int>(plotAreas.size()) : 0);
        for (int id : plotAreas) {
            EXPECT_EQ(plots.recorded.areas[id]->timesOverlaid(), c.acts ? 1 : 0) << id;
            for (const auto &call : plots.recorded.dc(id).calls())
                EXPECT_NE(call.op, RecordingSurface::Op::Erase) << id;
        }
    }
}

TEST(CursorReadout, DragOnTheStartPageErasesTheOldCursorAndWritesIntoThePagesBox)
{
    const auto r = startRecord();
    Plots plots(PageStart, 7);
    // Drawn by the page first, which keeps each plot's picture before its cursor.
    plots.recorded.draw(*r);
    for (int id : {101, 102, 103, 104})
        EXPECT_EQ(plots.recorded.areas.at(id)->timesKept(), 1) << id;
    ASSERT_TRUE(plots.drag(*r, PageStart, MouseLeft, 230, 200));
    struct Area {
        int id;
        int textX; // the page's box is at the left (100) for a peak after 2.5 s, else at 300
        int oldTop, newTop;
        const char *value;
    };
    // 436 × 117 and 436 × 116: sample 7 at x 6, sample 250 at x 218; each line ends 2 pixels
    // below the trace. The voltage's peak of 500 V gives it the full scale of 1000 V.
    const Area areas[] = {
        {101, 120, 117 - 29 + 2, 117 - 58 + 2, "500.0(V)"},
        {102, 320, 116 - 58 + 2, 116 - 58 + 2, "0.750(A)"},
        {103, 320, 116 - 58 + 2, 116 - 9 + 2, "0.123(A)"},
        {104, 120, 116 - 58 + 2, 116 - 58 + 2, "0.750(A)"},
    };
    for (const Area &a : areas) {
        SCOPED_TRACE(a.id);
        const RecordingSurface &dc = plots.recorded.dc(a.id);
        // The old cursor's strip, its pen's width on each side, comes back from the picture
        // (not inverted again over the trace); the new cursor is drawn inverted.
        const int H = dc.height();
        using Rect = RecordingArea::Rect;
        EXPECT_EQ(plots.recorded.areas.at(a.id)->restored(), (std::vector<Rect>{Rect{6 - 2, 0, 6 + 3, H}}));
        expectInvertingLines(dc, 1);
        const auto lines = dc.lines();
        EXPECT_EQ(lines[0].x1, 218);
        EXPECT_EQ(lines[0].y1, H - 1);
        EXPECT_EQ(lines[0].y2, a.newTop);
        (void)a.oldTop;
        // The page's box, drawn again white inside, takes the old texts away, frame and all kept.
        expectBoxRedrawn(dc, a.textX - 20);
        const auto texts = dc.texts();
        ASSERT_EQ(texts.size(), 2u);
        const QString want[] = {QStringLiteral(" 2.50(s)"), QString::fromLatin1(a.value)};
        const int wantY[] = {15, 35};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(texts[i].text, want[i]) << i;
            EXPECT_EQ(texts[i].x, a.textX) << i;
            EXPECT_EQ(texts[i].y, wantY[i]) << i;
            EXPECT_EQ(texts[i].mode, BackgroundMode::Opaque) << i;
            EXPECT_EQ(texts[i].background, kWhite) << i;
            EXPECT_EQ(texts[i].color, kBlack) << i;
        }
    }
}

TEST(CursorReadout, AnOldCursorPastTheStartSamplesIsNotErased)
{
    const auto r = startRecord();
    for (int old : {500, 524, INT_MAX, -1, INT_MIN}) {
        SCOPED_TRACE(old);
        Plots plots(PageStart, old);
        ASSERT_TRUE(plots.drag(*r, PageStart, MouseLeft, 230, 200));
        EXPECT_EQ(plots.recorded.cursorIndex, 250);
        for (int id : {101, 102, 103, 104})
            expectInvertingLines(plots.recorded.dc(id), 1);
    }
    Plots last(PageStart, 499);
    ASSERT_TRUE(last.drag(*r, PageStart, MouseLeft, 230, 200));
    expectInvertingLines(last.recorded.dc(101), 2);
    EXPECT_EQ(last.recorded.dc(101).lines()[0].x1, 435);
    // Once the page has drawn it, such a cursor stands on the last sample, whose strip comes back.
    Plots drawn(PageStart, 524);
    drawn.recorded.draw(*r);
    ASSERT_TRUE(drawn.drag(*r, PageStart, MouseLeft, 230, 200));
    const int H = drawn.recorded.dc(101).height();
    EXPECT_EQ(drawn.recorded.areas.at(101)->restored(),
              (std::vector<RecordingArea::Rect>{RecordingArea::Rect{435 - 2, 0, 435 + 3, H}}));
    expectInvertingLines(drawn.recorded.dc(101), 1);
}

TEST(CursorReadout, ADragLeavesTheTracesUnderTheOldCursorAsThePageDrewThem)
{
    // The cursor on the lamp voltage's spike at sample 250, then dragged away: where it stood, the
    // plots read as on a page whose cursor never was there.
    const auto r = startRecord();
    pagesfixture::ShownPage onSpike(PageStart, *r, 250);
    pagesfixture::ShownPage elsewhere(PageStart, *r, 7);
    CVelkView &view = onSpike.view;
    QMouseEvent event(QEvent::MouseMove, QPointF(100, 200), view.mapToGlobal(QPointF(100, 200)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
    ASSERT_NE(view.state().cursorIndex, 250);
    for (int id : {101, 102, 103, 104}) {
        SCOPED_TRACE(id);
        const QImage dragged = view.canvas(id)->image();
        const QImage clean = elsewhere.view.canvas(id)->image();
        ASSERT_EQ(dragged.size(), clean.size());
        // Sample 250 at x 218; the page's box (x 80 to 420, y 10 to 60) is written again by the drag.
        for (int y = 61; y < dragged.height(); ++y)
            for (int x = 214; x <= 222; ++x)
                ASSERT_EQ(dragged.pixel(x, y), clean.pixel(x, y)) << x << ", " << y;
    }
}

TEST(CursorReadout, DragOnTheInputStartPageRunsFromTheZeroLine)
{
    struct Case {
        int old;
        float peak;
        std::size_t lines;
        int oldX, newTop;
        const char *value;
    };
    // 756 × 396: division 96, zero line 197; sample 262 at x 377 with the peak two divisions up.
    // A zero peak puts the cursor's top on the zero line; an old index past 524 is not erased.
    const Case cases[] = {
        {9, 10.0f, 2, 12, 197 - 192, "10.000(A)"},
        {9, 0.0f, 2, 12, 197, "10.000(A)"},
        {600, 10.0f, 1, 0, 197 - 192, "10.000(A)"},
        {-3, std::nanf(""), 1, 0, 197, "10.000(A)"},
    };
    const auto r0 = startRecord();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.old);
        auto r = std::make_unique<TestRecord>(*r0);
        r->inStartAp = c.peak;
        Plots plots(PageInputStart, c.old);
        ASSERT_TRUE(plots.drag(*r, PageInputStart, MouseLeft, 390, 270));
        const RecordingSurface &dc = plots.recorded.dc(1024);
        expectInvertingLines(dc, c.lines);
        const auto lines = dc.lines();
        for (const auto &l : lines)
            EXPECT_EQ(l.y1, 197);
        if (c.lines == 2) {
            EXPECT_EQ(lines[0].x1, c.oldX);
        }
        EXPECT_EQ(lines.back().x1, 377);
        EXPECT_EQ(lines.back().y2, c.newTop);
        expectBoxRedrawn(dc, 330);
        const auto texts = dc.texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1].y, 35);
        // 262 × 25/293 ms.
        EXPECT_EQ(texts[0].text, QStringLiteral(" 22.4(ms)"));
        EXPECT_EQ(texts[1].text, QString::fromLatin1(c.value));
        for (const auto &t : texts) {
            EXPECT_EQ(t.x, 350);
            EXPECT_EQ(t.mode, BackgroundMode::Opaque);
            EXPECT_EQ(t.background, kWhite);
        }
    }
}

TEST(CursorReadout, OtherPagesIgnoreTheDrag)
{
    const auto r = startRecord();
    for (int page : {0, int(PageInput), int(PageOutput), int(PageInputOutput), int(PageHarmonics), 99}) {
        Plots plots(PageStart, 7);
        EXPECT_FALSE(plots.drag(*r, page, MouseLeft, 230, 200)) << page;
        EXPECT_EQ(plots.recorded.cursorIndex, 7);
        EXPECT_EQ(plots.overlays(), 0);
    }
}

TEST(CursorReadout, ClickBesideTheStartPlotsStepsOneSample)
{
    struct Case {
        int page, cursor, x;
        int after;
        bool repaint;
    };
    const Case cases[] = {
        {PageStart, 100, 5, 99, true},
        {PageStart, 100, 600, 101, true},
        {PageStart, 100, 451, 101, true},
        {PageStart, 100, 9, 99, true},
        {PageStart, 100, 10, 100, false},
        {PageStart, 100, 450, 100, false},
        {PageStart, 100, 230, 100, false},
        // At 1 the cursor goes no further left, at 499 no further right; the page is still drawn.
        {PageStart, 1, 5, 1, true},
        {PageStart, 2, 5, 1, true},
        {PageStart, 0, 5, 0, true},
        {PageStart, 499, 600, 499, true},
        {PageStart, 498, 600, 499, true},
        // An index past the samples is first brought onto them.
        {PageStart, 524, 600, 499, true},
        {PageStart, 524, 5, 498, true},
        {PageStart, -28, 600, 1, true},
        {PageStart, INT_MIN, 5, 0, true},
        {PageStart, INT_MAX, 600, 499, true},
        {PageInputStart, 100, 5, 100, false},
        {PageOutput, 100, 600, 100, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.cursor) + " at " + std::to_string(c.x));
        int cursor = c.cursor;
        const QRect strip = CursorClick(c.page, cursor, c.x);
        EXPECT_EQ(cursor, c.after);
        EXPECT_EQ(!strip.isEmpty(), c.repaint);
        if (c.repaint) {
            EXPECT_EQ(strip, QRect(QPoint(c.after - 1, 450), QPoint(c.after, 499)));
        }
    }
}

TEST(CursorReadout, MouseFlagsOfButtonsAndKeys)
{
    struct Case {
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        unsigned flags;
    };
    const Case cases[] = {
        {Qt::LeftButton, Qt::NoModifier, MouseLeft},
        {Qt::LeftButton, Qt::ShiftModifier, MouseLeft | MouseShift},
        {Qt::LeftButton, Qt::ControlModifier, MouseLeft | MouseControl},
        {Qt::LeftButton, Qt::AltModifier, MouseLeft | MouseAlt},
        {Qt::LeftButton | Qt::RightButton, Qt::NoModifier, MouseLeft | MouseRight},
        {Qt::LeftButton | Qt::MiddleButton, Qt::NoModifier, MouseLeft | MouseMiddle},
        {Qt::LeftButton | Qt::BackButton, Qt::NoModifier, MouseLeft | MouseOtherButton},
        {Qt::NoButton, Qt::KeypadModifier, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CVelkView::MouseFlagsOf(c.buttons, c.modifiers), c.flags) << c.flags;
}

TEST(CursorReadout, TheViewGetsThePointerOverEveryArea)
{
    // The drag runs over the plots and the click beside them over the text areas: no control of
    // any page may keep the pointer from the view.
    const auto r = startRecord();
    CVelkView view;
    view.state().record = *r;
    view.resize(790, 510);
    view.show();
    for (const ViewControl &c : view.controls()) {
        c.widget->show();
        const QPoint centre = c.widget->geometry().center();
        EXPECT_EQ(view.childAt(centre), nullptr) << c.id;
    }
}

TEST(CursorReadout, TheViewsHandlersMoveTheCursorAndRedrawThePage)
{
    const auto r = startRecord();
    pagesfixture::ShownPage shown(PageStart, *r, 7);
    CVelkView &view = shown.view;
    const QImage before = view.canvas(101)->image();

    // A drag with exactly the left button moves the cursor and draws over the page.
    auto move = [&](QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::NoButton,
                          buttons, modifiers);
        QCoreApplication::sendEvent(&view, &event);
    };
    move(QPoint(230, 200), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(view.state().cursorIndex, 7);
    EXPECT_EQ(view.canvas(101)->image(), before);
    move(QPoint(230, 200), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(view.state().cursorIndex, 250);
    EXPECT_NE(view.canvas(101)->image(), before);

    // A click right of the plots, over a text area, steps the cursor; the repaint of its strip
    // draws the page again with the page's own cursor there and no trace of the drag.
    auto press = [&](QPoint at) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), view.mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    };
    press(QPoint(600, 300));
    EXPECT_EQ(view.state().cursorIndex, 251);
    shown.picture();
    const QImage after = view.canvas(101)->image();
    pagesfixture::ShownPage fresh(PageStart, *r, 251);
    EXPECT_EQ(after, fresh.view.canvas(101)->image());

    // The click handler acts on the start page only.
    view.SwitchToPage(PageOutput);
    press(QPoint(600, 300));
    EXPECT_EQ(view.state().cursorIndex, 251);
}

TEST(CursorReadout, TheViewDragsTheInputStartCursor)
{
    if (!FindPage(PageInputStart)->draw)
        GTEST_SKIP() << "the input-start page is not written yet";
    const auto r = startRecord();
    pagesfixture::ShownPage shown(PageInputStart, *r, 600);
    CVelkView &view = shown.view;
    const QImage before = view.canvas(1024)->image();
    // Above the plot nothing moves; over it the cursor goes to the sample under the pointer.
    view.OnMouseMove(MouseLeft, QPoint(390, 60));
    EXPECT_EQ(view.state().cursorIndex, 600);
    EXPECT_EQ(view.canvas(1024)->image(), before);
    view.OnMouseMove(MouseLeft, QPoint(390, 270));
    EXPECT_EQ(view.state().cursorIndex, 262);
    EXPECT_NE(view.canvas(1024)->image(), before);
    // A click does nothing on this page.
    view.OnLButtonDown(MouseLeft, QPoint(780, 270));
    EXPECT_EQ(view.state().cursorIndex, 262);
}
