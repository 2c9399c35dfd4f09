#include "report/ReportDrawing.h"

#include <cmath>

void DrawReportInputWaveforms(Surface &dc, const TestRecord &record, const float current[256],
                              const InputScales &scales, int xa, int xb, int top, int height)
{
    const int s = TruncPixel(height * 0.9 * 0.25);
    const int yg = top + TruncPixel(height * 0.05);
    const int yc = yg + 2 * s;
    dc.selectPen(kReportDashPen);
    for (int j = 0; j < 5; ++j) {
        dc.moveTo(xa, yg + j * s);
        dc.lineTo(xb, yg + j * s);
    }

    const long long Wp = xb - xa;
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
    const double dx = Wp * 0.0033333333333333335;
    for (int i = 0; i < 300; ++i) {
        dc.moveTo(xa + TruncPixel(i * dx), yc - TruncPixel(windowA[i] / static_cast<double>(scale) * gain));
        dc.lineTo(xa + TruncPixel((i + 1) * dx),
                  yc + TruncPixel(windowB[i] / static_cast<double>(scale) * gain));
    }
}

float LampVoltageScale(const std::int32_t windowA[300], const std::int32_t windowB[300])
{
    const float scale = EnvelopeScale({windowA, windowB});
    return scale < 20.0f ? 10000.0f : scale;
}

float CurrentScale(const std::int32_t windowA[300], const std::int32_t windowB[300])
{
    const float scale = EnvelopeScale({windowA, windowB});
    return scale < 6.0f ? 1000.0f : scale;
}

float ReportPowerFactor(const TestRecord &record, int wideBand)
{
    if (record.Vrms == 0.0f || record.Arms == 0.0f)
        return 0.0f;
    const float vi = record.Vrms * DisplayedCurrent(record, wideBand);
    const float pf = vi == 0.0f ? 0.0f : record.Power / vi;
    return std::isfinite(pf) ? pf : 0.0f;
}

float WideBandExtra(const TestRecord &record, int wideBand)
{
    return wideBand ? record.Armshf * record.Armshf : 0.0f;
}
