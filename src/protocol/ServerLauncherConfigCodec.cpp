#include "protocol/ServerLauncherConfigCodec.h"

#include "protocol/JsonReading.h"

namespace ServerLauncherConfigCodec {

std::optional<ServerLauncherConfig> Decode(const QByteArray& utf8)
{
    // The entries are read by the server launcher work.
    const auto json = JsonReading::Parse(utf8);
    if (json.is_null()) {
        return std::nullopt;
    }
    JsonReading::RequireObject(json, "ServerLauncherConfig");
    return ServerLauncherConfig{};
}

} // namespace ServerLauncherConfigCodec
