#pragma once
#include "link/Protocol.h"

#include <cstdint>

// The eight output waveforms in the order the record lists them.
enum class OutputWave {
    LampVoltageA,
    FilamentCurrentA,
    LampCurrentA,
    CathodeCurrentA,
    LampVoltageB,
    FilamentCurrentB,
    LampCurrentB,
    CathodeCurrentB,
};

// Turns the output frame into the output section's values.
class OutputAnalyzer {
public:
    static constexpr int kFrameBytes = kOutputFrameBytes;

    // Reads dat2.dat from the program directory.
    OutputAnalyzer();

    bool Analyze(const std::uint8_t *frame);

    float Vlrms() const { return rmsVL; }
    float Afrms() const { return filamentIsLead2 ? rmsL2 : rmsL1; }
    float Alrms() const { return rmsAL; }
    float Akrms() const { return cathodeIsLead1 ? rmsL1 : rmsL2; }
    float Vlp() const { return peakVL; }
    float Afp() const { return filamentIsLead2 ? peakL2 : peakL1; }
    float Alp() const { return peakAL; }
    float Akp() const { return cathodeIsLead1 ? peakL1 : peakL2; }
    float lampCurrentValleyDiff() const { return valley; }
    float Vlrmshf() const { return rmshfVL; }
    float Afrmshf() const { return filamentIsLead2 ? rmshfL2 : rmshfL1; }
    float Alrmshf() const { return rmshfAL; }
    float Akrmshf() const { return cathodeIsLead1 ? rmshfL1 : rmshfL2; }
    float Vlcfhf() const { return cfVL; }
    float Afcfhf() const { return filamentIsLead2 ? cfL2 : cfL1; }
    float Alcfhf() const { return cfAL; }
    float Akcfhf() const { return cathodeIsLead1 ? cfL1 : cfL2; }
    // Sample n (0 to 299) of a waveform, in counts. Other n: error box, 0.
    std::int32_t WaveSample(OutputWave wave, int n) const;
    float Pout() const;
    float oscFreq() const { return f; }

    // The gains interpolated for this frame's frequency (for tests and tools).
    float gain(int column) const { return k[column]; }

    // The dat2.dat table: rows 0 to 5 gains at 20 to 70 kHz, row 6 zero offsets.
    float T[7][9] = {};

private:
    const std::int32_t *Channel(OutputWave wave) const;

    std::int32_t ch[8][300] = {};
    float k[9] = {};
    float rmsVL = 0, rmsL1 = 0, rmsAL = 0, rmsL2 = 0;
    float peakVL = 0, peakL1 = 0, peakAL = 0, peakL2 = 0;
    float cfVL = 0, cfL1 = 0, cfAL = 0, cfL2 = 0;
    float rmshfVL = 0, rmshfL1 = 0, rmshfAL = 0, rmshfL2 = 0;
    float P = 0, f = 0, valley = 0;
    bool cathodeIsLead1 = false;
    bool filamentIsLead2 = true;
};
