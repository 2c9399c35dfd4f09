#include "analysis/OutputAnalyzer.h"

#include "analysis/Calibration.h"
#include "analysis/FrameWords.h"
#include "platform/MessageSink.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

OutputAnalyzer::OutputAnalyzer()
{
    ReadCalibrationFile("dat2.dat", &T[0][0], kDat2Rows * kDat2Columns);
}

namespace {
void clearChannel(std::int32_t *samples)
{
    std::fill(samples, samples + 300, 0);
}

std::int32_t largest(const std::int32_t *a, const std::int32_t *b)
{
    std::int32_t m = 0;
    for (int i = 0; i < 300; ++i) {
        m = std::max(m, a[i]);
        m = std::max(m, b[i]);
    }
    return m;
}

float sampleRms(const std::int32_t *a, const std::int32_t *b, float gain)
{
    double sum = 0.0;
    for (int i = 0; i < 300; ++i)
        sum += static_cast<double>(a[i]) * a[i] + static_cast<double>(b[i]) * b[i];
    return gain * static_cast<float>(std::sqrt(sum / 600.0));
}

// Crest factor of the largest wave and the rms that follows from it; 0 where a divisor is 0.
void crest(float sampleRmsValue, float rms, float peak, float &cf, float &rmshf)
{
    cf = rms == 0.0f ? 0.0f : sampleRmsValue / rms;
    rmshf = cf == 0.0f ? 0.0f : peak / cf;
}
}

bool OutputAnalyzer::Analyze(const std::uint8_t *frame)
{
    for (int c = 0; c < 8; ++c) {
        for (int j = 0; j < 300; ++j)
            ch[c][j] = FrameWord(frame, 600 * c + 2 * j);
    }
    const std::int32_t w0 = FrameWord(frame, 4800);
    const std::int32_t w1 = FrameWord(frame, 4802);
    const std::int32_t w2 = FrameWord(frame, 4804);
    const std::int32_t w3 = FrameWord(frame, 4806);
    f = static_cast<float>(FrameWord(frame, 4808) * 0.01);
    const std::int32_t wP = FrameWord(frame, 4810);

    int r;
    float x1;
    if (f >= 60.0f) {
        r = 4;
        x1 = 60.0f;
    } else if (f >= 50.0f) {
        r = 3;
        x1 = 50.0f;
    } else if (f >= 40.0f) {
        r = 2;
        x1 = 40.0f;
    } else if (f >= 30.0f) {
        r = 1;
        x1 = 30.0f;
    } else {
        r = 0;
        x1 = 20.0f;
    }
    const float x2 = x1 + 10.0f;
    for (int c = 0; c < 9; ++c) {
        const float y1 = T[r][c];
        const float y2 = T[r + 1][c];
        k[c] = (y1 * x2 - x1 * y2) / (x2 - x1) + (y2 - y1) / (x2 - x1) * f;
    }

    // The offset always pulls the power toward zero.
    if (wP > 2048)
        P = (static_cast<float>(wP - 2048) - T[6][8]) * k[8];
    else
        P = (static_cast<float>(wP - 2048) + T[6][8]) * k[8];

    rmsVL = (static_cast<float>(w0 - 2048) - T[6][0]) * k[0];
    rmsL1 = (static_cast<float>(w1 - 2048) - T[6][1]) * k[2];
    rmsAL = (static_cast<float>(w2 - 2048) - T[6][2]) * k[4];
    rmsL2 = (static_cast<float>(w3 - 2048) - T[6][3]) * k[6];

    for (int c = 0; c < 8; ++c) {
        const std::int32_t zero = 2048 + TruncCounts(T[6][4 + c / 2]);
        for (int j = 0; j < 300; ++j)
            ch[c][j] = std::max(ch[c][j] - zero, 0);
    }

    peakVL = static_cast<float>(largest(ch[0], ch[1])) * k[1];
    peakAL = static_cast<float>(largest(ch[4], ch[5])) * k[5];
    peakL1 = static_cast<float>(largest(ch[2], ch[3])) * k[3];
    peakL2 = static_cast<float>(largest(ch[6], ch[7])) * k[7];

    // Two successive minima of the lamp current in window A; both searches stay inside the
    // window, and without room for the second one there is no difference to report.
    {
        const std::int32_t *w = ch[4];
        std::int32_t m1 = w[30];
        int j1 = 30;
        for (int i = 31; i < j1 + 65 && i < 300; ++i) {
            if (w[i] < m1) {
                m1 = w[i];
                j1 = i;
            }
        }
        valley = 0.0f;
        if (j1 + 95 < 300 && m1 != 0) {
            std::int32_t m2 = w[j1 + 95];
            int j2 = j1 + 95;
            for (int i = j1 + 96; i < j2 + 80 && i < 300; ++i) {
                if (w[i] < m2) {
                    m2 = w[i];
                    j2 = i;
                }
            }
            valley = static_cast<float>(std::abs(m1 - m2)) * 100.0f / static_cast<float>(m1);
        }
    }

    float srVL = sampleRms(ch[0], ch[1], k[1]);
    float srL1 = sampleRms(ch[2], ch[3], k[3]);
    float srAL = sampleRms(ch[4], ch[5], k[5]);
    float srL2 = sampleRms(ch[6], ch[7], k[7]);

    if (srVL < 5.0f) {
        clearChannel(ch[0]);
        clearChannel(ch[1]);
        peakVL = 0.0f;
        P = 0.0f;
        srVL = 1.0f;
    }
    if (srL1 < 0.01f) {
        clearChannel(ch[2]);
        clearChannel(ch[3]);
        srL1 = 0.001f;
        peakL1 = 0.0f;
    }
    if (srAL < 0.01f) {
        clearChannel(ch[4]);
        clearChannel(ch[5]);
        srAL = 0.001f;
        peakAL = 0.0f;
        valley = 0.0f;
        P = 0.0f;
    }
    if (srL2 < 0.01f) {
        clearChannel(ch[6]);
        clearChannel(ch[7]);
        srL2 = 0.001f;
        peakL2 = 0.0f;
    }
    if (rmsVL < 5.0f) {
        rmsVL = 0.0f;
        clearChannel(ch[0]);
        clearChannel(ch[1]);
        peakVL = 0.0f;
        P = 0.0f;
    }
    crest(srVL, rmsVL, peakVL, cfVL, rmshfVL);
    if (rmsAL < 0.01f) {
        peakAL = 0.0f;
        clearChannel(ch[4]);
        clearChannel(ch[5]);
        rmsAL = 0.0f;
        P = 0.0f;
        valley = 0.0f;
    }
    crest(srAL, rmsAL, peakAL, cfAL, rmshfAL);
    if (rmsL1 < 0.01f) {
        rmsL1 = 0.0f;
        peakL1 = 0.0f;
        clearChannel(ch[2]);
        clearChannel(ch[3]);
    }
    crest(srL1, rmsL1, peakL1, cfL1, rmshfL1);
    if (rmsL2 < 0.01f) {
        rmsL2 = 0.0f;
        peakL2 = 0.0f;
        clearChannel(ch[6]);
        clearChannel(ch[7]);
    }
    crest(srL2, rmsL2, peakL2, cfL2, rmshfL2);

    const float apparent = rmsVL * rmsAL;
    if (apparent != 0.0f && std::fabs(P) > apparent)
        P = 0.99f * apparent;

    // The lead-in current is the larger of the two leads; on a tie both read from lead 2.
    cathodeIsLead1 = rmsL1 > rmsL2;
    filamentIsLead2 = rmsL1 >= rmsL2;
    return true;
}

float OutputAnalyzer::Pout() const
{
    return std::fabs(P);
}

const std::int32_t *OutputAnalyzer::Channel(OutputWave wave) const
{
    switch (wave) {
    case OutputWave::LampVoltageA: return ch[0];
    case OutputWave::LampVoltageB: return ch[1];
    case OutputWave::LampCurrentA: return ch[4];
    case OutputWave::LampCurrentB: return ch[5];
    case OutputWave::FilamentCurrentA: return filamentIsLead2 ? ch[6] : ch[2];
    case OutputWave::FilamentCurrentB: return filamentIsLead2 ? ch[7] : ch[3];
    case OutputWave::CathodeCurrentA: return cathodeIsLead1 ? ch[2] : ch[6];
    case OutputWave::CathodeCurrentB: return cathodeIsLead1 ? ch[3] : ch[7];
    }
    return ch[0];
}

std::int32_t OutputAnalyzer::WaveSample(OutputWave wave, int n) const
{
    if (n < 0 || n > 299) {
        showMessage(QStringLiteral("n 超出范围！"), QStringLiteral("溢出"), MsgIcon::Error);
        return 0;
    }
    return Channel(wave)[n];
}
