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
// no arena blocks at all. The first block follows the space the messages
// need: it grows at once to a larger need, so later messages of that size
// fit in it, and shrinks back once a whole window of kShrinkWindow messages
// needed less, so that a burst of huge messages leaves no huge blocks behind.
// Only arenas whose first block fits the current need are kept, at most
// kMaxKept of them: what a steady stream reuses, no more.
class ArenaPool final : public std::enable_shared_from_this<ArenaPool>
{
public:
    static constexpr std::size_t kMinBlockBytes = 64 * 1024;
    // Arenas kept for reuse: a stream holds about three at once (the newest
    // decoded, the one turned into a record, the one being decoded); more
    // may be out, they are then freed when they come back.
    static constexpr std::size_t kMaxKept = 4;
    // First blocks never grow beyond this; larger messages use extra blocks.
    static constexpr std::size_t kMaxBlockBytes = 8 * 1024 * 1024;
    // Messages after which the first block shrinks to the largest need among them.
    static constexpr std::size_t kShrinkWindow = 64;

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

    // Arenas waiting for reuse, the first-block size of new ones, and the
    // bytes of the first blocks kept.
    std::size_t Kept() const;
    std::size_t BlockBytes() const;
    std::size_t KeptBytes() const;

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
    // Whether an arena with this first block is worth keeping at the current need.
    bool Fits(std::size_t blockBytes) const;

    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<Entry>> m_kept;
    std::size_t m_blockBytes = kMinBlockBytes;
    std::size_t m_windowNeed = 0;     // largest need in the current window
    std::size_t m_windowMessages = 0; // messages returned in the current window
};
