/*
 * Wraps Winsock accept, recv and closesocket for sockets carried as qintptr. Winsock error codes
 * become the outcome kinds of TcpAccepted and TcpReceived, and any code not mapped to a kind
 * becomes the system's message text.
 */
#ifdef _WIN32

#include "platform/TcpSocketIo.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

namespace {

// FormatMessageW allocates the text itself, which is why LocalFree follows. When the system has no
// message for the code, the code's number is used instead.
QString ErrorText(int code)
{
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString message = text ? QString::fromWCharArray(text).trimmed() : QString::number(code);
    ::LocalFree(text);
    return message;
}

} // namespace

TcpAccepted AcceptTcpConnection(qintptr listening)
{
    TcpAccepted accepted;
    sockaddr_storage peer{};
    int size = sizeof peer;
    const SOCKET socket = ::accept(static_cast<SOCKET>(listening), reinterpret_cast<sockaddr*>(&peer), &size);
    if (socket == INVALID_SOCKET) {
        const int error = ::WSAGetLastError();
        // WSAEWOULDBLOCK (nothing pending) and WSAECONNRESET (a peer that gave up before being
        // accepted) return with errorText empty, unlike real failures.
        if (error != WSAEWOULDBLOCK && error != WSAECONNRESET) {
            accepted.errorText = ErrorText(error);
        }
        return accepted;
    }
    // Accepted sockets are switched to non-blocking so a recv on them can yield WouldBlock instead
    // of stalling the thread. The result of ioctlsocket is not checked.
    u_long nonBlocking = 1;
    ::ioctlsocket(socket, FIONBIO, &nonBlocking);
    accepted.descriptor = static_cast<qintptr>(socket);
    accepted.peerAddress = QHostAddress(reinterpret_cast<const sockaddr*>(&peer));
    // The port is read from the family's own structure and converted from network byte order. Any
    // other family leaves peerPort at its initial value.
    if (peer.ss_family == AF_INET) {
        accepted.peerPort = ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
    } else if (peer.ss_family == AF_INET6) {
        accepted.peerPort = ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
    }
    return accepted;
}

TcpReceived ReceiveFromTcpSocket(qintptr descriptor, char* buffer, qint64 size)
{
    // recv takes an int length, so a request is capped at 2^30 bytes; a larger buffer is simply
    // filled over several calls.
    const int n =
        ::recv(static_cast<SOCKET>(descriptor), buffer, static_cast<int>(std::min<qint64>(size, 1 << 30)), 0);
    TcpReceived received;
    if (n > 0) {
        received.kind = TcpReceived::Kind::Data;
        received.bytes = n;
        return received;
    }
    // A return of 0 is an orderly close by the peer.
    if (n == 0) {
        received.kind = TcpReceived::Kind::Closed;
        return received;
    }
    const int error = ::WSAGetLastError();
    switch (error) {
    case WSAEWOULDBLOCK:
        received.kind = TcpReceived::Kind::WouldBlock;
        break;
    case WSAECONNRESET:
        received.kind = TcpReceived::Kind::Reset;
        break;
    case WSAETIMEDOUT:
        received.kind = TcpReceived::Kind::TimedOut;
        break;
    default:
        received.kind = TcpReceived::Kind::Failed;
        received.errorText = ErrorText(error);
        break;
    }
    return received;
}

void CloseTcpSocket(qintptr descriptor)
{
    ::closesocket(static_cast<SOCKET>(descriptor));
}

#endif
