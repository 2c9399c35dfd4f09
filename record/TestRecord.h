#pragma once
#include <cstdint>

// Which sections of a TestRecord hold data.
enum SectionFlags : std::uint8_t {
    SectionInput = 1,
    SectionStart = 2,
    SectionOutput = 4,
    SectionInputStart = 8,
};

// Every measured result of the current document: a plain value type with fixed-size arrays.
struct TestRecord {
    std::uint8_t sectionFlags = 0;

    // Input section.
    float Vrms = 0.01f;
    float Arms = 0.00001f;
    float Vp = 0;
    float Ap = 0;
    float Power = 0;
    float Freq = 0;
    float Armshf = 0;
    float Vthd = 0;
    float Athd = 0;
    float startPhase = 0;
    float peakPhase = 0;
    float endPhase = 0;
    float inputCurrentHarmonics[41] = {};
    float inputVoltageHarmonics[41] = {};
    float inputCurrentWave[256] = {};
    float inputVoltageWave[256] = {};

    // Output section.
    float Vlrms = 0.01f;
    float Afrms = 0.0001f;
    float Alrms = 0.0001f;
    float Akrms = 0.0001f;
    float Vlp = 0;
    float Afp = 0;
    float Alp = 0;
    float Akp = 0;
    float lampCurrentValleyDiff = 0;
    float Vlrmshf = 0;
    float Afrmshf = 0;
    float Alrmshf = 0;
    float Akrmshf = 0;
    float Vlcfhf = 0;
    float Afcfhf = 0;
    float Alcfhf = 0;
    float Akcfhf = 0;
    float Pout = 0;
    float oscFreq = 0;
    std::int32_t lampVoltageWaveA[300] = {};
    std::int32_t filamentCurrentWaveA[300] = {};
    std::int32_t lampCurrentWaveA[300] = {};
    std::int32_t cathodeCurrentWaveA[300] = {};
    std::int32_t lampVoltageWaveB[300] = {};
    std::int32_t filamentCurrentWaveB[300] = {};
    std::int32_t lampCurrentWaveB[300] = {};
    std::int32_t cathodeCurrentWaveB[300] = {};

    // Start section: four channels every 10 ms for 5 s.
    float startVlPeak = 0;
    float startAfPeak = 0;
    float startAlPeak = 0;
    float startAkPeak = 0;
    float startVlPeakTime = 0;
    float startAfPeakTime = 0;
    float startAlPeakTime = 0;
    float startAkPeakTime = 0;
    float startVlWave[500] = {};
    float startAfWave[500] = {};
    float startAlWave[500] = {};
    float startAkWave[500] = {};

    // Input-start section: 525 samples per channel, 25/293 ms apart.
    float inStartVp = 0;
    float inStartAp = 0;
    float inStartVpTime = 0;
    float inStartApTime = 0;
    float inStartVoltageWave[525] = {};
    float inStartCurrentWave[525] = {};

    TestRecord();
};

// The new-document state; the four input-start scalars keep their values.
void ResetTestRecord(TestRecord &record);
