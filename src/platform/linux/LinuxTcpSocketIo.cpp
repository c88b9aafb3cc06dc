/*
 * Wraps accept, recv and close on raw descriptors for TCP code, retrying calls that an
 * interrupting signal cut short. AcceptTcpConnection yields a non-blocking descriptor with the
 * peer's address and port. ReceiveFromTcpSocket sorts each recv result into data, orderly close,
 * would-block, reset, timeout or failure.
 */
#include "platform/TcpSocketIo.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TcpAccepted AcceptTcpConnection(qintptr listening)
{
    TcpAccepted accepted;
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    int descriptor = -1;
    do {
        descriptor = ::accept4(static_cast<int>(listening), reinterpret_cast<sockaddr*>(&peer), &size,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    // On any failure the result keeps its default descriptor; errorText stays empty for an empty
    // queue or an aborted connection, so the caller can tell a real fault.
    if (descriptor < 0) {
        // A connection that was reset while it waited is no error of the server's.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED) {
            accepted.errorText = QString::fromLocal8Bit(std::strerror(errno));
        }
        return accepted;
    }
    accepted.descriptor = descriptor;
    accepted.peerAddress = QHostAddress(reinterpret_cast<const sockaddr*>(&peer));
    // The port sits in a family-specific structure; for any other family peerPort keeps its
    // default.
    if (peer.ss_family == AF_INET) {
        accepted.peerPort = ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
    } else if (peer.ss_family == AF_INET6) {
        accepted.peerPort = ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
    }
    return accepted;
}

TcpReceived ReceiveFromTcpSocket(qintptr descriptor, char* buffer, qint64 size)
{
    ssize_t n = 0;
    do {
        n = ::recv(static_cast<int>(descriptor), buffer, static_cast<size_t>(size), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    TcpReceived received;
    if (n > 0) {
        received.kind = TcpReceived::Kind::Data;
        received.bytes = n;
    } else if (n == 0) {
        // Zero bytes from recv means the peer shut down its side in order.
        received.kind = TcpReceived::Kind::Closed;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        received.kind = TcpReceived::Kind::WouldBlock;
    } else if (errno == ECONNRESET) {
        received.kind = TcpReceived::Kind::Reset;
    } else if (errno == ETIMEDOUT) {
        received.kind = TcpReceived::Kind::TimedOut;
    } else {
        received.kind = TcpReceived::Kind::Failed;
        received.errorText = QString::fromLocal8Bit(std::strerror(errno));
    }
    return received;
}

void CloseTcpSocket(qintptr descriptor)
{
    ::close(static_cast<int>(descriptor));
}
