#pragma once
#include "link/Protocol.h"

#include <cstdint>

struct TestRecord;

enum class StartSignal { LampVoltage, FilamentCurrent, LampCurrent, CathodeCurrent };

// Turns the start frame (four channels, 500 samples 10 ms apart) into the start
// section's values.
class StartAnalyzer {
public:
    static constexpr int kFrameBytes = kStartFrameBytes;

    // Reads dat3.dat from the program directory.
    StartAnalyzer();
    // False when dat3.dat could not be opened: its box has been shown and every value is 0, so
    // what this analyzer measures is no measurement.
    bool calibrated() const { return calibrationFound; }

    bool Analyze(const std::uint8_t *frame);

    float startVlPeak() const { return pv[0]; }
    float startAfPeak() const { return pv[filamentChannel]; }
    float startAlPeak() const { return pv[2]; }
    float startAkPeak() const { return pv[cathodeChannel]; }
    // Sample indices (0 to 499) of the four peaks.
    int VlPeakIndex() const { return pi[0]; }
    int AfPeakIndex() const { return pi[filamentChannel]; }
    int AlPeakIndex() const { return pi[2]; }
    int AkPeakIndex() const { return pi[cathodeChannel]; }
    // Sample n (0 to 499) of a signal; 0 outside.
    float WaveSample(StartSignal signal, int n) const;

    // Calibration from dat3.dat in frame channel order: lamp voltage, lead 1, lamp current,
    // lead 2.
    float g[4] = {};
    float o[4] = {};

private:
    bool calibrationFound = false;
    float w[4][500] = {};
    std::int32_t pc[4] = {};
    std::int32_t pi[4] = {};
    float pv[4] = {};
    int cathodeChannel = 1;
    int filamentChannel = 3;
};

// Seconds from the first filament current to the lamp's ignition, from a stored start section;
// 0 when the lamp current never settles above 1 mA or ignites before the filament current.
float PreheatTime(const TestRecord &record);
