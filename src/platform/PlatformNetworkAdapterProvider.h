#pragma once

#include "platform/INetworkAdapterProvider.h"

#include <memory>

// The network adapter list of the operating system the console runs on.
std::unique_ptr<INetworkAdapterProvider> CreatePlatformNetworkAdapterProvider();
