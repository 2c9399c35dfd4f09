#include "record/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace {

template <typename T>
void appendChars(std::string &out, T value)
{
    // 24 characters hold the longest shortest form of a double ("-2.2250738585072014e-308").
    char buffer[32];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

void appendEscaped(std::string &out, std::string_view utf8)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : utf8) {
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

} // namespace

void AppendNumber(std::string &out, float value)
{
    appendChars(out, value);
}

void AppendNumber(std::string &out, double value)
{
    appendChars(out, value);
}

void AppendNumber(std::string &out, std::int64_t value)
{
    appendChars(out, value);
}

void JsonWriter::beforeItem()
{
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
    beforeItem();
    out += bracket;
    levels.push_back({object, true});
}

void JsonWriter::close(char bracket)
{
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
void JsonWriter::real(T number)
{
    beforeItem();
    if (!std::isfinite(number))
        out += "null";
    else if (number == 0 && std::signbit(number))
        out += "-0.0";
    else
        appendChars(out, number);
}

void JsonWriter::value(float number)
{
    real(number);
}

void JsonWriter::value(double number)
{
    real(number);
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
    std::string result = std::move(out);
    out.clear();
    levels.clear();
    afterKey = false;
    return result;
}
