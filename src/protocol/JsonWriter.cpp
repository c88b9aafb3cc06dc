/*
 * Builds JSON text step by step in one string. Callers open objects and arrays, give a Key before
 * each object member, write values, and close containers in reverse order. A stack of levels
 * records whether each open container is an object and how many items it holds, and this decides
 * where commas, line breaks and indentation go. A flag set by Key lets the member's value skip
 * that punctuation. String escaping and number formatting are static helpers that callers may also
 * use directly.
 */
#include "protocol/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendUnicodeEscape(std::string& out, char16_t unit)
{
    out += "\\u";
    out += kHexDigits[(unit >> 12) & 0xF];
    out += kHexDigits[(unit >> 8) & 0xF];
    out += kHexDigits[(unit >> 4) & 0xF];
    out += kHexDigits[unit & 0xF];
}

bool IsHtmlSensitive(char16_t c)
{
    switch (c) {
    case u'"':
    case u'&':
    case u'\'':
    case u'+':
    case u'<':
    case u'>':
    case u'`':
        return true;
    default:
        return false;
    }
}

// Shortest round-trip digits are turned into the general format used by the
// console's files: plain decimals for moderate exponents, otherwise
// "1E+20"/"1E-05" style scientific notation.
template <typename T> std::string FormatShortest(T value, int precision)
{
    if (std::isnan(value)) {
        throw std::invalid_argument("NaN cannot be written as JSON");
    }
    if (std::isinf(value)) {
        throw std::invalid_argument("Infinity cannot be written as JSON");
    }
    if (value == 0) {
        return std::signbit(value) ? "-0" : "0";
    }
    char buffer[64];
    // Without a precision, scientific to_chars gives the shortest digits that read back to the
    // same value, such as 1.5e+00 or 1e+20.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (ec != std::errc()) {
        throw std::runtime_error("float formatting failed");
    }
    std::string_view text(buffer, end - buffer);
    std::string sign;
    if (text.front() == '-') {
        sign = "-";
        text.remove_prefix(1);
    }
    const auto ePos = text.find('e');
    std::string digits;
    for (char c : text.substr(0, ePos)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    // from_chars rejects a leading plus, so it is stepped over; a minus is read as part of the
    // exponent.
    std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);

    std::string result = sign;
    // precision is 7 for float and 15 for double. A double of 1e20 has exponent 20 and gives
    // 1E+20, and 1e-6 gives 1E-06, while 1e-5 stays plain as 0.00001.
    if (exponent < -5 || exponent >= precision) {
        result += digits.substr(0, 1);
        if (digits.size() > 1) {
            result += '.';
            result += digits.substr(1);
        }
        result += 'E';
        result += exponent < 0 ? '-' : '+';
        char expBuf[16];
        // The exponent is padded to at least two digits, so 7 becomes 07 while 308 keeps three.
        std::snprintf(expBuf, sizeof expBuf, "%02d", std::abs(exponent));
        result += expBuf;
    } else if (exponent < 0) {
        result += "0.";
        result.append(static_cast<size_t>(-exponent - 1), '0');
        result += digits;
    } else {
        // Traced: 10 has digits 1 and exponent 1, so two integer digits with one padding zero give
        // 10; 1.5 has digits 15 and one integer digit, giving 1.5.
        const auto intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            result += digits;
            result.append(intDigits - digits.size(), '0');
        } else {
            result += digits.substr(0, intDigits);
            result += '.';
            result += digits.substr(intDigits);
        }
    }
    return result;
}

} // namespace

JsonWriter::JsonWriter(Style style) : m_style(style) {}

std::string JsonWriter::EscapeString(const QString& value)
{
    std::string out;
    out.reserve(static_cast<size_t>(value.size()) + 2);
    out += '"';
    for (const QChar qc : value) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\\':
            out += "\\\\";
            continue;
        case u'\n':
            out += "\\n";
            continue;
        case u'\r':
            out += "\\r";
            continue;
        case u'\t':
            out += "\\t";
            continue;
        case u'\b':
            out += "\\b";
            continue;
        case u'\f':
            out += "\\f";
            continue;
        default:
            break;
        }
        // Control characters, DEL and everything above ASCII are escaped, so every string written
        // is pure ASCII.
        if (c < 0x20 || c > 0x7E || IsHtmlSensitive(c)) {
            AppendUnicodeEscape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

std::string JsonWriter::FormatFloat(float value)
{
    return FormatShortest(value, 7);
}

std::string JsonWriter::FormatDouble(double value)
{
    return FormatShortest(value, 15);
}

void JsonWriter::NewLine()
{
    m_out += "\r\n";
    m_out.append(m_levels.size() * 2, ' ');
}

void JsonWriter::BeforeValue()
{
    // A value right after Key belongs to that member, and Key has already written its comma and
    // line break through this method.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // At top level nothing is written before a value; inside a container every item but the first
    // gets a comma.
    if (!m_levels.empty()) {
        Level& level = m_levels.back();
        if (level.count++ > 0) {
            m_out += ',';
        }
        if (m_style == Style::Indented) {
            NewLine();
        }
    }
}

void JsonWriter::Key(std::string_view name)
{
    if (m_levels.empty() || !m_levels.back().isObject) {
        throw std::logic_error("JSON key outside an object");
    }
    BeforeValue();
    m_out += EscapeString(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    m_out += m_style == Style::Indented ? ": " : ":";
    m_afterKey = true;
}

void JsonWriter::BeginObject()
{
    BeforeValue();
    m_out += '{';
    m_levels.push_back({true, 0});
}

void JsonWriter::BeginArray()
{
    BeforeValue();
    m_out += '[';
    m_levels.push_back({false, 0});
}

void JsonWriter::Close(char bracket)
{
    // This needs an open container and writes the bracket it is given, whatever kind of level is
    // open. An empty container closes without a line break, as {} or [] even when indented. The
    // break comes after the pop so that the bracket takes the parent's indentation.
    const bool hadItems = m_levels.back().count > 0;
    m_levels.pop_back();
    if (hadItems && m_style == Style::Indented) {
        NewLine();
    }
    m_out += bracket;
}

void JsonWriter::EndObject()
{
    Close('}');
}

void JsonWriter::EndArray()
{
    Close(']');
}

void JsonWriter::String(const QString& value)
{
    BeforeValue();
    m_out += EscapeString(value);
}

void JsonWriter::Int(std::int64_t value)
{
    BeforeValue();
    m_out += std::to_string(value);
}

void JsonWriter::Float(float value)
{
    BeforeValue();
    m_out += FormatFloat(value);
}

void JsonWriter::Double(double value)
{
    BeforeValue();
    m_out += FormatDouble(value);
}

void JsonWriter::Bool(bool value)
{
    BeforeValue();
    m_out += value ? "true" : "false";
}

void JsonWriter::Null()
{
    BeforeValue();
    m_out += "null";
}

void JsonWriter::Raw(std::string_view json)
{
    BeforeValue();
    m_out += json;
}

void JsonWriter::Member(std::string_view name, const QString& value)
{
    // A null QString drops the whole member, key included; an empty non-null string is written as
    // "".
    if (value.isNull()) {
        return;
    }
    Key(name);
    String(value);
}

void JsonWriter::Member(std::string_view name, const std::optional<QString>& value)
{
    if (!value || value->isNull()) {
        return;
    }
    Key(name);
    String(*value);
}
