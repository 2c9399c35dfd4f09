/*
 * Presents four output channels, each as an envelope plot and a block of text in the same colour.
 * A small table describes the plots, and one loop finds the scales while a second draws them, so
 * weak channels are already handled before any drawing starts. The text blocks are then written
 * one by one from positional lists of formats and figures, in the running language. Plots depend
 * on the raw sample windows, whereas the text uses figures already stored in the record.
 */
#include "pages/OutputPage.h"

#include "platform/Language.h"

#include <cstdint>

namespace {

// One output channel: its windows, its areas, its colour and how its plot is scaled and paired.
struct OutputChannel {
    int plot, text;
    const std::int32_t *windowA, *windowB;
    Rgb color;
    // A scale below the floor (a channel without signal) is replaced by the fallback.
    float floor, fallback;
    // 0 joins sample s of window A to sample s of window B, 1 joins it to sample s + 1.
    int pairing;
};

// The figures of one channel's text area. Lines stand `step` pixels apart from y = 2; the Chinese
// form gives the high-frequency heading a line of its own.
struct ChannelText {
    const char *headingEn, *headingZh;
    const char *rmsEn, *rmsZh;
    float rms, peak;
    const char *crestEn, *crestZh;
    // What stands instead of the crest factor when the rms value is exactly 0.
    const char *noCrestEn, *noCrestZh;
    const char *hfEn, *hfZh;
    float hfRms, hfCrest;
    int step;
    // A figure written in white below the others, or none.
    const char *whiteEn = nullptr, *whiteZh = nullptr;
    float white = 0.0f;
};

// A largest sample equal to the floor is kept. For the lamp voltage 20 stays 20, while 15 becomes
// 10000 and the plot is practically flat. A silent channel thus never passes 0 on as a divisor.
float scaleOf(const OutputChannel &c)
{
    const float scale = EnvelopeScale({c.windowA, c.windowB});
    return scale < c.floor ? c.fallback : scale;
}

void writeChannelText(DrawArea &area, Rgb color, const ChannelText &t)
{
    AreaScope scope(area);
    Surface &dc = scope.surface();
    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.setTextColor(color);
    int y = 2;
    // Writes at y and moves it down one step, so the order of the calls below is the order on
    // screen. With a step of 22 the English high-frequency figures stand at 68, the Chinese ones
    // at 90.
    auto line = [&](const QString &text) {
        dc.textOut(2, y, text);
        y += t.step;
    };
    line(tx(t.headingEn, t.headingZh));
    line(FormatText(t.rmsEn, t.rmsZh, t.rms, t.peak));
    // The crest factor: a peak of 0.45 over an rms of 0.3 gives 1.50.
    line(t.rms == 0.0f ? tx(t.noCrestEn, t.noCrestZh) : FormatText(t.crestEn, t.crestZh, t.peak / t.rms));
    if (!g_english)
        line(QStringLiteral("单个最大高频波"));
    line(FormatText(t.hfEn, t.hfZh, t.hfRms, t.hfCrest));
    if (t.whiteEn) {
        dc.setTextColor(PlotColor::white);
        // A fixed sixth row, free in both languages: the Chinese text ends in the fifth row and
        // the English in the fourth, which leaves one row empty there.
        dc.textOut(2, 2 + 5 * t.step, FormatText(t.whiteEn, t.whiteZh, t.white));
    }
}

} // namespace

void DrawOutputPage(const PageAreas &areas, const PageContext &context)
{
    const TestRecord &r = context.record;
    const OutputChannel channels[] = {
        {101, 105, r.lampVoltageWaveA, r.lampVoltageWaveB, PlotColor::red, 20.0f, 10000.0f, 0},
        {102, 106, r.filamentCurrentWaveA, r.filamentCurrentWaveB, PlotColor::green, 6.0f, 1000.0f, 1},
        {103, 107, r.lampCurrentWaveA, r.lampCurrentWaveB, PlotColor::blue, 6.0f, 1000.0f, 1},
        {104, 108, r.cathodeCurrentWaveA, r.cathodeCurrentWaveB, PlotColor::purple, 6.0f, 1000.0f, 1},
    };
    float scales[4];
    for (int k = 0; k < 4; ++k)
        scales[k] = scaleOf(channels[k]);

    for (int k = 0; k < 4; ++k) {
        const OutputChannel &c = channels[k];
        // 299 segments suit both pairings: with pairing 1 the last segment, 298, reads sample 299
        // of window B, the last there is.
        AreaScope scope(areas[c.plot]);
        DrawEnvelopePlot(scope.surface(), c.windowA, c.windowB, scales[k], Pen{PenStyle::Solid, 1, c.color},
                         c.pairing, 299);
    }

    const char *hfValuesZh = "真有效值：%-5.3f(A)    波峰系数：%-5.2f";
    const char *rmsPeakZh = "真有效值：%-5.3f(A)    峰值：%-5.3f(A) ";
    const char *crestZh = "波峰系数：%-5.2f";
    // The list fills ChannelText by position, so its order must follow the fields. Each format
    // must take exactly the figures passed with it, two floating-point values or one, because
    // printf formats are not checked against them here. This channel and the next omit the white
    // figure.
    writeChannelText(areas[105], PlotColor::red,
                     {"Lamp Voltage", "灯管电压", "Vlrms: %-5.1f(V)       Vlp: %-5.1f(V) ",
                      "真有效值：%-5.1f(V)    峰值：%-5.1f(V) ", r.Vlrms, r.Vlp, "Vlcf: %-5.2f", crestZh,
                      "Vlcf: *****", "波峰系数：*****", "Vlrmshf: %-5.1f(V)     Vlcfhf: %-5.2f",
                      "真有效值：%-5.1f(V)    波峰系数：%-5.2f", r.Vlrmshf, r.Vlcfhf, 22});
    writeChannelText(areas[106], PlotColor::green,
                     {"Filament Current", "灯丝电流", "Afrms: %-5.3f(A)       Afp: %-5.3f(A) ", rmsPeakZh,
                      r.Afrms, r.Afp, "Afcf: %-5.2f", crestZh, "Afcf *****", "波峰系数：*****",
                      "Afrmshf: %-5.3f(A)     Afcfhf: %-5.2f", hfValuesZh, r.Afrmshf, r.Afcfhf, 22});
    // The step of 19 places the white figure at y = 2 + 5 × 19 = 97; a step of 22 would put it at
    // 112.
    writeChannelText(areas[107], PlotColor::blue,
                     {"Lamp Current", "灯管电流", "Alrms: %-5.3f(A)       Alp: %-5.3f(A) ", rmsPeakZh,
                      r.Alrms, r.Alp, "Alcf: %-5.2f", crestZh, "Alcf:  ***** ", "波峰系数：***** ",
                      "Alrmshf: %-5.3f(A)     Alcfhf: %-5.2f", hfValuesZh, r.Alrmshf, r.Alcfhf, 19,
                      "Power: %-5.1f(W)", "输出功率：%-5.1f(W)", r.Pout});
    writeChannelText(areas[108], PlotColor::purple,
                     {"Cathode Current", "导入阴极电流", "Akrms: %-5.3f(A)       Akp: %-5.3f(A) ", rmsPeakZh,
                      r.Akrms, r.Akp, "Akcf: %-5.2f", crestZh, "Akcf *****", "波峰系数：*****",
                      "Akrmshf: %-5.3f(A)     Akcfhf: %-5.2f", hfValuesZh, r.Akrmshf, r.Akcfhf, 19,
                      "Freq: %-5.2f(kHz)", "振荡频率：%-5.2f(kHz)", r.oscFreq});
}
