/*
 * Reads a uuid token of any scalar JSON type into text. Writes that text back as a JSON integer
 * when AsInteger accepts it, and as a string otherwise. An integer id within the int64 range
 * therefore goes back out as the same number.
 */
#include "protocol/HmdUuidJsonConverter.h"

#include <charconv>
#include <limits>

namespace {

// Accepts space and the ASCII controls from tab through carriage return (tab, LF, VT, FF, CR);
// other Unicode blanks are not trimmed.
bool IsWhiteSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

} // namespace

std::optional<QString> HmdUuidJsonConverter::Read(const JsonReading::Json& token)
{
    using Json = JsonReading::Json;
    switch (token.type()) {
    case Json::value_t::string:
        return JsonReading::ToQString(token.get_ref<const std::string&>());
    case Json::value_t::number_integer:
        return QString::number(token.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(token.get<std::uint64_t>());
    case Json::value_t::number_float:
        // The value is kept as the text JsonWriter formats it with; unless that text is a plain
        // integer, Write sends it back as a string.
        return QString::fromStdString(JsonWriter::FormatDouble(token.get<double>()));
    case Json::value_t::boolean:
        return token.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    case Json::value_t::null:
        return std::nullopt;
    case Json::value_t::object:
        throw JsonReading::JsonReadError("Unsupported HMD uuid token type: StartObject");
    case Json::value_t::array:
        throw JsonReading::JsonReadError("Unsupported HMD uuid token type: StartArray");
    default:
        throw JsonReading::JsonReadError("Unsupported HMD uuid token type: " +
                                         std::string(token.type_name()));
    }
}

std::optional<std::int64_t> HmdUuidJsonConverter::AsInteger(const QString& uuid)
{
    qsizetype begin = 0;
    qsizetype end = uuid.size();
    while (begin < end && IsWhiteSpace(uuid[begin])) {
        ++begin;
    }
    while (end > begin && IsWhiteSpace(uuid[end - 1])) {
        --end;
    }
    if (begin == end) {
        return std::nullopt;
    }
    bool negative = false;
    // Only one sign is allowed: "+-5" reaches the digit loop at '-' and is refused.
    if (uuid[begin] == u'+' || uuid[begin] == u'-') {
        negative = uuid[begin] == u'-';
        ++begin;
    }
    if (begin == end) {
        return std::nullopt;
    }
    // Accumulate as a negative number so that the minimum value fits.
    std::int64_t value = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = uuid[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const int digit = c - u'0';
        // The step is taken only if value * 10 - digit stays at or above kMin; because the
        // division truncates toward zero, this check is exact. Example: "-12" runs 0, -1, -12 and
        // stays negative, while "12" runs the same way and is then negated to 12.
        if (value < (kMin + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        // The magnitude 9223372036854775808 accumulates to exactly kMin, and with no minus sign
        // there is no positive int64 for it, so it is refused. The same digits after "-" are
        // accepted.
        if (value == kMin) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

void HmdUuidJsonConverter::Write(JsonWriter& writer, std::string_view memberName,
                                 const std::optional<QString>& uuid)
{
    // A null QString is left out just like an absent one. An empty but non-null QString is written
    // as the string "" because AsInteger refuses it.
    if (!uuid || uuid->isNull()) {
        return;
    }
    writer.Key(memberName);
    if (const auto number = AsInteger(*uuid)) {
        writer.Int(*number);
    } else {
        writer.String(*uuid);
    }
}
