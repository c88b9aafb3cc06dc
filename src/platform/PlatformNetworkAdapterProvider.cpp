/*
 * Picks this system's network adapter provider at compile time, returning the Windows or Linux one
 * to the caller, who owns it; a build for any other operating system fails at the #error.
 */
#include "platform/PlatformNetworkAdapterProvider.h"

#if defined(_WIN32)
#include "platform/windows/WindowsNetworkAdapterProvider.h"
#elif defined(__linux__)
#include "platform/linux/LinuxNetworkAdapterProvider.h"
#else
#error "No network adapter provider for this operating system"
#endif

std::unique_ptr<INetworkAdapterProvider> CreatePlatformNetworkAdapterProvider()
{
#if defined(_WIN32)
    return std::make_unique<WindowsNetworkAdapterProvider>();
#elif defined(__linux__)
    return std::make_unique<LinuxNetworkAdapterProvider>();
#else
#error "No network adapter provider for this operating system"
#endif
}
