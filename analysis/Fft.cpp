#include "analysis/Fft.h"

#include <cmath>
#include <utility>

void AmplitudeSpectrum(const float x[256], float amplitude[256])
{
    constexpr int n = 256;
    constexpr int stages = 8;
    // The instrument's reference results were made with this value of pi.
    constexpr double pi = 3.1415926;
    // One-based, as the transform is usually written; slot 0 is unused.
    float re[n + 1];
    float im[n + 1];
    re[0] = im[0] = 0.0f;
    for (int i = 0; i < n; ++i) {
        re[i + 1] = x[i];
        im[i + 1] = 0.0f;
    }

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

    for (int l = 1; l <= stages; ++l) {
        const int le = 1 << l;
        const int half = le / 2;
        float ur = 1.0f;
        float ui = 0.0f;
        const float wr = static_cast<float>(std::cos(pi / half));
        const float wi = static_cast<float>(-std::sin(pi / half));
        for (int jj = 1; jj <= half; ++jj) {
            for (int i = jj; i <= n; i += le) {
                const int p = i + half;
                const float tr = re[p] * ur - im[p] * ui;
                const float ti = re[p] * ui + im[p] * ur;
                re[p] = re[i] - tr;
                im[p] = im[i] - ti;
                re[i] = re[i] + tr;
                im[i] = im[i] + ti;
            }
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
