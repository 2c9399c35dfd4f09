/*
 * Holds AmplitudeSpectrum to two references: a direct double-precision sum, within a tolerance,
 * and a plain single-precision transform, bit for bit. The distortion functions are then checked
 * on a square wave and on small hand-made arrays. The array layouts differ: in a spectrum, line k
 * is harmonic k, while in the record entries harmonic k sits at k + 1. DisplayThd takes its method
 * from the global thdMethod, which its test has to restore.
 */
#include "analysis/Fft.h"
#include "analysis/ThdMethod.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <utility>

namespace {

// Used for the double-precision reference and the test signals; stepByStepSpectrum has its own
// shorter value, which must stay separate.
constexpr double kPi = 3.14159265358979323846;

// Amplitudes by the definition, in double precision: 2/N |sum x[n] e^(-2 pi i k n / N)|.
void referenceSpectrum(const float x[256], double out[256])
{
    for (int k = 0; k < 256; ++k) {
        std::complex<double> sum = 0;
        for (int n = 0; n < 256; ++n)
            sum += static_cast<double>(x[n]) * std::polar(1.0, -2 * kPi * k * n / 256);
        out[k] = std::abs(sum) / 128;
    }
}

TEST(Fft, MatchesTheDefinitionOnRandomSignals)
{
    // A fixed seed gives the same signals on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-400.0f, 400.0f);
    for (int round = 0; round < 20; ++round) {
        float x[256];
        for (float &s : x)
            s = value(random);
        // Some rounds add a strong fundamental, as a real mains waveform has.
        if (round % 2)
            for (int n = 0; n < 256; ++n)
                x[n] += static_cast<float>(3000 * std::sin(2 * kPi * n / 256 + round));
        float fast[256];
        double exact[256];
        AmplitudeSpectrum(x, fast);
        referenceSpectrum(x, exact);
        // The rounding error of a single-precision transform follows the strongest line, so the
        // tolerance does too: with a fundamental of 3000 each line may be off by about 0.06.
        const double scale = *std::max_element(exact, exact + 256);
        for (int k = 0; k < 256; ++k)
            ASSERT_NEAR(fast[k], exact[k], scale * 2e-5) << "round " << round << " line " << k;
    }
}

// The transform as the instrument's results were made with it: one-based arrays, the twiddle
// factor turned after each butterfly column, columns outside and groups inside.
void stepByStepSpectrum(const float x[256], float amplitude[256])
{
    constexpr int n = 256;
    // The short value belongs to the expected bits. For half = 2 it makes wr about 2.7e-8 instead
    // of practically 0, so a more exact pi would change the results.
    constexpr double pi = 3.1415926;
    float re[n + 1] = {};
    float im[n + 1] = {};
    for (int i = 0; i < n; ++i)
        re[i + 1] = x[i];
    // Sorts the input into bit-reversed order, with j the one-based partner of i. Swapping only
    // when i < j exchanges each pair once. After i = 1, j becomes 129, so element 2 swaps with
    // 129; the inner loop then carries downwards from the top bit and gives 65 as the partner of
    // 3.
    int j = 1;
    for (int i = 1; i < n; ++i) {
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        int k = n / 2;
        while (k < j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
    // Stage l joins pairs of half-size transforms into groups of le = 2, 4, up to 256 elements;
    // each stage needs the finished output of the one before.
    for (int l = 1; l <= 8; ++l) {
        const int le = 1 << l;
        const int half = le / 2;
        float ur = 1.0f;
        float ui = 0.0f;
        const float wr = static_cast<float>(std::cos(pi / half));
        const float wi = static_cast<float>(-std::sin(pi / half));
        for (int jj = 1; jj <= half; ++jj) {
            for (int i = jj; i <= n; i += le) {
                const int p = i + half;
                // Both products are taken before re[p] and im[p] are overwritten, and the
                // differences are written first because they still need the old re[i] and im[i].
                const float tr = re[p] * ur - im[p] * ui;
                const float ti = re[p] * ui + im[p] * ur;
                re[p] = re[i] - tr;
                im[p] = im[i] - ti;
                re[i] = re[i] + tr;
                im[i] = im[i] + ti;
            }
            // The factor is turned by repeated float multiplication, so its accumulated rounding
            // is part of the result; calling sin and cos for each column would give other low
            // bits. `t` keeps the new real part back until ui has used the old one.
            const float t = ur * wr - ui * wi;
            ui = ur * wi + ui * wr;
            ur = t;
        }
    }
    for (int k = 0; k < n; ++k) {
        const float r = re[k + 1] / 128.0f;
        const float q = im[k + 1] / 128.0f;
        amplitude[k] = std::sqrt(r * r + q * q);
    }
}

TEST(Fft, SameBitsAsTheStepByStepTransform)
{
    // Stored results and the reports must not move by a bit when the transform gets faster.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-400.0f, 400.0f);
    // Even rounds use whole counts from -2048 to 2047 times 0.25, like scaled samples; odd rounds
    // use arbitrary floats.
    std::uniform_int_distribution<int> counts(-2048, 2047);
    for (int round = 0; round < 200; ++round) {
        float x[256];
        for (int i = 0; i < 256; ++i)
            x[i] = round % 2 ? value(random) : static_cast<float>(counts(random)) * 0.25f;
        float fast[256];
        float steps[256];
        AmplitudeSpectrum(x, fast);
        stepByStepSpectrum(x, steps);
        // Comparing bytes is stricter than ==, which would take 0.0 and -0.0 as equal.
        ASSERT_EQ(std::memcmp(fast, steps, sizeof fast), 0) << "round " << round;
    }
}

// A sine with a whole number of periods must give its amplitude on one line whatever its phase,
// and next to nothing elsewhere. Only lines below 128 are looked at, as the upper half mirrors
// them for real input.
TEST(Fft, SingleLinesLandWhereTheyBelong)
{
    struct Case {
        int harmonic;
        double peak;
        double phase;
    };
    const Case cases[] = {{1, 311.0, 0.0}, {3, 50.0, 1.0}, {39, 2.5, -0.5}, {64, 7.0, 2.0}};
    for (const Case &c : cases) {
        float x[256];
        for (int n = 0; n < 256; ++n)
            x[n] = static_cast<float>(c.peak * std::sin(2 * kPi * c.harmonic * n / 256 + c.phase));
        float a[256];
        AmplitudeSpectrum(x, a);
        for (int k = 0; k < 128; ++k) {
            const double expected = k == c.harmonic ? c.peak : 0.0;
            EXPECT_NEAR(a[k], expected, c.peak * 1e-5) << "harmonic " << c.harmonic << " line " << k;
        }
    }
}

// The 2/N scale that suits sines doubles the constant part: 256 * 1.5 / 128 = 3.0.
TEST(Fft, DcLineCarriesTwiceTheMean)
{
    float x[256];
    std::fill(x, x + 256, 1.5f);
    float a[256];
    AmplitudeSpectrum(x, a);
    EXPECT_NEAR(a[0], 3.0, 1e-5);
    EXPECT_NEAR(a[1], 0.0, 1e-5);
}

TEST(Thd, SquareWaveByBothMethods)
{
    float x[256];
    for (int n = 0; n < 256; ++n)
        x[n] = n < 128 ? 1.0f : -1.0f;
    float lines[256];
    AmplitudeSpectrum(x, lines);
    const float iec = HarmonicDistortion(lines + 1, true);
    const float csa = HarmonicDistortion(lines + 1, false);
    EXPECT_NEAR(iec, 0.471, 0.002);
    EXPECT_NEAR(csa, 0.426, 0.002);
    EXPECT_LT(csa, iec);
}

// With fundamental 3 and harmonic 4, IEC gives 4/3 and CSA 4/5. The extra term is already a
// square: 16 adds as much as a harmonic of 4, but leaves the CSA divisor at 3. A zero divisor
// gives 0, not infinity or NaN.
TEST(Thd, RecordEntriesAndZeroDivisors)
{
    struct Case {
        const char *name;
        float fundamental;
        float harmonic3;  // entry 4
        float harmonic39; // entry 40
        float extra;
        float iec;
        float csa;
    };
    const Case cases[] = {
        {"plain", 3.0f, 4.0f, 0.0f, 0.0f, 4.0f / 3.0f, 0.8f},
        {"39th harmonic counts", 3.0f, 0.0f, 4.0f, 0.0f, 4.0f / 3.0f, 0.8f},
        {"no fundamental", 0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {"all zero", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        // The extra term enters the numerator only.
        {"extra", 3.0f, 0.0f, 0.0f, 16.0f, 4.0f / 3.0f, 4.0f / 3.0f},
        {"extra without spectrum", 0.0f, 0.0f, 0.0f, 16.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        float entries[41] = {};
        // Entries 0 and 1 (unused and DC) and any beyond 40 must not count.
        entries[0] = 100.0f;
        entries[1] = 100.0f;
        entries[2] = c.fundamental;
        entries[4] = c.harmonic3;
        entries[40] = c.harmonic39;
        EXPECT_FLOAT_EQ(RecordThd(entries, true, c.extra), c.iec) << c.name;
        EXPECT_FLOAT_EQ(RecordThd(entries, false, c.extra), c.csa) << c.name;
    }
}

// Only the exact text "IEC" selects the IEC method; another case or a trailing blank gives the CSA
// value.
TEST(Thd, DisplayThdFollowsTheMethodText)
{
    float entries[41] = {};
    entries[2] = 3.0f;
    entries[3] = 4.0f;
    // Saved because thdMethod is global. The loop uses EXPECT, which does not return on failure,
    // so the restoring line is reached.
    const QString saved = thdMethod;
    struct Case {
        const char *method;
        float thd;
    };
    const Case cases[] = {{"IEC", 4.0f / 3.0f}, {"CSA", 0.8f}, {"iec", 0.8f}, {"IEC ", 0.8f}};
    for (const Case &c : cases) {
        thdMethod = QString::fromLatin1(c.method);
        EXPECT_FLOAT_EQ(DisplayThd(entries, 0.0f), c.thd) << '"' << c.method << '"';
    }
    thdMethod = saved;
}

} // namespace
