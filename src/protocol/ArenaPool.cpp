#include "protocol/ArenaPool.h"

#include <algorithm>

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

void ArenaPool::Give(std::unique_ptr<Entry> entry)
{
    // Runs the message's cleanups and frees every block but the first.
    const std::size_t used = static_cast<std::size_t>(entry->arena->Reset());
    std::lock_guard lock(m_lock);
    if (used > m_blockBytes) {
        m_blockBytes = std::min(kMaxBlockBytes, used);
    }
    // An arena whose first block no longer fits the messages is let go (when
    // entry leaves this scope), so the pool fills with ones that do.
    if (entry->blockBytes >= m_blockBytes && m_kept.size() < kMaxKept) {
        m_kept.push_back(std::move(entry));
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
