#include "platform/TcpPeerClose.h"

// The headset server's reset detection is not wired to the Windows connection
// table yet; a reset is then logged as an orderly close.
TcpPeerClose ReadTcpPeerClose(qintptr)
{
    return TcpPeerClose::Unknown;
}
