#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>

// 64-bit time-ordered identifiers: 42 bits of milliseconds since the
// generator epoch, 10 bits of worker id, 12 bits of sequence. Identifiers of
// one generator strictly increase and never repeat within a run.
class Snowflake
{
public:
    // Milliseconds since 1970-01-01T00:00:00Z (UTC).
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int64_t kEpochMs = 1546272000000; // 2019-01-01T00:00:00+08:00
    static constexpr int kWorkerIdBits = 10;
    static constexpr int kSequenceBits = 12;
    static constexpr std::int64_t kMaxWorkerId = (1 << kWorkerIdBits) - 1;
    static constexpr std::int64_t kSequenceMask = (1 << kSequenceBits) - 1;

    // Throws std::invalid_argument for a worker id outside 0..1023.
    explicit Snowflake(std::int64_t workerId, std::int64_t sequence = 0, Clock clock = SystemClock());

    // Throws std::runtime_error when the clock has moved back behind the last
    // identifier; the generator is then unchanged.
    std::int64_t NextId();
    std::int64_t GetUnixTimeStamp() const;
    std::int64_t WorkerId() const { return m_workerId; }

    static Clock SystemClock();

private:
    // Spins (the wait is below a millisecond) until the clock passes lastTimestamp.
    std::int64_t TilNextMillis(std::int64_t lastTimestamp) const;

    const std::int64_t m_workerId;
    std::int64_t m_sequence;
    std::int64_t m_lastTimestamp = -1;
    Clock m_clock;
    std::mutex m_mutex;
};
