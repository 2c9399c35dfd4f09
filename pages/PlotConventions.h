#pragma once
#include "platform/Surface.h"
#include "record/TestRecord.h"

#include <cstdint>
#include <initializer_list>

// The colours of every page.
namespace PlotColor {
inline constexpr Rgb black{0, 0, 0};
inline constexpr Rgb white{255, 255, 255};
inline constexpr Rgb red{255, 0, 0};
inline constexpr Rgb green{0, 128, 0};
inline constexpr Rgb blue{0, 0, 255};
inline constexpr Rgb purple{128, 0, 128};
inline constexpr Rgb teal{0, 128, 128};
}

// Grids are always dashed, one pixel, black.
inline constexpr Pen kGridPen{PenStyle::Dash, 1, PlotColor::black};
// The view's four traces pens, used by the start page and the cursor readout.
inline constexpr Pen kRedPen{PenStyle::Solid, 2, PlotColor::red};
inline constexpr Pen kGreenPen{PenStyle::Solid, 2, PlotColor::green};
inline constexpr Pen kBluePen{PenStyle::Solid, 2, PlotColor::blue};
inline constexpr Pen kPurplePen{PenStyle::Solid, 2, PlotColor::purple};

// A computed coordinate in pixels, truncated toward zero. Values from a file or the serial line
// may be anything, so out-of-range and NaN values are clamped before the conversion.
int TruncPixel(double value);

// The input current as shown: Arms, or with the wide-band option the high-frequency part added
// in quadrature.
float DisplayedCurrent(const TestRecord &record, int wideBand);
// Power / Vrms / DisplayedCurrent, unguarded: a zero divisor gives an infinity or NaN.
float DisplayedPowerFactor(const TestRecord &record, int wideBand);

// The current samples as plotted: a copy of inputCurrentWave, with the wide-band option the
// high-frequency ripple added to every sample above 0.03 A.
void DisplayedCurrentWave(const TestRecord &record, int wideBand, float out[256]);

// The scales of the two-cycle input plot: Vs volts per division, Cpk the current of two divisions.
struct InputScales {
    float Vs;
    float Cpk;
};
InputScales ComputeInputScales(const TestRecord &record, int wideBand);

// Two mains cycles of the input voltage (teal) and current (purple) on a five-line grid.
InputScales DrawInputWaveforms(Surface &dc, const TestRecord &record, int wideBand);

// One output channel: window A above the middle line, window B mirrored below, joined sample by
// sample. pairing is 0 or 1 and segments 299 or 300; no sample past 299 is read whatever is given.
void DrawEnvelopePlot(Surface &dc, const std::int32_t windowA[300], const std::int32_t windowB[300],
                      float scale, const Pen &pen, int pairing, int segments);

// The largest magnitude among all samples of the given 300-sample windows.
float EnvelopeScale(std::initializer_list<const std::int32_t *> windows);
