#include "concurrency/ArenaPool.h"

#include <algorithm>

namespace {

// First-block size for messages needing `need` bytes: a little more, for the
// arena's own bookkeeping, in whole steps of the smallest block.
std::size_t BlockBytesFor(std::size_t need)
{
    const std::size_t padded = need + need / 8;
    const std::size_t steps = (padded + ArenaPool::kMinBlockBytes - 1) / ArenaPool::kMinBlockBytes;
    return std::clamp(steps * ArenaPool::kMinBlockBytes, ArenaPool::kMinBlockBytes,
                      ArenaPool::kMaxBlockBytes);
}

} // namespace

std::unique_ptr<ArenaPool::Entry> ArenaPool::Take()
{
    std::size_t blockBytes = 0;
    {
        std::lock_guard lock(m_lock);
        if (!m_kept.empty()) {
            std::unique_ptr<Entry> entry = std::move(m_kept.back());
            m_kept.pop_back();
            return entry;
        }
        blockBytes = m_blockBytes;
    }
    auto entry = std::make_unique<Entry>();
    entry->block.reset(new char[blockBytes]);
    entry->blockBytes = blockBytes;
    google::protobuf::ArenaOptions options;
    options.initial_block = entry->block.get();
    options.initial_block_size = blockBytes;
    entry->arena = std::make_unique<google::protobuf::Arena>(options);
    return entry;
}

bool ArenaPool::Fits(std::size_t blockBytes) const
{
    // Within twice the need: block sizes of one stream vary a little.
    return blockBytes >= m_blockBytes && blockBytes <= 2 * m_blockBytes;
}

void ArenaPool::Give(std::unique_ptr<Entry> entry)
{
    // What the message needed, not what the arena holds: its first block
    // counts in full however little of it was used.
    const auto need = static_cast<std::size_t>(entry->arena->SpaceUsed());
    // Runs the message's cleanups and frees every block but the first.
    entry->arena->Reset();
    std::vector<std::unique_ptr<Entry>> dropped; // freed outside the lock
    {
        std::lock_guard lock(m_lock);
        if (need > m_blockBytes) {
            m_blockBytes = BlockBytesFor(need);
        }
        m_windowNeed = std::max(m_windowNeed, need);
        if (Fits(entry->blockBytes) && m_kept.size() < kMaxKept) {
            m_kept.push_back(std::move(entry));
        } else {
            dropped.push_back(std::move(entry));
        }
        if (++m_windowMessages == kShrinkWindow) {
            const std::size_t windowBlock = BlockBytesFor(m_windowNeed);
            if (windowBlock < m_blockBytes) {
                m_blockBytes = windowBlock;
                // Arenas sized for the burst are let go now rather than reused.
                for (auto it = m_kept.begin(); it != m_kept.end();) {
                    if (Fits((*it)->blockBytes)) {
                        ++it;
                    } else {
                        dropped.push_back(std::move(*it));
                        it = m_kept.erase(it);
                    }
                }
            }
            m_windowNeed = 0;
            m_windowMessages = 0;
        }
    }
}

std::size_t ArenaPool::Kept() const
{
    std::lock_guard lock(m_lock);
    return m_kept.size();
}

std::size_t ArenaPool::BlockBytes() const
{
    std::lock_guard lock(m_lock);
    return m_blockBytes;
}

std::size_t ArenaPool::KeptBytes() const
{
    std::lock_guard lock(m_lock);
    std::size_t bytes = 0;
    for (const auto& entry : m_kept) {
        bytes += entry->blockBytes;
    }
    return bytes;
}
