/*
 * Draws four stacked boxes, one per output channel, and writes a legend beside each. The box
 * number is also the index into the channels and into the legend table of either language, so the
 * order of all of them must stay in step. Strokes for all boxes are drawn in one pass in mask
 * mode, and copy mode returns before any legend is written. Output power and frequency are added
 * below the third and fourth legends after the shared loop.
 */
#include "report/OutputReport.h"

#include "platform/Language.h"
#include "report/ReportDrawing.h"

#include <cstdint>

namespace {

// Half lines of the legends: 1.5 L is L + trunc(L/2).
int lines(int halves, int L)
{
    // Only an odd half is truncated, so even counts are exact lines: with L 15, three halves give
    // 22 and four give 30.
    return halves / 2 * L + (halves % 2) * (L / 2);
}

// The window pointers refer to the record's own arrays of 300 samples, so a Channel must not
// outlive the record.
struct Channel {
    const std::int32_t *windowA;
    const std::int32_t *windowB;
    // Both windows share one scale, which keeps the parts above and below the centre line
    // comparable.
    float scale;
    float rms, peak, waveRms, waveCrest;
};

// The box's texts, each at its number of half lines below the box's top.
struct Legend {
    const char *label;
    // The format strings here each take one value through FormatValue; label, noCrest and
    // subheading are printed as they stand.
    const char *rms;
    const char *peak;
    const char *crest;
    const char *noCrest;
    const char *waveRms;
    const char *waveCrest;
    int rmsAt, peakAt, crestAt, waveRmsAt, waveCrestAt;
    const char *subheading; // the Chinese legend's line over the single wave's figures
    int subheadingAt;
};

void drawLegend(Surface &dc, int x, int yb, int L, const Legend &legend, const Channel &c)
{
    dc.textOut(x, yb, QString::fromUtf8(legend.label));
    dc.textOut(x, yb + lines(legend.rmsAt, L), FormatValue(legend.rms, c.rms));
    dc.textOut(x, yb + lines(legend.peakAt, L), FormatValue(legend.peak, c.peak));
    // This crest factor is worked out here from peak and rms, while the single wave's comes ready
    // from the record. A peak of 0.85 over an rms of 0.5 prints 1.70, and a zero rms prints
    // asterisks instead of dividing.
    dc.textOut(x, yb + lines(legend.crestAt, L),
               c.rms == 0.0f ? QString::fromUtf8(legend.noCrest)
                             : FormatValue(legend.crest, static_cast<double>(c.peak) / c.rms));
    // The English legends have a null subheading and skip this line.
    if (legend.subheading)
        dc.textOut(x, yb + lines(legend.subheadingAt, L), QString::fromUtf8(legend.subheading));
    dc.textOut(x, yb + lines(legend.waveRmsAt, L), FormatValue(legend.waveRms, c.waveRms));
    dc.textOut(x, yb + lines(legend.waveCrestAt, L), FormatValue(legend.waveCrest, c.waveCrest));
}

// clang-format off
const Legend kEnglish[4] = {
    {"Lamp Voltage", "Vlrms  : %-5.1f(V)", "Vlp    : %-5.1f(V) ", "Vlcf   : %-5.2f", "Vlcf   : *****",
     "Vlhfrms: %-5.1f(V)", "Vlcfhf : %-5.2f", 4, 6, 8, 10, 12, nullptr, 0},
    {"Filament Current", "Afrms  : %-5.3f(A)", "Afp    : %-5.3f(A) ", "Afcf   : %-5.2f", "Afcf   : *****",
     "Afrmshf: %-5.3f(A)", "Afcfhf : %-5.2f", 4, 6, 8, 10, 12, nullptr, 0},
    {"Lamp Current", "Alrms  : %-5.3f(A)", "Alp    : %-5.3f(A) ", "Alcf   : %-5.2f", "Alcf   : *****",
     "Alrmshf: %-5.3f(A)", "Alcfhf : %-5.2f", 3, 5, 7, 9, 11, nullptr, 0},
    {"Cathode Current", "Akrms  : %-5.3f(A)", "Akp    : %-5.3f(A) ", "Akcf   : %-5.2f", "Akcf   : *****",
     "Akrmshf: %-5.3f(A)", "Akcfhf : %-5.2f", 3, 5, 7, 9, 11, nullptr, 0},
};
const Legend kChinese[4] = {
    {"灯管电压", "真有效值：%-5.1f(V)", "峰    值：%-5.1f(V) ", "波峰系数：%-5.2f", "波峰系数：*****",
     "真有效值：%-5.1f(V)", "波峰系数：%-5.2f", 4, 6, 8, 12, 14, "单个最大高频波", 10},
    {"灯丝电流", "真有效值：%-5.3f(A)", "峰    值：%-5.3f(A) ", "波峰系数：%-5.2f", "波峰系数：*****",
     "真有效值：%-5.3f(A)", "波峰系数：%-5.2f", 4, 6, 8, 12, 14, "单个最大高频波", 10},
    {"灯管电流", "真有效值：%-5.3f(A)", "峰    值：%-5.3f(A) ", "波峰系数：%-5.2f", "波峰系数：*****",
     "真有效值：%-5.3f(A)", "波峰系数：%-5.2f", 3, 5, 7, 13, 15, "单个最大高频波", 11},
    {"导入阴极电流", "真有效值：%-5.3f(A)", "峰    值：%-5.3f(A) ", "波峰系数：%-5.2f", "波峰系数：*****",
     "真有效值：%-5.3f(A)", "波峰系数：%-5.2f", 3, 5, 7, 11, 13, "单个最大高频波", 9},
};
// clang-format on

} // namespace

void DrawOutputReport(Surface &dc, const ReportFrame &frame, const PageContext &context)
{
    SurfaceStateScope keep(dc);
    const TestRecord &r = context.record;
    const FontMeasure hd = DrawPageHeading(dc, frame, QStringLiteral("Steady State Characterictics"),
                                           QStringLiteral("稳态特性"), 8, 10);

    const BoxStack boxes = FourBoxes(frame, hd, 2);
    const int xa = boxes.xa;
    const int xb = boxes.xb;
    const int h = boxes.h;
    auto boxTop = [&](int j) { return boxes.top(j); };
    auto boxBottom = [&](int j) { return boxes.bottom(j); };

    dc.selectPen(ReportPen(3));
    for (int j = 0; j < 4; ++j)
        dc.rectangle(xa, boxTop(j), xb, boxBottom(j));

    const Channel channels[4] = {
        {r.lampVoltageWaveA, r.lampVoltageWaveB, LampVoltageScale(r.lampVoltageWaveA, r.lampVoltageWaveB),
         r.Vlrms, r.Vlp, r.Vlrmshf, r.Vlcfhf},
        {r.filamentCurrentWaveA, r.filamentCurrentWaveB,
         CurrentScale(r.filamentCurrentWaveA, r.filamentCurrentWaveB), r.Afrms, r.Afp, r.Afrmshf, r.Afcfhf},
        {r.lampCurrentWaveA, r.lampCurrentWaveB, CurrentScale(r.lampCurrentWaveA, r.lampCurrentWaveB),
         r.Alrms, r.Alp, r.Alrmshf, r.Alcfhf},
        {r.cathodeCurrentWaveA, r.cathodeCurrentWaveB,
         CurrentScale(r.cathodeCurrentWaveA, r.cathodeCurrentWaveB), r.Akrms, r.Akp, r.Akrmshf, r.Akcfhf},
    };

    // Black ANDed with the white page: the strokes darken whatever they cross.
    dc.selectPen(ReportPen(2));
    dc.setRasterMode(RasterMode::Mask);
    // This is 0.45 of the box height, the reach of a sample equal to the scale. A box 400 high
    // gives 180 units up and 180 down from the middle, leaving a twentieth free at each edge.
    const int gain = TruncPixel(18 * h * 0.025);
    for (int j = 0; j < 4; ++j) {
        const Channel &c = channels[j];
        DrawReportStrokes(dc, c.windowA, c.windowB, c.scale, xa, xb - xa, boxBottom(j) - TruncPixel(h * 0.5),
                          gain);
    }
    // The legends must be written in copy mode, not combined with what is already on the page.
    dc.setRasterMode(RasterMode::Copy);

    const FontMeasure body = UseFont(dc, frame.body);
    const int L = body.L;
    const int x = xb + 2 * body.m;
    const Legend *legends = g_english ? kEnglish : kChinese;
    for (int j = 0; j < 4; ++j)
        drawLegend(dc, x, boxTop(j), L, legends[j], channels[j]);
    const int y3 = boxTop(2);
    const int y4 = boxTop(3);
    if (g_english) {
        dc.textOut(x, y3 + lines(13, L), FormatValue("Pout   : %-5.1f(W)", r.Pout));
        dc.textOut(x, y4 + lines(13, L), FormatValue("Freq   : %-5.2f(kHz)", r.oscFreq));
    } else {
        dc.textOut(x, y3 + lines(17, L), FormatValue("输出功率：%-5.1f(W)", r.Pout));
        // A third of a line short of eight lines: with L 15 this is 115, clear of the legend's
        // last row at 97.
        dc.textOut(x, y4 + 8 * L - L / 3, FormatValue("振荡频率：%-5.2f(kHz)", r.oscFreq));
    }
}
