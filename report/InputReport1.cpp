/*
 * Fills one page from top to bottom: a heading, a row of five values, then three equal bands with
 * the waveforms, the voltage spectrum and the current spectrum, each with its legend on the right.
 * The heading's font measure gives the grid of the value row, the bold font's line height decides
 * where the bands begin, and the body font spaces the legends, so the order in which fonts are
 * selected matters for layout as well as looks. Both spectra go through one routine and differ
 * only in the box description handed to it.
 */
#include "report/InputReport1.h"

#include "analysis/ThdMethod.h"
#include "platform/Language.h"
#include "report/ReportDrawing.h"

#include <algorithm>

namespace {

// The legend of a spectrum box in English; the Chinese legend differs only in its title.
struct SpectrumLegend {
    const char *title;
    const char *chineseTitle;
    const char *iec;
    const char *csa;
    const char *harmonics[4]; // the 3rd, 5th, 7th and 9th
};

const SpectrumLegend kVoltageLegend{"Voltage Spec.",
                                    "电压频谱",
                                    "Vthd:  %5.1f%%(IEC)",
                                    "Vthd:  %5.1f%%(CSA)",
                                    {"Vh3:  %5.1f%%", "Vh5:  %5.1f%%", "Vh7:  %5.1f%%", "Vh9:  %5.1f%%"}};
const SpectrumLegend kCurrentLegend{"Current Spec.",
                                    "电流频谱",
                                    "Athd:  %5.1f%%(IEC)",
                                    "Athd:  %5.1f%%(CSA)",
                                    {"Ah3:  %5.1f%%", "Ah5:  %5.1f%%", "Ah7:  %5.1f%%", "Ah9:  %5.1f%%"}};
const char *const kChineseHarmonics[4] = {"三次谐波:  %5.1f%%", "五次谐波:  %5.1f%%", "七次谐波:  %5.1f%%",
                                          "九次谐波:  %5.1f%%"};

// One spectrum box of the page: its bars relative to the largest of orders 0 to 39, and its
// legend at xl.
struct SpectrumBox {
    const float *entries; // the record's 41 entries: entry n + 1 is order n
    int top;
    int bottom;
    int baselineShift; // the current box's baseline stands 10 units lower
    float extra;       // the squared term the THD adds to its numerator
    const SpectrumLegend &legend;
};

// Scales the bars to the tallest of the 40 orders, so a weak spectrum fills the box just as a
// strong one does; the percentages in the legend use the same reference.
void drawSpectrum(Surface &dc, const SpectrumBox &box, int xa, int xb, int xl, const FontMeasure &body)
{
    const int m = body.m;
    const int f = body.L;
    dc.selectPen(ReportPen(3));
    dc.rectangle(xa, box.top, xb, box.bottom);
    // Bars may take eight tenths of the box, and the baseline stands a fifth of that above the
    // bottom. In a box 200 high, hb is 160 and the baseline is 32 up, so the tallest bar ends 8
    // below the top, or 18 below it with a shift of 10.
    const int hb = 8 * (box.bottom - box.top) / 10;
    const int yb = box.bottom - hb / 5 + box.baselineShift;
    const int Wp = xb - xa;
    // The pitch is truncated once and then multiplied, which keeps the bars evenly spaced: a box
    // 1000 wide gives 22, and order 39 stands 858 to the right of order 0.
    const int sp = TruncPixel(Wp * 0.9 * 0.025);
    const int x0 = xa + m + TruncPixel(Wp * 0.05);
    dc.moveTo(xa + TruncPixel(Wp * 0.025), yb);
    dc.lineTo(xb - TruncPixel(Wp * 0.025), yb);

    // Moves past the leading entry so that an index into h is the order itself, which the legend
    // loop below relies on.
    const float *h = box.entries + 1;
    float hmax = 0.0f;
    for (int k = 0; k < 40; ++k)
        hmax = std::max(hmax, h[k]);
    // A spectrum of zeros is divided by one, giving flat bars and 0.0% in the legend instead of a
    // division by zero.
    if (hmax == 0.0f)
        hmax = 1.0f;
    // A pen half as wide as the pitch leaves gaps about as wide as the bars.
    dc.selectPen(ReportPen(sp / 2));
    for (int k = 0; k < 40; ++k) {
        dc.moveTo(x0 + k * sp, yb);
        dc.lineTo(x0 + k * sp, yb - TruncPixel(static_cast<double>(h[k]) / hmax * hb));
    }
    dc.textOut(x0 - m / 2, yb + 5, QStringLiteral("0"));
    dc.textOut(x0 + 18 * sp - m / 2, yb + 5, QStringLiteral("K"));
    dc.textOut(x0 + 39 * sp - m / 2, yb + 5, QStringLiteral("39"));

    const SpectrumLegend &legend = box.legend;
    const bool iec = ThdMethodIsIec();
    const int ys = box.top;
    dc.textOut(xl, ys + f, tx(legend.title, legend.chineseTitle));
    // DisplayThd takes the record's array from its leading entry, not the shifted h. Its result is
    // a fraction, hence the factor of 100.
    dc.textOut(xl, ys + 2 * f + f / 2,
               FormatText(iec ? legend.iec : legend.csa,
                          iec ? "总 谐 波:  %5.1f%%(IEC)" : "总 谐 波:  %5.1f%%(CSA)",
                          DisplayThd(box.entries, box.extra) * 100.0));
    // The rows lie at 4, 5.5, 7 and 8.5 lines, with the half line truncated: f of 15 gives 60, 82,
    // 105 and 127.
    const int rows[4] = {4 * f, 5 * f + f / 2, 7 * f, 8 * f + f / 2};
    for (int i = 0; i < 4; ++i) {
        const int order = 3 + 2 * i;
        // These shares refer to the largest order, which need not be the fundamental: 0.2 against
        // a largest value of 0.8 prints 25.0%.
        dc.textOut(xl, ys + rows[i],
                   FormatText(legend.harmonics[i], kChineseHarmonics[i],
                              static_cast<double>(h[order]) / hmax * 100.0));
    }
}

} // namespace

void DrawInputReport1(Surface &dc, const ReportFrame &frame, const PageContext &context)
{
    SurfaceStateScope keep(dc);
    const TestRecord &r = context.record;
    const int wideBand = context.wideBand;
    const int left = frame.left;
    const int W = frame.W;

    const FontMeasure hd = DrawInputHeading(dc, frame, wideBand, 1);
    const int mH = hd.m;

    // The value row is set in the bold body font on the heading font's grid.
    const FontMeasure bold = UseFont(dc, frame.bodyBold);
    const ValueRow row = ValueRowUnder(frame, hd);
    const int yq = row.yq;
    const int yv = row.yv;
    const int a = row.a, b = row.b, c = row.c, d = row.d;
    if (g_english) {
        dc.textOut(left + 4 * mH, yq, QStringLiteral(" Vrms"));
        dc.textOut(left + 5 * mH + a, yq, QStringLiteral("Arms"));
        dc.textOut(left + 3 * mH + b, yq, QStringLiteral("Power"));
        dc.textOut(left + 5 * mH + 10 + c, yq, QStringLiteral("PF"));
        dc.textOut(left + 3 * mH + d, yq, QStringLiteral("Freq."));
    } else {
        dc.textOut(left, yq, QStringLiteral("  电压真有效值"));
        dc.textOut(left + 2 * mH + a, yq, QStringLiteral("电流真有效值"));
        dc.textOut(left + 2 * mH + b, yq, QStringLiteral("功    率"));
        dc.textOut(left + 3 * mH + 10 + c, yq, QStringLiteral("功率因数"));
        dc.textOut(left + 2 * mH + d, yq, QStringLiteral("频    率"));
    }
    dc.textOut(left, yv, FormatValue("    %5.1f(V)", r.Vrms));
    // ReportPowerFactor divides by this same DisplayedCurrent, so the current and the power factor
    // printed here belong to the same band.
    dc.textOut(left + 2 * mH + a, yv, FormatValue("  %5.3f(A)", DisplayedCurrent(r, wideBand)));
    dc.textOut(left + 2 * mH + b, yv, FormatValue("%5.2f(W)", r.Power));
    dc.textOut(left + 3 * mH + 10 + c, yv, FormatValue(" %5.3f", ReportPowerFactor(r, wideBand)));
    dc.textOut(left + 2 * mH + d, yv, FormatValue("%5.2f(Hz)", r.Freq));

    // The bands share what is left below the value row, and g stays free under each. With H 3000,
    // T0 600 and a top of 150, t is 800, g is 50 and each box is 750 high.
    const int T0 = yq + 4 * bold.L;
    const int t = (frame.H - T0) / 3;
    const int g = frame.top / 3;
    const int xa = left + 2 * bold.m;
    const int xb = left + 3 * (W / 5);

    const FontMeasure body = UseFont(dc, frame.body);
    const int f = body.L;
    const int xl = xb + 2 * body.m;

    float current[256];
    // The drawing routine reads these 256 samples twice to show two cycles.
    DisplayedCurrentWave(r, wideBand, current);
    const InputScales scales = ComputeInputScales(r, wideBand);
    dc.selectPen(ReportPen(3));
    dc.rectangle(xa, T0, xb, T0 + t - g);
    DrawReportInputWaveforms(dc, r, current, scales, xa, xb, T0, t - g);

    dc.textOut(xl, T0, tx("Voltage", "电压"));
    // One grid step stands for Vs volts, so it is printed as it is.
    dc.textOut(xl, T0 + f + TruncPixel(0.1 * f),
               FormatText("Sensitivity :%-5.2f V/Div", "格值:  %-5.2f  伏/格", scales.Vs));
    dc.textOut(xl, T0 + 2 * f + TruncPixel(0.2 * f),
               FormatText("Peak Voltage:%-5.1f  V", "峰值:  %-5.1f  伏", r.Vp));
    dc.textOut(xl, T0 + 3 * f + TruncPixel(0.5 * f), tx("Current", "电流"));
    // The current is drawn two grid steps high for Cpk, so one division is half of it: a Cpk of 2
    // A prints 1.000 A/Div.
    dc.textOut(xl, T0 + 4 * f + TruncPixel(0.6 * f),
               FormatText("Sensitivity: %-5.3f A/Div", "格值:  %-5.3f  安/格", scales.Cpk / 2));
    dc.textOut(xl, T0 + 5 * f + TruncPixel(0.7 * f),
               FormatText("Peak Current:%-5.3f A", "峰值:  %-5.3f  安", r.Ap));
    dc.textOut(xl, T0 + 6 * f + TruncPixel(0.8 * f),
               FormatText("Start Phase: %-5.1f°", "起始相位:  %-5.1f°", r.startPhase));
    dc.textOut(xl, T0 + 7 * f + TruncPixel(0.9 * f),
               FormatText("Peak  Phase: %-5.1f°", "峰值相位:  %-5.1f°", r.peakPhase));
    // The extra spacing, a tenth of a line more on each row, has grown to a full line here: 8 f
    // plus 1.0 f.
    dc.textOut(xl, T0 + 9 * f, FormatText("End   Phase: %-5.1f°", "终止相位:  %-5.1f°", r.endPhase));

    drawSpectrum(dc, SpectrumBox{r.inputVoltageHarmonics, T0 + t, T0 + 2 * t - g, 0, 0.0f, kVoltageLegend},
                 xa, xb, xl, body);
    // The last two box values set this one apart: a baseline 10 units lower, and a squared term
    // that is zero in the narrow band.
    drawSpectrum(dc,
                 SpectrumBox{r.inputCurrentHarmonics, T0 + 2 * t, T0 + 3 * t - g, 10,
                             WideBandExtra(r, wideBand), kCurrentLegend},
                 xa, xb, xl, body);
}
