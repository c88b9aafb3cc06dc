#pragma once

#include "platform/NetworkAdapter.h"

#include <QList>

// Lists the PC's network adapters in the order the operating system reports them.
class INetworkAdapterProvider
{
public:
    virtual ~INetworkAdapterProvider() = default;
    virtual QList<NetworkAdapter> Adapters() const = 0;
};
