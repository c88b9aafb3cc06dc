#include "platform/FreedMemory.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Resident memory of this process in MB.
double ResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

// 200 MB in blocks small enough to come from the heap, freed below a block
// that stays: the C library keeps them, until handed back.
TEST(FreedMemoryTest, MemoryFreedInTheMiddleOfTheHeapGoesBackToTheSystem)
{
    constexpr std::size_t kBlockBytes = 64 * 1024;
    constexpr int kBlocks = 3200;
    std::vector<char*> blocks;
    blocks.reserve(kBlocks);
    for (int i = 0; i < kBlocks; ++i) {
        auto* block = static_cast<char*>(std::malloc(kBlockBytes));
        ASSERT_NE(block, nullptr);
        std::memset(block, i & 0xFF, kBlockBytes);
        blocks.push_back(block);
    }
    void* pin = std::malloc(64);
    const double held = ResidentMb();
    for (char* block : blocks) {
        std::free(block);
    }
    const double freed = ResidentMb();
    ReturnFreedMemory();
    const double returned = ResidentMb();
    std::free(pin);
    ASSERT_GT(held, 0);
    // Freeing alone keeps most of it; handing back returns it.
    EXPECT_GT(freed, held - 100) << "held " << held << " MB, after free " << freed << " MB";
    EXPECT_LT(returned, freed - 150) << "after free " << freed << " MB, handed back " << returned << " MB";
}

} // namespace
