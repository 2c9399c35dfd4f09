/*
 * Turns a product record and a test record into one string of JSON, block CSV or long CSV.
 * ExportDocument picks the format. The measured fields are not named here: the writers walk
 * RecordSections() and SectionFields(), take names and units from those tables and read values
 * through their accessors, so a field added there appears in all three formats. Sections whose bit
 * in sectionFlags is clear are skipped. The CSV helpers append to a string passed by reference, so
 * the order of calls is the order of the output.
 */
#include "record/RecordExport.h"

#include "record/CsvText.h"
#include "record/RecordFields.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

void appendCsvText(std::string &out, const QString &text)
{
    // The named array keeps the bytes alive while the view reads them; a view of the temporary
    // from toUtf8() would dangle.
    const QByteArray utf8 = text.toUtf8();
    AppendCsvText(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// The index is not checked, so callers must stay below fieldLength(); a scalar has index 0 only.
void appendCsvValue(std::string &out, const RecordField &field, const TestRecord &record, std::size_t index)
{
    if (field.floats)
        AppendNumber(out, field.floats(record)[index]);
    else
        AppendNumber(out, static_cast<std::int64_t>(field.integers(record)[index]));
}

std::size_t fieldLength(const RecordField &field, const TestRecord &record)
{
    return field.floats ? field.floats(record).size() : field.integers(record).size();
}

// Name and unit go out unescaped, so they must hold no comma or quote. The test has to be `if
// constexpr`: a QString does not convert to an integer, so the number branch must be discarded for
// texts.
template <typename Value>
void productLine(std::string &out, const char *name, const Value &value, const char *unit)
{
    out += name;
    out += ',';
    if constexpr (std::is_same_v<Value, QString>)
        appendCsvText(out, value);
    else
        AppendNumber(out, static_cast<std::int64_t>(value));
    out += ',';
    out += unit;
    out += '\n';
}

void productCsv(std::string &out, const ProductRecord &p)
{
    out += "section,product\nname,value,unit\n";
    productLine(out, "type", p.type, "");
    productLine(out, "number", p.number, "");
    productLine(out, "manufacturer", p.manufacturer, "");
    productLine(out, "temperature", p.temperature, "°C");
    productLine(out, "humidity", p.humidity, "%");
    productLine(out, "inspector", p.inspector, "");
    productLine(out, "checker", p.checker, "");
    productLine(out, "printNames", p.printNames, "");
}

// Scalars are written at once while arrays are set aside for the table below them, so the layout
// holds even if the field table mixes the two. The saved pointers refer to the static tables and
// not to copies.
void sectionCsv(std::string &out, const TestRecord &record, const RecordSection &section)
{
    const std::span<const RecordField> fields = SectionFields(section.flag);
    // The previous block has already ended its last line, so this leading line break makes the
    // empty line between blocks.
    out += "\nsection,";
    out += section.name;
    out += "\nname,value,unit\n";
    std::vector<const RecordField *> arrays;
    for (const RecordField &f : fields) {
        if (f.isArray) {
            arrays.push_back(&f);
            continue;
        }
        out += f.name;
        out += ',';
        appendCsvValue(out, f, record, 0);
        out += ',';
        out += f.unit;
        out += '\n';
    }
    // Without arrays the rest would leave a bare "index" and "unit" header.
    if (arrays.empty())
        return;

    out += "index";
    for (const RecordField *f : arrays) {
        out += ',';
        out += f->name;
    }
    out += "\nunit";
    std::size_t rows = 0;
    for (const RecordField *f : arrays) {
        out += ',';
        out += f->unit;
        // The longest array sets the row count. In the input section that is 256 for the waves, so
        // the 41-entry harmonics have empty cells from index 41 on.
        rows = std::max(rows, fieldLength(*f, record));
    }
    out += '\n';
    for (std::size_t i = 0; i < rows; ++i) {
        AppendNumber(out, static_cast<std::int64_t>(i));
        for (const RecordField *f : arrays) {
            // The separator comes before the length test, so a column that has ended still holds
            // its place and later columns do not shift.
            out += ',';
            if (i < fieldLength(*f, record))
                appendCsvValue(out, *f, record, i);
        }
        out += '\n';
    }
}

// A spectrum's entries are harmonic orders; a waveform's are samples.
bool isSpectrum(const RecordField &field)
{
    // The suffix has 9 letters. The size test comes first because the unsigned subtraction would
    // wrap for a shorter name and substr would throw. Renaming a field in the record can therefore
    // change its order column.
    const std::string_view name(field.name);
    return name.size() > 9 && name.substr(name.size() - 9) == "Harmonics";
}

// Stops after the second comma, so the caller continues at the index column.
void longLine(std::string &out, const char *section, const char *quantity)
{
    out += section;
    out += ',';
    out += quantity;
    out += ',';
}

} // namespace

void WriteProductJson(JsonWriter &json, const ProductRecord &p)
{
    json.beginObject();
    json.member("type", p.type);
    json.member("number", p.number);
    json.member("manufacturer", p.manufacturer);
    json.member("temperature", p.temperature);
    json.member("humidity", p.humidity);
    json.member("inspector", p.inspector);
    json.member("checker", p.checker);
    json.member("printNames", p.printNames);
    json.endObject();
}

void WriteSectionMembers(JsonWriter &json, const TestRecord &record, SectionFlags section)
{
    for (const RecordField &f : SectionFields(section)) {
        // The integer accessor is tested first because such a field has a null `floats`. The
        // integer fields are all arrays, so they need no scalar case.
        if (f.integers)
            json.array(f.name, f.integers(record));
        else if (f.isArray)
            json.array(f.name, f.floats(record));
        else
            json.member(f.name, f.floats(record)[0]);
    }
}

void WriteSectionJson(JsonWriter &json, const TestRecord &record, SectionFlags section)
{
    json.beginObject();
    WriteSectionMembers(json, record, section);
    json.endObject();
}

std::string DocumentJson(const ProductRecord &product, const TestRecord &record)
{
    JsonWriter json(JsonWriter::Layout::MembersOnLines);
    json.reserve(64 * 1024);
    json.beginObject();
    json.key("product");
    WriteProductJson(json, product);
    json.member("sectionFlags", record.sectionFlags);
    for (const RecordSection &s : RecordSections()) {
        // For example, sectionFlags 5 holds input (1) and output (4); the test against start (2)
        // gives 0, and no "start" key is written.
        if (record.sectionFlags & s.flag) {
            json.key(s.name);
            WriteSectionJson(json, record, s.flag);
        }
    }
    json.endObject();
    return json.take() + '\n';
}

std::string DocumentCsv(const ProductRecord &product, const TestRecord &record)
{
    std::string out;
    // A starting capacity, not a limit; the string grows when a document needs more.
    out.reserve(64 * 1024);
    productCsv(out, product);
    for (const RecordSection &s : RecordSections()) {
        if (record.sectionFlags & s.flag)
            sectionCsv(out, record, s);
    }
    return out;
}

std::string DocumentCsvLong(const ProductRecord &product, const TestRecord &record)
{
    std::string out;
    // Larger than for the block form, because every line repeats section, quantity and unit. A
    // record with all four sections gives 6087 lines of measured values.
    out.reserve(256 * 1024);
    out += "section,quantity,index,order,value,unit\n";
    auto text = [&](const char *quantity, const QString &value, const char *unit) {
        longLine(out, "product", quantity);
        // Leaves index and order empty: type "X" becomes "product,type,,,X,".
        out += ",,";
        appendCsvText(out, value);
        out += ',';
        out += unit;
        out += '\n';
    };
    auto integer = [&](const char *quantity, int value) {
        longLine(out, "product", quantity);
        out += ",,";
        AppendNumber(out, static_cast<std::int64_t>(value));
        out += ",\n";
    };
    text("type", product.type, "");
    integer("number", product.number);
    text("manufacturer", product.manufacturer, "");
    text("temperature", product.temperature, "°C");
    text("humidity", product.humidity, "%");
    text("inspector", product.inspector, "");
    text("checker", product.checker, "");
    integer("printNames", product.printNames);
    for (const RecordSection &s : RecordSections()) {
        if (!(record.sectionFlags & s.flag))
            continue;
        for (const RecordField &f : SectionFields(s.flag)) {
            const std::size_t length = f.isArray ? fieldLength(f, record) : 1;
            const bool spectrum = isSpectrum(f);
            for (std::size_t i = 0; i < length; ++i) {
                longLine(out, s.name, f.name);
                if (f.isArray)
                    AppendNumber(out, static_cast<std::int64_t>(i));
                out += ',';
                // Entry 2 of inputCurrentHarmonics starts "input,inputCurrentHarmonics,2,1,", and
                // the last entry, 40, is order 39. Entry 0 would come out as order -1, so its cell
                // stays empty.
                if (spectrum && i > 0)
                    AppendNumber(out, static_cast<std::int64_t>(i) - 1);
                out += ',';
                appendCsvValue(out, f, record, i);
                out += ',';
                out += f.unit;
                out += '\n';
            }
        }
    }
    return out;
}

// The comparison is case-sensitive, and *format is left untouched when the result is false.
bool ParseExportFormat(const QString &text, ExportFormat *format)
{
    if (text == QLatin1String("json"))
        *format = ExportFormat::Json;
    else if (text == QLatin1String("csv"))
        *format = ExportFormat::Csv;
    else if (text == QLatin1String("csv-long"))
        *format = ExportFormat::CsvLong;
    else
        return false;
    return true;
}

// A suffix cannot ask for the long table: "a.CSV" gives the block form, and "a.csv-long" gives
// nothing.
std::optional<ExportFormat> ExportFormatOfPath(const QString &path)
{
    if (path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return ExportFormat::Json;
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return ExportFormat::Csv;
    return std::nullopt;
}

std::string ExportDocument(ExportFormat format, const ProductRecord &product, const TestRecord &record)
{
    switch (format) {
    case ExportFormat::Json: return DocumentJson(product, record);
    case ExportFormat::Csv: return DocumentCsv(product, record);
    case ExportFormat::CsvLong: return DocumentCsvLong(product, record);
    }
    // Reached only by a value outside the three enumerators, which gives an empty string.
    return {};
}
