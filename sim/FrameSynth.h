#pragma once
#include <cstdint>
#include <random>

// The ballast on the simulated bench.
enum class BallastKind {
    Healthy, // electronic ballast with power-factor correction, preheated start
    Poor,    // capacitor-input rectifier without correction, cold instant start
};

struct SimScenario {
    BallastKind ballast = BallastKind::Healthy;
    double mainsVolts = 220.0; // rms
    double mainsHz = 50.0;
    unsigned noiseStart = 20261222;
};

// Builds the mainframe's frames from simple physical models of the mains, the ballast and the
// lamp. Every frame differs a little from the last (mains and lamp drift, ADC noise), as on a
// real bench, while the readings stay well within the program's 5 % smoothing band.
class FrameSynth {
public:
    explicit FrameSynth(const SimScenario &scenario = {});

    // Each fills the frame's length (kInputFrameBytes ... in link/Protocol.h).
    void inputFrame(std::uint8_t *frame);
    void outputFrame(std::uint8_t *frame);
    void startFrame(std::uint8_t *frame);
    void inputStartFrame(std::uint8_t *frame);

    const SimScenario &scenario() const { return sc; }

private:
    double jitter(double relative); // 1 + a small normal deviation
    int noise(int counts);          // uniform in [-counts, counts]
    // Ballast input current over one mains period at angle theta (radians from the voltage's
    // rising zero), in amperes per volt of peak voltage scaled later.
    double inputCurrentShape(double theta) const;

    SimScenario sc;
    std::mt19937 rng;
};

// Writes a little-endian word, clamped to the 12-bit ADC range.
void putAdcWord(std::uint8_t *frame, int byteOffset, double counts);
void putWord(std::uint8_t *frame, int byteOffset, int value);
