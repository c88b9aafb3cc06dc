#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include <google/protobuf/arena.h>

// Arenas for decoded messages that are shared read-only and replaced at a
// high rate, like the bridge's snapshots. Each arena keeps its first block
// for its whole life and goes back to the pool, reset, when the last holder
// of its message lets go, so a steady stream of decodes allocates and frees
// no arena blocks at all. The first block grows to the largest space a
// message has needed so far, so later messages of that size fit in it.
class ArenaPool final : public std::enable_shared_from_this<ArenaPool>
{
public:
    static constexpr std::size_t kMinBlockBytes = 64 * 1024;
    // Arenas kept for reuse; more may be out at once, they are then freed.
    static constexpr std::size_t kMaxKept = 8;
    // First blocks never grow beyond this; larger messages use extra blocks.
    static constexpr std::size_t kMaxBlockBytes = 8 * 1024 * 1024;

    static std::shared_ptr<ArenaPool> Create() { return std::shared_ptr<ArenaPool>(new ArenaPool); }

    // An arena with its message, handed out by Take and owned by the
    // returned shared pointer's deleter.
    struct Entry
    {
        std::unique_ptr<char[]> block;
        std::size_t blockBytes = 0;
        std::unique_ptr<google::protobuf::Arena> arena;
    };

    // Creates a T on a pooled arena; the pointer's last holder returns the
    // arena to this pool (kept alive by the pointer), whatever its thread.
    template <typename T> std::shared_ptr<T> Create()
    {
        std::unique_ptr<Entry> entry = Take();
        T* message = google::protobuf::Arena::CreateMessage<T>(entry->arena.get());
        return std::shared_ptr<T>(message, Returner{shared_from_this(), entry.release()});
    }

    // Arenas waiting for reuse, and the first-block size of new ones.
    std::size_t Kept() const;
    std::size_t BlockBytes() const;

private:
    ArenaPool() = default;

    struct Returner
    {
        std::shared_ptr<ArenaPool> pool;
        Entry* entry;
        template <typename T> void operator()(T*) const { pool->Give(std::unique_ptr<Entry>(entry)); }
    };

    std::unique_ptr<Entry> Take();
    void Give(std::unique_ptr<Entry> entry);

    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<Entry>> m_kept;
    std::size_t m_blockBytes = kMinBlockBytes;
};
