#pragma once

#include <QStringList>

#include <mutex>

// Where the log writer leaves finished lines for the log panel: any thread
// puts, the UI thread takes. It is held by the connection to the log service
// as well as by the panel, so a batch handed over while the panel goes away
// lands here, never in the panel. Bounded: beyond kMaxLines the oldest
// waiting lines are counted and dropped, since the panel keeps fewer.
class LogLineInbox
{
public:
    static constexpr qsizetype kMaxLines = 20'000;

    void Put(const QStringList& lines)
    {
        const std::lock_guard lock(m_lock);
        if (m_closed) {
            return;
        }
        m_lines.append(lines);
        Bound();
    }
    void Put(const QString& line)
    {
        const std::lock_guard lock(m_lock);
        if (m_closed) {
            return;
        }
        m_lines.append(line);
        Bound();
    }
    // The waiting lines, oldest first, and how many were dropped before them.
    QStringList Take(qint64& dropped)
    {
        const std::lock_guard lock(m_lock);
        dropped = std::exchange(m_dropped, 0);
        return std::exchange(m_lines, QStringList());
    }
    // The panel went: later batches are dropped, and what waits is freed.
    void Close()
    {
        const std::lock_guard lock(m_lock);
        m_closed = true;
        m_lines = QStringList();
    }
    qsizetype Waiting() const
    {
        const std::lock_guard lock(m_lock);
        return m_lines.size();
    }

private:
    void Bound()
    {
        if (m_lines.size() > kMaxLines) {
            const qsizetype extra = m_lines.size() - kMaxLines;
            m_lines.remove(0, extra);
            m_dropped += extra;
        }
    }

    mutable std::mutex m_lock;
    QStringList m_lines;
    qint64 m_dropped = 0;
    bool m_closed = false;
};
