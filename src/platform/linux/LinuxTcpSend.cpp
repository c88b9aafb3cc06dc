/*
 * Sends without blocking and without SIGPIPE on a closed peer, retrying on interruption; a result
 * of -1 leaves errno, such as EAGAIN, for the caller.
 */
#include "platform/TcpSend.h"

#include <cerrno>
#include <sys/socket.h>

qint64 SendOnTcpSocket(qintptr descriptor, const char* data, qint64 size)
{
    ssize_t sent = 0;
    do {
        sent = ::send(static_cast<int>(descriptor), data, static_cast<size_t>(size),
                      MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? -1 : static_cast<qint64>(sent);
}
