#pragma once

#include <QtGlobal>

// How the peer of a TCP connection has ended it, read from the system's
// connection state. Qt reports a peer's orderly close and its reset alike
// (both as RemoteHostClosedError), so this tells them apart while the socket
// is still open.
enum class TcpPeerClose
{
    Unknown, // still open, or the system cannot say
    Orderly, // the peer sent FIN
    Reset,   // the peer sent RST
};

TcpPeerClose ReadTcpPeerClose(qintptr descriptor);
