/*
 * Brings a TestRecord to its blank state, both at construction and when an existing one is reused.
 * The constructor runs the same reset, so the values assigned here override the member
 * initialisers: the harmonics start at 1 although their initialisers say 0. Only the four
 * input-start scalars are taken from the record itself.
 */
#include "record/TestRecord.h"

#include <algorithm>
#include <iterator>

TestRecord::TestRecord()
{
    // The member initialisers have already run, so the reset reads zeros, not indeterminate
    // values, for the four scalars it keeps.
    ResetTestRecord(*this);
}

void ResetTestRecord(TestRecord &record)
{
    const float inStartVp = record.inStartVp;
    const float inStartAp = record.inStartAp;
    const float inStartVpTime = record.inStartVpTime;
    const float inStartApTime = record.inStartApTime;

    record.sectionFlags = 0;
    // Small but not zero, as the summary report divides by both: a blank record's power factor is
    // 0 / 0.01 / 0.00001 = 0, where zeros would give NaN.
    record.Vrms = 0.01f;
    record.Arms = 0.00001f;
    record.Vp = record.Ap = record.Power = record.Freq = record.Armshf = 0;
    record.Vthd = record.Athd = 0;
    record.startPhase = record.peakPhase = record.endPhase = 0;
    std::fill(std::begin(record.inputCurrentHarmonics), std::end(record.inputCurrentHarmonics), 1.0f);
    std::fill(std::begin(record.inputVoltageHarmonics), std::end(record.inputVoltageHarmonics), 1.0f);
    std::fill(std::begin(record.inputCurrentWave), std::end(record.inputCurrentWave), 0.0f);
    std::fill(std::begin(record.inputVoltageWave), std::end(record.inputVoltageWave), 0.0f);

    record.Vlrms = 0.01f;
    record.Afrms = record.Alrms = record.Akrms = 0.0001f;
    record.Vlp = record.Afp = record.Alp = record.Akp = 0;
    record.lampCurrentValleyDiff = 0;
    record.Vlrmshf = record.Afrmshf = record.Alrmshf = record.Akrmshf = 0;
    record.Vlcfhf = record.Afcfhf = record.Alcfhf = record.Akcfhf = 0;
    record.Pout = record.oscFreq = 0;
    // The arrays decay to pointers in this list and lose their length, so the 300 below must match
    // their declarations.
    for (std::int32_t *w : {record.lampVoltageWaveA, record.filamentCurrentWaveA, record.lampCurrentWaveA,
                            record.cathodeCurrentWaveA, record.lampVoltageWaveB, record.filamentCurrentWaveB,
                            record.lampCurrentWaveB, record.cathodeCurrentWaveB})
        std::fill(w, w + 300, 0);

    record.startVlPeak = record.startAfPeak = record.startAlPeak = record.startAkPeak = 0;
    record.startVlPeakTime = record.startAfPeakTime = record.startAlPeakTime = record.startAkPeakTime = 0;
    for (float *w : {record.startVlWave, record.startAfWave, record.startAlWave, record.startAkWave})
        std::fill(w, w + 500, 0.0f);

    std::fill(std::begin(record.inStartVoltageWave), std::end(record.inStartVoltageWave), 0.0f);
    std::fill(std::begin(record.inStartCurrentWave), std::end(record.inStartCurrentWave), 0.0f);
    record.inStartVp = inStartVp;
    record.inStartAp = inStartAp;
    record.inStartVpTime = inStartVpTime;
    record.inStartApTime = inStartApTime;
}
