#pragma once

#include "models/ServerLauncherConfig.h"

#include <QByteArray>
#include <optional>

// Reads serverlauncherconfig.json. Returns nothing for the JSON literal null;
// throws JsonReading::JsonReadError for anything unreadable.
namespace ServerLauncherConfigCodec {
std::optional<ServerLauncherConfig> Decode(const QByteArray& utf8);
}
