#pragma once
#include <QString>

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Numbers as text that reads back as the very same value: the shortest decimal form that parses
// to it (std::to_chars), with a decimal point whatever the locale. A float comes out in the form
// that reads back as that float, so "0.1" rather than the double's "0.10000000149011612".
// Infinities and NaN come out as "inf", "-inf" and "nan" (a NaN whatever its sign bit), which
// std::from_chars reads back.
void AppendNumber(std::string &out, float value);
void AppendNumber(std::string &out, double value);
void AppendNumber(std::string &out, std::int64_t value);

// Builds one JSON text by appending to a string, in the order of the calls. Every number is
// written as AppendNumber writes it, except that a non-finite float or double, which JSON cannot
// hold, becomes null, and a negative zero is written "-0.0", since readers take "-0" for the
// integer 0. Texts are written as UTF-8 with the characters JSON requires escaped.
//
//     JsonWriter json;
//     json.beginObject();
//     json.member("kind", "input");
//     json.key("results");
//     json.beginObject();
//     json.member("Vrms", record.Vrms);
//     json.endObject();
//     json.endObject();
//     fwrite(json.text().data(), 1, json.text().size(), stdout);
//
// The calls must nest correctly (a key before each value inside an object, none inside an
// array); the writer does not check this.
class JsonWriter {
public:
    // Compact puts everything on one line; MembersOnLines gives each member of an object a line
    // of its own, indented by its depth, and keeps arrays on one line.
    enum class Layout { Compact, MembersOnLines };

    explicit JsonWriter(Layout layout = Layout::Compact) : layout(layout) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member of the open object.
    void key(std::string_view name);

    void value(float number);
    void value(double number);
    void value(bool flag);
    template <std::integral T>
    requires(!std::same_as<T, bool>) void value(T number) { integer(static_cast<std::int64_t>(number)); }
    void value(std::string_view utf8);
    void value(const char *utf8) { value(std::string_view(utf8)); }
    void value(const QString &text);
    void null();

    template <typename T>
    void member(std::string_view name, const T &v)
    {
        key(name);
        value(v);
    }
    // An array of numbers as one member.
    void array(std::string_view name, std::span<const float> values);
    void array(std::string_view name, std::span<const std::int32_t> values);

    // Ends a line after a value at the top level, for one JSON text per line.
    void lineBreak() { out += '\n'; }

    const std::string &text() const { return out; }
    // Hands the text over and starts again empty.
    std::string take();
    // Starts again empty, keeping the memory for the next text.
    void clear();
    void reserve(std::size_t bytes) { out.reserve(bytes); }

private:
    void integer(std::int64_t number);
    // A number without the separator before it.
    template <typename T>
    void bareReal(T number);
    template <typename T>
    void numberArray(std::string_view name, std::span<const T> values);
    // The separator and, for a member, the line break before a new value or key.
    void beforeItem();
    void open(char bracket, bool object);
    void close(char bracket);

    struct Level {
        bool object;
        bool empty;
    };
    Layout layout;
    std::string out;
    std::vector<Level> levels;
    // A key has been written and its value is next.
    bool afterKey = false;
};
