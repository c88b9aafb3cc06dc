#include "concurrency/ObjParallel.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace ObjParallel {

namespace {

// Every page is touched, also where large pages are not granted.
constexpr std::size_t kSmallPageBytes = 4096;
// Below this many large pages one thread touches them all.
constexpr std::size_t kMinPagesPerThread = 2;

// Set once at start-up and read by every import thread afterwards.
std::atomic<MemoryHints::Hint> g_useLargePages{nullptr};
std::atomic<MemoryHints::Hint> g_populateForReading{nullptr};

} // namespace

void UseMemoryHints(const MemoryHints& hints)
{
    g_useLargePages.store(hints.useLargePages, std::memory_order_release);
    g_populateForReading.store(hints.populateForReading, std::memory_order_release);
}

unsigned WorkerCount()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

void AdviseLargePages(const void* data, std::size_t bytes)
{
    const MemoryHints::Hint useLargePages = g_useLargePages.load(std::memory_order_acquire);
    // Only whole large pages inside the buffer are advised: the advice never
    // reaches memory around it that another owner uses.
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kLargePageBytes - 1);
    if (useLargePages != nullptr && data != nullptr && last > first) {
        useLargePages(reinterpret_cast<void*>(first), last - first);
    }
}

void PrepareForReading(const void* data, std::size_t bytes)
{
    const MemoryHints::Hint populateForReading = g_populateForReading.load(std::memory_order_acquire);
    const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~std::uintptr_t{kSmallPageBytes - 1};
    const auto end = reinterpret_cast<std::uintptr_t>(data) + bytes;
    if (populateForReading != nullptr && data != nullptr && end > begin) {
        populateForReading(reinterpret_cast<void*>(begin), end - begin);
    }
}

void TouchPages(void* data, std::size_t bytes)
{
    auto* bytesOf = static_cast<volatile unsigned char*>(data);
    const std::size_t pages = (bytes + kLargePageBytes - 1) / kLargePageBytes;
    const std::size_t threads = std::min<std::size_t>(WorkerCount(), pages / kMinPagesPerThread);
    const auto touch = [&](std::size_t part, std::size_t parts) {
        const std::size_t begin = bytes / parts * part;
        const std::size_t end = part + 1 == parts ? bytes : bytes / parts * (part + 1);
        for (std::size_t i = begin; i < end; i += kSmallPageBytes) {
            bytesOf[i] = 0;
        }
    };
    if (data == nullptr || bytes == 0) {
        return;
    }
    if (threads <= 1) {
        touch(0, 1);
        return;
    }
    For(threads, [&](std::size_t part) { touch(part, threads); });
}

} // namespace ObjParallel
