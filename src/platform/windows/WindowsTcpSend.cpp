#ifdef _WIN32

#include "platform/TcpSend.h"

#include <winsock2.h>

#include <algorithm>
#include <climits>

qint64 SendOnTcpSocket(qintptr descriptor, const char* data, qint64 size)
{
    // Sockets of the Qt socket layer are non-blocking already.
    const int length = static_cast<int>(std::min<qint64>(size, INT_MAX));
    const int sent = ::send(static_cast<SOCKET>(descriptor), data, length, 0);
    return sent == SOCKET_ERROR ? -1 : static_cast<qint64>(sent);
}

#endif
