#ifdef _WIN32

#include "platform/FreedMemory.h"

#include <windows.h>

void ReturnFreedMemory()
{
    // Coalesces the free blocks of the process heap; the heap decommits
    // what it no longer needs.
    HeapCompact(GetProcessHeap(), 0);
}

#endif
