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
    // Samples per waveform.
    static constexpr int kSamples = 300;

    // Reads dat2.dat from the program directory.
    OutputAnalyzer();
    // False when dat2.dat could not be opened: its box has been shown and every value is 0, so
    // what this analyzer measures is no measurement.
    bool calibrated() const { return calibrationFound; }

    bool Analyze(const std::uint8_t *frame);

    float Vlrms() const { return lead[LampVoltage].rms; }
    float Afrms() const { return filament().rms; }
    float Alrms() const { return lead[LampCurrent].rms; }
    float Akrms() const { return cathode().rms; }
    float Vlp() const { return lead[LampVoltage].peak; }
    float Afp() const { return filament().peak; }
    float Alp() const { return lead[LampCurrent].peak; }
    float Akp() const { return cathode().peak; }
    float lampCurrentValleyDiff() const { return valley; }
    float Vlrmshf() const { return lead[LampVoltage].rmshf; }
    float Afrmshf() const { return filament().rmshf; }
    float Alrmshf() const { return lead[LampCurrent].rmshf; }
    float Akrmshf() const { return cathode().rmshf; }
    float Vlcfhf() const { return lead[LampVoltage].cf; }
    float Afcfhf() const { return filament().cf; }
    float Alcfhf() const { return lead[LampCurrent].cf; }
    float Akcfhf() const { return cathode().cf; }
    // Sample n (0 to 299) of a waveform, in counts. Other n: error box, 0.
    std::int32_t WaveSample(OutputWave wave, int n) const;
    float Pout() const;
    float oscFreq() const { return f; }

    // The gains interpolated for this frame's frequency (for tests and tools).
    float gain(int column) const { return k[column]; }

    // The dat2.dat table: rows 0 to 5 gains at 20 to 70 kHz, row 6 zero offsets.
    float T[7][9] = {};

    // The four measured leads in the frame's order: lamp voltage, lead 1, lamp current, lead 2.
    // Lead i has waveforms A and B in channels 2i and 2i + 1, its rms word's gain in column 2i
    // and its samples' gain in column 2i + 1.
    enum Lead { LampVoltage, Lead1, LampCurrent, Lead2 };
    static constexpr int kLeads = 4;

private:
    bool calibrationFound = false;
    struct LeadValues {
        float rms = 0;       // from the rms word
        float peak = 0;      // the largest sample
        float sampleRms = 0; // over the samples of both waveforms
        float cf = 0;        // crest factor
        float rmshf = 0;     // the rms that follows from the peak and the crest factor
    };
    void readSamples(const std::uint8_t *frame);
    void interpolateGains();
    void readWordValues(const std::uint8_t *frame);
    void removeSampleZeros();
    void measurePeaks();
    void measureLampCurrentValley();
    void measureSampleRms();
    void applyWeakSignalChecks();
    void computeCrestFactors();
    void limitPower();
    void assignLeads();

    const LeadValues &filament() const { return lead[filamentIsLead2 ? Lead2 : Lead1]; }
    const LeadValues &cathode() const { return lead[cathodeIsLead1 ? Lead1 : Lead2]; }
    const std::int32_t *channel(OutputWave wave) const;

    std::int32_t ch[8][kSamples] = {};
    float k[9] = {};
    LeadValues lead[kLeads];
    float P = 0, f = 0, valley = 0;
    bool cathodeIsLead1 = false;
    bool filamentIsLead2 = true;
};
