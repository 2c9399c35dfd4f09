/*
 * Draws the four start traces, each with its cursor and readout, and then the text area that
 * belongs to each. StartTraceOf gathers a trace's samples, peak, scale and colours, so plot and
 * text agree on them. The small geometry functions are also used by the cursor drag in
 * pages/CursorReadout.cpp, which must hit the same pixels as the page; a change to them moves
 * both.
 */
#include "pages/StartPage.h"

#include "analysis/StartAnalyzer.h"
#include "platform/Language.h"

#include <algorithm>

// The peak picks one of two full scales: a lamp voltage peak of 399 V is drawn on 500 V, one of
// 400 V on 1000 V. A trace number outside 0 to 3 is clamped to the nearest.
StartTrace StartTraceOf(const TestRecord &r, int trace)
{
    switch (std::clamp(trace, 0, 3)) {
    case 0:
        return {r.startVlWave, r.startVlPeak, r.startVlPeakTime, r.startVlPeak >= 400.0f ? 1000.0f : 500.0f,
                true,          kRedPen,       PlotColor::red};
    case 1:
        return {r.startAfWave, r.startAfPeak, r.startAfPeakTime, r.startAfPeak >= 1.5f ? 3.0f : 1.5f,
                false,         kGreenPen,     PlotColor::green};
    case 2:
        return {r.startAlWave, r.startAlPeak, r.startAlPeakTime, r.startAlPeak >= 1.5f ? 3.0f : 1.5f,
                false,         kBluePen,      PlotColor::blue};
    default:
        return {r.startAkWave, r.startAkPeak, r.startAkPeakTime, r.startAkPeak >= 1.5f ? 3.0f : 1.5f,
                false,         kPurplePen,    PlotColor::purple};
    }
}

// The 500 samples, 0.01 s apart, span 5 s, so a peak in the second half puts the box at the left
// and any other at the right.
int StartBoxLeft(float timeToPeak)
{
    return timeToPeak > 2.5f ? 100 : 300;
}

// A plot 400 pixels wide gives 1.25, which puts sample 250 at x = 200. A width below 1 counts as 1
// to avoid dividing by zero.
float StartSamplesPerPixel(int W)
{
    return static_cast<float>(kStartSamples) / static_cast<float>(std::max(W, 1));
}

int StartSampleX(int i, float q)
{
    return TruncPixel(static_cast<float>(i) / q);
}

// Zero lies at y = H and full scale at y = 0: with H = 200, 250 V on a 500 V scale gives y = 100.
// A value above full scale gives a negative y.
int StartValueY(int H, float value, float fullScale)
{
    return H - TruncPixel(H * static_cast<double>(value) / fullScale);
}

namespace {

// The order matters: the picture is kept after grid and trace but before cursor and box, so that
// restoring a strip of it removes the cursor and leaves the trace. The index c must already be
// within the samples.
void drawPlot(DrawArea &area, Surface &dc, const StartTrace &t, int c)
{
    const int W = dc.width();
    const int H = dc.height();

    DrawDivisionGrid(dc);

    const float q = StartSamplesPerPixel(W);
    const Pen old = dc.selectPen(t.pen);
    dc.moveTo(0, StartValueY(H, t.samples[0], t.fullScale));
    for (int j = 1; j < kStartSamples; ++j)
        dc.lineTo(StartSampleX(j, q), StartValueY(H, t.samples[j], t.fullScale));

    // A drag of the cursor puts back what the cursor covered from this picture.
    area.keepPicture();
    dc.selectPen(kCursorPen);
    const int cx = StartSampleX(c, q);
    dc.moveTo(cx, H - 1);
    dc.lineTo(cx, StartValueY(H, t.samples[c], t.fullScale));

    const int L = StartBoxLeft(t.timeToPeak);
    dc.rectangle(L, 10, L + 100, 60);
    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.setTextColor(PlotColor::black);
    dc.textOut(L + 20, 15, FormatValue("%5.2f(s)", c * 0.01));
    dc.textOut(L + 20, 35, FormatValue(t.voltage ? "%5.1f(V)" : "%5.3f(A)", t.samples[c]));
    dc.selectPen(old);
}

// The headings of a text area and its Chinese time division line (the cathode current's has one
// blank less).
struct TraceTexts {
    // The time division text is a format that receives one int, so a translation must keep its
    // %3d.
    const char *headingEn, *headingZh;
    const char *timeDivisionZh;
};

void writeTraceText(Surface &dc, const StartTrace &t, const TraceTexts &texts)
{
    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.setTextColor(t.color);
    dc.textOut(20, 2, tx(texts.headingEn, texts.headingZh));
    // A division is a fifth of full scale: 100 V on the 500 V scale, 0.3 A on the 1.5 A scale.
    const double division = t.fullScale * 0.2;
    if (t.voltage) {
        dc.textOut(40, 21,
                   FormatText("Sensitivity:   %5.2f V/Div", "灵  敏  度：     %5.2f 伏/格", division));
        dc.textOut(40, 40, FormatText("Peak Volt  :   %5.1f V", "峰值电压：     %5.1f 伏", t.peak));
    } else {
        dc.textOut(40, 21, FormatText("Sensitivity:  %5.3f A/Div", "灵  敏  度：     %5.3f 安/格", division));
        dc.textOut(40, 40, FormatText("Peak  Cur  :  %5.3f A", "峰值电流：    %5.3f 安", t.peak));
    }
    dc.textOut(20, 59, tx("Time", "时间"));
    // 500 ms is a tenth of the 5 s trace.
    dc.textOut(40, 78, FormatText("Sensitivity:  %3d ms/Div", texts.timeDivisionZh, 500));
    dc.textOut(40, 97,
               FormatText(t.voltage ? "Time to Vp:  %4.2f s" : "Time to Ap:  %4.2f s",
                          "达到峰值时间： %4.2f 秒", t.timeToPeak));
}

} // namespace

void DrawStartPage(const PageAreas &areas, const PageContext &context)
{
    const TestRecord &r = context.record;
    // After an input-start test the cursor may stand past the 500 samples of a start trace.
    const int c = ClampIndex(context.cursorIndex, kStartSamples);
    const int plots[] = {101, 102, 103, 104};
    for (int k = 0; k < 4; ++k) {
        // The scope opens the area for drawing; drawPlot also needs the area itself, to keep its
        // picture.
        AreaScope scope(areas[plots[k]]);
        drawPlot(areas[plots[k]], scope.surface(), StartTraceOf(r, k), c);
    }

    const char *timeDivisionZh = "灵  敏  度：      %3d  毫秒/格";
    const TraceTexts texts[] = {
        {"Lamp Voltage(rms)", "灯管电压(有效值)", timeDivisionZh},
        {"Filament Current(rms)", "灯丝电流(有效值)", timeDivisionZh},
        {"Lamp Current(rms)", "灯管电流(有效值)", timeDivisionZh},
        {"Cathode Current(rms)", "导入阴极电流(有效值)", "灵  敏  度：     %3d  毫秒/格"},
    };
    const int textAreas[] = {105, 106, 107, 108};
    for (int k = 0; k < 4; ++k) {
        AreaScope scope(areas[textAreas[k]]);
        Surface &dc = scope.surface();
        writeTraceText(dc, StartTraceOf(r, k), texts[k]);
        if (textAreas[k] == 107) {
            // The preheat time stands on the line of "Time", in white.
            dc.setTextColor(PlotColor::white);
            dc.textOut(80, 59, FormatText("Preheat time:  %.3f s", "预热启动时间:%.3f秒", PreheatTime(r)));
        }
    }
}
