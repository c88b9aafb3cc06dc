/*
 * Generates identifiers under a mutex. NextId reads the injected clock and refuses a clock that
 * went back. It bumps the 12-bit sequence within one millisecond or resets it in a new one, then
 * packs time, worker and sequence with shifts. The clock is a std::function, so any time source
 * can be passed; SystemClock supplies wall-clock milliseconds.
 */
#include "protocol/Snowflake.h"

#include <chrono>
#include <string>

Snowflake::Snowflake(std::int64_t workerId, std::int64_t sequence, Clock clock)
    : m_workerId(workerId), m_sequence(sequence), m_clock(std::move(clock))
{
    // Checked before any id is made, so an out-of-range worker never produces one.
    if (workerId > kMaxWorkerId || workerId < 0) {
        throw std::invalid_argument("worker Id can't be greater than " + std::to_string(kMaxWorkerId) +
                                    " or less than 0");
    }
}

Snowflake::Clock Snowflake::SystemClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
}

std::int64_t Snowflake::GetUnixTimeStamp() const
{
    return m_clock();
}

std::int64_t Snowflake::TilNextMillis(std::int64_t lastTimestamp) const
{
    std::int64_t now = GetUnixTimeStamp();
    while (now <= lastTimestamp) {
        now = GetUnixTimeStamp();
    }
    return now;
}

std::int64_t Snowflake::NextId()
{
    std::lock_guard lock(m_mutex);
    std::int64_t now = GetUnixTimeStamp();
    if (now < m_lastTimestamp) {
        throw std::runtime_error("Clock moved backwards or wrapped around. Refusing to generate id for " +
                                 std::to_string(m_lastTimestamp - now) + " ticks");
    }
    if (now == m_lastTimestamp) {
        m_sequence = (m_sequence + 1) & kSequenceMask;
        // The sequence wrapped from 4095 to 0: all 4096 ids of this millisecond are used, so it
        // waits for the next one.
        if (m_sequence == 0) {
            now = TilNextMillis(m_lastTimestamp);
        }
    } else {
        m_sequence = 0;
    }
    m_lastTimestamp = now;
    // For 1000 ms after kEpochMs, worker 3 and sequence 5: 1000<<22 | 3<<12 | 5 = 4194316293.
    return ((now - kEpochMs) << (kWorkerIdBits + kSequenceBits)) | (m_workerId << kSequenceBits) | m_sequence;
}
