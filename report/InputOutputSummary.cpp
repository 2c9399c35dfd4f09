/*
 * Draws a one-page summary of a test record: three stacked waveform boxes on the left and the
 * measured values in a column to their right. The heading's line height sets the positions of the
 * boxes and captions, while the body font's line height spaces the values. The record is only
 * read; font, pen and raster mode are changed on the surface as the page proceeds, so the order of
 * the drawing calls matters. The language picks the texts and, for two currents, which value goes
 * on which row.
 */
#include "report/InputOutputSummary.h"

#include "analysis/ThdMethod.h"
#include "platform/Language.h"
#include "report/ReportDrawing.h"

#include <cmath>

void DrawInputOutputSummary(Surface &dc, const ReportFrame &frame, const PageContext &context)
{
    SurfaceStateScope keep(dc);
    const TestRecord &r = context.record;
    const int left = frame.left;

    // This heading stands a third of the way across, not in the middle.
    const FontMeasure hd =
        DrawPageHeading(dc, frame, QStringLiteral("Input & Output Characteristics Test Report"),
                        QStringLiteral("输入输出特性综合报告"), 8, 10, 3);
    const int LH = hd.L;
    dc.textOut(left, frame.top + 2 * LH, tx("I.Input Characteristics", "一、输入特性"));

    const int xa = left + 2 * hd.m;
    const int xb = left + 3 * (frame.W / 5);
    const int T0 = frame.top + 4 * LH;
    // Height shared by the three boxes. With top 90, bottom 3000 and LH 60, T0 is 330 and e is
    // 2220 / 3 - 30 = 710; S is then 1340, U is 2230 and the last box ends at 2940. The gaps of 5
    // and 3 lines in S and U hold the captions, so changing them moves that end.
    const int e = (frame.bottom - 6 * LH - T0 - frame.top) / 3 - frame.top / 3;
    const int S = T0 + e + 5 * LH;
    const int U = S + e + 3 * LH;
    dc.textOut(left, S - 3 * LH, tx("II.Output Characteristics", "二、输出特性"));
    dc.textOut(xa, S - LH, tx("Lamp Voltage Wave", "灯电压波形"));
    dc.textOut(xa, U - LH, tx("Lamp Current Wave", "灯电流波形"));

    const FontMeasure body = UseFont(dc, frame.body);
    const int L = body.L;
    dc.selectPen(ReportPen(3));
    dc.rectangle(xa, T0, xb, T0 + e);
    // The summary plots the current as recorded, without the wide-band ripple.
    const InputScales scales = ComputeInputScales(r, 0);
    DrawReportInputWaveforms(dc, r, r.inputCurrentWave, scales, xa, xb, T0, e);

    // The bold values keep the body font's grid.
    dc.selectFont(frame.bodyBold);
    const int xv = xb + body.m;
    const bool iec = ThdMethodIsIec();
    // Both percentages are worked out from the harmonics, not read from the record's Vthd and
    // Athd. Only the current gets the wide-band part.
    const double vthd = DisplayThd(r.inputVoltageHarmonics, 0.0f) * 100.0;
    const double athd = DisplayThd(r.inputCurrentHarmonics, WideBandExtra(r, context.wideBand)) * 100.0;
    // Without a voltage or a current there is no power factor to divide out.
    float pf = r.Power / r.Vrms / r.Arms;
    // A zero divisor gives infinity, or NaN when the power is zero too, and both print as 0.
    // Normally 36 W at 220 V and 0.18 A gives 0.909.
    if (!std::isfinite(pf))
        pf = 0.0f;
    auto row = [&](int j) { return T0 + j * L; };
    dc.textOut(xv, row(0), FormatText("Vrms: %-5.1f(V)", "电压有效值:%5.1f(V)", r.Vrms));
    dc.textOut(xv, row(1), FormatText("Vp  : %-5.1f(V)", "电压峰值:  %5.1f(V)", r.Vp));
    dc.textOut(xv, row(2),
               iec ? FormatText("Vthd: %-5.1f%%(IEC)", "电压总谐波:%5.1f%%(IEC)", vthd)
                   : FormatText("Vthd: %-5.1f%%(CSA)", "电压总谐波:%5.1f%%(CSA)", vthd));
    dc.textOut(xv, row(3), FormatText("Arms: %-5.3f(A)", "电流有效值:%5.3f(A)", r.Arms));
    dc.textOut(xv, row(4), FormatText("Ap  : %-5.3f(A)", "电流峰值:  %5.3f(A)", r.Ap));
    dc.textOut(xv, row(5),
               iec ? FormatText("Athd: %-5.1f%%(IEC)", "电流总谐波:%5.1f%%(IEC)", athd)
                   : FormatText("Athd: %-5.1f%%(CSA)", "电流总谐波:%5.1f%%(CSA)", athd));
    dc.textOut(xv, row(6), FormatText("Power:%-5.2f(W)", "功    率:  %5.2f(W)", r.Power));
    dc.textOut(xv, row(7), FormatText("PF  : %-5.3f", "功率因数:  %5.3f", pf));
    dc.textOut(xv, row(8), FormatText("Freq: %-5.2f(Hz)", "频    率:  %5.2f(Hz)", r.Freq));

    dc.rectangle(xa, S, xb, S + e);
    dc.rectangle(xa, U, xb, U + e);
    dc.setRasterMode(RasterMode::Mask);
    // The gain is 0.45 of the box height and half is 0.5, so the gain stays below the distance
    // from the middle line to the frame: e = 710 gives 319.5 and 355 before TruncPixel.
    const int gain = TruncPixel(18 * e * 0.025);
    const int half = TruncPixel(e * 0.5);
    // The A and B waves go into one common scale, so their heights can be compared within the box.
    DrawReportStrokes(dc, r.lampVoltageWaveA, r.lampVoltageWaveB,
                      LampVoltageScale(r.lampVoltageWaveA, r.lampVoltageWaveB), xa, xb - xa, S + e - half,
                      gain);
    DrawReportStrokes(dc, r.lampCurrentWaveA, r.lampCurrentWaveB,
                      CurrentScale(r.lampCurrentWaveA, r.lampCurrentWaveB), xa, xb - xa, U + e - half, gain);
    dc.setRasterMode(RasterMode::Copy);

    dc.textOut(xv, S, FormatText("Vlrms: %-5.1f(V)", "灯管电压:%5.1f(V)", r.Vlrms));
    // The English page lists the lamp current first, the Chinese one the filament current.
    dc.textOut(xv, S + 2 * L,
               FormatText("Alrms: %-5.3f(A)", "灯丝电流:%5.3f(A)", g_english ? r.Alrms : r.Afrms));
    // The mirror of the row above: the value must change with the language just as the label does,
    // or a current would stand under the wrong name.
    dc.textOut(xv, S + 4 * L,
               FormatText("Afrms: %-5.3f(A)", "灯管电流:%5.3f(A)", g_english ? r.Afrms : r.Alrms));
    dc.textOut(xv, S + 6 * L, FormatText("Akrms: %-5.3f(A)", "阴极电流:%5.3f(A)", r.Akrms));
    dc.textOut(xv, S + 8 * L, FormatText("Pout : %-5.1f(W)", "输出功率:%5.1f(W)", r.Pout));
    dc.textOut(xv, U + 2 * L, FormatText("Freq: %-5.3f(kHz)", "振荡频率:%5.3f(kHz)", r.oscFreq));
    // Peak over RMS, so 0.30 A over 0.18 A prints 1.67. An RMS of exactly zero prints asterisks
    // instead of dividing; a blank record holds 0.0001 and prints 0.00.
    dc.textOut(xv, U + 4 * L,
               r.Alrms == 0.0f ? tx("Alcf: *****", "灯管电流波峰比:*****")
                               : FormatText("Alcf: %-5.2f", "灯管电流波峰比:%5.2f",
                                            static_cast<double>(r.Alp) / r.Alrms));
}
