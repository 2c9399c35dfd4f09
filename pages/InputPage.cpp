/*
 * Shows the input side of a record as numbers, a two-cycle waveform plot and two bar spectra. The
 * displayed current and the plot scales are derived once from the record and the band, then handed
 * to the boxes and the text. Both spectra go through one routine that scales the bars to their own
 * largest entry and prints the distortion figure beside them. Drawing also has a side effect: the
 * shared cursor index is moved to the current's peak, where the input-start page later reads it.
 */
#include "pages/InputPage.h"

#include "analysis/ThdMethod.h"
#include "platform/Language.h"

#include <algorithm>
#include <cmath>

namespace {

void drawWaveText(DrawArea &area, const TestRecord &r, const InputScales &s)
{
    AreaScope scope(area);
    Surface &dc = scope.surface();
    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.setTextColor(PlotColor::teal);
    dc.textOut(20, 0, tx("Voltage:", "电压:"));
    dc.textOut(40, 20, FormatText("Sensitivity:  %-5.2f  V/Div", "格值:  %-5.2f  伏/格", s.Vs));
    dc.textOut(40, 40, FormatText("Peak Voltage:  %-5.1f  V", "峰值:  %-5.1f  伏", r.Vp));
    dc.setTextColor(PlotColor::purple);
    dc.textOut(20, 65, tx("Current:", "电流:"));
    // Cpk spans two divisions, so half of it is one division: a Cpk of 0.8 A is printed as 0.400
    // A/Div.
    dc.textOut(40, 85, FormatText("Sensitivity:  %-5.3f  A/Div", "格值:  %-5.3f  安/格", s.Cpk * 0.5));
    dc.textOut(40, 105, FormatText("Peak Current:  %-5.3f  A", "峰值:  %-5.3f  安", r.Ap));
    dc.textOut(40, 125, FormatText("Start Phase:  %-5.1f°", "起始相位:  %-5.1f°", r.startPhase));
    dc.textOut(40, 145, FormatText("Peak Phase:  %-5.1f°", "峰值相位:  %-5.1f°", r.peakPhase));
    dc.textOut(40, 165, FormatText("End  Phase :  %-5.1f°", "终止相位:  %-5.1f°", r.endPhase));
}

// The bar layout of the voltage spectrum, which the current spectrum shares.
struct SpectrumLayout {
    // sx is the pitch between bars, x0 the centre of the first bar, y0 the baseline and hb the
    // height of the tallest bar.
    int sx, x0, y0, hb;
};

// Fits 40 bars into the width and centres them. For W = 420 and H = 200, sx is 10, y0 is 175, hb
// is 170 and x0 is 5 + 10 = 15, which puts the last bar at 405, also 15 from the edge.
SpectrumLayout spectrumLayout(int W, int H)
{
    SpectrumLayout l;
    l.sx = TruncPixel((W - 20) * 0.025);
    l.y0 = H - 25;
    l.hb = H - 30;
    l.x0 = TruncPixel(l.sx * 0.5) + TruncPixel((W - 40 * l.sx) * 0.5);
    return l;
}

void drawSpectrum(Surface &dc, const SpectrumLayout &l, const float harmonics[41], Rgb barColor, float extra,
                  const QString &title)
{
    const Pen old = dc.selectPen(Pen{PenStyle::Solid, 2, PlotColor::black});
    dc.moveTo(5, l.y0);
    dc.lineTo(dc.width() - 5, l.y0);

    float m = 0.0f;
    for (int k = 1; k <= 40; ++k)
        m = std::max(m, harmonics[k]);
    // With every entry zero, dividing by 1 leaves bars of no height instead of dividing 0 by 0.
    if (m == 0.0f)
        m = 1.0f;

    dc.selectPen(Pen{PenStyle::Solid, 5, barColor});
    for (int k = 1; k <= 40; ++k) {
        // Entry k stands in slot k - 1, which is why the axis is labelled 0 under the first bar
        // and 39 under the last.
        const int x = l.x0 + (k - 1) * l.sx;
        dc.moveTo(x, l.y0);
        dc.lineTo(x, l.y0 - TruncPixel(static_cast<double>(harmonics[k]) / m * l.hb));
    }
    dc.selectPen(old);

    // The extra term changes only the printed percentage; the bars show the 40 entries alone.
    const float thd = DisplayThd(harmonics, extra);

    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.setBackgroundColor(PlotColor::white);
    dc.setTextColor(PlotColor::black);
    dc.textOut(l.x0 + (g_english ? 30 : 26) * l.sx, 20, title);
    dc.textOut(l.x0 + 29 * l.sx, 45, FormatValue("%5.1f%%", thd * 100.0));

    dc.textOut(l.x0 - 5, l.y0 + 5, QStringLiteral("0"));
    dc.textOut(l.x0 + 18 * l.sx, l.y0 + 5, QStringLiteral("K"));
    dc.textOut(l.x0 + 39 * l.sx - 5, l.y0 + 5, QStringLiteral("39"));
}

} // namespace

int PeakPhaseCursor(float peakPhase)
{
    const float p = peakPhase < 0.0f ? peakPhase + 360.0f : peakPhase;
    return CursorIndexFrom(static_cast<double>(p) * static_cast<double>(0.7111111f));
}

void DrawInputPage(const PageAreas &areas, const PageContext &context)
{
    const TestRecord &r = context.record;
    const int wideBand = context.wideBand;
    const float current = DisplayedCurrent(r, wideBand);
    const float pf = DisplayedPowerFactor(r, wideBand);

    WriteValueBox(areas[1000], 25, 1, FormatValue("%5.1fV", r.Vrms));
    WriteValueBox(areas[1001], 25, 1, FormatValue("%5.3fA", current));
    WriteValueBox(areas[1002], 25, 1, FormatValue("%5.2fW", r.Power));
    // A zero voltage or current (an empty measurement) leaves no power factor to show.
    WriteValueBox(areas[1003], 25, 1, std::isfinite(pf) ? FormatValue("%5.3f", pf) : QStringLiteral("  ---"));
    WriteValueBox(areas[1004], 25, 1, FormatValue("%5.2fHz", r.Freq));
    WriteValueBox(areas[1008], 15, 1, wideBand ? QStringLiteral("45Hz-1MHz") : QStringLiteral("45Hz-5kHz"));

    // Taken from the same record and band as the waveforms drawn below, so the printed
    // sensitivities match the plotted divisions.
    const InputScales scales = ComputeInputScales(r, wideBand);
    drawWaveText(areas[1009], r, scales);

    {
        AreaScope scope(areas[1005]);
        // The input page shows no cursor; the start pages pick this sample up if shown next.
        context.cursorIndex = PeakPhaseCursor(r.peakPhase);
        DrawInputWaveforms(scope.surface(), r, wideBand);
    }

    // Measured in area 1006 and used again for area 1007, so the bars of both spectra stand at the
    // same positions. The voltage block therefore has to run first.
    SpectrumLayout layout{};
    {
        AreaScope scope(areas[1006]);
        Surface &dc = scope.surface();
        layout = spectrumLayout(dc.width(), dc.height());
        const QString title =
            ThdMethodIsIec() ? tx("Uthd  (IEC)", "电压总谐波(IEC)") : tx("Uthd  (CSA)", "电压总谐波(CSA)");
        drawSpectrum(dc, layout, r.inputVoltageHarmonics, PlotColor::teal, 0.0f, title);
    }
    {
        AreaScope scope(areas[1007]);
        const float extra = wideBand ? r.Armshf * r.Armshf : 0.0f;
        const QString title =
            ThdMethodIsIec() ? tx("Ithd  (IEC)", "电流总谐波(IEC)") : tx("Ithd  (CSA)", "电流总谐波(CSA)");
        drawSpectrum(scope.surface(), layout, r.inputCurrentHarmonics, PlotColor::purple, extra, title);
    }
}
