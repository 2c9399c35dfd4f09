#pragma once
#include "record/JsonWriter.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"

#include <QString>
#include <optional>
#include <string>

// A document's data for other programs: JSON and CSV, with every number in the shortest form that
// reads back as the same float, and every field named as in the records.

// The product record as a JSON object value: type, number, manufacturer, temperature, humidity,
// inspector, checker, printNames.
void WriteProductJson(JsonWriter &json, const ProductRecord &product);
// The fields of one section as members of the object that is open (so that a caller can add
// members of its own), in the record's order; arrays as arrays of numbers.
void WriteSectionMembers(JsonWriter &json, const TestRecord &record, SectionFlags section);
// The same as an object value of its own.
void WriteSectionJson(JsonWriter &json, const TestRecord &record, SectionFlags section);

// One JSON object: "product", "sectionFlags" and, for each section whose bit is set, an object
// named after it ("input", "output", "start", "inputStart"). One member per line, ending with a
// line break.
std::string DocumentJson(const ProductRecord &product, const TestRecord &record);

// CSV in blocks separated by an empty line. Each block starts with the line "section,NAME": first
// "product", then each present section. The product block and each section's scalars are lines
// "name,value,unit" under that header; a section's arrays follow as columns under the header
// "index,NAME..." and a line "unit,UNIT...", one line per index, a cell left empty where a
// shorter array has ended. Texts are UTF-8 cells by AppendCsvText (record/CsvText.h): one a
// spreadsheet would take for a formula gets a leading apostrophe, one with a comma, a quote, a
// line break or a blank at an end is quoted; lines end with "\n".
std::string DocumentCsv(const ProductRecord &product, const TestRecord &record);

// The same data as one table that any CSV reader loads whole: the header
// "section,quantity,index,order,value,unit", then one line per value. The product's fields come
// first (section "product"), then each present section's scalars and arrays in the record's order.
// `index` is the entry of an array (empty for a scalar), `order` the harmonic order of a
// spectrum's entry (entry k is order k - 1; empty for entry 0, which holds none, and for anything
// that is no spectrum).
std::string DocumentCsvLong(const ProductRecord &product, const TestRecord &record);

enum class ExportFormat { Json, Csv, CsvLong };
// "json", "csv" or "csv-long", as the command line spells them; false for anything else.
bool ParseExportFormat(const QString &text, ExportFormat *format);
// The format a file name asks for by its suffix (".json", ".csv", in any case), if any.
std::optional<ExportFormat> ExportFormatOfPath(const QString &path);
std::string ExportDocument(ExportFormat format, const ProductRecord &product, const TestRecord &record);
