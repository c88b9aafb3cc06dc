#pragma once

#include "models/MapFileData.h"

#include <QByteArray>
#include <optional>

// Reads a venue map file (".map"). Returns nothing for the JSON literal null;
// throws JsonReading::JsonReadError for anything unreadable, including null
// points, polygons or obstacle lists and numbers beyond the float range.
namespace MapFileCodec {
std::optional<MapFileData> Decode(const QByteArray& utf8);
}
