#pragma once

#include "services/PeerLogLimiter.h"

#include <QObject>
#include <QPointer>
#include <QString>

class ILogService;

// Logs the lines that a peer's bad input causes, at most the limiter's share
// per peer and window; once a window with lines left out has ended, one
// warning says how many. That warning is due even when the peer falls
// silent: a single-shot timer on context's thread, the thread that logs
// through this, writes it. Standard output carries the same lines, as it
// echoes the log.
class PeerBoundedLog
{
public:
    enum class Level
    {
        Info,
        Warning,
        Error
    };

    // context: an object of the logging thread that outlives this (its owner).
    PeerBoundedLog(ILogService& log, QObject* context, PeerLogLimiter::Options options = {},
                   PeerLogLimiter::Clock clock = {});

    // Logs message about peer, unless the peer's share of this window is used.
    void Log(Level level, const QString& peer, const QString& message);
    // Writes the counts of the windows that have ended with lines left out.
    void LogEnded();

private:
    void ScheduleEnd();

    ILogService& m_log;
    QPointer<QObject> m_context;
    PeerLogLimiter::Clock m_clock;
    PeerLogLimiter m_limiter;
    bool m_endScheduled = false;
};
