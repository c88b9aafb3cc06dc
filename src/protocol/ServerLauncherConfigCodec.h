#pragma once

#include "models/ServerLauncherConfig.h"

#include <QByteArray>
#include <QList>
#include <optional>

// Reads serverlauncherconfig.json. Returns nothing for the JSON literal null;
// throws JsonReading::JsonReadError for anything unreadable. The entries of
// a decoded configuration are already in launcher order (OrderServerItems).
namespace ServerLauncherConfigCodec {
std::optional<ServerLauncherConfig> Decode(const QByteArray& utf8);

// Ascending "Index"; entries with equal Index keep their file order.
void OrderServerItems(QList<ServerItemConfig>& items);
} // namespace ServerLauncherConfigCodec
