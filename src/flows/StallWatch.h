#pragma once

#include <cstdint>
#include <limits>

// Tells a console that stopped running (stopped by a signal, a machine under
// heavy load, a debugger) from a bridge that stopped reporting. While the
// console stood still the bridge kept sending, and its snapshots wait unread
// in the socket; the moment the console runs again its expiry check would
// find every team silent for as long as it stood still and end them all,
// before the waiting snapshots are read. So silence is counted only from the
// moment the console resumed: teams still reported are refreshed by those
// snapshots long before their time is up, and a team that had really gone
// is ended at its own last report, just later.
//
// Fed by a beat that normally comes every few hundred milliseconds (the
// team list's 250 ms check); a gap between two beats longer than
// kStallGapMs is a stall.
class StallWatch final
{
public:
    static constexpr std::int64_t kStallGapMs = 2000;

    // Milliseconds of the monotonic clock at which the beat began.
    explicit StallWatch(std::int64_t startedAt) : m_lastBeat(startedAt) {}

    // One beat at now (monotonic milliseconds).
    void Beat(std::int64_t now)
    {
        if (now - m_lastBeat > kStallGapMs) {
            m_resumedAt = now;
        }
        m_lastBeat = now;
    }

    // The moment the console last resumed from a stall (the lowest time
    // when it never stood still): silence counts from here at the earliest.
    std::int64_t ResumedAt() const { return m_resumedAt; }

    // When a report at lastSign counts for expiry: no earlier than the
    // console's resumption.
    std::int64_t SilentSince(std::int64_t lastSign) const
    {
        return lastSign > m_resumedAt ? lastSign : m_resumedAt;
    }

private:
    std::int64_t m_lastBeat;
    std::int64_t m_resumedAt = std::numeric_limits<std::int64_t>::min();
};
