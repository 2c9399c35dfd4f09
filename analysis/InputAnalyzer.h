#pragma once
#include "link/Protocol.h"

#include <cstdint>

// A reading's four-reading average: the history lasts for the run and is shared by every input
// measurement of that quantity.
struct SmoothHistory {
    float slot[4] = {0, 0, 0, 0};
    bool first = true;
};

// Returns the mean of the last four readings while each differs from the one before by less
// than 5 % of its own size; a jump (a change of sign among them), a zero or the first reading
// restarts the history with the value.
float SmoothReading(float value, SmoothHistory &history);

// Forgets the run-wide histories of Vrms, Arms and Power, as at program start.
void ResetSmoothing();

enum class InputSignal { Voltage, Current };

// Turns the input frame into the input section's values.
class InputAnalyzer {
public:
    static constexpr int kFrameBytes = kInputFrameBytes;
    // Samples per waveform: one mains period.
    static constexpr int kSamples = 256;

    // Reads dat1.dat from the program directory.
    InputAnalyzer();
    // False when dat1.dat could not be opened: its box has been shown and every value is 0, so
    // what this analyzer measures is no measurement.
    bool calibrated() const { return calibrationFound; }

    // Decodes the first kFrameBytes bytes of `frame` and computes everything.
    bool Analyze(const std::uint8_t *frame);

    // These three pass the value through its run-wide smoothing and keep the smoothed value,
    // so each is read once per test.
    float Vrms();
    float Arms();
    float Power();

    // The same three as they stand, without advancing the smoothing: as measured, or as
    // smoothed once the calls above have read them.
    float vrmsValue() const { return voltage.rms; }
    float armsValue() const { return current.rms; }
    float powerValue() const { return power; }

    float Armshf() const { return armshf; }
    float Freq() const { return freq; }
    float Vp() const { return voltage.peak; }
    float Ap() const { return current.peak; }
    float Vthd() const { return voltage.thd; }
    float Athd() const { return current.thd; }
    // Entry n (0 to 64) is spectral line n - 1; entry 0 is 0. Other n: error box, 0.
    float HarmonicAmplitude(InputSignal signal, int n) const;
    // Sample n (0 to 255) of the scaled waveform. Other n: error box, 0.
    float WaveSample(InputSignal signal, int n) const;
    float startPhase() const { return phaseStart; }
    float peakPhase() const { return phasePeak; }
    float endPhase() const { return phaseEnd; }

    // The sample index of the voltage's rising zero in the doubled period (for tests).
    int zeroIndex() const { return iZero; }

    // Calibration from dat1.dat.
    float gV = 0, gA = 0, gB = 0, gH = 0, oH = 0;

private:
    bool calibrationFound = false;
    struct Signal {
        float samples[kSamples] = {}; // scaled, without the mean
        float lines[kSamples] = {};   // the amplitude spectrum
        float rms = 0;
        float peak = 0;
        float thd = 0;
    };

    void readWaves(const std::uint8_t *frame, float currentGain);
    void measureRmsAndPower();
    void measurePeaks();
    void analyzeSpectraOrClearWeakSignals();
    void FindPulse(float currentGain);
    void computePhases();
    const Signal &signalOf(InputSignal signal) const
    {
        return signal == InputSignal::Voltage ? voltage : current;
    }

    Signal voltage;
    Signal current;
    float power = 0, freq = 0, armshf = 0;
    float phaseStart = 0, phasePeak = 0, phaseEnd = 0;
    std::int32_t iZero = 0, iStart = 0, iPeak = 0, iEnd = 0;
};
