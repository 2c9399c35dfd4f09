// Any bytes as a ".vlk" file, opened over a document that holds every section, then exported as
// CSV as File > Export Data and `--export csv` write it.
//
// The text is read back cell by cell as a spreadsheet reads CSV (quotes doubled inside quoted
// cells, which may hold line breaks). It must be the blocks it promises: the product, then each
// section whose flag is set, each opened by "section,NAME". A product text must read back as the
// text, with a leading apostrophe exactly when a spreadsheet would take it for a formula; every
// number as the very same float ("nan", "inf", "-inf" for the others); an array's column as its
// values, its cells empty where it has ended.
#include "fuzz/ExportFuzz.h"
#include "record/RecordExport.h"

#include <QStringList>

#include <charconv>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace {

using Row = std::vector<QByteArray>;

// The rows of a CSV text; fails on a quote that does not close or a line that does not end.
std::vector<Row> readCsv(const std::string &text)
{
    std::vector<Row> rows;
    Row row;
    QByteArray cell;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"' && cell.isEmpty()) {
            for (++i;; ++i) {
                check(i < text.size(), "a quoted cell does not end");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        cell += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += text[i];
            }
            check(i < text.size() && (text[i] == ',' || text[i] == '\n'),
                  "a quoted cell goes on after its quote");
            continue;
        }
        if (text[i] == ',') {
            row.push_back(cell);
            cell.clear();
        } else if (text[i] == '\n') {
            row.push_back(cell);
            cell.clear();
            rows.push_back(row);
            row.clear();
        } else {
            check(text[i] != '"', "a quote inside a cell that is not quoted");
            cell += text[i];
        }
        ++i;
    }
    check(row.empty() && cell.isEmpty(), "the last line does not end with a line break");
    return rows;
}

QString show(const Row &row)
{
    QStringList cells;
    for (const QByteArray &c : row)
        cells << QString::fromUtf8(c);
    return cells.join(QLatin1Char('|'));
}

void checkNumber(const QByteArray &cell, float expected, const char *field)
{
    const QString where = QLatin1String(field) + QStringLiteral(": ") + QString::fromUtf8(cell);
    if (std::isnan(expected)) {
        check(cell == "nan", "a NaN is not nan", where);
        return;
    }
    if (std::isinf(expected)) {
        check(cell == (expected > 0 ? "inf" : "-inf"), "an infinity is not inf", where);
        return;
    }
    float value = 0;
    const auto [end, ec] = std::from_chars(cell.constData(), cell.constData() + cell.size(), value);
    check(ec == std::errc() && end == cell.constData() + cell.size() && exportfuzz::sameBits(value, expected),
          "a number does not read back as its float", where);
}

void checkCount(const QByteArray &cell, long long expected, const char *field)
{
    check(cell == QByteArray::number(expected), "a count or a number does not read back",
          QLatin1String(field) + QStringLiteral(": ") + QString::fromUtf8(cell));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    exportfuzz::Document d;
    if (!exportfuzz::open(data, size, d))
        return 0;
    const ProductRecord &p = d.product;
    const TestRecord &r = *d.record;
    const std::vector<Row> rows = readCsv(DocumentCsv(p, r));
    std::size_t at = 0;
    const auto next = [&](const char *what) -> const Row & {
        check(at < rows.size(), "the CSV ends early, before", QLatin1String(what));
        return rows[at++];
    };
    const auto expect = [&](const Row &expected, const char *what) {
        const Row &row = next(what);
        check(row == expected, "a line is not what it must be",
              QLatin1String(what) + QStringLiteral(": ") + show(row));
    };

    expect({"section", "product"}, "the product's header");
    expect({"name", "value", "unit"}, "the product's columns");
    const struct {
        const char *name;
        const QString *text;
        long long number;
        const char *unit;
    } product[] = {
        {"type", &p.type, 0, ""},
        {"number", nullptr, p.number, ""},
        {"manufacturer", &p.manufacturer, 0, ""},
        {"temperature", &p.temperature, 0, "°C"},
        {"humidity", &p.humidity, 0, "%"},
        {"inspector", &p.inspector, 0, ""},
        {"checker", &p.checker, 0, ""},
        {"printNames", nullptr, p.printNames, ""},
    };
    for (const auto &field : product) {
        const Row &row = next(field.name);
        check(row.size() == 3 && row[0] == field.name && row[2] == field.unit,
              "a product line is not name,value,unit", show(row));
        if (field.text)
            check(exportfuzz::isTextCell(row[1], *field.text),
                  "a product text is not the text, with an apostrophe exactly when it looks like a formula",
                  QLatin1String(field.name) + QStringLiteral(": ") + *field.text + QStringLiteral(" as ") +
                      QString::fromUtf8(row[1]));
        else
            checkCount(row[1], field.number, field.name);
    }

    for (const RecordSection &s : RecordSections()) {
        if (!(r.sectionFlags & s.flag))
            continue;
        expect({""}, "the empty line between blocks");
        expect({"section", s.name}, s.name);
        expect({"name", "value", "unit"}, "a section's columns");
        std::vector<const RecordField *> arrays;
        for (const RecordField &f : SectionFields(s.flag)) {
            if (f.isArray) {
                arrays.push_back(&f);
                continue;
            }
            const Row &row = next(f.name);
            check(row.size() == 3 && row[0] == f.name && row[2] == f.unit,
                  "a scalar line is not name,value,unit", show(row));
            checkNumber(row[1], f.floats(r)[0], f.name);
        }
        if (arrays.empty())
            continue;
        Row names{"index"}, units{"unit"};
        std::size_t longest = 0;
        for (const RecordField *f : arrays) {
            names.push_back(f->name);
            units.push_back(f->unit);
            longest = std::max(longest, f->floats ? f->floats(r).size() : f->integers(r).size());
        }
        expect(names, "the arrays' names");
        expect(units, "the arrays' units");
        for (std::size_t i = 0; i < longest; ++i) {
            const Row &row = next("an array line");
            check(row.size() == arrays.size() + 1, "an array line has another count of cells", show(row));
            checkCount(row[0], static_cast<long long>(i), "index");
            for (std::size_t k = 0; k < arrays.size(); ++k) {
                const RecordField &f = *arrays[k];
                const std::size_t length = f.floats ? f.floats(r).size() : f.integers(r).size();
                if (i >= length)
                    check(row[k + 1].isEmpty(), "a cell after the end of its array is not empty",
                          QLatin1String(f.name));
                else if (f.floats)
                    checkNumber(row[k + 1], f.floats(r)[i], f.name);
                else
                    checkCount(row[k + 1], f.integers(r)[i], f.name);
            }
        }
    }
    check(at == rows.size(), "the CSV goes on after its last block");
    return 0;
}
