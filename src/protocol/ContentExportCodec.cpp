#include "protocol/ContentExportCodec.h"

#include "protocol/JsonReading.h"

namespace ContentExportCodec {

std::optional<ContentExportData> Decode(const QByteArray& utf8)
{
    // The reading rules of the stage export are completed with the venue map data.
    const auto json = JsonReading::Parse(utf8);
    if (json.is_null()) {
        return std::nullopt;
    }
    JsonReading::RequireObject(json, "ContentExportData");
    ContentExportData data;
    JsonReading::ReadString(json, "ContentName", data.ContentName);
    return data;
}

} // namespace ContentExportCodec
