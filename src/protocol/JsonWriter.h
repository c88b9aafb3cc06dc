#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Writes JSON exactly as the console's peers and files expect it:
//  - members in the order they are written (no sorting);
//  - characters outside printable ASCII and the HTML-sensitive characters
//    " & ' + < > ` as \uXXXX with upper-case hex digits; \b \f \n \r \t and
//    backslash with their short escapes;
//  - floats in their shortest round-trip form (10 as 10, 1.5 as 1.5);
//  - Compact: no white space; Indented: two spaces per level, CR LF between
//    lines, one space after each colon.
class JsonWriter
{
public:
    enum class Style
    {
        Compact,
        Indented
    };

    explicit JsonWriter(Style style = Style::Compact);

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view name);

    void String(const QString& value);
    void Int(std::int64_t value);
    void Float(float value);
    void Double(double value);
    void Bool(bool value);
    void Null();
    // Splices an already encoded JSON value.
    void Raw(std::string_view json);

    // Member helpers. A null QString and an empty optional are left out.
    void Member(std::string_view name, const QString& value);
    void Member(std::string_view name, const std::optional<QString>& value);
    void Member(std::string_view name, std::int32_t value)
    {
        Key(name);
        Int(value);
    }
    void Member(std::string_view name, std::int64_t value)
    {
        Key(name);
        Int(value);
    }
    void Member(std::string_view name, float value)
    {
        Key(name);
        Float(value);
    }
    void Member(std::string_view name, double value)
    {
        Key(name);
        Double(value);
    }
    void Member(std::string_view name, bool value)
    {
        Key(name);
        Bool(value);
    }
    template <typename T> void Member(std::string_view name, const std::optional<T>& value)
    {
        if (value) {
            Member(name, *value);
        }
    }

    // The UTF-8 text written so far.
    const std::string& Text() const { return m_out; }

    static std::string EscapeString(const QString& value);
    static std::string FormatFloat(float value);
    static std::string FormatDouble(double value);

private:
    struct Level
    {
        bool isObject;
        int count;
    };

    void BeforeValue();
    void NewLine();
    void Close(char bracket);

    Style m_style;
    std::string m_out;
    std::vector<Level> m_levels;
    bool m_afterKey = false;
};
