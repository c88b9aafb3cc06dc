#include "platform/FreedMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Freed small blocks below a block still in use stay with glibc: it only
// returns the top of a heap by itself. Handing them back lowers the resident
// size by about what was freed.
TEST(FreedMemoryTest, FreedBlocksBelowALiveOneGoBackToTheSystem)
{
    constexpr std::size_t kBlock = 4096;
    constexpr std::size_t kBlocks = 16384; // 64 MiB
    std::vector<void*> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
        void* block = std::malloc(kBlock);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A, kBlock);
        blocks.push_back(block);
    }
    std::unique_ptr<char[]> pin(new char[kBlock]); // keeps the heap's top in use
    std::memset(pin.get(), 1, kBlock);
    const std::size_t heldBefore = FreedMemoryHeld();
    for (void* block : blocks) {
        std::free(block);
    }
    const std::size_t freed = FreedMemoryHeld() - heldBefore;
    EXPECT_GE(freed, kBlock * kBlocks);

    const std::size_t residentBefore = ResidentBytes();
    ReturnFreedMemory();
    const std::size_t residentAfter = ResidentBytes();
    EXPECT_GE(residentBefore - std::min(residentBefore, residentAfter), kBlock * kBlocks * 3 / 4)
        << residentBefore << " -> " << residentAfter;
}

} // namespace
