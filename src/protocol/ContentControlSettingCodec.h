#pragma once

#include "models/ContentControlSetting.h"

#include <QByteArray>
#include <optional>
#include <string>

// setting.json: the settings record as indented JSON (two spaces, CR LF,
// members in declaration order, null strings left out) and back.
namespace ContentControlSettingCodec {

// UTF-8 without byte-order mark. Throws std::invalid_argument for a float
// that JSON cannot hold (NaN, infinity).
std::string Encode(const ContentControlSetting& setting);

// Strict reading: exact member names, missing members keep their initial
// values, unknown members are ignored, the last of duplicate members counts.
// Returns nothing for the JSON literal null; throws JsonReading::JsonReadError
// for anything else that is not a settings object.
std::optional<ContentControlSetting> Decode(const QByteArray& utf8);

} // namespace ContentControlSettingCodec
