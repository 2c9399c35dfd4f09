/*
 * Tests the JSON, block CSV and one-table CSV exports of a record, and the number and JSON writing
 * helpers. The round-trip tests fill a record with random values, export it, and read the text
 * back by field name into a fresh record. They then write both records with DocumentFile::write
 * and compare the bytes, or compare memory for the section that no file holds. Qt parses the JSON,
 * and two small functions here split the CSV. Other tests pin exact texts: layout, units, escapes
 * and number forms.
 */
#include "record/DocumentFile.h"
#include "record/JsonWriter.h"
#include "record/RecordExport.h"
#include "record/RecordFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace {

// Comparing bits tells -0 from +0, which == treats as equal.
std::uint32_t bitsOf(float v)
{
    return std::bit_cast<std::uint32_t>(v);
}

// Every field of every section gets a random finite value, from subnormals to the largest floats.
// The fields are filled as the memory from Vrms to the end of the record (all of them four bytes
// wide), so that a field the exports forget shows. No negative zero: Qt's JSON reader, used
// below, reads every zero as +0.
std::unique_ptr<TestRecord> randomRecord(std::uint8_t flags, std::uint32_t seed)
{
    auto r = std::make_unique<TestRecord>();
    // The standard fixes the sequence of this generator for a given seed, so a failing case can be
    // repeated.
    std::mt19937 random(seed);
    auto *begin = reinterpret_cast<char *>(&r->Vrms);
    auto *end = reinterpret_cast<char *>(std::end(r->inStartCurrentWave));
    for (char *p = begin; p < end; p += 4) {
        float v;
        // Draws again on infinities, NaNs and zeros. The test v == 0 also catches -0, since the
        // two zeros compare equal.
        do
            v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        while (!std::isfinite(v) || v == 0);
        // Copies raw bytes because some of the fields are integers. Such a field gets the same bit
        // pattern as a whole number: the bits of 1.0f, for example, read as 1065353216.
        std::memcpy(p, &v, 4);
    }
    // Random bits would hardly ever hit the two ends of the range, so they are set by hand after
    // the fill.
    r->Athd = std::numeric_limits<float>::denorm_min();
    r->Vrms = std::numeric_limits<float>::max();
    // Sections left out of the flags hold random values too; the flags alone tell the exports
    // which sections count.
    r->sectionFlags = flags;
    return r;
}

// Holds texts that need care in at least one format: quotes, a comma, a backslash, a line break, a
// tab, a control character, non-ASCII letters and a null string.
ProductRecord oddProduct()
{
    ProductRecord p;
    p.type = QStringLiteral("T8 \"36W\", 2×");
    p.number = 999999999;
    p.manufacturer = QStringLiteral("华光电子镇流器厂\\A");
    p.temperature = QStringLiteral("23.5");
    p.humidity = QStringLiteral("60\n");
    p.inspector = QStringLiteral("张三\t\x01");
    p.checker = QString();
    p.printNames = 1;
    return p;
}

// Names are looked up within one section, and the first match wins. The result points into the
// table that SectionFields returns and is kept after the call, so that table must outlive it. An
// unknown name gives null, which callers must check.
const RecordField *fieldNamed(SectionFlags section, const QString &name)
{
    for (const RecordField &f : SectionFields(section))
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// Writes values read from an export into the record through the field's span.
void storeValue(const RecordField &f, TestRecord &record, std::size_t index, double number)
{
    // The accessors give read-only spans, but the record passed in is not const, so writing
    // through the cast is allowed. A null integers accessor marks a float field. Scalars use index
    // 0. The index is not checked here, so the caller must keep it inside the span.
    if (f.integers)
        const_cast<std::int32_t *>(f.integers(record).data())[index] = static_cast<std::int32_t>(number);
    else
        const_cast<float *>(f.floats(record).data())[index] = static_cast<float>(number);
}

// The records as a JSON reader sees them: every member of every section object goes back into a
// fresh record by its name. A member the record does not have, or an array of the wrong length,
// fails the test.
void readJson(const QJsonObject &doc, ProductRecord &product, TestRecord &record)
{
    const QJsonObject p = doc["product"].toObject();
    // Eight is the number of members read below. Without this count an extra member would go
    // unnoticed.
    EXPECT_EQ(p.size(), 8);
    product.type = p["type"].toString();
    product.number = p["number"].toInt();
    product.manufacturer = p["manufacturer"].toString();
    product.temperature = p["temperature"].toString();
    product.humidity = p["humidity"].toString();
    product.inspector = p["inspector"].toString();
    product.checker = p["checker"].toString();
    product.printNames = p["printNames"].toInt();
    record.sectionFlags = static_cast<std::uint8_t>(doc["sectionFlags"].toInt());
    for (const RecordSection &s : RecordSections()) {
        // A section object must be there exactly when its flag is set. For an absent one,
        // toObject() gives an empty object and the loop below does nothing.
        EXPECT_EQ(doc.contains(QLatin1String(s.name)), (record.sectionFlags & s.flag) != 0) << s.name;
        const QJsonObject section = doc[QLatin1String(s.name)].toObject();
        for (auto it = section.begin(); it != section.end(); ++it) {
            const RecordField *f = fieldNamed(s.flag, it.key());
            // A failed ASSERT returns from this function only, which is why it returns void. The
            // calling test still goes on to its own comparison.
            ASSERT_NE(f, nullptr) << s.name << "." << it.key().toStdString();
            if (!f->isArray) {
                ASSERT_TRUE(it.value().isDouble()) << it.key().toStdString();
                storeValue(*f, record, 0, it.value().toDouble());
                continue;
            }
            const QJsonArray values = it.value().toArray();
            const std::size_t length = f->floats ? f->floats(record).size() : f->integers(record).size();
            ASSERT_EQ(static_cast<std::size_t>(values.size()), length) << it.key().toStdString();
            for (qsizetype i = 0; i < values.size(); ++i)
                storeValue(*f, record, static_cast<std::size_t>(i), values[i].toDouble());
        }
        // The loop above catches unknown members and this count catches missing ones. As the keys
        // of an object are unique, both together show that every field is there once.
        if (record.sectionFlags & s.flag) {
            EXPECT_EQ(static_cast<std::size_t>(section.size()), SectionFields(s.flag).size()) << s.name;
        }
    }
}

TEST(RecordExport, JsonOfADocumentReadsBackFieldForField)
{
    // Each section alone shows that its fields sit in its own object; all three show the whole.
    for (std::uint8_t flags : {0, 1, 2, 4, 7}) {
        const ProductRecord product = oddProduct();
        const auto original = randomRecord(flags, 1000u + flags);
        // These bytes serve twice: they are opened again to give the record that is exported, and
        // they are the reference for the final comparison.
        const QByteArray file = DocumentFile::write(product, *original);

        ProductRecord opened;
        auto read = std::make_unique<TestRecord>();
        ASSERT_EQ(DocumentFile::read(file, opened, *read), DocumentFile::ReadError::None);
        const std::string json = DocumentJson(opened, *read);
        EXPECT_EQ(json.back(), '\n');

        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        ProductRecord product2;
        // Emptied first, so that a name found here at the end can only have come from the JSON.
        product2.manufacturer.clear();
        auto record2 = std::make_unique<TestRecord>();
        readJson(doc.object(), product2, *record2);
        // Written again, the records read from the JSON give the same file byte for byte.
        EXPECT_EQ(DocumentFile::write(product2, *record2), file) << "flags " << int(flags);
    }
}

TEST(RecordExport, JsonCarriesTheInputStartSectionOfTheOpenRecord)
{
    // The input-start section is never in a file, but an export of the open document has it.
    const auto record = randomRecord(SectionInput | SectionInputStart, 7);
    const std::string json = DocumentJson(ProductRecord(), *record);
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    // 9 is 1 for the input section plus 8 for input start.
    EXPECT_EQ(doc["sectionFlags"].toInt(), 9);
    EXPECT_FALSE(doc.contains("output"));
    ProductRecord product2;
    auto record2 = std::make_unique<TestRecord>();
    readJson(doc, product2, *record2);
    // Files leave this section out, so comparing written files would miss it. The memory is
    // compared instead, which relies on the input-start fields lying together from inStartVp to
    // the end of the last wave.
    const auto *begin = reinterpret_cast<const char *>(&record->inStartVp);
    const auto *end = reinterpret_cast<const char *>(std::end(record->inStartCurrentWave));
    EXPECT_EQ(std::memcmp(begin, &record2->inStartVp, static_cast<std::size_t>(end - begin)), 0);
}

TEST(RecordExport, NumbersInTheShortestFormThatReadsBack)
{
    struct Case {
        float value;
        const char *text;
        const char *json;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The two texts differ only for -0 and for values that are not finite. JSON has no NaN or
    // infinity, so those become null. The smallest subnormal is about 1.4e-45, but its neighbours
    // are 0 and 2.8e-45, so one digit, 1e-45, is enough to find it again.
    const Case cases[] = {
        {0.1f, "0.1", "0.1"},
        {0.00001f, "1e-05", "1e-05"},
        {219.9f, "219.9", "219.9"},
        {-0.0f, "-0", "-0.0"},
        {16777216.0f, "16777216", "16777216"},
        {std::numeric_limits<float>::max(), "3.4028235e+38", "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45", "1e-45"},
        {nan, "nan", "null"},
        {-nan, "nan", "null"}, // the sign bit of a NaN means nothing
        {std::bit_cast<float>(0xffc00001u), "nan", "null"},
        {-inf, "-inf", "null"},
    };
    for (const Case &c : cases) {
        std::string text;
        AppendNumber(text, c.value);
        EXPECT_EQ(text, c.text);
        JsonWriter json;
        json.value(c.value);
        EXPECT_EQ(json.text(), c.json);
    }

    // Any float reads back as itself, whether parsed as a float or, as JSON readers do, as a
    // double that is then narrowed to a float.
    std::mt19937 random(17);
    for (int i = 0; i < 200000; ++i) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        // About one pattern in 256 has all exponent bits set, meaning infinity or NaN, and is
        // skipped. The rest include subnormals and both signs.
        if (!std::isfinite(v))
            continue;
        std::string text;
        AppendNumber(text, v);
        // Both results start at 0, so a text that does not parse fails the comparison for any
        // value but +0.
        float asFloat = 0;
        double asDouble = 0;
        std::from_chars(text.data(), text.data() + text.size(), asFloat);
        std::from_chars(text.data(), text.data() + text.size(), asDouble);
        ASSERT_EQ(bitsOf(asFloat), bitsOf(v)) << text;
        ASSERT_EQ(bitsOf(static_cast<float>(asDouble)), bitsOf(v)) << text;
    }
}

TEST(RecordExport, JsonWriterLayoutsAndTexts)
{
    for (auto layout : {JsonWriter::Layout::Compact, JsonWriter::Layout::MembersOnLines}) {
        JsonWriter json(layout);
        json.beginObject();
        json.member("text", QStringLiteral("引号\" \\ \n\x01"));
        json.member("flag", true);
        json.member("count", -3);
        // A key waits for its value, which may be a whole object or array. The empty object checks
        // that no line break is put between its braces.
        json.key("empty");
        json.beginObject();
        json.endObject();
        json.key("list");
        json.beginArray();
        json.value(1.5f);
        json.beginObject();
        json.member("a", 2.5);
        json.endObject();
        json.null();
        json.endArray();
        json.endObject();
        // With members on lines, array elements stay on one line, but an array still counts as a
        // level of indent. The member "a" sits in an object in an array in an object, three levels
        // deep, so it gets six spaces and its closing brace four.
        const char *expected =
            layout == JsonWriter::Layout::Compact
                ? "{\"text\":\"引号\\\" \\\\ \\n\\u0001\",\"flag\":true,\"count\":-3,\"empty\":{},"
                  "\"list\":[1.5,{\"a\":2.5},null]}"
                : "{\n  \"text\": \"引号\\\" \\\\ \\n\\u0001\",\n  \"flag\": true,\n  \"count\": -3,\n"
                  "  \"empty\": {},\n  \"list\": [1.5,{\n      \"a\": 2.5\n    },null]\n}";
        EXPECT_EQ(json.text(), expected);
        const QJsonObject back = QJsonDocument::fromJson(QByteArray::fromStdString(json.text())).object();
        EXPECT_EQ(back["text"].toString(), QStringLiteral("引号\" \\ \n\x01"));
    }
}

// RFC 4180 fields of one line.
QStringList csvCells(const QString &line)
{
    // Starts with one cell, so even an empty line gives a first cell to look at. The line type,"T8
    // ""36W"", 2×", gives three cells: type, then T8 "36W", 2× and then an empty one for the unit.
    QStringList cells{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            cells.last() += '"';
            // Steps over the second quote of a doubled pair, which would otherwise end the quoted
            // part. The pair counts only inside quotes, so an empty quoted field opens and closes
            // as it should.
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells << QString();
        } else {
            cells.last() += c;
        }
    }
    return cells;
}

// Lines of a CSV text, keeping line breaks inside quotes.
QStringList csvLines(const QString &text)
{
    QStringList lines{QString()};
    bool quoted = false;
    for (const QChar c : text) {
        // A doubled quote flips the state twice and leaves it as it was, so pairs need no special
        // case. The quotes stay in the line for csvCells to take off.
        if (c == '"')
            quoted = !quoted;
        if (c == '\n' && !quoted)
            lines << QString();
        else
            lines.last() += c;
    }
    // The final line break leaves one empty entry, which is dropped. A blank line before it is
    // kept: "a\n\n" gives "a" and "". An empty text gives no lines at all.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TEST(RecordExport, CsvBlocksColumnsAndUnits)
{
    auto record = randomRecord(SectionInput | SectionOutput | SectionStart, 5);
    // Known values replace some random ones so that their texts can be written out below. The -0
    // is fine here, since no JSON reader takes part. Entries 40 and 255 are the last of their
    // arrays.
    record->Vrms = 219.9f;
    record->Vthd = -0.0f;
    record->startPhase = -12.5f;
    record->inputCurrentHarmonics[40] = 0.25f;
    record->inputVoltageWave[255] = -1.5f;
    record->lampVoltageWaveA[0] = 700;
    record->Vlcfhf = 1.5f;
    const ProductRecord product = oddProduct();
    const QStringList lines = csvLines(QString::fromStdString(DocumentCsv(product, *record)));

    // Block by block, the lines (or their starts) that must come in this order.
    const char *const inOrder[] = {
        "section,product",
        "name,value,unit",
        "type,\"T8 \"\"36W\"\", 2×\",",
        "number,999999999,",
        "temperature,23.5,°C",
        "humidity,\"60\n\",%",
        "printNames,1,",
        "",
        "section,input",
        "name,value,unit",
        "Vrms,219.9,V",
        "Vthd,-0,",
        "startPhase,-12.5,°",
        "index,inputCurrentHarmonics,inputVoltageHarmonics,inputCurrentWave,inputVoltageWave",
        "unit,A,V,A,V",
        "",
        "section,output",
        "Vlcfhf,1.5,",
        "oscFreq,",
        "index,lampVoltageWaveA,filamentCurrentWaveA,lampCurrentWaveA,cathodeCurrentWaveA,lampVoltageWaveB,"
        "filamentCurrentWaveB,lampCurrentWaveB,cathodeCurrentWaveB",
        "unit,count,count,count,count,count,count,count,count",
        "0,700,",
        "",
        "section,start",
        "startVlPeakTime,",
        "index,startVlWave,startAfWave,startAlWave,startAkWave",
        "unit,V,A,A,A",
    };
    // This position only moves forward and steps past each match, so the expected lines must come
    // in the given order and no line can serve twice. Lines in between are skipped.
    qsizetype at = 0;
    for (const char *expected : inOrder) {
        const QString want = QString::fromUtf8(expected);
        // Every line starts with the empty string, so an expected blank line is compared for being
        // empty instead.
        while (at < lines.size() && !(want.isEmpty() ? lines[at].isEmpty() : lines[at].startsWith(want)))
            ++at;
        ASSERT_LT(at, lines.size()) << "missing or out of order: " << expected;
        ++at;
    }
    EXPECT_FALSE(lines.contains(QStringLiteral("section,inputStart")));

    // Shorter arrays leave their cells empty: 41 harmonics, 256 samples.
    const qsizetype header = lines.indexOf(QStringLiteral(
        "index,inputCurrentHarmonics,inputVoltageHarmonics,inputCurrentWave,inputVoltageWave"));
    ASSERT_GE(header, 0);
    // Two lines past the header, after the units, comes row 0, so this is row 40. Cell 0 holds the
    // index and cell 1 the first column.
    EXPECT_EQ(csvCells(lines[header + 2 + 40]).value(1), QStringLiteral("0.25"));
    EXPECT_EQ(csvCells(lines[header + 2 + 41]).mid(0, 3), QStringList({"41", "", ""}));
    EXPECT_EQ(csvCells(lines[header + 2 + 255]).value(4), QStringLiteral("-1.5"));
    // Row 255 is the last, and a blank line ends the block.
    EXPECT_TRUE(lines[header + 2 + 256].isEmpty());
    for (qsizetype i = header + 2; i < header + 2 + 256; ++i)
        ASSERT_EQ(csvCells(lines[i]).size(), 5) << lines[i].toStdString();
}

TEST(RecordExport, CsvReadsBackFieldForField)
{
    const auto original = randomRecord(SectionInput | SectionOutput | SectionStart, 9);
    const ProductRecord product = oddProduct();
    const QStringList lines = csvLines(QString::fromStdString(DocumentCsv(product, *original)));

    ProductRecord product2;
    auto record2 = std::make_unique<TestRecord>();
    // The reader's state is this section and the columns below. Section 0 means the product block.
    // With a section set, empty columns mean name and value lines, and filled columns mean rows of
    // an index table.
    SectionFlags section = SectionFlags(0);
    std::vector<const RecordField *> columns;
    for (const QString &line : lines) {
        const QStringList cells = csvCells(line);
        if (cells[0] == QLatin1String("section")) {
            section = SectionFlags(0);
            for (const RecordSection &s : RecordSections())
                if (cells.value(1) == QLatin1String(s.name))
                    section = s.flag;
            record2->sectionFlags |= section;
            columns.clear();
        } else if (cells[0] == QLatin1String("index")) {
            // The field for cell c is columns[c - 1], as cell 0 is the index. An unknown name
            // leaves a null entry here, which fails the test when a row is read.
            columns.clear();
            for (const QString &name : cells.mid(1))
                columns.push_back(fieldNamed(section, name));
        } else if (line.isEmpty() || cells[0] == QLatin1String("name") || cells[0] == QLatin1String("unit")) {
            continue;
        } else if (section == 0) {
            const QString value = cells.value(1);
            const QString name = cells[0];
            if (name == "type")
                product2.type = value;
            else if (name == "number")
                product2.number = value.toInt();
            else if (name == "manufacturer")
                product2.manufacturer = value;
            else if (name == "temperature")
                product2.temperature = value;
            else if (name == "humidity")
                product2.humidity = value;
            else if (name == "inspector")
                product2.inspector = value;
            else if (name == "checker")
                product2.checker = value;
            else if (name == "printNames")
                product2.printNames = value.toInt();
            else
                ADD_FAILURE() << "unknown product field " << name.toStdString();
        } else if (columns.empty()) {
            const RecordField *f = fieldNamed(section, cells[0]);
            ASSERT_NE(f, nullptr) << cells[0].toStdString();
            const std::string text = cells.value(1).toStdString();
            float v = 0;
            ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), v).ec, std::errc()) << text;
            storeValue(*f, *record2, 0, v);
        } else {
            const std::size_t index = cells[0].toUInt();
            for (qsizetype c = 1; c < cells.size(); ++c) {
                const RecordField *f = columns[static_cast<std::size_t>(c - 1)];
                ASSERT_NE(f, nullptr);
                // An empty cell lies past the end of a shorter array, as in row 41 of the
                // harmonics. Storing it would write outside the field's span.
                if (cells[c].isEmpty())
                    continue;
                const std::string text = cells[c].toStdString();
                // A double holds every 32-bit integer exactly. A float would not: 16777217 would
                // turn into 16777216.
                double v = 0;
                ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), v).ec, std::errc()) << text;
                if (f->floats)
                    storeValue(*f, *record2, index, static_cast<float>(v));
                else
                    storeValue(*f, *record2, index, v);
            }
        }
    }
    EXPECT_EQ(DocumentFile::write(product2, *record2), DocumentFile::write(product, *original));
}

TEST(RecordExport, CsvLongIsOneTableThatReadsBackFieldForField)
{
    const auto original = randomRecord(SectionInput | SectionOutput | SectionStart, 11);
    original->inputCurrentHarmonics[2] = 0.5f;
    // Puts a NaN with its sign bit set into a scalar, to see that the table carries it as plain
    // nan.
    original->Vthd = -std::numeric_limits<float>::quiet_NaN();
    const ProductRecord product = oddProduct();
    const QStringList lines = csvLines(QString::fromStdString(DocumentCsvLong(product, *original)));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("section,quantity,index,order,value,unit"));

    ProductRecord product2;
    auto record2 = std::make_unique<TestRecord>();
    int fundamental = 0, noOrder = 0;
    // Each row names its own section and quantity, so unlike the block form nothing has to be
    // remembered from one row to the next.
    for (const QString &line : lines.mid(1)) {
        const QStringList cells = csvCells(line);
        ASSERT_EQ(cells.size(), 6) << line.toStdString();
        const QString &section = cells[0], &quantity = cells[1], &index = cells[2], &order = cells[3],
                      &value = cells[4];
        if (section == "product") {
            EXPECT_TRUE(index.isEmpty() && order.isEmpty()) << line.toStdString();
            if (quantity == "type")
                product2.type = value;
            else if (quantity == "number")
                product2.number = value.toInt();
            else if (quantity == "manufacturer")
                product2.manufacturer = value;
            else if (quantity == "temperature")
                product2.temperature = value;
            else if (quantity == "humidity")
                product2.humidity = value;
            else if (quantity == "inspector")
                product2.inspector = value;
            else if (quantity == "checker")
                product2.checker = value;
            else if (quantity == "printNames")
                product2.printNames = value.toInt();
            continue;
        }
        SectionFlags flag = SectionFlags(0);
        for (const RecordSection &s : RecordSections())
            if (section == QLatin1String(s.name))
                flag = s.flag;
        ASSERT_NE(flag, 0) << line.toStdString();
        record2->sectionFlags |= flag;
        const RecordField *f = fieldNamed(flag, quantity);
        ASSERT_NE(f, nullptr) << line.toStdString();
        EXPECT_EQ(cells[5], QString::fromUtf8(f->unit));
        // An index is given for array entries and only for them; a scalar leaves the cell empty.
        EXPECT_EQ(index.isEmpty(), !f->isArray) << line.toStdString();
        // A spectrum's entry k is harmonic order k - 1; nothing else has an order.
        if (quantity.endsWith("Harmonics") && index.toInt() > 0)
            EXPECT_EQ(order.toInt(), index.toInt() - 1) << line.toStdString();
        else
            EXPECT_TRUE(order.isEmpty()) << line.toStdString();
        // These counts show that the checks above met the rows they are meant for. Entry 2, set to
        // 0.5, must appear once as order 1, and entry 0 must appear once for each of the two
        // harmonic arrays.
        fundamental += quantity == "inputCurrentHarmonics" && order == "1" && value == "0.5";
        noOrder += quantity.endsWith("Harmonics") && index == "0";
        const std::string text = value.toStdString();
        double v = 0;
        if (text == "nan")
            v = std::numeric_limits<double>::quiet_NaN();
        else
            ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), v).ec, std::errc()) << text;
        if (f->floats)
            storeValue(*f, *record2, f->isArray ? index.toUInt() : 0, static_cast<float>(v));
        else
            storeValue(*f, *record2, index.toUInt(), v);
    }
    EXPECT_EQ(fundamental, 1);
    EXPECT_EQ(noOrder, 2);
    EXPECT_TRUE(std::isnan(record2->Vthd));
    // The text nan carries no sign, so the NaN read back may have other bits than the original.
    // Once it is known to be a NaN, both are set to 0 so that the files can be compared byte for
    // byte.
    record2->Vthd = original->Vthd = 0;
    EXPECT_EQ(DocumentFile::write(product2, *record2), DocumentFile::write(product, *original));
}

} // namespace
