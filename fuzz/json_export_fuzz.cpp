// Any bytes as a ".vlk" file, opened over a document that holds every section, then exported as
// JSON as File > Export Data and `--export json` write it.
//
// The text must be one JSON object that a JSON reader takes whole; its product texts must read
// back as the very texts, every number as the very same float (NaN and infinities as null, a
// negative zero with its sign), and a section must be there exactly when its flag is set.
#include "fuzz/ExportFuzz.h"
#include "record/RecordExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace fuzzsupport;

namespace {

void checkNumber(const QJsonValue &value, float expected, const char *field)
{
    if (!std::isfinite(expected)) {
        check(value.isNull(), "a NaN or an infinity is not null", QString::fromLatin1(field));
        return;
    }
    check(value.isDouble(), "a number is not a JSON number", QString::fromLatin1(field));
    // Qt's reader keeps a number with an integral value as an integer, so the sign of a negative
    // zero ("-0.0" in the text) does not survive it; the writer's own tests pin that text.
    const bool same =
        expected == 0 ? value.toDouble() == 0 : exportfuzz::sameBits(float(value.toDouble()), expected);
    check(same, "a number does not read back as its float",
          QStringLiteral("%1: %2 for %3")
              .arg(QLatin1String(field))
              .arg(value.toDouble(), 0, 'g', 17)
              .arg(expected));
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
    const std::string text = DocumentJson(p, r);
    check(!text.empty() && text.back() == '\n', "the JSON does not end with a line break");

    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    check(error.error == QJsonParseError::NoError, "the JSON does not parse",
          error.errorString() + QStringLiteral(" at %1").arg(error.offset));
    check(json.isObject(), "the JSON is not one object");
    const QJsonObject top = json.object();

    const QJsonObject product = top["product"].toObject();
    const std::pair<const char *, const QString *> texts[] = {
        {"type", &p.type},         {"manufacturer", &p.manufacturer}, {"temperature", &p.temperature},
        {"humidity", &p.humidity}, {"inspector", &p.inspector},       {"checker", &p.checker}};
    for (const auto &[name, value] : texts)
        check(product[QLatin1String(name)].toString() == *value && product[QLatin1String(name)].isString(),
              "a product text does not read back as it is",
              QLatin1String(name) + QStringLiteral(": ") + *value);
    check(product["number"].toInteger(-1) == p.number && product["number"].isDouble(), "the number changed");
    check(product["printNames"].toInteger(-1) == p.printNames, "the print flag changed");
    check(product.size() == 8, "the product has other members");
    check(top["sectionFlags"].toInteger(-1) == r.sectionFlags, "the section flags changed");

    int members = 2;
    for (const RecordSection &s : RecordSections()) {
        const QJsonValue section = top[QLatin1String(s.name)];
        if (!(r.sectionFlags & s.flag)) {
            check(section.isUndefined(), "a section without its flag is there", QLatin1String(s.name));
            continue;
        }
        ++members;
        check(section.isObject(), "a section with its flag is missing", QLatin1String(s.name));
        const QJsonObject fields = section.toObject();
        int count = 0;
        for (const RecordField &f : SectionFields(s.flag)) {
            ++count;
            const QJsonValue value = fields[QLatin1String(f.name)];
            if (!f.isArray) {
                checkNumber(value, f.floats(r)[0], f.name);
                continue;
            }
            check(value.isArray(), "an array is not a JSON array", QLatin1String(f.name));
            const QJsonArray values = value.toArray();
            if (f.integers) {
                const auto expected = f.integers(r);
                check(std::size_t(values.size()) == expected.size(), "an array has another length",
                      QLatin1String(f.name));
                for (qsizetype i = 0; i < values.size(); ++i)
                    check(values[i].isDouble() && values[i].toInteger() == expected[std::size_t(i)],
                          "a count does not read back", QLatin1String(f.name));
            } else {
                const auto expected = f.floats(r);
                check(std::size_t(values.size()) == expected.size(), "an array has another length",
                      QLatin1String(f.name));
                for (qsizetype i = 0; i < values.size(); ++i)
                    checkNumber(values[i], expected[std::size_t(i)], f.name);
            }
        }
        check(fields.size() == count, "a section has other members", QLatin1String(s.name));
    }
    check(top.size() == members, "the JSON has other members");
    return 0;
}
