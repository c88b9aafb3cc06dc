/*
 * Polls the allocator's free total on a timer and, once it has risen kReturnAboveBytes above the
 * lowest total seen, hands the free memory back on a pool thread.
 */
#include "platform/FreedMemoryWatch.h"

#include <QThreadPool>

#include <algorithm>

FreedMemoryWatch::FreedMemoryWatch(QObject* parent)
    : FreedMemoryWatch({&FreedMemoryHeld, &ReturnFreedMemory}, kCheckInterval, parent)
{
}

FreedMemoryWatch::FreedMemoryWatch(Allocator allocator, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), m_allocator(std::move(allocator))
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &FreedMemoryWatch::Check);
    m_timer.start();
}

bool FreedMemoryWatch::Check()
{
    const std::size_t held = m_allocator.held();
    // After the min, m_lowest never exceeds held, so the subtraction cannot wrap; since m_lowest
    // starts at 0, the first hand-back comes at 16 MiB free: 20 MiB held gives 20 − 0 ≥ 16.
    m_lowest = std::min(m_lowest, held);
    if (held - m_lowest < kReturnAboveBytes) {
        return false;
    }
    // Handing back leaves the total as it is: from here on it is the lowest.
    m_lowest = held;
    QThreadPool::globalInstance()->start(m_allocator.giveBack);
    return true;
}
