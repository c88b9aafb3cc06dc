#pragma once

#include <QtGlobal>

// Hands bytes to a connected, non-blocking TCP socket's system send buffer
// in one call, without waiting and without raising a signal for a peer that
// is gone. Returns how many bytes the system took (possibly fewer than
// given), or -1 when it took none: it would have to wait, or the connection
// failed. The caller keeps the rest until the socket is writable again; a
// failed connection shows itself at the next receive (TcpSocketIo.h).
qint64 SendOnTcpSocket(qintptr descriptor, const char* data, qint64 size);
