#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

// Strict reading of the JSON the console receives and keeps on disk:
// no comments, no trailing commas, at most 64 levels deep, numbers must be
// JSON numbers, a UTF-8 byte-order mark is honoured, and when a member
// appears twice the last one counts.
namespace JsonReading {

using Json = nlohmann::ordered_json;

class JsonReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

constexpr int kMaxDepth = 64;

// Work done while reading, for tests that hold the reader to linear cost.
struct ParseCounters
{
    // Member-name comparisons and hash look-ups made to find repeated names.
    std::size_t memberLookups = 0;
};

// Parses UTF-8 text in time linear in its length; throws JsonReadError on
// malformed or too deeply nested input, and on any byte after the value
// (white space aside), NUL included.
Json Parse(std::string_view utf8, int maxDepth = kMaxDepth, ParseCounters* counters = nullptr);
Json Parse(const QByteArray& utf8, int maxDepth = kMaxDepth, ParseCounters* counters = nullptr);

QString ToQString(const std::string& utf8);

// Member readers for one object. An absent member leaves the target as it
// was; a member of the wrong JSON type throws JsonReadError naming it.
const Json* Find(const Json& object, std::string_view name);
void ReadString(const Json& object, std::string_view name, QString& target);     // null -> null QString
void ReadInt32(const Json& object, std::string_view name, std::int32_t& target); // null is an error
void ReadInt64(const Json& object, std::string_view name, std::int64_t& target);
void ReadFloat(const Json& object, std::string_view name, float& target);
void ReadDouble(const Json& object, std::string_view name, double& target);
void ReadBool(const Json& object, std::string_view name, bool& target);
// Optional forms: null or absent gives no value.
void ReadOptionalFloat(const Json& object, std::string_view name, std::optional<float>& target);
void ReadOptionalBool(const Json& object, std::string_view name, std::optional<bool>& target);
void ReadOptionalInt32(const Json& object, std::string_view name, std::optional<std::int32_t>& target);

// Value conversions, throwing JsonReadError with the member name in the text.
QString AsString(const Json& value, std::string_view name);
std::int32_t AsInt32(const Json& value, std::string_view name);
std::int64_t AsInt64(const Json& value, std::string_view name);
double AsDouble(const Json& value, std::string_view name);
bool AsBool(const Json& value, std::string_view name);
void RequireObject(const Json& value, std::string_view what);

} // namespace JsonReading
