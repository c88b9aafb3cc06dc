#ifdef _WIN32

#include "platform/windows/WindowsNetworkAdapterProvider.h"

#include <stdexcept>
#include <string>
#include <vector>

// Win32 headers in the order they need: winsock2.h before windows.h,
// iphlpapi.h after the socket headers.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>
// clang-format on

namespace {

// Microsoft's recommended first guess; the call reports the size it needs
// when the list is longer.
constexpr ULONG kInitialBufferSize = 15 * 1024;
constexpr int kMaxAttempts = 3;

// Not "AdapterType": winnt.h declares an enumerator of that name.
NetworkAdapter::Type TypeOfInterface(IFTYPE ifType)
{
    switch (ifType) {
    case IF_TYPE_ETHERNET_CSMACD:
        return NetworkAdapter::Type::Ethernet;
    case IF_TYPE_IEEE80211:
        return NetworkAdapter::Type::Wireless;
    case IF_TYPE_SOFTWARE_LOOPBACK:
        return NetworkAdapter::Type::Loopback;
    default:
        return NetworkAdapter::Type::Other;
    }
}

} // namespace

QList<NetworkAdapter> WindowsNetworkAdapterProvider::Adapters() const
{
    constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = kInitialBufferSize;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < kMaxAttempts && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result == ERROR_NO_DATA) {
        return {};
    }
    if (result != NO_ERROR) {
        throw std::runtime_error("GetAdaptersAddresses failed with error " + std::to_string(result));
    }

    QList<NetworkAdapter> adapters;
    for (auto* entry = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); entry;
         entry = entry->Next) {
        NetworkAdapter adapter;
        adapter.name = QString::fromWCharArray(entry->FriendlyName);
        adapter.description = QString::fromWCharArray(entry->Description);
        adapter.type = TypeOfInterface(entry->IfType);
        adapter.isUp = entry->OperStatus == IfOperStatusUp;
        for (auto* unicast = entry->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            adapter.unicastAddresses.append(QHostAddress(unicast->Address.lpSockaddr));
        }
        adapters.append(adapter);
    }
    return adapters;
}

#endif
