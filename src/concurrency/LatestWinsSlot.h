#pragma once

#include <QtGlobal>
#include <mutex>
#include <optional>
#include <utility>

// Hands the newest of a stream of values from a worker thread to the UI
// thread without ever queueing more than one: a value put while the last
// one still waits replaces it, and is counted as skipped. The producer
// wakes the consumer only when the slot was empty, so however slow the UI
// thread is, at most one wake-up and one value wait for it.
template <typename T> class LatestWinsSlot
{
public:
    // Stores value; true when the slot was empty, that is when the caller
    // should wake the consumer.
    bool Put(T value)
    {
        std::lock_guard lock(m_lock);
        const bool wasEmpty = !m_value.has_value();
        if (!wasEmpty) {
            ++m_skipped;
        }
        m_value = std::move(value);
        return wasEmpty;
    }

    // The waiting value, leaving the slot empty.
    std::optional<T> Take()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_value, std::nullopt);
    }

    // Values replaced before the consumer took them, since the last call.
    quint64 TakeSkippedCount()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_skipped, 0);
    }

private:
    std::mutex m_lock;
    std::optional<T> m_value;
    quint64 m_skipped = 0;
};
