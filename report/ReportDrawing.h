#pragma once
#include "pages/PageDrawing.h"
#include "report/ReportFrame.h"

#include <cstdint>

// What several report bodies draw alike. Every pen is black, every coordinate is a device unit.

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
