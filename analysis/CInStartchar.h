#pragma once
#include "link/Protocol.h"

#include <cstdint>

enum class InStartSignal { Voltage, Current };

// The input-start analysis: mains voltage and inrush current, 525 samples 25/293 ms apart.
class CInStartchar {
public:
    static constexpr int kFrameBytes = kInputStartFrameBytes;
    static constexpr int kSamples = 525;
    // Milliseconds per sample, 25/293.
    static constexpr double kMsPerSample = 0.08532423208191126;

    // Reads dat1.dat from the program directory (values 1, 3, 6 and 7).
    CInStartchar();
    // False when dat1.dat could not be opened: its box has been shown and every value is 0, so
    // what this analyzer measures is no measurement.
    bool calibrated() const { return calibrationFound; }

    bool Analyze(const std::uint8_t *frame);

    float inStartVp() const { return Vmax; }
    float inStartAp() const { return Amax; }
    int VpIndex() const { return iV; }
    int ApIndex() const { return iA; }
    // Sample n (0 to 524); 0 outside.
    float WaveSample(InStartSignal signal, int n) const;

    float gV = 0, gI = 0, oV = 0, oI = 0;

private:
    bool calibrationFound = false;
    float voltage[kSamples] = {};
    float current[kSamples] = {};
    float Vmax = 0, Amax = 0;
    std::int32_t iV = 0, iA = 0;
};
