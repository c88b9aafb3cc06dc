#pragma once

#include "platform/FreedMemory.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <functional>

// Hands the memory the allocator holds free back to the system once a burst
// is over (huge bridge snapshots, a thousand teams with long names leaving),
// whichever thread freed it and whether or not the bridge still sends, so
// that the console returns to its resting size.
//
// The allocator's free total counts memory handed back before as well, so a
// high total alone says nothing. What can be resident is what was freed since
// the total was last at its lowest: the watch hands memory back when the
// total rose kReturnAboveBytes above the lowest it saw since it last did. A
// steady stream, which reuses what it frees, leaves the total where it is and
// costs no hand-back.
class FreedMemoryWatch final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCheckInterval{5000};
    static constexpr std::size_t kReturnAboveBytes = 16 * 1024 * 1024;

    struct Allocator
    {
        std::function<std::size_t()> held;
        // Runs on a pool thread: the walk over free memory takes a while
        // after a large burst, and only the heap being walked waits for it.
        std::function<void()> giveBack;
    };

    // The C library's allocator, checked every kCheckInterval.
    explicit FreedMemoryWatch(QObject* parent = nullptr);
    // Checks every interval on this object's thread, from construction on.
    FreedMemoryWatch(Allocator allocator, std::chrono::milliseconds interval, QObject* parent = nullptr);

    // One check, as the timer runs it: returns whether memory is handed back.
    bool Check();

private:
    Allocator m_allocator;
    std::size_t m_lowest = 0; // the lowest free total seen since the last hand-back
    QTimer m_timer;
};
