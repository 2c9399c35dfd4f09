/*
 * Checks the conventions that the plots share: which current and power factor are shown, how
 * values become pixels and sample indices, and how an envelope plot is built from two windows of
 * 300 samples. The number helpers are called directly with ordinary and extreme values. The plot
 * is drawn on a recording surface, whose list of lines holds the 13 grid lines first and the
 * envelope's segments after them, so the tests find segments by index.
 */
#include "platform/RecordingSurface.h"
#include "plot/PlotDrawing.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {
constexpr Rgb kBlue{0, 0, 255};
}

TEST(PlotConventions, DisplayedCurrentAndPowerFactor)
{
    struct Case {
        float Arms, Armshf;
        int wideBand;
        float current;
    };
    // In the wide band both parts combine as the root of their squares: 0.3 and 0.4 give √(0.09 +
    // 0.16) = 0.5. In the last row the current is 0, so the expected power factor is infinity,
    // which compares equal to itself.
    const Case cases[] = {
        {0.3f, 0.4f, 0, 0.3f},
        {0.3f, 0.4f, 1, 0.5f},
        // No high-frequency part: the wide band shows exactly the narrow-band figures.
        {0.1862f, 0.0f, 1, 0.1862f},
        {0.0f, 0.0f, 1, 0.0f},
    };
    for (const Case &c : cases) {
        auto r = std::make_unique<TestRecord>();
        r->Arms = c.Arms;
        r->Armshf = c.Armshf;
        r->Vrms = 200.0f;
        r->Power = 50.0f;
        EXPECT_FLOAT_EQ(DisplayedCurrent(*r, c.wideBand), c.current);
        EXPECT_FLOAT_EQ(DisplayedPowerFactor(*r, c.wideBand), 50.0f / 200.0f / c.current);
    }
}

TEST(PlotConventions, TruncationTowardZeroWithClamping)
{
    EXPECT_EQ(TruncPixel(2.9), 2);
    EXPECT_EQ(TruncPixel(-2.9), -2);
    // Converting NaN or a value outside int's range to int is undefined in C++, so these must be
    // caught before the cast.
    EXPECT_EQ(TruncPixel(std::nan("")), 0);
    EXPECT_EQ(TruncPixel(1.0e300), 1000000);
    EXPECT_EQ(TruncPixel(-HUGE_VAL), -1000000);
}

TEST(PlotConventions, SampleIndicesFromAnyValue)
{
    struct Case {
        double value;
        int index;
        int start, inputStart; // limited to 500 and to 525 samples
    };
    // A document's time or phase can be anything; only finite values give an index, and every
    // reader keeps it to its own samples.
    const Case cases[] = {
        {123.9, 123, 123, 123}, {-28.0, -28, 0, 0},           {600.0, 600, 499, 524},
        {711.2, 711, 499, 524}, {std::nan(""), 0, 0, 0},      {HUGE_VAL, 0, 0, 0},
        {-HUGE_VAL, 0, 0, 0},   {1.0e300, 1000000, 499, 524}, {-0.9, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Two steps: the value is first cut to an int that may still be negative or too large,
        // then held to 0..count − 1. So 600.0 gives 600, then 499 of 500 samples or 524 of 525.
        // Infinity gives index 0 here, whereas TruncPixel takes it to its limit.
        const int index = CursorIndexFrom(c.value);
        EXPECT_EQ(index, c.index) << c.value;
        EXPECT_EQ(ClampIndex(index, 500), c.start) << c.value;
        EXPECT_EQ(ClampIndex(index, 525), c.inputStart) << c.value;
    }
    EXPECT_EQ(ClampIndex(INT_MIN, 500), 0);
    EXPECT_EQ(ClampIndex(INT_MAX, 500), 499);
}

TEST(PlotConventions, ScaledOffsetsOfAZeroScaleLieOnTheZeroLine)
{
    // 5 / 10 × 192 = 96.
    EXPECT_EQ(ScaledPixel(5.0, 10.0, 192.0), 96);
    EXPECT_EQ(ScaledPixel(-5.0, 10.0, 192.0), -96);
    EXPECT_EQ(ScaledPixel(5.0, 0.0, 192.0), 0);
    EXPECT_EQ(ScaledPixel(0.0, 0.0, 192.0), 0);
    EXPECT_EQ(ScaledPixel(5.0, std::nan(""), 192.0), 0);
    // The quotient of about 3e76 is far beyond any int and stops at the pixel limit.
    EXPECT_EQ(ScaledPixel(3.0e38, 1.0e-38, 192.0), 1000000);
}

TEST(PlotConventions, WideBandRippleOnlyOnSamplesAboveThirtyMilliamperes)
{
    auto r = std::make_unique<TestRecord>();
    r->Armshf = 0.1f;
    r->inputCurrentWave[0] = 0.2f;
    r->inputCurrentWave[2] = -0.5f;
    // Sits right at the threshold and must stay as it is; the next sample shows that the sign does
    // not matter.
    r->inputCurrentWave[3] = 0.03f;
    r->inputCurrentWave[4] = -0.029f;
    float narrow[256], wide[256];
    DisplayedCurrentWave(*r, 0, narrow);
    DisplayedCurrentWave(*r, 1, wide);
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(narrow[k], r->inputCurrentWave[k]);
    // At sample 0 the cosine is 1, so the whole ripple of 0.1 × 2.1213 is added and the result is
    // about 0.412.
    EXPECT_FLOAT_EQ(wide[0], 0.2f + 0.1f * 2.1213f);
    // 900 × π/128 is seven turns and 0.03 rad short of the next half turn.
    EXPECT_NEAR(wide[2], -0.5 + std::cos(900 * 0.02454369296875) * 0.1 * 2.1213, 1e-6);
    EXPECT_EQ(wide[3], 0.03f);
    EXPECT_EQ(wide[4], -0.029f);
    EXPECT_EQ(wide[1], 0.0f);
    EXPECT_FLOAT_EQ(ComputeInputScales(*r, 1).Cpk,
                    std::fabs(wide[2]) > wide[0] ? std::fabs(wide[2]) : wide[0]);
    // The narrow-band peak is the magnitude of the negative sample, −0.5.
    EXPECT_FLOAT_EQ(ComputeInputScales(*r, 0).Cpk, 0.5f);
}

namespace {
struct Windows {
    std::int32_t a[300];
    std::int32_t b[300];
};
} // namespace

TEST(PlotConventions, EnvelopePlotGridAndSegmentEnds)
{
    auto w = std::make_unique<Windows>();
    for (int i = 0; i < 300; ++i) {
        // The two windows hold separate ranges, 0 to 299 and 1000 to 1299, so that an end's height
        // tells which window it came from.
        w->a[i] = i;
        w->b[i] = 1000 + i;
    }
    const Pen blue{PenStyle::Solid, 2, kBlue};
    struct Case {
        int pairing, segments;
        int lastX, lastB;
    };
    // 436 × 116: step 436/300; pairing 1 reads B one ahead, so it stops one segment short.
    const Case cases[] = {{0, 300, 436, 299 + 1000}, {1, 299, 434, 299 + 1000}, {0, 299, 434, 298 + 1000}};
    // The last x follows from the segment count: 299 × 436 / 300 = 434.5, cut to 434, while 300
    // segments reach the full 436.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pairing * 1000 + c.segments);
        RecordingSurface dc(436, 116);
        DrawEnvelopePlot(dc, w->a, w->b, 2000.0f, blue, c.pairing, c.segments);
        const auto lines = dc.lines();
        ASSERT_EQ(lines.size(), 13u + static_cast<std::size_t>(c.segments));
        // Four rows at multiples of trunc(116 × 0.2) = 23, nine columns at multiples of 43.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(lines[i].y1, (i + 1) * 23);
            EXPECT_EQ(lines[i].x2, 436);
            EXPECT_EQ(lines[i].pen, (Pen{PenStyle::Dash, 1, Rgb{0, 0, 0}}));
        }
        for (int j = 0; j < 9; ++j) {
            EXPECT_EQ(lines[4 + j].x1, (j + 1) * 43);
            EXPECT_EQ(lines[4 + j].y2, 116);
            EXPECT_EQ(lines[4 + j].mode, RasterMode::Copy);
        }
        // Half height trunc(106 / 2) = 53 about the middle 58.
        const auto &first = lines[13];
        EXPECT_EQ(first.x1, 0);
        EXPECT_EQ(first.y1, 58);
        EXPECT_EQ(first.x2, 1);
        // A is drawn upwards from the middle and B downwards. For pairing 0 this is 53 × 1000 /
        // 2000 = 26.5, cut to 26, so y is 84.
        EXPECT_EQ(first.y2, 58 + static_cast<int>(53.0 * (1000 + c.pairing) / 2000.0));
        EXPECT_EQ(first.pen, blue);
        EXPECT_EQ(first.mode, RasterMode::Mask);
        const auto &last = lines.back();
        EXPECT_EQ(last.x2, c.lastX);
        EXPECT_EQ(last.y2, 58 + static_cast<int>(53.0 * c.lastB / 2000.0));
        EXPECT_EQ(last.y1, 58 - static_cast<int>(53.0 * (c.segments - 1) / 2000.0));
        // The plot must hand the surface back with the mode and pen it had before.
        EXPECT_EQ(dc.currentMode(), RasterMode::Copy);
        EXPECT_EQ(dc.currentPen(), RecordingSurface::defaultPen());
    }
}

TEST(PlotConventions, EnvelopePlotNeverReadsPastTheWindows)
{
    auto w = std::make_unique<Windows>();
    for (int i = 0; i < 300; ++i)
        w->a[i] = w->b[i] = INT_MAX;
    RecordingSurface dc(100, 50);
    // The arguments may come wrong; the windows are read only inside their 300 samples.
    DrawEnvelopePlot(dc, w->a, w->b, 0.0f, Pen{}, 5, 100000);
    // Pairing 5 with 100000 segments ends up as the 299 segments of pairing 1.
    EXPECT_EQ(dc.lines().size(), 13u + 299u);
    // The bound is the pixel limit of 1000000 plus the middle of the 50-pixel height.
    for (const auto &l : dc.lines())
        EXPECT_LE(std::abs(l.y2), 1000025);
}

TEST(PlotConventions, FlatEnvelopeOfEmptyWindows)
{
    auto w = std::make_unique<Windows>();
    for (int i = 0; i < 300; ++i)
        w->a[i] = w->b[i] = 0;
    float scale = EnvelopeScale({w->a, w->b});
    EXPECT_EQ(scale, 0.0f);
    // Zero windows give scale 0; any scale below 20 is replaced by 10000 here before drawing.
    if (scale < 20.0f)
        scale = 10000.0f;
    RecordingSurface dc(300, 100);
    DrawEnvelopePlot(dc, w->a, w->b, scale, Pen{}, 0, 300);
    const auto lines = dc.lines();
    for (std::size_t i = 13; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].y1, 50);
        EXPECT_EQ(lines[i].y2, 50);
    }
}

TEST(PlotConventions, EnvelopeScaleIsTheLargestMagnitudeOfAllWindows)
{
    auto w = std::make_unique<Windows>();
    auto v = std::make_unique<Windows>();
    for (int i = 0; i < 300; ++i)
        w->a[i] = w->b[i] = v->a[i] = v->b[i] = 0;
    w->a[17] = 1200;
    w->b[299] = -1500;
    v->a[0] = 900;
    EXPECT_EQ(EnvelopeScale({w->a}), 1200.0f);
    EXPECT_EQ(EnvelopeScale({w->a, w->b}), 1500.0f);
    EXPECT_EQ(EnvelopeScale({v->a, v->b}), 900.0f);
    // The magnitude of INT_MIN does not fit an int, so it has to be taken in a wider type; float
    // holds 2^31 exactly.
    v->b[5] = INT_MIN;
    EXPECT_EQ(EnvelopeScale({v->a, v->b}), 2147483648.0f);
}
