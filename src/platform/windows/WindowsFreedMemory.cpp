#include "platform/FreedMemory.h"

#include <malloc.h>

std::size_t FreedMemoryHeld()
{
    // The Windows heap decommits large free blocks by itself.
    return 0;
}

void ReturnFreedMemory()
{
    // The C runtime's heap gives back its free committed pages.
    _heapmin();
}
