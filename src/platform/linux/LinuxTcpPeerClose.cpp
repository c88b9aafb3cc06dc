#include "platform/TcpPeerClose.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

TcpPeerClose ReadTcpPeerClose(qintptr descriptor)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) {
        return TcpPeerClose::Unknown;
    }
    switch (info.tcpi_state) {
    case TCP_CLOSE_WAIT:
    case TCP_LAST_ACK:
    case TCP_CLOSING:
        return TcpPeerClose::Orderly;
    case TCP_CLOSE:
        // An established connection that the system closed without our close:
        // the peer's RST ended it.
        return TcpPeerClose::Reset;
    default:
        return TcpPeerClose::Unknown;
    }
}
