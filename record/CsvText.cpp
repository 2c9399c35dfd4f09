/*
 * Turns one text into one CSV cell; separators and line ends are left to the caller. Both
 * decisions, apostrophe and quotes, are made on the unchanged text before anything is appended.
 * Working on bytes is enough, because the characters tested are ASCII and never occur inside a
 * longer UTF-8 sequence.
 */
#include "record/CsvText.h"

#include <QByteArray>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A sign, digits with at most one decimal point, and an exponent: what a spreadsheet reads as the
// number it is, not as a formula.
bool isPlainNumber(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i]))
            ++digits;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
    }
    // A lone sign or point is not a number, so "-" gets the apostrophe.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        if (i == start)
            return false;
    }
    // Anything left over disqualifies the text: "-5+3" stops at the second sign and counts as a
    // formula.
    return i == text.size();
}

} // namespace

bool IsCsvFormulaLike(std::string_view utf8)
{
    if (utf8.empty())
        return false;
    switch (utf8.front()) {
    case '=':
    case '@':
    case '\t':
    case '\r': return true;
    case '+':
    case '-': return !isPlainNumber(utf8);
    default: return false;
    }
}

void AppendCsvText(std::string &out, std::string_view utf8)
{
    const bool formula = IsCsvFormulaLike(utf8);
    const bool quote = utf8.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!utf8.empty() && (utf8.front() == ' ' || utf8.back() == ' '));
    if (quote)
        out += '"';
    // Written inside the quotes, so it belongs to the cell's content: =A1,B1 becomes "'=A1,B1".
    if (formula)
        out += '\'';
    for (const char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    if (quote)
        out += '"';
}

std::string CsvText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    AppendCsvText(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return out;
}
