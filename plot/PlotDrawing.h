#pragma once
#include "platform/Language.h"
#include "platform/PrintfFormat.h"
#include "platform/Surface.h"
#include "record/TestRecord.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

// What every screen page and every printed report body needs: its context, the texts in both
// languages, the value boxes and the plot conventions.

// What a page is drawn from: the record, the display options and the cursor.
struct PageContext {
    const TestRecord &record;
    int wideBand = 0;
    int showMAW = 0;
    // The cursor's sample on the start and input-start pages; drawing the input page sets it.
    int &cursorIndex;
};

// A text with its values put in by a printf format, the same in both languages ("%5.1fV"), exactly
// as C's printf writes it in the C locale.
template <typename Value, typename... More>
QString FormatValue(const char *format, Value value, More... more)
{
    static_assert((std::is_arithmetic_v<Value> && ... && std::is_arithmetic_v<More>), "numbers only");
    return FormatPrintf(format, value, more...);
}

// A text in the running language with its values put in by the format of that language.
template <typename Value, typename... More>
QString FormatText(const char *english, const char *chinese, Value value, More... more)
{
    return FormatValue(g_english ? english : chinese, value, more...);
}

// Writes a value into a value box: the box is erased and the text drawn in red, transparent, with
// its top-left corner at (x, y).
void WriteValueBox(DrawArea &box, int x, int y, const QString &text);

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
// The start and input-start pages' own cursor and the frame of the box that reads it out.
inline constexpr Pen kCursorPen{PenStyle::Solid, 2, PlotColor::black};

// A computed coordinate in pixels, truncated toward zero. Values from a file or the serial line
// may be anything, so out-of-range and NaN values are clamped before the conversion.
int TruncPixel(double value);

// A sample index computed from a record's value (a time, a phase): a value that is not finite is
// sample 0, any other is clamped and truncated like a coordinate. The result may still lie past
// the samples a reader has: every reader limits it with ClampIndex first.
int CursorIndexFrom(double value);
// An index limited to the samples that exist, 0 to count - 1.
int ClampIndex(int index, int count);

// trunc(value / scale × span), clamped like a coordinate; 0 when the scale is 0, so a trace
// without a peak lies on its zero line instead of off the area.
int ScaledPixel(double value, double scale, double span);

// The input current as shown: Arms, or with the wide-band option the high-frequency part added
// in quadrature.
float DisplayedCurrent(const TestRecord &record, int wideBand);
// Power / Vrms / DisplayedCurrent, unguarded: a zero divisor gives an infinity or NaN.
float DisplayedPowerFactor(const TestRecord &record, int wideBand);

// numerator / divisor in single precision, or 0 for a zero divisor: a figure of an empty
// measurement (a crest factor or power factor with Vrms or Arms 0) shows 0.
float Ratio(float numerator, float divisor);

// The current samples as plotted: a copy of inputCurrentWave, with the wide-band option the
// high-frequency ripple added to every sample above 0.03 A.
void DisplayedCurrentWave(const TestRecord &record, int wideBand, float out[256]);

// The scales of the two-cycle input plot: Vs volts per division, Cpk the current of two divisions.
struct InputScales {
    float Vs;
    float Cpk;
};
InputScales ComputeInputScales(const TestRecord &record, int wideBand);

// The five dashed lines of the input and input-start plots across the whole area, at 5 + j dy for
// j = 0 to 4 with the division dy = trunc((H - 10) / 4); the third is the zero line. Returns dy.
int DrawFiveLineGrid(Surface &dc);

// Two mains cycles of the input voltage (teal) and current (purple) on a five-line grid.
InputScales DrawInputWaveforms(Surface &dc, const TestRecord &record, int wideBand);

// The dashed grid of 5 by 10 divisions over a whole area: four rows at multiples of
// trunc(H × 0.2), nine columns at multiples of trunc(W × 0.1).
void DrawDivisionGrid(Surface &dc);

// One output channel: window A above the middle line, window B mirrored below, joined sample by
// sample. pairing is 0 or 1 and segments 299 or 300; no sample past 299 is read whatever is given.
void DrawEnvelopePlot(Surface &dc, const std::int32_t windowA[300], const std::int32_t windowB[300],
                      float scale, const Pen &pen, int pairing, int segments);

// The largest magnitude among all samples of the given 300-sample windows.
float EnvelopeScale(std::initializer_list<const std::int32_t *> windows);
