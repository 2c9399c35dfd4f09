/*
 * Gives the report pages their common layout, waveform drawing and derived figures. The layout
 * helpers turn the frame and a font measure into positions, and the grid helper draws its lines
 * and returns the step and centre line on which waves are placed. Since y grows downward, positive
 * samples are subtracted from the centre.
 */
#include "report/ReportDrawing.h"

#include <cmath>

// Any page number other than 1 is headed as the second page.
FontMeasure DrawInputHeading(Surface &dc, const ReportFrame &frame, int wideBand, int page)
{
    const QString english = QStringLiteral("Input Characteristics[%1 Band](%2)")
                                .arg(wideBand ? QStringLiteral("Wide") : QStringLiteral("Narrow"),
                                     page == 1 ? QStringLiteral("I") : QStringLiteral("II"));
    const QString chinese = QStringLiteral("输入特性[%1](%2)")
                                .arg(wideBand ? QStringLiteral("宽频") : QStringLiteral("窄频"),
                                     page == 1 ? QStringLiteral("一") : QStringLiteral("二"));
    return DrawPageHeading(dc, frame, english, chinese, 18, 10);
}

// The members a to d are distances from the left edge, so callers add frame.left themselves. A
// width of 1800 gives 400, 800, 1080 and 1440.
ValueRow ValueRowUnder(const ReportFrame &frame, const FontMeasure &heading)
{
    ValueRow row;
    row.yq = frame.top + 3 * heading.L;
    row.yv = row.yq + heading.L;
    row.a = TruncPixel(frame.W * 2 / 9.0);
    row.b = TruncPixel(frame.W * 4 / 9.0);
    row.c = TruncPixel(frame.W * 0.6);
    row.d = TruncPixel(frame.W * 0.8);
    return row;
}

BoxStack FourBoxes(const ReportFrame &frame, const FontMeasure &heading, int leftWidths)
{
    BoxStack boxes;
    boxes.T0 = frame.top + 3 * heading.L;
    // q is the distance from one box to the next and h the height drawn, so their difference is
    // the gap: with H 3000, T0 600 and a top of 100, q is 600 and h is 575.
    boxes.q = (frame.H - boxes.T0) / 4;
    boxes.h = boxes.q - frame.top / 4;
    boxes.xa = frame.left + leftWidths * heading.m;
    boxes.xb = frame.left + 3 * (frame.W / 5);
    return boxes;
}

FiveLineGrid DrawFiveLineGrid(Surface &dc, int xa, int xb, int top, int height)
{
    FiveLineGrid grid;
    grid.s = TruncPixel(height * 0.9 * 0.25);
    const int yg = top + TruncPixel(height * 0.05);
    grid.yc = yg + 2 * grid.s;
    // The dashed pen stays selected on return, so a caller must choose its own pen before drawing
    // a wave.
    dc.selectPen(kReportDashPen);
    for (int j = 0; j < 5; ++j) {
        dc.moveTo(xa, yg + j * grid.s);
        dc.lineTo(xb, yg + j * grid.s);
    }
    return grid;
}

// The current comes as a separate array because the caller prepares it for the chosen band, while
// the voltage is read from the record.
void DrawReportInputWaveforms(Surface &dc, const TestRecord &record, const float current[256],
                              const InputScales &scales, int xa, int xb, int top, int height)
{
    const FiveLineGrid grid = DrawFiveLineGrid(dc, xa, xb, top, height);
    const int s = grid.s;
    const int yc = grid.yc;

    const long long Wp = xb - xa;
    // The 512 points are 256 samples shown twice, wrapped by the modulo in the two functions
    // below.
    auto x = [&](int i) { return xa + static_cast<int>(i * Wp / 512); };
    dc.selectPen(ReportPen(3));
    auto voltageY = [&](int i) {
        return yc - TruncPixel(static_cast<double>(record.inputVoltageWave[i % 256]) / scales.Vs * s);
    };
    dc.moveTo(x(0), voltageY(0));
    for (int i = 0; i < 512; ++i)
        dc.lineTo(x(i), voltageY(i));
    auto currentY = [&](int i) {
        return yc - TruncPixel(static_cast<double>(current[i % 256]) / scales.Cpk * s * 2);
    };
    dc.moveTo(x(0), currentY(0));
    for (int i = 1; i < 512; ++i)
        dc.lineTo(x(i), currentY(i));
}

void DrawReportStrokes(Surface &dc, const std::int32_t windowA[300], const std::int32_t windowB[300],
                       float scale, int xa, int Wp, int yc, int gain)
{
    // The step stays fractional and only the final position is truncated. For a width of 1000, a
    // step cut to 3 would end the 300 strokes at 900.
    const double dx = Wp * 0.0033333333333333335;
    for (int i = 0; i < 300; ++i) {
        // Each sample is a separate slanted stroke, from windowA above the centre to windowB below
        // it, one step further right.
        dc.moveTo(xa + TruncPixel(i * dx), yc - TruncPixel(windowA[i] / static_cast<double>(scale) * gain));
        dc.lineTo(xa + TruncPixel((i + 1) * dx),
                  yc + TruncPixel(windowB[i] / static_cast<double>(scale) * gain));
    }
}

float LampVoltageScale(const std::int32_t windowA[300], const std::int32_t windowB[300])
{
    const float scale = EnvelopeScale({windowA, windowB});
    // A very small envelope gets a large fixed scale, so that noise does not fill the box: at
    // 10000 and a gain of 180, a sample of 15 moves the line by less than one unit.
    return scale < 20.0f ? 10000.0f : scale;
}

float CurrentScale(const std::int32_t windowA[300], const std::int32_t windowB[300])
{
    const float scale = EnvelopeScale({windowA, windowB});
    // The same rule as for the lamp voltage, with a lower threshold and a smaller substitute
    // scale.
    return scale < 6.0f ? 1000.0f : scale;
}

float ReportPowerFactor(const TestRecord &record, int wideBand)
{
    // Vrms and Arms are tested first, then the product, since the displayed current may differ
    // from Arms; a result that is not finite also becomes 0. For example, 40 W over 230 V times
    // 0.2 A gives 0.870.
    if (record.Vrms == 0.0f || record.Arms == 0.0f)
        return 0.0f;
    const float vi = record.Vrms * DisplayedCurrent(record, wideBand);
    const float pf = vi == 0.0f ? 0.0f : record.Power / vi;
    return std::isfinite(pf) ? pf : 0.0f;
}

float WideBandExtra(const TestRecord &record, int wideBand)
{
    // The result is already squared, so callers pass it on to DisplayThd as it is.
    return wideBand ? record.Armshf * record.Armshf : 0.0f;
}
