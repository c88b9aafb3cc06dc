#pragma once

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

// The plain socket calls of a TCP server that watches its connections itself
// (see SocketPoller): accepting, receiving and closing without the socket
// layer's objects, one per connection, each with its own notifiers.
// Sending is SendOnTcpSocket (TcpSend.h).

struct TcpAccepted
{
    qintptr descriptor = -1; // non-blocking; -1 when none was waiting or accepting failed
    QHostAddress peerAddress;
    quint16 peerPort = 0;
    QString errorText; // set when accepting failed for another reason than none waiting
};

// Takes one waiting connection from a listening socket, without waiting.
TcpAccepted AcceptTcpConnection(qintptr listening);

struct TcpReceived
{
    enum class Kind
    {
        Data,       // bytes bytes were read
        WouldBlock, // nothing to read now
        Closed,     // the peer ended the connection in order
        Reset,      // the peer reset the connection
        TimedOut,   // the system gave up on the connection
        Failed,     // any other error: errorText says which
    };
    Kind kind = Kind::WouldBlock;
    qint64 bytes = 0;
    QString errorText;
};

TcpReceived ReceiveFromTcpSocket(qintptr descriptor, char* buffer, qint64 size);

void CloseTcpSocket(qintptr descriptor);
