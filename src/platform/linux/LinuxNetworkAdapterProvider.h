#pragma once

#include "platform/INetworkAdapterProvider.h"

// Adapters from getifaddrs, in the order the kernel lists them. The type comes
// from /sys/class/net/<name>/type and /sys/class/net/<name>/wireless, the
// description is the device's driver name (or the adapter name when the
// adapter has no device, as bridges and tunnels do).
class LinuxNetworkAdapterProvider final : public INetworkAdapterProvider
{
public:
    QList<NetworkAdapter> Adapters() const override;
};
