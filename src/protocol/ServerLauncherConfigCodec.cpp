/*
 * Turns the launcher's JSON text into a ServerLauncherConfig. Decode parses the text, requires an
 * object and reads each ServerItems entry through ReadItem. It then sorts the list with
 * OrderServerItems. A JSON null yields no configuration and a missing ServerItems leaves the list
 * empty, while a null or non-array ServerItems raises JsonReading::JsonReadError.
 */
#include "protocol/ServerLauncherConfigCodec.h"

#include "protocol/JsonReading.h"

#include <algorithm>

namespace ServerLauncherConfigCodec {

namespace {

ServerItemConfig ReadItem(const JsonReading::Json& json)
{
    // A null entry has no position to sort by: the whole list is unusable.
    JsonReading::RequireObject(json, "ServerItemConfig");
    ServerItemConfig item;
    JsonReading::ReadInt32(json, "Index", item.Index);
    JsonReading::ReadBool(json, "IsFrozen", item.IsFrozen);
    JsonReading::ReadString(json, "Path", item.Path);
    JsonReading::ReadString(json, "Name", item.Name);
    JsonReading::ReadString(json, "IP", item.IP);
    JsonReading::ReadInt32(json, "Port", item.Port);
    JsonReading::ReadBool(json, "IsRunning", item.IsRunning);
    JsonReading::ReadString(json, "Arguments", item.Arguments);
    return item;
}

} // namespace

void OrderServerItems(QList<ServerItemConfig>& items)
{
    // stable_sort keeps entries with equal Index in file order: indexes 2, 1, 2 become 1, 2, 2,
    // with the two 2s in their original order.
    std::stable_sort(items.begin(), items.end(),
                     [](const ServerItemConfig& a, const ServerItemConfig& b) { return a.Index < b.Index; });
}

std::optional<ServerLauncherConfig> Decode(const QByteArray& utf8)
{
    const auto json = JsonReading::Parse(utf8);
    if (json.is_null()) {
        return std::nullopt;
    }
    JsonReading::RequireObject(json, "ServerLauncherConfig");
    ServerLauncherConfig config;
    if (const auto* items = JsonReading::Find(json, "ServerItems")) {
        // An explicit null is told apart from an absent key: absence leaves the list empty, null
        // is an error.
        if (items->is_null()) {
            throw JsonReading::JsonReadError("ServerItems is null: there is no server list to order");
        }
        if (!items->is_array()) {
            throw JsonReading::JsonReadError(
                std::string("The JSON value of 'ServerItems' could not be converted: "
                            "expected array, found ") +
                items->type_name());
        }
        for (const auto& item : *items) {
            config.ServerItems.append(ReadItem(item));
        }
    }
    OrderServerItems(config.ServerItems);
    return config;
}

} // namespace ServerLauncherConfigCodec
