#include "platform/FreedMemory.h"

#include <malloc.h>

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    // Trims every arena, not only the main one, and returns free pages
    // inside them as well as at their ends.
    malloc_trim(0);
#endif
}
