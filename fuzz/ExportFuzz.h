#pragma once
// What the two export targets share: the fuzzed bytes opened as a document over one that holds
// every section (so the input-start results, which no file carries, are exported too), and the
// checks of a number as the exports write it.
#include "fuzz/FuzzSupport.h"
#include "record/CVelkDoc.h"
#include "record/RecordFields.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace exportfuzz {

struct Document {
    ProductRecord product;
    std::unique_ptr<TestRecord> record = std::make_unique<TestRecord>();
};

// The bytes opened as Open opens them over a document with every section; false when the file
// is rejected (the document target checks that case).
inline bool open(const std::uint8_t *data, std::size_t size, Document &d)
{
    static const Document *filled = [] {
        auto *f = new Document;
        fuzzsupport::fillOpenDocument(f->product, *f->record);
        return f;
    }();
    d.product = filled->product;
    *d.record = *filled->record;
    CVelkDoc doc;
    doc.setRecords(d.record.get(), &d.product);
    return doc.SerializeLoad(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))) ==
           DocumentFile::ReadError::None;
}

inline bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A sign, digits with at most one decimal point, and an exponent: a number a spreadsheet reads as
// the number it is.
inline bool isPlainNumber(const QByteArray &utf8)
{
    qsizetype i = 0;
    const auto digit = [&](qsizetype at) { return at < utf8.size() && utf8[at] >= '0' && utf8[at] <= '9'; };
    if (i < utf8.size() && (utf8[i] == '+' || utf8[i] == '-'))
        ++i;
    int digits = 0;
    bool point = false;
    for (; i < utf8.size(); ++i) {
        if (digit(i))
            ++digits;
        else if (utf8[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return false;
    if (i < utf8.size() && (utf8[i] == 'e' || utf8[i] == 'E')) {
        ++i;
        if (i < utf8.size() && (utf8[i] == '+' || utf8[i] == '-'))
            ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    return i == utf8.size();
}

// Whether a text cell stands as it is: one a spreadsheet would take for a formula (it begins
// with "=", "+", "-", "@", a tab or a carriage return) carries a leading apostrophe, unless it is
// a plain number, which stays a number.
inline bool mayStandAsItIs(const QByteArray &utf8)
{
    if (utf8.isEmpty())
        return true;
    switch (utf8.front()) {
    case '=':
    case '@':
    case '\t':
    case '\r': return false;
    case '+':
    case '-': return isPlainNumber(utf8);
    default: return true;
    }
}

// Whether a text cell is the text: as it is, or with the apostrophe that keeps a spreadsheet from
// running it, and only then.
inline bool isTextCell(const QByteArray &cell, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (cell == utf8)
        return mayStandAsItIs(utf8);
    return cell == "'" + utf8 && !mayStandAsItIs(utf8);
}

} // namespace exportfuzz
