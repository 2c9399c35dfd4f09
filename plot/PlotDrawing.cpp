/*
 * Turns the samples of a test record into lines on a surface and works out figures shown from it.
 * Positions computed in floating point pass through TruncPixel, so a wild value distorts a trace
 * instead of breaking the conversion to int. DrawInputWaveforms and ComputeInputScales share
 * scalesOf, which keeps the reported scales equal to the drawn ones. The grid and trace functions
 * put back the pen they found.
 */
#include "plot/PlotDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void WriteValueBox(DrawArea &box, int x, int y, const QString &text)
{
    AreaScope scope(box);
    Surface &dc = scope.surface();
    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.setTextColor(PlotColor::red);
    dc.textOut(x, y, text);
}

int TruncPixel(double value)
{
    // Far outside any surface but still safe to add and subtract small offsets to.
    constexpr double limit = 1.0e6;
    // A NaN would pass through std::clamp unchanged, and converting it to int is undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -limit, limit));
}

int CursorIndexFrom(double value)
{
    // Without this test, positive infinity would become 1000000 and ClampIndex would pick the last
    // sample instead of the first.
    return std::isfinite(value) ? TruncPixel(value) : 0;
}

int ClampIndex(int index, int count)
{
    // The inner max keeps the upper bound from dropping below 0, which std::clamp does not allow;
    // a count of 0 gives index 0.
    return std::clamp(index, 0, std::max(count - 1, 0));
}

int ScaledPixel(double value, double scale, double span)
{
    if (scale == 0.0)
        return 0;
    return TruncPixel(value / scale * span);
}

float DisplayedCurrent(const TestRecord &record, int wideBand)
{
    if (!wideBand)
        return record.Arms;
    // Arms 4 with Armshf 3 shows 5.
    return std::sqrt(record.Armshf * record.Armshf + record.Arms * record.Arms);
}

float DisplayedPowerFactor(const TestRecord &record, int wideBand)
{
    return record.Power / record.Vrms / DisplayedCurrent(record, wideBand);
}

float Ratio(float numerator, float divisor)
{
    return divisor == 0.0f ? 0.0f : numerator / divisor;
}

void DisplayedCurrentWave(const TestRecord &record, int wideBand, float out[256])
{
    for (int k = 0; k < 256; ++k) {
        out[k] = record.inputCurrentWave[k];
        // The test is on the magnitude, so negative samples get the ripple too and those near zero
        // stay as measured. At k = 0 the cosine is 1: a sample of 1.0 with Armshf 0.1 becomes
        // about 1.212.
        if (wideBand && std::fabs(out[k]) > 0.03)
            out[k] =
                static_cast<float>(out[k] + std::cos(450 * k * 0.02454369296875) * record.Armshf * 2.1213);
    }
}

namespace {
InputScales scalesOf(const TestRecord &record, const float current[256])
{
    float peak = 0.0f;
    // A NaN sample leaves the peak as it was, because std::max keeps its first argument when the
    // comparison is false.
    for (int k = 0; k < 256; ++k)
        peak = std::max(peak, std::fabs(current[k]));
    InputScales s;
    // The negated comparisons also send a NaN to the fallback.
    s.Cpk = !(peak >= 0.00011) ? 2.0f : peak;
    // Vs is never below 0.011 and Cpk never below 0.00011, so the plots divide by them without a
    // zero check.
    s.Vs = !(record.Vp >= 0.011) ? 500.0f : record.Vp;
    return s;
}
} // namespace

InputScales ComputeInputScales(const TestRecord &record, int wideBand)
{
    float current[256];
    DisplayedCurrentWave(record, wideBand, current);
    return scalesOf(record, current);
}

int DrawFiveLineGrid(Surface &dc)
{
    // The 10 pixels are split between top and bottom: height 210 gives dy 50 and lines at 5, 55,
    // 105, 155 and 205.
    const int dy = TruncPixel((dc.height() - 10) * 0.25);
    const Pen old = dc.selectPen(kGridPen);
    for (int j = 0; j < 5; ++j) {
        dc.moveTo(0, 5 + j * dy);
        dc.lineTo(dc.width(), 5 + j * dy);
    }
    dc.selectPen(old);
    return dy;
}

InputScales DrawInputWaveforms(Surface &dc, const TestRecord &record, int wideBand)
{
    float current[256];
    DisplayedCurrentWave(record, wideBand, current);
    const InputScales s = scalesOf(record, current);

    const int W = dc.width();
    const int dy = DrawFiveLineGrid(dc);

    // The product is taken in 64 bits so that a large width cannot overflow it.
    auto x = [W](int i) { return static_cast<int>(static_cast<long long>(i) * W / 512); };

    const Pen old = dc.selectPen(Pen{PenStyle::Solid, 2, PlotColor::teal});
    for (int i = 0; i < 512; ++i) {
        const double v = record.inputVoltageWave[i % 256];
        // Pixel rows grow downward, hence the subtraction. With dy 50 the zero line is at 105; a
        // voltage equal to Vs lies at 55, a current equal to Cpk at 5.
        const int y = 2 * dy - TruncPixel(v / s.Vs * dy) + 5;
        if (i == 0)
            dc.moveTo(x(i), y);
        else
            dc.lineTo(x(i), y);
    }

    dc.selectPen(Pen{PenStyle::Solid, 2, PlotColor::purple});
    for (int i = 0; i < 512; ++i) {
        const double c = current[i % 256];
        const int y = 2 * dy - TruncPixel(c / s.Cpk * dy * 2) + 5;
        if (i == 0)
            dc.moveTo(x(i), y);
        else
            dc.lineTo(x(i), y);
    }

    dc.selectPen(old);
    return s;
}

void DrawDivisionGrid(Surface &dc)
{
    const int W = dc.width();
    const int H = dc.height();
    const Pen old = dc.selectPen(kGridPen);
    const int gy = TruncPixel(H * 0.2);
    for (int i = 1; i <= 4; ++i) {
        dc.moveTo(0, i * gy);
        dc.lineTo(W, i * gy);
    }
    const int gx = TruncPixel(W * 0.1);
    for (int j = 1; j <= 9; ++j) {
        dc.moveTo(j * gx, 0);
        dc.lineTo(j * gx, H);
    }
    dc.selectPen(old);
}

void DrawEnvelopePlot(Surface &dc, const std::int32_t windowA[300], const std::int32_t windowB[300],
                      float scale, const Pen &pen, int pairing, int segments)
{
    const int W = dc.width();
    const int H = dc.height();

    DrawDivisionGrid(dc);

    const Pen old = dc.selectPen(pen);
    const RasterMode oldMode = dc.setRasterMode(RasterMode::Mask);
    const double xs = W * 0.0033333333333333335;
    const int hh = TruncPixel((H - 10) * 0.5);
    const int ym = TruncPixel(H * 0.5);
    pairing = std::clamp(pairing, 0, 1);
    // Window B is read at s + pairing, so pairing 1 leaves 299 segments; pairing must be clamped
    // first.
    segments = std::clamp(segments, 0, 300 - pairing);
    for (int s = 0; s < segments; ++s) {
        // Each segment runs from window A at column s to window B at the next column. If samples
        // and scale are all 0, the quotient is NaN, which TruncPixel turns into 0, the middle
        // line.
        dc.moveTo(TruncPixel(s * xs), ym - TruncPixel(hh * static_cast<double>(windowA[s]) / scale));
        dc.lineTo(TruncPixel((s + 1) * xs),
                  ym + TruncPixel(hh * static_cast<double>(windowB[s + pairing]) / scale));
    }
    dc.setRasterMode(oldMode);
    dc.selectPen(old);
}

float EnvelopeScale(std::initializer_list<const std::int32_t *> windows)
{
    double largest = 0.0;
    for (const std::int32_t *w : windows)
        for (int i = 0; i < 300; ++i)
            largest = std::max(largest, std::fabs(static_cast<double>(w[i])));
    return static_cast<float>(largest);
}
