/*
 * Plots how voltage and current develop over the start samples, with their peaks and peak times in
 * boxes above. Each trace is scaled by its recorded peak, the voltage to one division and the
 * current to two, around the grid's third line. The cursor is placed last, from an index shared
 * with other pages, and it repeats the current trace's scaling so that its tip meets the curve.
 * The page reads that index but does not change it.
 */
#include "pages/InputStartPage.h"

#include "analysis/CInStartchar.h"
#include "platform/Language.h"

#include <algorithm>

namespace {

constexpr int kSamples = CInStartchar::kSamples;

// Each language has its own x, since the captions differ in length; y is 1 for both.
void writeLabel(DrawArea &area, Rgb color, int x, const char *english, int chineseX, const char *chinese)
{
    AreaScope scope(area);
    Surface &dc = scope.surface();
    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.setTextColor(color);
    dc.textOut(g_english ? x : chineseX, 1, tx(english, chinese));
}

// One trace over all samples, a peak of the given scale `divisions` divisions from the zero line.
// A zero scale (no signal) leaves the trace on the zero line.
void drawTrace(Surface &dc, const float samples[kSamples], float scale, double divisions, int dy)
{
    const int W = dc.width();
    const double span = dy * divisions;
    // Positive samples go up from the zero line at 2 * dy + 5. With dy = 50, scale 2 and two
    // divisions, a sample of 1 moves 50 pixels, to y = 55, one division above 105.
    auto y = [&](int i) { return 2 * dy - ScaledPixel(samples[i], scale, span) + 5; };
    dc.moveTo(0, y(0));
    for (int i = 0; i < kSamples; ++i)
        dc.lineTo(static_cast<int>(static_cast<long long>(i) * W / kSamples), y(i));
}

} // namespace

void DrawInputStartPage(const PageAreas &areas, const PageContext &context)
{
    const TestRecord &r = context.record;
    WriteValueBox(areas[1029], 25, 1, FormatValue("%5.1fV", r.inStartVp));
    WriteValueBox(areas[1030], 25, 1, FormatValue("%5.1fms", r.inStartVpTime));
    WriteValueBox(areas[1031], 25, 1, FormatValue("%5.3fA", r.inStartAp));
    WriteValueBox(areas[1032], 25, 1, FormatValue("%5.1fms", r.inStartApTime));

    writeLabel(areas[1025], PlotColor::teal, 5, "Vp", 5, "电压峰值");
    writeLabel(areas[1026], PlotColor::teal, 0, "Time to Vp", 0, "电压达到峰值时间");
    writeLabel(areas[1027], PlotColor::blue, 5, "Ap", 5, "电流峰值");
    writeLabel(areas[1028], PlotColor::blue, 20, "Time to Ap", 0, "电流达到峰值时间");

    AreaScope scope(areas[1024]);
    Surface &dc = scope.surface();
    const int W = dc.width();
    const int H = dc.height();
    const int dy = DrawFiveLineGrid(dc);

    const Pen old = dc.selectPen(Pen{PenStyle::Solid, 1, PlotColor::teal});
    drawTrace(dc, r.inStartVoltageWave, r.inStartVp, 1.0, dy);
    dc.selectPen(Pen{PenStyle::Solid, 1, PlotColor::blue});
    drawTrace(dc, r.inStartCurrentWave, r.inStartAp, 2.0, dy);

    // The cursor stands on the current trace; an index left by another page or a garbled record
    // is held to the samples there are.
    const int k = ClampIndex(context.cursorIndex, kSamples);
    // Samples per pixel, so dividing the index by it gives x. A width of 0 counts as 1 to keep the
    // divisor finite and the drawing defined.
    const float q = static_cast<float>(kSamples) / static_cast<float>(std::max(W, 1));
    const int x = TruncPixel(k / static_cast<double>(q));
    dc.selectPen(kCursorPen);
    dc.moveTo(x, H - 1);
    // The scale and the two divisions must stay equal to those given to drawTrace for the current,
    // or the cursor's tip leaves the curve.
    dc.lineTo(x, 2 * dy - ScaledPixel(r.inStartCurrentWave[k], r.inStartAp, dy * 2.0) + 5);

    // The cursor pen must still be selected here, as it also draws this frame.
    dc.rectangle(kInputStartBoxLeft, 10, kInputStartBoxLeft + 100, 60);
    dc.setTextColor(PlotColor::black);
    dc.setBackgroundColor(PlotColor::white);
    dc.textOut(kInputStartBoxLeft + 20, 15, FormatValue("%5.1f(ms)", k * CInStartchar::kMsPerSample));
    dc.textOut(kInputStartBoxLeft + 20, 35, FormatValue("%5.3f(A)", r.inStartCurrentWave[k]));
    dc.selectPen(old);
}
