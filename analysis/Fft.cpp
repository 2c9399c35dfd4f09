#include "analysis/Fft.h"

#include <cmath>
#include <cstring>
#include <utility>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

constexpr int kPoints = 256;

// The twiddle factors of every stage, made once by the recurrence the transform steps through:
// (ur, ui) starts at (1, 0) and is turned by (cos(pi / half), -sin(pi / half)) after each
// butterfly column, in single precision. Stage `half` keeps its `half` factors from index
// half - 1 on. Taking them from the table multiplies every butterfly by the very same floats, so
// the butterflies can run in the order that is fastest and give the same result to the bit.
struct Twiddles {
    float re[kPoints - 1];
    float im[kPoints - 1];

    Twiddles()
    {
        // The instrument's reference results were made with this value of pi.
        constexpr double pi = 3.1415926;
        for (int half = 1; half < kPoints; half *= 2) {
            const float wr = static_cast<float>(std::cos(pi / half));
            const float wi = static_cast<float>(-std::sin(pi / half));
            float ur = 1.0f;
            float ui = 0.0f;
            for (int k = 0; k < half; ++k) {
                re[half - 1 + k] = ur;
                im[half - 1 + k] = ui;
                const float t = ur * wr - ui * wi;
                ui = ur * wi + ui * wr;
                ur = t;
            }
        }
    }
};

const Twiddles &twiddles()
{
    static const Twiddles table;
    return table;
}

// Four floats in one register where the machine has them; the arithmetic stays IEEE single
// precision lane by lane.
typedef float Float4 __attribute__((vector_size(16)));

Float4 load(const float *p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store(float *p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

// The square root of each lane, correctly rounded as std::sqrt's.
Float4 squareRoot(Float4 v)
{
#if defined(__SSE__)
    return _mm_sqrt_ps(v);
#else
    for (int i = 0; i < 4; ++i)
        v[i] = std::sqrt(v[i]);
    return v;
#endif
}

// One butterfly on re[0], im[0] and re[half], im[half].
void butterfly(float *re, float *im, int half, float ur, float ui)
{
    const float tr = re[half] * ur - im[half] * ui;
    const float ti = re[half] * ui + im[half] * ur;
    re[half] = re[0] - tr;
    im[half] = im[0] - ti;
    re[0] = re[0] + tr;
    im[0] = im[0] + ti;
}

} // namespace

void AmplitudeSpectrum(const float x[256], float amplitude[256])
{
    float re[kPoints];
    float im[kPoints];
    for (int i = 0; i < kPoints; ++i) {
        re[i] = x[i];
        im[i] = 0.0f;
    }

    // Bit-reversal reordering.
    for (int i = 1, j = 0; i < kPoints; ++i) {
        int bit = kPoints / 2;
        for (; j & bit; bit /= 2)
            j ^= bit;
        j |= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }

    // Decimation in time, forward, not normalized. Within a stage every butterfly reads what the
    // stage before wrote, so their order does not matter: the first two stages go group by group,
    // the others four butterflies at a time, each lane doing exactly the single-precision steps of
    // one butterfly.
    const Twiddles &w = twiddles();
    for (int half = 1; half < 4; half *= 2) {
        for (int group = 0; group < kPoints; group += 2 * half)
            for (int k = 0; k < half; ++k)
                butterfly(re + group + k, im + group + k, half, w.re[half - 1 + k], w.im[half - 1 + k]);
    }
    for (int half = 4; half < kPoints; half *= 2) {
        const float *wr = w.re + half - 1;
        const float *wi = w.im + half - 1;
        for (int group = 0; group < kPoints; group += 2 * half) {
            for (int k = 0; k < half; k += 4) {
                float *r0 = re + group + k;
                float *i0 = im + group + k;
                const Float4 ur = load(wr + k);
                const Float4 ui = load(wi + k);
                const Float4 pr = load(r0 + half);
                const Float4 pi = load(i0 + half);
                const Float4 qr = load(r0);
                const Float4 qi = load(i0);
                const Float4 tr = pr * ur - pi * ui;
                const Float4 ti = pr * ui + pi * ur;
                store(r0 + half, qr - tr);
                store(i0 + half, qi - ti);
                store(r0, qr + tr);
                store(i0, qi + ti);
            }
        }
    }

    for (int k = 0; k < kPoints; k += 4) {
        const Float4 r = load(re + k) / 128.0f;
        const Float4 q = load(im + k) / 128.0f;
        store(amplitude + k, squareRoot(r * r + q * q));
    }
}
