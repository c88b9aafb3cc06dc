#include "platform/PageAdvice.h"

#include <sys/mman.h>

void PageAdvice::UseLargePages(void* data, std::size_t bytes)
{
    ::madvise(data, bytes, MADV_HUGEPAGE);
}

void PageAdvice::PopulateForReading(void* data, std::size_t bytes)
{
#if defined(MADV_POPULATE_READ)
    ::madvise(data, bytes, MADV_POPULATE_READ);
#else
    // Older system headers: the pages fault in one by one while reading.
    (void)data;
    (void)bytes;
#endif
}
