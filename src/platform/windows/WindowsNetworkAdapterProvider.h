#pragma once

#ifdef _WIN32

#include "platform/INetworkAdapterProvider.h"

// Adapters from GetAdaptersAddresses, in the order Windows lists them; name is
// the friendly name ("Ethernet", "WLAN"), description the driver's description.
class WindowsNetworkAdapterProvider final : public INetworkAdapterProvider
{
public:
    QList<NetworkAdapter> Adapters() const override;
};

#endif
