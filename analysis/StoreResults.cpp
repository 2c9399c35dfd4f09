/*
 * Moves measured values from the four analyzers into a test record. The input section alone takes
 * two steps, smoothing and then copying, while the others are plain copies from a const analyzer.
 * The two start functions also hand back a cursor position through a reference.
 */
#include "analysis/StoreResults.h"

#include "analysis/CInStartchar.h"
#include "analysis/InputAnalyzer.h"
#include "analysis/OutputAnalyzer.h"
#include "analysis/StartAnalyzer.h"
#include "record/TestRecord.h"

void StoreInputResults(InputAnalyzer &analyzer, TestRecord &record)
{
    // The order matters: the copy only reads the smoothed readings, so smoothing afterwards would
    // leave this frame's step out of the record.
    SmoothInputReadings(analyzer);
    StoreSmoothedInputResults(analyzer, record);
}

void SmoothInputReadings(InputAnalyzer &analyzer)
{
    // Called for their effect on the smoothing, so the results are dropped. Call this once per
    // frame, since a second call would advance the smoothing again for the same frame.
    analyzer.Vrms();
    analyzer.Arms();
    analyzer.Power();
}

void StoreSmoothedInputResults(const InputAnalyzer &analyzer, TestRecord &record)
{
    // The three value getters leave the smoothing as it is, so this copy can be repeated or done
    // later with the same result.
    record.Vrms = analyzer.vrmsValue();
    record.Arms = analyzer.armsValue();
    record.Armshf = analyzer.Armshf();
    record.Power = analyzer.powerValue();
    record.Freq = analyzer.Freq();
    record.Vp = analyzer.Vp();
    record.Ap = analyzer.Ap();
    record.Vthd = analyzer.Vthd();
    record.Athd = analyzer.Athd();
    // Both arrays have 41 entries with the fundamental in entry 2, the layout RecordThd expects.
    for (int i = 0; i < 41; ++i) {
        record.inputVoltageHarmonics[i] = analyzer.HarmonicAmplitude(InputSignal::Voltage, i);
        record.inputCurrentHarmonics[i] = analyzer.HarmonicAmplitude(InputSignal::Current, i);
    }
    for (int i = 0; i < 256; ++i) {
        record.inputVoltageWave[i] = analyzer.WaveSample(InputSignal::Voltage, i);
        record.inputCurrentWave[i] = analyzer.WaveSample(InputSignal::Current, i);
    }
    record.startPhase = analyzer.startPhase();
    record.peakPhase = analyzer.peakPhase();
    record.endPhase = analyzer.endPhase();
}

void StoreOutputResults(const OutputAnalyzer &analyzer, TestRecord &record)
{
    record.Vlrms = analyzer.Vlrms();
    record.Afrms = analyzer.Afrms();
    record.Alrms = analyzer.Alrms();
    record.Akrms = analyzer.Akrms();
    record.Vlp = analyzer.Vlp();
    record.Afp = analyzer.Afp();
    record.Alp = analyzer.Alp();
    record.Akp = analyzer.Akp();
    record.lampCurrentValleyDiff = analyzer.lampCurrentValleyDiff();
    record.Vlrmshf = analyzer.Vlrmshf();
    record.Afrmshf = analyzer.Afrmshf();
    record.Alrmshf = analyzer.Alrmshf();
    record.Akrmshf = analyzer.Akrmshf();
    record.Vlcfhf = analyzer.Vlcfhf();
    record.Afcfhf = analyzer.Afcfhf();
    record.Alcfhf = analyzer.Alcfhf();
    record.Akcfhf = analyzer.Akcfhf();
    // 300 is OutputAnalyzer::kSamples. A larger bound would bring up the error box of WaveSample
    // for each index beyond it.
    for (int i = 0; i < 300; ++i) {
        // Waveforms are stored in counts, without the gains.
        record.lampVoltageWaveA[i] = analyzer.WaveSample(OutputWave::LampVoltageA, i);
        record.filamentCurrentWaveA[i] = analyzer.WaveSample(OutputWave::FilamentCurrentA, i);
        record.lampCurrentWaveA[i] = analyzer.WaveSample(OutputWave::LampCurrentA, i);
        record.cathodeCurrentWaveA[i] = analyzer.WaveSample(OutputWave::CathodeCurrentA, i);
        record.lampVoltageWaveB[i] = analyzer.WaveSample(OutputWave::LampVoltageB, i);
        record.filamentCurrentWaveB[i] = analyzer.WaveSample(OutputWave::FilamentCurrentB, i);
        record.lampCurrentWaveB[i] = analyzer.WaveSample(OutputWave::LampCurrentB, i);
        record.cathodeCurrentWaveB[i] = analyzer.WaveSample(OutputWave::CathodeCurrentB, i);
    }
    record.Pout = analyzer.Pout();
    record.oscFreq = analyzer.oscFreq();
}

void StoreStartResults(const StartAnalyzer &analyzer, TestRecord &record, int &cursorIndex)
{
    record.startVlPeak = analyzer.startVlPeak();
    record.startAfPeak = analyzer.startAfPeak();
    record.startAlPeak = analyzer.startAlPeak();
    record.startAkPeak = analyzer.startAkPeak();
    // Samples are 10 ms apart, so index 250 becomes 2.5 s.
    record.startVlPeakTime = static_cast<float>(analyzer.VlPeakIndex() * 0.01);
    record.startAfPeakTime = static_cast<float>(analyzer.AfPeakIndex() * 0.01);
    record.startAlPeakTime = static_cast<float>(analyzer.AlPeakIndex() * 0.01);
    record.startAkPeakTime = static_cast<float>(analyzer.AkPeakIndex() * 0.01);
    cursorIndex = analyzer.AlPeakIndex();
    for (int i = 0; i < 500; ++i) {
        record.startVlWave[i] = analyzer.WaveSample(StartSignal::LampVoltage, i);
        // PreheatTime later reads the filament and lamp current waves from the record, so they
        // must be stored before it is called.
        record.startAfWave[i] = analyzer.WaveSample(StartSignal::FilamentCurrent, i);
        record.startAlWave[i] = analyzer.WaveSample(StartSignal::LampCurrent, i);
        record.startAkWave[i] = analyzer.WaveSample(StartSignal::CathodeCurrent, i);
    }
}

void StoreInputStartResults(const CInStartchar &analyzer, TestRecord &record, int &cursorIndex)
{
    record.inStartVp = analyzer.inStartVp();
    record.inStartAp = analyzer.inStartAp();
    // The index is scaled by kMsPerSample, so these times are in ms, while the start section above
    // holds seconds.
    record.inStartVpTime = static_cast<float>(analyzer.VpIndex() * CInStartchar::kMsPerSample);
    record.inStartApTime = static_cast<float>(analyzer.ApIndex() * CInStartchar::kMsPerSample);
    // The index is passed on unclamped, so a caller must check it before using it on a 500-sample
    // wave.
    cursorIndex = analyzer.ApIndex();
    for (int i = 0; i < CInStartchar::kSamples; ++i) {
        record.inStartVoltageWave[i] = analyzer.WaveSample(InStartSignal::Voltage, i);
        record.inStartCurrentWave[i] = analyzer.WaveSample(InStartSignal::Current, i);
    }
}
