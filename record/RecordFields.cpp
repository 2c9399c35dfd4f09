/*
 * Holds the static tables that describe the fields of TestRecord, one table per section, and the
 * lookups over them. An entry pairs a name and unit with a captureless accessor that returns a
 * span into the record passed in, so the span is valid only as long as that record. Callers go
 * from RecordSections() to SectionFields(), or straight to one field with FindRecordField().
 */
#include "record/RecordFields.h"

namespace {

// clang-format off
#define SCALAR(f, unit) {#f, unit, false, [](const TestRecord &r) { return std::span<const float>(&r.f, 1); }, nullptr, &TestRecord::f}
// `#f` makes the member's own spelling the exported name, so renaming a member changes the JSON
// keys and CSV names. The span takes its length from the array type, so a resized array needs no
// change here.
#define FLOATS(f, unit) {#f, unit, true, [](const TestRecord &r) { return std::span<const float>(r.f); }, nullptr, nullptr}
// The values sit in the fifth place, `integers`, and `floats` stays null; readers choose by which
// one is set.
#define COUNTS(f) {#f, "count", true, nullptr, [](const TestRecord &r) { return std::span<const std::int32_t>(r.f); }, nullptr}

// Entry order is output order in the exports.
const RecordField kInput[] = {
    SCALAR(Vrms, "V"), SCALAR(Arms, "A"), SCALAR(Vp, "V"), SCALAR(Ap, "A"), SCALAR(Power, "W"),
    SCALAR(Freq, "Hz"), SCALAR(Armshf, "A"), SCALAR(Vthd, ""), SCALAR(Athd, ""),
    SCALAR(startPhase, "°"), SCALAR(peakPhase, "°"), SCALAR(endPhase, "°"),
    FLOATS(inputCurrentHarmonics, "A"), FLOATS(inputVoltageHarmonics, "V"),
    FLOATS(inputCurrentWave, "A"), FLOATS(inputVoltageWave, "V"),
};

const RecordField kOutput[] = {
    SCALAR(Vlrms, "V"), SCALAR(Afrms, "A"), SCALAR(Alrms, "A"), SCALAR(Akrms, "A"),
    SCALAR(Vlp, "V"), SCALAR(Afp, "A"), SCALAR(Alp, "A"), SCALAR(Akp, "A"),
    SCALAR(lampCurrentValleyDiff, "%"),
    SCALAR(Vlrmshf, "V"), SCALAR(Afrmshf, "A"), SCALAR(Alrmshf, "A"), SCALAR(Akrmshf, "A"),
    SCALAR(Vlcfhf, ""), SCALAR(Afcfhf, ""), SCALAR(Alcfhf, ""), SCALAR(Akcfhf, ""),
    SCALAR(Pout, "W"), SCALAR(oscFreq, "kHz"),
    COUNTS(lampVoltageWaveA), COUNTS(filamentCurrentWaveA), COUNTS(lampCurrentWaveA), COUNTS(cathodeCurrentWaveA),
    COUNTS(lampVoltageWaveB), COUNTS(filamentCurrentWaveB), COUNTS(lampCurrentWaveB), COUNTS(cathodeCurrentWaveB),
};

const RecordField kStart[] = {
    SCALAR(startVlPeak, "V"), SCALAR(startAfPeak, "A"), SCALAR(startAlPeak, "A"), SCALAR(startAkPeak, "A"),
    SCALAR(startVlPeakTime, "s"), SCALAR(startAfPeakTime, "s"), SCALAR(startAlPeakTime, "s"),
    SCALAR(startAkPeakTime, "s"),
    FLOATS(startVlWave, "V"), FLOATS(startAfWave, "A"), FLOATS(startAlWave, "A"), FLOATS(startAkWave, "A"),
};

// Peak times are in ms here but in s in the start section.
const RecordField kInputStart[] = {
    SCALAR(inStartVp, "V"), SCALAR(inStartAp, "A"), SCALAR(inStartVpTime, "ms"), SCALAR(inStartApTime, "ms"),
    FLOATS(inStartVoltageWave, "V"), FLOATS(inStartCurrentWave, "A"),
};
// clang-format on

#undef SCALAR
#undef FLOATS
#undef COUNTS

// This order decides the order of sections in the exports. It is not the order of the bits: output
// (4) comes before start (2).
const RecordSection kSections[] = {
    {SectionInput, "input"},
    {SectionOutput, "output"},
    {SectionStart, "start"},
    {SectionInputStart, "inputStart"},
};

} // namespace

std::span<const RecordSection> RecordSections()
{
    return kSections;
}

// Expects a single flag. A combination such as 3 matches no case and gives an empty span.
std::span<const RecordField> SectionFields(SectionFlags section)
{
    switch (section) {
    case SectionInput: return kInput;
    case SectionOutput: return kOutput;
    case SectionStart: return kStart;
    case SectionInputStart: return kInputStart;
    }
    return {};
}

// A linear search through all sections. The names are members of one struct, so no two entries
// share one. The returned pointer refers to a static table and stays valid; check it for null
// before using the section, which is 0 when nothing matched.
RecordFieldOf FindRecordField(std::string_view name)
{
    for (const RecordSection &section : kSections) {
        for (const RecordField &field : SectionFields(section.flag))
            if (name == field.name)
                return {&field, section.flag};
    }
    return {};
}
