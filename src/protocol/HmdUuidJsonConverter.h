#pragma once

#include "protocol/JsonReading.h"
#include "protocol/JsonWriter.h"

#include <QString>
#include <optional>
#include <string_view>

// The correlation identifier "uuid" of the headset messages. Headsets send it
// as a string or as a number (some firmware echoes numeric ids), so reading
// accepts any scalar token and keeps its text; writing turns identifiers that
// are plain decimal integers back into JSON numbers so that such headsets
// recognise their own ids.
class HmdUuidJsonConverter
{
public:
    // Throws JsonReading::JsonReadError for objects and arrays.
    static std::optional<QString> Read(const JsonReading::Json& token);
    // Leaves the member out when the identifier is absent.
    static void Write(JsonWriter& writer, std::string_view memberName, const std::optional<QString>& uuid);
    // The value of an identifier that reads as a signed 64-bit integer
    // (surrounding white space and one leading sign allowed).
    static std::optional<std::int64_t> AsInteger(const QString& uuid);
};
