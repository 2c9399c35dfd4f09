#include "pages/CursorReadout.h"

#include "analysis/CInStartchar.h"
#include "control/DisplayPage.h"
#include "pages/InputStartPage.h"
#include "pages/StartPage.h"
#include "pages/ViewLayout.h"

#include <algorithm>

namespace {

// The outer rectangle of a form control in view pixels.
QRect formRect(int id)
{
    for (const FormControlDef &d : FormControls())
        if (d.id == id)
            return d.rect;
    return QRect();
}

// The sample of a pointer at x over a plot from L to R with count samples: real arithmetic, so
// every pixel inside the plot picks its own sample.
int sampleUnder(int x, int L, int R, int count)
{
    const double fraction = static_cast<double>(x - L) / static_cast<double>(R - L);
    return ClampIndex(CursorIndexFrom(fraction * count), count);
}

// Rewrites the cursor's texts at (boxLeft + 20, 15) and (boxLeft + 20, 35) in the page's box. The
// box is drawn again as the page draws it, white inside, which takes the previous texts away: a
// line of blanks wide enough for them would run past the box's frame in a wide font and wipe the
// frame and the plot beside it.
void writeReadout(Surface &dc, int boxLeft, const QString &time, const QString &value)
{
    const RasterMode mode = dc.setRasterMode(RasterMode::Copy);
    const Pen pen = dc.selectPen(kCursorPen);
    dc.rectangle(boxLeft, 10, boxLeft + 100, 60);
    dc.selectPen(pen);
    dc.setRasterMode(mode);
    dc.setBackgroundMode(BackgroundMode::Opaque);
    dc.setBackgroundColor(PlotColor::white);
    dc.setTextColor(PlotColor::black);
    dc.textOut(boxLeft + 20, 15, time);
    dc.textOut(boxLeft + 20, 35, value);
}

bool dragOnStartPage(const PageAreas &plots, const PageContext &context, int x)
{
    const QRect plot = formRect(101);
    const int L = plot.left();
    const int R = plot.left() + plot.width();
    if (!(L < x && x < R))
        return false;
    const int old = context.cursorIndex;
    const int now = sampleUnder(x, L, R, kStartSamples);
    context.cursorIndex = now;

    const int areaIds[] = {101, 102, 103, 104};
    for (int k = 0; k < 4; ++k) {
        const StartTrace t = StartTraceOf(context.record, k);
        OverlayScope scope(plots[areaIds[k]]);
        Surface &dc = scope.surface();
        const int H = dc.height();
        const float q = StartSamplesPerPixel(dc.width());
        const RasterMode oldMode = dc.setRasterMode(RasterMode::Invert);
        const Pen oldPen = dc.selectPen(kRedPen);
        auto cursor = [&](int i) {
            const int cx = StartSampleX(i, q);
            dc.moveTo(cx, H - 1);
            dc.lineTo(cx, StartValueY(H, t.samples[i], t.fullScale) + 2);
        };
        // The old cursor's strip comes back from the page's picture: inverting it again would
        // wipe the trace under it, which the page drew before the cursor in its own colours. The
        // page drew a cursor past the samples (left by an input-start test) on the last one.
        const int oldX = StartSampleX(ClampIndex(old, kStartSamples), q);
        if (!plots[areaIds[k]].restorePicture(oldX - 2, 0, oldX + 3, H) && old >= 0 && old < kStartSamples)
            cursor(old);
        cursor(now);
        // The texts go into the page's value box, wherever the page put it.
        writeReadout(dc, StartBoxLeft(t.timeToPeak), FormatValue("%5.2f(s)", now * 0.01),
                     FormatValue(t.voltage ? "%5.1f(V)" : "%5.3f(A)", t.samples[now]));
        dc.setRasterMode(oldMode);
        dc.selectPen(oldPen);
    }
    return true;
}

bool dragOnInputStartPage(const PageAreas &plots, const PageContext &context, int x, int y)
{
    const QRect plot = formRect(1024);
    const int L = plot.left();
    const int R = plot.left() + plot.width();
    const int top = plot.top();
    const int bottom = plot.top() + plot.height();
    if (!(L < x && x < R && top < y && y < bottom))
        return false;
    const int old = context.cursorIndex;
    const int now = sampleUnder(x, L, R, CInStartchar::kSamples);
    context.cursorIndex = now;

    const TestRecord &r = context.record;
    OverlayScope scope(plots[1024]);
    Surface &dc = scope.surface();
    // As the page draws its cursor.
    const float q = static_cast<float>(CInStartchar::kSamples) / static_cast<float>(std::max(dc.width(), 1));
    const int dy = TruncPixel((dc.height() - 10) * 0.25);
    const RasterMode oldMode = dc.setRasterMode(RasterMode::Invert);
    const Pen oldPen = dc.selectPen(kRedPen);
    auto cursor = [&](int i) {
        const int cx = TruncPixel(i / static_cast<double>(q));
        dc.moveTo(cx, 2 * dy + 5);
        dc.lineTo(cx, 2 * dy - ScaledPixel(r.inStartCurrentWave[i], r.inStartAp, dy * 2.0) + 5);
    };
    if (old >= 0 && old < CInStartchar::kSamples)
        cursor(old);
    cursor(now);
    writeReadout(dc, kInputStartBoxLeft, FormatValue("%5.1f(ms)", now * CInStartchar::kMsPerSample),
                 FormatValue("%5.3f(A)", r.inStartCurrentWave[now]));
    dc.setRasterMode(oldMode);
    dc.selectPen(oldPen);
    return true;
}

} // namespace

bool CursorDrag(const PageAreas &plots, const PageContext &context, int page, unsigned flags, int x, int y)
{
    if (flags != MouseLeft)
        return false;
    if (page == PageStart)
        return dragOnStartPage(plots, context, x);
    if (page == PageInputStart)
        return dragOnInputStartPage(plots, context, x, y);
    return false;
}

QRect CursorClick(int page, int &cursorIndex, int x)
{
    if (page != PageStart)
        return QRect();
    const QRect plot = formRect(101);
    const int L = plot.left();
    const int R = plot.left() + plot.width();
    if (L <= x && x <= R)
        return QRect();
    int c = ClampIndex(cursorIndex, kStartSamples);
    if (x < L && c > 1)
        --c;
    else if (x > R && c < kStartSamples - 1)
        ++c;
    cursorIndex = c;
    // From (c - 1, 450) to (c + 1, 500), right and bottom exclusive.
    return QRect(c - 1, 450, 2, 50);
}
