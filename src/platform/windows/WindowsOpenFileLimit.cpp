#ifdef _WIN32

#include "platform/OpenFileLimit.h"

// Winsock sockets count against no per-process limit (the C runtime's limit
// of open files covers its own file handles only), so nothing needs raising.
OpenFileLimit RaiseOpenFileLimit()
{
    return {};
}

#endif
