#include "protocol/ObjParallel.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ObjParallel {

unsigned WorkerCount()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

void AdviseLargePages(const void* data, std::size_t bytes)
{
#if defined(__linux__)
    // Only whole large pages inside the buffer are advised: the advice never
    // reaches memory around it that another owner uses.
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kLargePageBytes - 1);
    if (data != nullptr && last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
    (void)kLargePageBytes;
#endif
}

} // namespace ObjParallel
