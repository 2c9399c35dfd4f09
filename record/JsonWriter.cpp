#include "record/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace {

// The longest number text: a double's shortest form ("-2.2250738585072014e-308").
constexpr std::size_t kMaxNumberChars = 24;

template <typename T>
void appendChars(std::string &out, T value)
{
    char buffer[kMaxNumberChars];
    // The error code in r is not looked at, so the buffer must fit every T used here: a 64-bit
    // integer needs at most 20 characters, a double 24.
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(r.ptr - buffer));
}

void appendEscaped(std::string &out, std::string_view utf8)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : utf8) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass for control characters below; as unsigned they are 128 or more and are copied
        // unchanged.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Writes one number at p, as JSON wants it, and returns the end.
template <typename T>
char *writeNumber(char *p, T number)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(number))
            return std::copy_n("null", 4, p);
        if (number == 0 && std::signbit(number))
            return std::copy_n("-0.0", 4, p);
    }
    return std::to_chars(p, p + kMaxNumberChars, number).ptr;
}

} // namespace

void AppendNumber(std::string &out, float value)
{
    // A NaN's sign bit means nothing to a reader: every NaN is "nan".
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    appendChars(out, value);
}

void AppendNumber(std::string &out, double value)
{
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    appendChars(out, value);
}

void AppendNumber(std::string &out, std::int64_t value)
{
    appendChars(out, value);
}

void JsonWriter::beforeItem()
{
    // The key has already written this member's separator, so its value adds none: in
    // {"a":1,"b":2} the comma comes from the second key.
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (levels.empty())
        return;
    Level &level = levels.back();
    if (!level.empty)
        out += ',';
    level.empty = false;
    if (layout == Layout::MembersOnLines && level.object) {
        out += '\n';
        out.append(2 * levels.size(), ' ');
    }
}

void JsonWriter::open(char bracket, bool object)
{
    // The separator belongs to the enclosing level, so it is written before the new level is
    // pushed.
    beforeItem();
    out += bracket;
    levels.push_back({object, true});
}

void JsonWriter::close(char bracket)
{
    // Copied because pop_back destroys the element. The size after the pop is the parent's depth,
    // which lines the closing bracket up with the line that opened it.
    const Level level = levels.back();
    levels.pop_back();
    if (layout == Layout::MembersOnLines && level.object && !level.empty) {
        out += '\n';
        out.append(2 * levels.size(), ' ');
    }
    out += bracket;
}

void JsonWriter::beginObject()
{
    open('{', true);
}

void JsonWriter::endObject()
{
    close('}');
}

void JsonWriter::beginArray()
{
    open('[', false);
}

void JsonWriter::endArray()
{
    close(']');
}

void JsonWriter::key(std::string_view name)
{
    beforeItem();
    appendEscaped(out, name);
    out += layout == Layout::MembersOnLines ? ": " : ":";
    afterKey = true;
}

template <typename T>
void JsonWriter::bareReal(T number)
{
    char buffer[kMaxNumberChars];
    out.append(buffer, static_cast<std::size_t>(writeNumber(buffer, number) - buffer));
}

void JsonWriter::value(float number)
{
    beforeItem();
    bareReal(number);
}

void JsonWriter::value(double number)
{
    beforeItem();
    bareReal(number);
}

template <typename T>
void JsonWriter::numberArray(std::string_view name, std::span<const T> values)
{
    key(name);
    beginArray();
    // Arrays are most of the text: their numbers go through a buffer in runs, which costs less
    // than making room in the string for the longest numbers and cutting it back.
    constexpr std::size_t kRun = 64;
    // Room for 64 numbers of 24 characters with a comma each, 1600 bytes; the last float of a run
    // still has the 16 bytes that WriteFloatChars needs.
    char buffer[kRun * (kMaxNumberChars + 1)];
    for (std::size_t i = 0; i < values.size();) {
        char *p = buffer;
        for (const std::size_t end = std::min(values.size(), i + kRun); i < end; ++i) {
            // i counts across the runs, so only the very first element goes without a comma: 130
            // values make runs of 64, 64 and 2, and the second run begins with a comma.
            if (i)
                *p++ = ',';
            p = writeNumber(p, values[i]);
        }
        out.append(buffer, static_cast<std::size_t>(p - buffer));
    }
    levels.back().empty = values.empty();
    endArray();
}

void JsonWriter::array(std::string_view name, std::span<const float> values)
{
    numberArray(name, values);
}

void JsonWriter::array(std::string_view name, std::span<const std::int32_t> values)
{
    numberArray(name, values);
}

void JsonWriter::value(bool flag)
{
    beforeItem();
    out += flag ? "true" : "false";
}

void JsonWriter::integer(std::int64_t number)
{
    beforeItem();
    appendChars(out, number);
}

void JsonWriter::value(std::string_view utf8)
{
    beforeItem();
    appendEscaped(out, utf8);
}

void JsonWriter::value(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    value(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void JsonWriter::null()
{
    beforeItem();
    out += "null";
}

std::string JsonWriter::take()
{
    // A moved-from string holds an unspecified value, so clear() must follow before out is used
    // again.
    std::string result = std::move(out);
    clear();
    return result;
}

void JsonWriter::clear()
{
    out.clear();
    levels.clear();
    afterKey = false;
}
