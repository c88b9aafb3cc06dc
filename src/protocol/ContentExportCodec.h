#pragma once

#include "models/ContentExportData.h"

#include <QByteArray>
#include <optional>

// Reads a stage export file. Returns nothing for the JSON literal null;
// throws JsonReading::JsonReadError for anything unreadable.
namespace ContentExportCodec {
std::optional<ContentExportData> Decode(const QByteArray& utf8);
}
