#include "platform/FreedMemory.h"

#include <malloc.h>

std::size_t FreedMemoryHeld()
{
#if defined(__GLIBC__)
    // Summed over every arena: the main one and those of the other threads.
    return mallinfo2().fordblks;
#else
    return 0;
#endif
}

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
