/*
 * Splits the page with a vertical line, voltage on the left and current on the right: three
 * summary lines per side, then a table of 40 orders in a smaller font. One loop writes both
 * tables, which keeps each order at the same height on both sides. Columns are fractions of the
 * frame width measured from each half's own left edge.
 */
#include "report/InputReport2.h"

#include "analysis/ThdMethod.h"
#include "platform/Language.h"
#include "report/ReportDrawing.h"

namespace {

// The rms of a harmonic from its peak amplitude.
constexpr double kRms = 0.7071135624381276;

// A zero fundamental is replaced by one to avoid dividing by zero. The relative column then shows
// the bare amplitude times 100, so 0.02 prints as 2.0%.
double relativeTo(float fundamental)
{
    return fundamental == 0.0f ? 1.0 : fundamental;
}

} // namespace

void DrawInputReport2(Surface &dc, const ReportFrame &frame, const PageContext &context)
{
    SurfaceStateScope keep(dc);
    const TestRecord &r = context.record;
    const int wideBand = context.wideBand;
    const int left = frame.left;
    const int W = frame.W;

    const FontMeasure hd = DrawInputHeading(dc, frame, wideBand, 2);
    // This is the height that ValueRowUnder gives the other input pages for their row of captions.
    const int y0 = frame.top + 3 * hd.L;
    dc.selectPen(ReportPen(1));
    dc.moveTo(left + W / 2, y0);
    dc.lineTo(left + W / 2, frame.H - frame.top / 3);

    const FontMeasure body = UseFont(dc, frame.body);
    const int L = body.L;
    const int xL = left + 2 * body.m;
    const int xR = left + W / 2 + 2 * body.m;
    const bool iec = ThdMethodIsIec();
    // Crest factor is peak over rms, and a zero rms prints 0.00 instead of infinity. A peak of 325
    // V over 230 V rms gives 1.41.
    const double vcf = r.Vrms == 0.0f ? 0.0 : static_cast<double>(r.Vp) / r.Vrms;
    const double acf = r.Arms == 0.0f ? 0.0 : static_cast<double>(r.Ap) / r.Arms;
    // Both calls take the same arguments as the spectra of the first input page, so the two pages
    // print the same THD.
    const double vthd = DisplayThd(r.inputVoltageHarmonics, 0.0f) * 100.0;
    const double athd = DisplayThd(r.inputCurrentHarmonics, WideBandExtra(r, wideBand)) * 100.0;
    dc.textOut(xL, y0, FormatText("Vrms:%-5.1f(V)", "电压真有效值：%5.1f(V)", r.Vrms));
    dc.textOut(xR, y0, FormatText("Arms:%-5.3f(A)", "电流真有效值：%5.3f(A)", r.Arms));
    dc.textOut(xL, y0 + L, FormatText("VCF :%-5.2f", "电压波峰比：%5.2f", vcf));
    dc.textOut(xR, y0 + L, FormatText("ACF :%-5.2f", "电流波峰比：%5.2f", acf));
    dc.textOut(xL, y0 + 2 * L,
               iec ? FormatText("Vthd:%-5.1f%%(IEC)", "电压总谐波：%5.1f%%(IEC)", vthd)
                   : FormatText("Vthd:%-5.1f%%(CSA)", "电压总谐波：%5.1f%%(CSA)", vthd));
    dc.textOut(xR, y0 + 2 * L,
               iec ? FormatText("Athd:%-5.1f%%(IEC)", "电流总谐波：%5.1f%%(IEC)", athd)
                   : FormatText("Athd:%-5.1f%%(CSA)", "电流总谐波：%5.1f%%(CSA)", athd));
    dc.textOut(xL, y0 + 4 * L, tx("Voltage Spectrum", "电压频谱"));
    dc.textOut(xR, y0 + 4 * L, tx("Current Spectrum", "电流频谱"));

    const FontMeasure small = UseFont(dc, frame.bodySmall);
    const int mS = small.m;
    const int yh = y0 + 6 * L;
    // The fourth column, which exists only on the current side, starts about 0.37 of the frame
    // width right of xR.
    const int xM = TruncPixel(W * static_cast<double>(0.37037036f) + xR);
    if (g_english) {
        dc.textOut(xL + 3 * mS, yh, QStringLiteral("K"));
        dc.textOut(xL + W / 6 + mS, yh, QStringLiteral("relat."));
        dc.textOut(xL + W / 3, yh, QStringLiteral("Vrmsk"));
        dc.textOut(xR + 3 * mS, yh, QStringLiteral("K"));
        dc.textOut(xR + W / 8 + mS, yh, QStringLiteral("relat."));
        dc.textOut(xR + W / 4 - mS, yh, QStringLiteral("Armsk"));
        dc.textOut(xM, yh, QStringLiteral("  mA/W"));
    } else {
        dc.textOut(xL + mS, yh, QStringLiteral("谐波次数"));
        dc.textOut(xL + W / 6, yh, QStringLiteral("相对含量"));
        dc.textOut(xL + W / 3 - mS, yh, QStringLiteral("绝对含量"));
        dc.textOut(xR + mS, yh, QStringLiteral("谐波次数"));
        dc.textOut(xR + W / 8, yh, QStringLiteral("相对含量"));
        dc.textOut(xR + W / 4 - mS, yh, QStringLiteral("绝对含量"));
        dc.textOut(xM, yh, QStringLiteral("毫安每瓦"));
    }

    // With the leading entry skipped, index 0 is order 0 and index 1 is the fundamental that the
    // relative columns divide by.
    const float *hv = r.inputVoltageHarmonics + 1;
    const float *hc = r.inputCurrentHarmonics + 1;
    const double rv = relativeTo(hv[1]);
    const double rc = relativeTo(hc[1]);
    for (int k = 0; k < 40; ++k) {
        const int y = yh + (k + 1) * small.L;
        // Turns the peak amplitude into rms milliamperes and divides by the input power; zero
        // power prints 0.00. A peak of 0.1 A at 35 W gives 0.1 * 1000 * 0.7071 / 35, or 2.02 mA/W.
        const double perWatt = r.Power == 0.0f ? 0.0 : hc[k] * 1000.0 * kRms / r.Power;
        dc.textOut(xL + 2 * mS, y, FormatValue("%2d", k));
        dc.textOut(xR + 2 * mS, y, FormatValue("%2d", k));
        // The ratio of two peaks equals the ratio of their rms values, so kRms is not needed here.
        // Order 1 prints 100.0% unless it is zero.
        dc.textOut(xL + W / 6, y, FormatValue("%5.1f%%", hv[k] / rv * 100.0));
        dc.textOut(xR + W / 8, y, FormatValue("%5.1f%%", hc[k] / rc * 100.0));
        dc.textOut(xM + mS, y, FormatValue("%5.2f", perWatt));
        // The absolute columns are rms values: an amplitude of 1.0 prints 0.7 for the voltage and
        // 0.707 for the current.
        dc.textOut(xL + W / 3 - mS, y, FormatValue("%5.1f", hv[k] * kRms));
        dc.textOut(xR + W / 4 - mS, y, FormatValue("%5.3f", hc[k] * kRms));
    }
}
