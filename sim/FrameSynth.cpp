#include "sim/FrameSynth.h"

#include "sim/SimCalibration.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356237309505;

// Mains voltage at angle theta, with the slight flat top that rectifier loads on the grid give it.
double mainsShape(double theta)
{
    return std::sin(theta) - 0.025 * std::sin(3 * theta);
}

// The healthy ballast's corrected current lags the voltage by a few degrees.
constexpr double kHealthyLag = 0.18;
// The poor ballast's capacitor charges only near the voltage crest: a pulse between these angles.
constexpr double kPulseBegin = 55.0 * kPi / 180.0;
constexpr double kPulseEnd = 105.0 * kPi / 180.0;
} // namespace

void putWord(std::uint8_t *frame, int byteOffset, int value)
{
    value = std::clamp(value, 0, 0xFFFF);
    frame[byteOffset] = std::uint8_t(value & 0xFF);
    frame[byteOffset + 1] = std::uint8_t(value >> 8);
}

void putAdcWord(std::uint8_t *frame, int byteOffset, double counts)
{
    const double word = std::clamp(simcal::kAdcZero + counts, 0.0, double(simcal::kAdcMax));
    putWord(frame, byteOffset, int(std::lround(word)));
}

FrameSynth::FrameSynth(const SimScenario &scenario) : sc(scenario), rng(scenario.noiseStart) {}

double FrameSynth::jitter(double relative)
{
    std::normal_distribution<double> d(0.0, relative);
    return 1.0 + std::clamp(d(rng), -3 * relative, 3 * relative);
}

int FrameSynth::noise(int counts)
{
    std::uniform_int_distribution<int> d(-counts, counts);
    return d(rng);
}

double FrameSynth::inputCurrentShape(double theta) const
{
    if (sc.ballast == BallastKind::Healthy) {
        const double t = theta - kHealthyLag;
        return std::sin(t) + 0.06 * std::sin(3 * t) + 0.03 * std::sin(5 * t);
    }
    double a = std::fmod(theta, 2 * kPi);
    if (a < 0)
        a += 2 * kPi;
    const double sign = a < kPi ? 1.0 : -1.0;
    if (a >= kPi)
        a -= kPi;
    if (a < kPulseBegin || a > kPulseEnd)
        return 0.0;
    const double s = std::sin(kPi * (a - kPulseBegin) / (kPulseEnd - kPulseBegin));
    return sign * s * s;
}

void FrameSynth::inputFrame(std::uint8_t *frame)
{
    const double hz = sc.mainsHz * jitter(0.0004);
    const double vPeak = sc.mainsVolts * kSqrt2 * jitter(0.002);
    const double watts = (sc.ballast == BallastKind::Healthy ? 34.0 : 36.0) * jitter(0.004);
    // The mainframe starts sampling a few samples ahead of the voltage's rising zero.
    const double theta0 = -2 * kPi * (2.0 + std::uniform_real_distribution<double>(0.0, 3.0)(rng)) / 256.0;

    double v[256], shape[256];
    double unitPower = 0;
    for (int i = 0; i < 256; ++i) {
        const double theta = theta0 + 2 * kPi * i / 256.0;
        v[i] = vPeak * mainsShape(theta);
        shape[i] = inputCurrentShape(theta);
        unitPower += v[i] * shape[i];
    }
    unitPower /= 256.0;
    const double iPeakScale = unitPower > 0 ? watts / unitPower : 0.0;
    double iPeak = 0;
    for (double s : shape)
        iPeak = std::max(iPeak, std::abs(s * iPeakScale));
    // The mainframe switches to the coarse current range before the fine one would clip.
    const bool rangeA = iPeak / simcal::kInputAmpsPerCountRangeA < 1900.0;
    const double ampsPerCount = rangeA ? simcal::kInputAmpsPerCountRangeA : simcal::kInputAmpsPerCountRangeB;
    for (int i = 0; i < 256; ++i) {
        putAdcWord(frame, 2 * i, v[i] / simcal::kInputVoltsPerCount + noise(1));
        putAdcWord(frame, 512 + 2 * i, shape[i] * iPeakScale / ampsPerCount + noise(1));
    }
    putWord(frame, 1024, int(std::lround(simcal::kPeriodCountClock / hz)));
    const double hfAmps = (sc.ballast == BallastKind::Healthy ? 0.006 : 0.02) * jitter(0.03);
    putAdcWord(frame, 1026, hfAmps / simcal::kHighFrequencyAmpsPerCount);
    frame[1028] = rangeA ? 0xAA : 0xAB;
    frame[1029] = 0;
}

void FrameSynth::outputFrame(std::uint8_t *frame)
{
    const bool healthy = sc.ballast == BallastKind::Healthy;
    const double oscHz = (healthy ? 45000.0 : 42000.0) * jitter(0.002);
    const double ripple = healthy ? 0.03 : 0.14;
    // Unequal mains half-cycles make successive ripple valleys differ a little.
    const double asymmetry = healthy ? 0.004 : 0.03;
    const double lampVolts = (healthy ? 100.0 : 95.0) * jitter(0.003);
    const double lampAmps = (healthy ? 0.30 : 0.28) * jitter(0.003);
    const double filamentAmps = (healthy ? 0.12 : 0.10) * jitter(0.005);
    const double cathodeAmps = std::sqrt(lampAmps * lampAmps + filamentAmps * filamentAmps);
    // Crest factors of the single high-frequency wave: sinusoidal from a good resonant stage,
    // peakier from a poor one.
    const double voltageCrest = healthy ? kSqrt2 : 1.48;
    const double currentCrest = healthy ? kSqrt2 : 1.62;
    const double phase = std::uniform_real_distribution<double>(0.0, 2 * kPi)(rng);
    // Windows A and B are 300 envelope samples each, 0.1 ms apart, so the bus ripple at twice the
    // mains frequency shows as valleys about 100 samples apart.
    const double rippleHz = 2 * sc.mainsHz;
    const double norm = 1.0 / std::sqrt(1.0 + ripple * ripple / 2.0);
    struct Channel {
        double rms, crest, perCount;
    };
    const Channel signals[4] = {
        {lampVolts, voltageCrest, simcal::kLampVoltsPerCount},
        {cathodeAmps, currentCrest, simcal::kLampAmpsPerCount}, // lead 1 carries the lamp current
        {lampAmps, currentCrest, simcal::kLampAmpsPerCount},
        {filamentAmps, kSqrt2, simcal::kLampAmpsPerCount}, // lead 2 only heats the filament
    };
    for (int s = 0; s < 4; ++s) {
        const double peakCounts = signals[s].rms * signals[s].crest * norm / signals[s].perCount;
        for (int k = 0; k < 600; ++k) {
            const double t = k * 1.0e-4;
            const double envelope = 1.0 + ripple * std::cos(2 * kPi * rippleHz * t + phase) +
                                    asymmetry * std::sin(kPi * rippleHz * t + phase / 2);
            const int channel = 2 * s + (k >= 300 ? 1 : 0);
            const int j = k % 300;
            putAdcWord(frame, 600 * channel + 2 * j, std::max(0.0, peakCounts * envelope + noise(2)));
        }
        putAdcWord(frame, 4800 + 2 * s, signals[s].rms / signals[s].perCount);
    }
    putWord(frame, 4808, int(std::lround(oscHz / simcal::kOscillationHzPerCount)));
    const double watts = lampVolts * lampAmps * (healthy ? 0.97 : 0.93);
    putAdcWord(frame, 4810, watts / simcal::kOutputWattsPerCount);
}

void FrameSynth::startFrame(std::uint8_t *frame)
{
    const bool healthy = sc.ballast == BallastKind::Healthy;
    const int switchOn = 2;
    // A programmed-start ballast preheats the filaments for about 0.9 s; the poor one strikes
    // the cold lamp almost at once.
    const int ignition = healthy ? 90 + std::uniform_int_distribution<int>(-3, 3)(rng)
                                 : 5 + std::uniform_int_distribution<int>(0, 2)(rng);
    const double preheatAmps = (healthy ? 0.55 : 0.05) * jitter(0.01);
    const double runFilamentAmps = (healthy ? 0.20 : 0.05) * jitter(0.01);
    const double runLampPeak = (healthy ? 0.424 : 0.45) * jitter(0.005);
    const double runVoltPeak = (healthy ? 141.0 : 135.0) * jitter(0.005);
    const double strikeVolts = (healthy ? 620.0 : 900.0) * jitter(0.02);
    const double openVolts = healthy ? 230.0 : 0.0;
    for (int i = 0; i < 500; ++i) {
        double volts = 0, lamp = 0, filament = 0;
        if (i >= switchOn && i < ignition) {
            volts = openVolts;
            lamp = 0.002;
            filament = preheatAmps;
        } else if (i == ignition) {
            volts = strikeVolts;
            lamp = runLampPeak * 1.3;
            filament = runFilamentAmps;
        } else if (i > ignition) {
            const double warm = (i - ignition) * 0.01; // seconds since ignition
            volts = runVoltPeak * (1.0 - 0.25 * std::exp(-warm / 1.2));
            lamp = runLampPeak * (1.0 + 0.3 * std::exp(-warm / 1.0));
            filament = runFilamentAmps;
        }
        const double cathode = std::sqrt(lamp * lamp + filament * filament);
        const double counts[4] = {volts / simcal::kStartVoltsPerCount, cathode / simcal::kStartAmpsPerCount,
                                  lamp / simcal::kStartAmpsPerCount, filament / simcal::kStartAmpsPerCount};
        for (int c = 0; c < 4; ++c) {
            const double value = counts[c] > 0 ? counts[c] * jitter(0.004) + noise(1) : 0.0;
            putAdcWord(frame, 1000 * c + 2 * i, std::max(0.0, value));
        }
    }
}

void FrameSynth::inputStartFrame(std::uint8_t *frame)
{
    const bool healthy = sc.ballast == BallastKind::Healthy;
    const double dt = 25.0 / 293.0 * 1.0e-3;
    const double hz = sc.mainsHz * jitter(0.0004);
    const double vPeak = sc.mainsVolts * kSqrt2 * jitter(0.002);
    const int closeAt = std::uniform_int_distribution<int>(60, 100)(rng);
    // The load switch closes somewhere near a voltage crest, where the inrush is largest.
    const double closeAngle = std::uniform_real_distribution<double>(70.0, 110.0)(rng) * kPi / 180.0;
    const double phase0 = closeAngle - 2 * kPi * hz * closeAt * dt;
    // Inrush through the ballast's input resistance (a thermistor in the healthy one) into the
    // bus capacitor.
    const double resistance = healthy ? 22.0 : 16.0;
    const double tau = healthy ? 0.6e-3 : 1.5e-3;
    const double runAmpsPeak = healthy ? 0.22 : 1.0;
    const double vClose = vPeak * mainsShape(closeAngle);
    for (int i = 0; i < 525; ++i) {
        const double theta = phase0 + 2 * kPi * hz * i * dt;
        const double volts = vPeak * mainsShape(theta);
        double amps = 0;
        if (i >= closeAt) {
            const double since = (i - closeAt) * dt;
            amps = vClose / resistance * std::exp(-since / tau) + runAmpsPeak * inputCurrentShape(theta);
        }
        putAdcWord(frame, 2 * i, volts / simcal::kInputStartVoltsPerCount + noise(1));
        putAdcWord(frame, 1050 + 2 * i, amps / simcal::kInputStartAmpsPerCount + noise(1));
    }
}
