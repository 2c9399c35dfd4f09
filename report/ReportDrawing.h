#pragma once
#include "plot/PlotDrawing.h"
#include "report/ReportFrame.h"

#include <cstdint>

// What several report bodies draw alike. Every pen is black, every coordinate is a device unit.

// The heading of the two input pages, naming the band: page 1 or 2.
FontMeasure DrawInputHeading(Surface &dc, const ReportFrame &frame, int wideBand, int page);

// The row of values under a heading, laid out on the heading font's grid: the labels at
// yq = top + 3 L_H, the values one heading line lower, and the columns a, b, c, d at 2/9, 4/9,
// 0.6 and 0.8 of the frame's width.
struct ValueRow {
    int yq, yv;
    int a, b, c, d;
};
ValueRow ValueRowUnder(const ReportFrame &frame, const FontMeasure &heading);

// The four stacked boxes of the output and start pages: from T0 = top + 3 L_H, q apart, each
// q - trunc(top/4) high, from xa (the given number of heading widths right of the margin) to 3/5
// of the width.
struct BoxStack {
    int T0, q, h, xa, xb;
    int top(int j) const { return T0 + j * q; }
    int bottom(int j) const { return top(j) + h; }
};
BoxStack FourBoxes(const ReportFrame &frame, const FontMeasure &heading, int leftWidths);

// Five dashed lines from xa to xb across a box of this height from `top`: the first 0.05 of
// the height down, a division s = 0.225 of it apart. The middle one, yc, is the zero line.
struct FiveLineGrid {
    int s;
    int yc;
};
FiveLineGrid DrawFiveLineGrid(Surface &dc, int xa, int xb, int top, int height);

// The two-cycle input plot in a box from (xa, top) to (xb, top + height): five dashed lines
// across it, the centre one the zero line, then the voltage (its scale one division) and the
// given current samples (the largest two divisions) over 512 points with the 3-unit pen.
void DrawReportInputWaveforms(Surface &dc, const TestRecord &record, const float current[256],
                              const InputScales &scales, int xa, int xb, int top, int height);

// One output channel as separate strokes, one per sample i = 0..299: from window A above the
// centre line yc to window B mirrored below it, from x_i to x_(i+1) with x_i = xa + i * Wp / 300
// and `gain` units of height for a sample equal to the scale.
void DrawReportStrokes(Surface &dc, const std::int32_t windowA[300], const std::int32_t windowB[300],
                       float scale, int xa, int Wp, int yc, int gain);

// The scales of the output traces: below 20 counts a lamp voltage scale becomes 10000, below 6
// a current scale 1000, so that an empty channel lies on its centre line.
float LampVoltageScale(const std::int32_t windowA[300], const std::int32_t windowB[300]);
float CurrentScale(const std::int32_t windowA[300], const std::int32_t windowB[300]);

// The power factor of the input report: P / (V × I) with the shown current, 0 when V or Irms is
// 0 or the quotient is no finite number.
float ReportPowerFactor(const TestRecord &record, int wideBand);

// The squared high-frequency current the current THD adds with the wide-band option, else 0.
float WideBandExtra(const TestRecord &record, int wideBand);
