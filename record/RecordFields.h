#pragma once
#include "record/TestRecord.h"

#include <cstdint>
#include <span>
#include <string_view>

// The record's vocabulary: every quantity a test stores, once. The exports, the results history's
// columns and the acceptance limits take a quantity's name, unit, section and place from here.

// One field of a TestRecord section as the exports name and read it: its name in the record, its
// unit ("" for a ratio or a plain number) and its values. A scalar reads as one value.
struct RecordField {
    const char *name;
    const char *unit;
    bool isArray;
    // Exactly one of the two is set: floats for the float fields, integers for the output
    // section's waveforms (ADC counts).
    std::span<const float> (*floats)(const TestRecord &record);
    std::span<const std::int32_t> (*integers)(const TestRecord &record);
    // The scalar's place in the record; null for an array.
    float TestRecord::*scalar;
};

// The four sections in the record's order, with the names the exports give them.
struct RecordSection {
    SectionFlags flag;
    const char *name;
};
std::span<const RecordSection> RecordSections();

// The fields of one section, in the record's order; empty for a value that is not one section.
std::span<const RecordField> SectionFields(SectionFlags section);

// The field of that record name, compared exactly, in any section, with its section; null for no
// field.
struct RecordFieldOf {
    const RecordField *field = nullptr;
    SectionFlags section = SectionFlags(0);
};
RecordFieldOf FindRecordField(std::string_view name);
