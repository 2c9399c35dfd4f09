/*
 * Prints four switch-on figures as a captioned row and below them one box in which the voltage and
 * current waves share a five-line grid and its centre line. Each wave is normally scaled to its
 * own recorded peak, so its height shows shape and the figures above give the size.
 */
#include "report/InputStartReport.h"

#include "platform/Language.h"
#include "report/ReportDrawing.h"

void DrawInputStartReport(Surface &dc, const ReportFrame &frame, const PageContext &context)
{
    SurfaceStateScope keep(dc);
    const TestRecord &r = context.record;
    const int left = frame.left;
    const int W = frame.W;
    const FontMeasure hd = DrawPageHeading(dc, frame, QStringLiteral("Input Start Characteristics"),
                                           QStringLiteral("    输入启动特性"), 18, 10);
    const int mH = hd.m;

    const FontMeasure bold = UseFont(dc, frame.bodyBold);
    const ValueRow row = ValueRowUnder(frame, hd);
    const int yq = row.yq;
    const int yv = row.yv;
    const int a = row.a, b = row.b, c = row.c;
    if (g_english) {
        dc.textOut(left + 5 * mH, yq, QStringLiteral("Vp"));
        dc.textOut(left + 3 * mH + a, yq, QStringLiteral("Time to Vp"));
        dc.textOut(left + TruncPixel(W * 4 / 9.0 + 7.5 * mH), yq, QStringLiteral("Ap"));
        dc.textOut(left + TruncPixel(W * 0.6 + 7.5 * mH), yq, QStringLiteral("Time to Ap"));
    } else {
        dc.textOut(left, yq, QStringLiteral("  电压峰值"));
        dc.textOut(left + a, yq, QStringLiteral("电压达到峰值时间"));
        dc.textOut(left + 5 * mH + b, yq, QStringLiteral("电流峰值"));
        dc.textOut(left + 6 * mH + c + 10, yq, QStringLiteral("电流达到峰值时间"));
    }
    dc.textOut(left, yv, FormatValue("   %5.1f(V)", r.inStartVp));
    dc.textOut(left + a + (g_english ? 50 : 0), yv, FormatValue("  %5.1f(ms)", r.inStartVpTime));
    dc.textOut(left + 5 * mH + b, yv, FormatValue("%5.3f(A)", r.inStartAp));
    dc.textOut(left + 6 * mH + c + 10, yv, FormatValue(" %5.1f(ms)", r.inStartApTime));

    const int T = yq + 4 * bold.L;
    const int xa = left + 2 * bold.m;
    const int right = frame.right;
    // The factor of 1.5 applies to the y coordinate, not to the box height: with H 3000, T 600 and
    // a top of 150 the box ends at (1200 + 600 - 50) * 1.5, or 2625.
    const int ye = TruncPixel(((frame.H - T) / 2 + T - frame.top / 3) * 1.5);
    dc.selectPen(ReportPen(3));
    dc.rectangle(xa, T, right, ye);

    const FiveLineGrid grid = DrawFiveLineGrid(dc, xa, right, T, ye - T);
    const int s = grid.s;
    const int yc = grid.yc;

    // The negated comparisons also send a NaN peak to the fallback.
    const double Vs = !(r.inStartVp >= 0.011) ? 500.0 : r.inStartVp;
    const double Is = !(r.inStartAp >= 0.00011) ? 2.0 : r.inStartAp;
    const long long Wp = right - xa;
    // Multiplying before dividing spreads the samples evenly, and the 64-bit Wp leaves room for
    // the product. In a box 1050 wide, sample 524 lands at 1048.
    auto x = [&](int i) { return xa + static_cast<int>(i * Wp / 525); };
    dc.selectPen(ReportPen(3));
    // A sample equal to Vs rises one grid step above the centre line, while currentY below uses
    // two, which takes the current's peak to the outermost line.
    auto voltageY = [&](int i) { return yc - TruncPixel(r.inStartVoltageWave[i] / Vs * s); };
    dc.moveTo(xa, voltageY(0));
    for (int i = 0; i < 525; ++i)
        dc.lineTo(x(i), voltageY(i));
    auto currentY = [&](int i) { return yc - TruncPixel(r.inStartCurrentWave[i] / Is * s * 2); };
    dc.moveTo(xa, currentY(0));
    for (int i = 1; i < 525; ++i)
        dc.lineTo(x(i), currentY(i));
}
