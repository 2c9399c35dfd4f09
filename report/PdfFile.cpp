/*
 * Rewrites a finished PDF at byte level without parsing it in full. PdfFile::finish follows the
 * trailer to the cross-reference table, visits each object in use and collects edits: extra
 * document information entries, mended text maps and the stream lengths that go with them. All
 * edits are given in positions of the original bytes and are applied together at the end, after
 * which the table and the startxref number are rebuilt for the shifted objects. Until then the
 * input is untouched, so a layout the code does not recognise can still be answered with the
 * original file.
 */
#include "report/PdfFile.h"

#include <QChar>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The CJK radical supplement forms that have no decomposition of their own, with the ideograph
// whose glyph the CJK fonts draw them with.
struct Radical {
    char16_t radical;
    char16_t ideograph;
};
constexpr Radical kSupplement[] = {
    {0x2E82, 0x4E5B}, {0x2E83, 0x4E5A}, {0x2E85, 0x4EBB}, {0x2E89, 0x5202}, {0x2E8B, 0x353E},
    {0x2E8E, 0x5140}, {0x2E8F, 0x5C23}, {0x2E90, 0x5C22}, {0x2E92, 0x5DF3}, {0x2E93, 0x5E7A},
    {0x2E94, 0x5F51}, {0x2E95, 0x5F50}, {0x2E96, 0x5FC4}, {0x2E98, 0x624C}, {0x2E99, 0x6535},
    {0x2E9B, 0x65E1}, {0x2E9E, 0x6B7A}, {0x2EA0, 0x6C11}, {0x2EA1, 0x6C35}, {0x2EA3, 0x706C},
    {0x2EA4, 0x722B}, {0x2EA6, 0x4E2C}, {0x2EA8, 0x72AD}, {0x2EAB, 0x7F52}, {0x2EAD, 0x793B},
    {0x2EAF, 0x7CF9}, {0x2EB0, 0x7E9F}, {0x2EB1, 0x7F53}, {0x2EB2, 0x7F52}, {0x2EB3, 0x34C1},
    {0x2EB9, 0x8002}, {0x2EBA, 0x8080}, {0x2EBE, 0x8279}, {0x2EBF, 0x8279}, {0x2EC1, 0x864E},
    {0x2EC2, 0x8864}, {0x2EC3, 0x8980}, {0x2EC4, 0x897F}, {0x2EC5, 0x89C1}, {0x2EC6, 0x89D2},
    {0x2EC8, 0x8BA0}, {0x2EC9, 0x8D1D}, {0x2ECB, 0x8F66}, {0x2ECC, 0x8FB6}, {0x2ECD, 0x8FB6},
    {0x2ECE, 0x8FB6}, {0x2ED0, 0x9485}, {0x2ED1, 0x9577}, {0x2ED2, 0x9578}, {0x2ED3, 0x957F},
    {0x2ED4, 0x95E8}, {0x2ED6, 0x961D}, {0x2ED8, 0x9752}, {0x2ED9, 0x97E6}, {0x2EDA, 0x9875},
    {0x2EDB, 0x98CE}, {0x2EDC, 0x98DE}, {0x2EDD, 0x98DF}, {0x2EDF, 0x98E0}, {0x2EE0, 0x9963},
    {0x2EE2, 0x9A6C}, {0x2EE3, 0x9AA8}, {0x2EE4, 0x9B3C}, {0x2EE5, 0x9C7C}, {0x2EE6, 0x9E1F},
    {0x2EE7, 0x5364}, {0x2EE8, 0x9EA6}, {0x2EE9, 0x9EC4}, {0x2EEA, 0x9EFE}, {0x2EEB, 0x6589},
    {0x2EEC, 0x9F50}, {0x2EED, 0x6B6F}, {0x2EEE, 0x9F7F}, {0x2EEF, 0x7ADC}, {0x2EF0, 0x9F99},
    {0x2EF1, 0x9F9C}, {0x2EF2, 0x4E80},
};

// Accepts CJK Extension A and the main unified block, the two ranges of the basic plane that
// ideographOf may return from a decomposition.
bool isIdeograph(char16_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF);
}

// One piece of the file replaced by another.
struct Edit {
    // A position in the bytes before any edit, so that edits can be collected without regard to
    // one another.
    qsizetype from = 0;
    // Zero makes the edit an insertion ahead of `from`.
    qsizetype length = 0;
    QByteArray text;
};

// The six white-space characters of PDF syntax, NUL included; the tokens of a text map are
// separated by the same set.
bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Reads an unsigned decimal number after optional white space. At most 12 digits are taken, which
// always fits qint64; a longer run is cut there. `end` receives the place after the last digit and
// keeps its value when there is no number. `at` is a copy, so a caller may pass the same variable
// as start and end.
std::optional<qint64> numberAt(const QByteArray &pdf, qsizetype at, qsizetype *end = nullptr)
{
    while (at < pdf.size() && isSpace(pdf[at]))
        ++at;
    qsizetype digits = at;
    while (digits < pdf.size() && pdf[digits] >= '0' && pdf[digits] <= '9' && digits - at < 12)
        ++digits;
    if (digits == at)
        return std::nullopt;
    if (end)
        *end = digits;
    return pdf.mid(at, digits - at).toLongLong();
}

// A text map's tokens: hexadecimal strings, brackets and words, each kept with its place.
struct Token {
    // The half-open range [from, to) in the map; the brackets of a hexadecimal string are part of
    // its token.
    qsizetype from = 0;
    qsizetype to = 0;
};

// The destination of a text map entry with its radicals put back, or nothing when it has none.
std::optional<QByteArray> mendedCode(const QByteArray &hex)
{
    if (hex.size() != 6) // "<XXXX>": one character of the basic plane
        return std::nullopt;
    bool ok = false;
    const uint code = hex.mid(1, 4).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    const char16_t mended = PdfFile::ideographOf(char16_t(code));
    if (mended == code)
        return std::nullopt;
    return QByteArray("<") + QByteArray::number(uint(mended), 16).toUpper().rightJustified(4, '0') + ">";
}

// Pads to four digits, the width of one UTF-16 unit: 0x41 gives "<0041>".
QByteArray hexCode(uint code)
{
    return QByteArray("<") + QByteArray::number(code, 16).toUpper().rightJustified(4, '0') + ">";
}

// The text map with every radical destination put back to its ideograph; nothing when it has
// none, or when it is not laid out as expected.
std::optional<QByteArray> mendedTextMap(const QByteArray &map)
{
    // Splitting into tokens first makes line breaks irrelevant, and entries written without
    // spaces, such as "<0001><2ED3>", still come apart.
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < map.size();) {
        if (isSpace(map[i])) {
            ++i;
            continue;
        }
        // One byte long to begin with, which is already right for "[" and "]".
        Token t{i, i + 1};
        if (map[i] == '<') {
            // A "<<" opening a dictionary also ends at the first ">". That does no harm, since
            // tokens outside the bfchar and bfrange sections are only stepped over.
            const qsizetype close = map.indexOf('>', i);
            if (close < 0)
                return std::nullopt;
            t.to = close + 1;
        } else if (map[i] != '[' && map[i] != ']') {
            while (t.to < map.size() && !isSpace(map[t.to]) && map[t.to] != '<' && map[t.to] != '[' &&
                   map[t.to] != ']')
                ++t.to;
        }
        tokens.push_back(t);
        i = t.to;
    }
    auto text = [&](std::size_t k) { return map.mid(tokens[k].from, tokens[k].to - tokens[k].from); };

    // Filled in ascending order of position, which the replacement at the end relies on.
    std::vector<Edit> edits;
    enum class Section { None, Char, Range } section = Section::None;
    for (std::size_t k = 0; k < tokens.size();) {
        const QByteArray word = text(k);
        if (word == "beginbfchar" || word == "beginbfrange") {
            section = word == "beginbfchar" ? Section::Char : Section::Range;
            ++k;
            continue;
        }
        if (word == "endbfchar" || word == "endbfrange") {
            section = Section::None;
            ++k;
            continue;
        }
        // Entries here are pairs of glyph code and destination; only the destination may change.
        if (section == Section::Char) {
            if (k + 1 >= tokens.size())
                return std::nullopt;
            if (const auto mended = mendedCode(text(k + 1)))
                edits.push_back({tokens[k + 1].from, tokens[k + 1].to - tokens[k + 1].from, *mended});
            k += 2;
            continue;
        }
        if (section == Section::Range) {
            // A range entry needs three tokens; a map that breaks off earlier is left alone as a
            // whole.
            if (k + 2 >= tokens.size())
                return std::nullopt;
            // A range with a list already names each destination separately, so each is mended in
            // place and the range itself stays.
            if (text(k + 2) == "[") {
                k += 3;
                while (k < tokens.size() && text(k) != "]") {
                    if (const auto mended = mendedCode(text(k)))
                        edits.push_back({tokens[k].from, tokens[k].to - tokens[k].from, *mended});
                    ++k;
                }
                if (k >= tokens.size())
                    return std::nullopt;
                ++k;
                continue;
            }
            // <lo> <hi> <first>: consecutive characters from the first; one that stands for a
            // radical turns the range into a list.
            bool okLo = false, okHi = false, okFirst = false;
            const QByteArray lo = text(k), hi = text(k + 1), first = text(k + 2);
            const uint low = lo.mid(1, lo.size() - 2).toUInt(&okLo, 16);
            const uint high = hi.mid(1, hi.size() - 2).toUInt(&okHi, 16);
            // A destination of other than four digits leaves okFirst false, and the range is then
            // kept as it is.
            const uint start = first.size() == 6 ? first.mid(1, 4).toUInt(&okFirst, 16) : 0;
            // The last code must still fit 16 bits, or the casts below would wrap it round to
            // another character.
            if (okLo && okHi && okFirst && high >= low && high - low < 0x10000 &&
                start + (high - low) <= 0xFFFF) {
                // With <0010> <0011> <2ED3> the codes 2ED3 and 2ED4 become 957F and 95E8, so the
                // third token turns into [<957F> <95E8>]. The ideographs are not consecutive,
                // which is why a single first code can no longer describe the range.
                bool changed = false;
                QByteArray list = "[";
                for (uint i = 0; i <= high - low; ++i) {
                    const uint code = start + i;
                    const char16_t mended = PdfFile::ideographOf(char16_t(code));
                    changed = changed || mended != code;
                    list += (i ? " " : "") + hexCode(mended);
                }
                list += "]";
                if (changed)
                    edits.push_back({tokens[k + 2].from, tokens[k + 2].to - tokens[k + 2].from, list});
            }
            k += 3;
            continue;
        }
        ++k;
    }
    if (edits.empty())
        return std::nullopt;
    // Replacing from the last edit to the first keeps the positions of those still to come valid
    // when a replacement is longer than what it replaces.
    QByteArray out = map;
    for (auto e = edits.rbegin(); e != edits.rend(); ++e)
        out.replace(e->from, e->length, e->text);
    return out;
}

// A text for the document information: UTF-16 with its byte order mark, in hexadecimal.
QByteArray pdfText(const QString &text)
{
    // The hexadecimal form needs no escaping of brackets or backslashes. Characters beyond the
    // basic plane come out as their two surrogates, as UTF-16 requires.
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
    return hex + ">";
}

} // namespace

char16_t PdfFile::ideographOf(char16_t c)
{
    // Outside this range nothing is looked up, so ordinary text, ideographs included, comes back
    // at once.
    if (c < 0x2E80 || c > 0x33FF)
        return c;
    for (const Radical &r : kSupplement)
        if (r.radical == c)
            return r.ideograph;
    // The Kangxi radicals (and the kanbun marks) decompose to the ideographs they stand for.
    const QString decomposed = QChar(c).decomposition();
    // Characters such as U+3300, which decompose to several characters, fail the size test and
    // stay as they are.
    if (decomposed.size() == 1 && isIdeograph(decomposed[0].unicode()))
        return decomposed[0].unicode();
    return c;
}

QByteArray PdfFile::finish(const QByteArray &pdf, const PdfInfo &info)
{
    // The cross-reference table: where each object starts.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    // The last "startxref" is the one in force; the 9 added below is the length of that word.
    if (startxref < 0)
        return pdf;
    const auto xrefAt = numberAt(pdf, startxref + 9);
    // Must point at a plain table ahead of the trailer. A cross-reference stream starts with an
    // object header instead of "xref" and is turned away here.
    if (!xrefAt || *xrefAt < 0 || *xrefAt >= startxref || !pdf.mid(*xrefAt).startsWith("xref"))
        return pdf;
    qsizetype at = *xrefAt + 4;
    const auto firstObject = numberAt(pdf, at, &at);
    const auto count = numberAt(pdf, at, &at);
    // Accepts only a table whose section starts at object 0, so that an entry's index is its
    // object number. The upper limit keeps a nonsensical count from sizing the vector below.
    if (!firstObject || *firstObject != 0 || !count || *count <= 0 || *count > 10000000)
        return pdf;
    while (at < pdf.size() && isSpace(pdf[at]))
        ++at;
    const qsizetype entries = at;
    // Entries have a fixed 20 bytes: ten digits of offset, a space, five of generation, a space,
    // the letter at index 17 and a two-byte line end. This check keeps the indexing below inside
    // the file.
    if (entries + *count * 20 > startxref)
        return pdf;
    // -1 marks an entry that is not in use; such entries are skipped below and copied unchanged
    // into the new table.
    std::vector<qint64> offsets(std::size_t(*count), -1);
    for (qint64 i = 0; i < *count; ++i) {
        const qsizetype entry = entries + i * 20;
        if (pdf[entry + 17] != 'n')
            continue;
        const auto offset = numberAt(pdf, entry);
        if (!offset || *offset >= *xrefAt)
            return pdf;
        offsets[std::size_t(i)] = *offset;
    }

    std::vector<Edit> edits;
    // Object 0 is the head of the free list and has no content.
    for (qint64 object = 1; object < *count; ++object) {
        const qint64 offset = offsets[std::size_t(object)];
        if (offset < 0)
            continue;
        const qsizetype end = pdf.indexOf("endobj", offset);
        if (end < 0)
            return pdf;
        const QByteArray head = pdf.mid(offset, std::min<qsizetype>(end - offset, 200));
        // An offset that does not lead to its own object's header means the table cannot be relied
        // on, so the whole file is given back.
        if (!head.startsWith(QByteArray::number(object) + " 0 obj"))
            return pdf;

        if (object == 1 && head.contains("/Producer")) {
            // The document information: the new entries go before its closing ">>".
            const qsizetype close = pdf.lastIndexOf(">>", end);
            if (close <= offset)
                return pdf;
            // Empty fields add no key.
            QByteArray entriesText;
            if (!info.author.isEmpty())
                entriesText += "/Author " + pdfText(info.author) + "\n";
            if (!info.subject.isEmpty())
                entriesText += "/Subject " + pdfText(info.subject) + "\n";
            if (!info.keywords.isEmpty())
                entriesText += "/Keywords " + pdfText(info.keywords) + "\n";
            edits.push_back({close, 0, entriesText});
            continue;
        }

        // A text map: a stream of its own, not compressed, with a direct length.
        const qsizetype stream = pdf.indexOf("stream\n", offset);
        // The search may run on into a later object; a hit beyond this object's "endobj" means
        // that this one has no stream.
        if (stream < 0 || stream > end)
            continue;
        const qsizetype data = stream + 7;
        const qsizetype endStream = pdf.indexOf("endstream", data);
        if (endStream < 0 || endStream > end)
            continue;
        const QByteArray dictionary = pdf.mid(offset, stream - offset);
        const QByteArray map = pdf.mid(data, endStream - data);
        if (!map.contains("begincmap") || dictionary.contains("/Filter"))
            continue;
        const qsizetype lengthKey = dictionary.indexOf("/Length ");
        if (lengthKey < 0)
            continue;
        qsizetype lengthEnd = 0;
        const auto length = numberAt(dictionary, lengthKey + 8, &lengthEnd);
        // For "/Length 12 0 R" numberAt reads 12 and "0 R" remains: the length then lives in
        // another object, and the map is left alone.
        if (!length || dictionary.mid(lengthEnd).trimmed().startsWith("0 R"))
            continue;
        const auto mended = mendedTextMap(map);
        if (!mended)
            continue;
        // Skips the same white space numberAt skipped, so the edit covers the digits alone;
        // lengthEnd counts from the start of the dictionary, hence the added offset.
        qsizetype lengthFrom = offset + lengthKey + 8;
        while (isSpace(pdf[lengthFrom]))
            ++lengthFrom;
        const qsizetype lengthTo = offset + lengthEnd;
        // The stated length grows by as much as the map: replacing <2ED3> by [<957F> <95E8>] takes
        // 15 bytes instead of 6 and adds 9.
        edits.push_back(
            {lengthFrom, lengthTo - lengthFrom, QByteArray::number(*length + (mended->size() - map.size()))});
        edits.push_back({data, map.size(), *mended});
    }
    if (edits.empty())
        return pdf;

    // Edits were collected by object number, which need not be the order in the file; the copying
    // below needs them ascending.
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.from < b.from; });
    // Where a place of the old file lies in the new one.
    auto moved = [&](qint64 place) {
        qint64 shift = 0;
        // The strict comparison counts only edits that start before the place; an object's own
        // edits lie behind its header and do not move its start.
        for (const Edit &e : edits)
            if (e.from < place)
                shift += e.text.size() - e.length;
        return place + shift;
    };
    QByteArray out;
    out.reserve(pdf.size() + 4096);
    // The first byte of the old file not yet carried over.
    qsizetype copied = 0;
    for (const Edit &e : edits) {
        out += pdf.mid(copied, e.from - copied);
        out += e.text;
        copied = e.from + e.length;
    }
    out += pdf.mid(copied, *xrefAt - copied);
    // The table again, each entry at its object's new place.
    out += pdf.mid(*xrefAt, entries - *xrefAt);
    // Only the ten offset digits change, so the table keeps its size and the trailer can follow it
    // as it was.
    for (qint64 i = 0; i < *count; ++i) {
        QByteArray entry = pdf.mid(entries + i * 20, 20);
        if (offsets[std::size_t(i)] >= 0)
            entry.replace(0, 10, QByteArray::number(moved(offsets[std::size_t(i)])).rightJustified(10, '0'));
        out += entry;
    }
    // Copies the trailer up to and including the word "startxref"; the old number after it is
    // replaced by the table's new place.
    out += pdf.mid(entries + *count * 20, startxref + 9 - (entries + *count * 20));
    out += "\n" + QByteArray::number(moved(*xrefAt)) + "\n%%EOF\n";
    return out;
}
