/*
 * Draws the four start curves of a test record as stacked boxes, each with a grid, a cursor marker
 * and an inset with the value there, and a text column to their right. A table built from the
 * record gives each box its curve, scale and formats, and two loops walk it. The first draws the
 * boxes in the heading font that DrawPageHeading left selected; the second writes the column in
 * the body font.
 */
#include "report/StartReport.h"

#include "analysis/StartAnalyzer.h"
#include "platform/Language.h"
#include "report/ReportDrawing.h"

namespace {

// One row of the table in DrawStartReport. The curve is borrowed from the record, so a row is
// valid only as long as the record, and it must hold 500 samples.
struct StartBox {
    const float *curve;
    float peak;
    float peakTime;
    float fullScale;
    const char *valueFormat;
    const char *english;
    const char *chinese;
    const char *timeToPeak; // the English line; the filament's reads "Time To Ap"
};

} // namespace

int StartReportCursor(int cursorIndex)
{
    return ClampIndex(cursorIndex, 500);
}

void DrawStartReport(Surface &dc, const ReportFrame &frame, const PageContext &context)
{
    SurfaceStateScope keep(dc);
    const TestRecord &r = context.record;
    const FontMeasure hd = DrawPageHeading(dc, frame, QStringLiteral("Start Characteristics"),
                                           QStringLiteral("启动特性"), 8, 10);

    const BoxStack stack = FourBoxes(frame, hd, 1);
    const int xa = stack.xa;
    const int xb = stack.xb;
    const int h = stack.h;
    const int Wp = xb - xa;
    // Samples per pixel, in float because integer division would give 0 for a box wider than 500.
    // With Wp 2000 the rate is 0.25 and sample 100 lands 400 right of xa.
    const float rate = 500.0f / static_cast<float>(Wp);
    auto sampleX = [&](double position) { return xa + TruncPixel(position / rate); };
    // Limited before use because it indexes the curves below as well as placing the marker.
    const int c = StartReportCursor(context.cursorIndex);

    // Picks one of two fixed scales by the peak: 1.2 A is drawn on 1.5, and exactly 1.5 A already
    // on 3. The lamp voltage switches likewise at 400, so 380 V is drawn on 500.
    auto currentFull = [](float peak) { return peak >= 1.5f ? 3.0f : 1.5f; };
    // clang-format off
    const StartBox boxes[4] = {
        {r.startVlWave, r.startVlPeak, r.startVlPeakTime, r.startVlPeak >= 400.0f ? 1000.0f : 500.0f, "%5.1f(V)",
         "Lamp Voltage(rms)", "灯管电压(有效值)", "Time to Vp : %-4.2f s"},
        {r.startAfWave, r.startAfPeak, r.startAfPeakTime, currentFull(r.startAfPeak), "%5.3f(A)",
         "Filament Current(rms)", "灯丝电流(有效值)", "Time To Ap : %-4.2f s"},
        {r.startAlWave, r.startAlPeak, r.startAlPeakTime, currentFull(r.startAlPeak), "%5.3f(A)",
         "Lamp Current(rms)", "灯管电流(有效值)", "Time to Ap : %-4.2f s"},
        {r.startAkWave, r.startAkPeak, r.startAkPeakTime, currentFull(r.startAkPeak), "%5.3f(A)",
         "Cathode Current(rms)", "导入阴极电流(有效值)", "Time to Ap : %-4.2f s"},
    };
    // clang-format on

    // The curves and their insets, whose texts are in the heading's font still.
    for (int j = 0; j < 4; ++j) {
        const StartBox &box = boxes[j];
        const int top = stack.top(j);
        const int bottom = stack.bottom(j);
        dc.selectPen(ReportPen(3));
        dc.rectangle(xa, top, xb, bottom);

        dc.selectPen(kReportDashPen);
        // The step is cut to a pixel before it is multiplied, which keeps the spacing even.
        for (int i = 1; i <= 4; ++i) {
            dc.moveTo(xa, top + i * TruncPixel(0.2 * h));
            dc.lineTo(xb, top + i * TruncPixel(0.2 * h));
        }
        // Nine lines mark ten divisions of 50 samples; at 0.01 s a sample, each is the 500 ms that
        // the text column states.
        for (int i = 1; i <= 9; ++i) {
            dc.moveTo(xa + i * TruncPixel(0.1 * Wp), top);
            dc.lineTo(xa + i * TruncPixel(0.1 * Wp), bottom);
        }

        dc.selectPen(ReportPen(3));
        // Heights count up from the bottom edge: 250 on a scale of 500 in a box 900 high lies 450
        // above it.
        auto y = [&](int i) {
            return bottom - TruncPixel(h * static_cast<double>(box.curve[i]) / box.fullScale);
        };
        dc.moveTo(sampleX(0), y(0));
        for (int i = 1; i < 500; ++i)
            dc.lineTo(sampleX(i), y(i));
        dc.moveTo(sampleX(c), y(c));
        dc.lineTo(sampleX(c), bottom);

        // A peak late in the course would be hidden by an inset on the right.
        const bool insetLeft = box.peakTime > 2.5f;
        // Both are sample positions. The inset spans 270 to 422, or 20 to 172 on the left, and its
        // texts start 10 samples inside either way, so s0 and k must change together.
        const int s0 = insetLeft ? 20 : 270;
        const int k = insetLeft ? 0 : 250;
        dc.rectangle(sampleX(s0), top + h / 10, sampleX(s0 + 152), top + 2 * h / 5);
        dc.textOut(sampleX(k + 30), top + h / 10 + 15, FormatValue("%5.2f(s)", c * 0.01));
        dc.textOut(sampleX(k + 30), top + h / 5 + h / 20, FormatValue(box.valueFormat, box.curve[c]));
    }

    const FontMeasure body = UseFont(dc, frame.body);
    const int L = body.L;
    const int xl = xb + 2 * body.m;
    for (int j = 0; j < 4; ++j) {
        const StartBox &box = boxes[j];
        const int top = stack.top(j);
        // A fifth of the scale, one step between the horizontal grid lines: 1.5 gives 0.3 A/Div.
        const float sensitivity = box.fullScale * 0.2f;
        dc.textOut(xl, top + L, QString::fromUtf8(g_english ? box.english : box.chinese));
        // Boxes are told apart by index, here and at the preheat time below, so reordering the
        // table means changing both tests.
        if (j == 0) {
            dc.textOut(xl, top + 2 * L,
                       FormatText("Sensitivity: %-5.2f V/Div", "灵 敏 度： %5.2f 伏/格", sensitivity));
            dc.textOut(xl, top + 3 * L, FormatText("Peak Volt  : %-5.1f V", "峰值电压： %5.1f 伏", box.peak));
        } else {
            dc.textOut(xl, top + 2 * L,
                       FormatText("Sensitivity : %-5.3f A/Div", "灵 敏 度： %5.3f 安/格", sensitivity));
            dc.textOut(xl, top + 3 * L,
                       FormatText("Peak Current: %-5.3f A", "峰值电流： %5.3f 安", box.peak));
        }
        dc.textOut(xl, top + 5 * L, tx("Time", "时间"));
        dc.textOut(xl, top + 6 * L, FormatText("Sensitivity: %-3d  ms/Div", "灵 敏 度： %3d  毫秒/格", 500));
        dc.textOut(xl, top + 7 * L, FormatText(box.timeToPeak, "达到峰值时间： %4.2f 秒", box.peakTime));
        if (j == 2)
            dc.textOut(xl, top + 9 * L,
                       FormatText("Preheat time: %.3f s", "预热启动时间:  %.3f秒", PreheatTime(r)));
    }
}
