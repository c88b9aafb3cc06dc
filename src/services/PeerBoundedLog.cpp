/*
 * Wraps ILogService with a PeerLogLimiter: each Log call first reports windows that have ended,
 * then asks the limiter whether this peer's line may pass. When a line is held back, one
 * single-shot timer on the context object is armed for the earliest window end, so the count is
 * written even if the peer falls silent; the timer re-arms itself while windows with lines left
 * out remain.
 */
#include "services/PeerBoundedLog.h"

#include "protocol/BoundedExcerpt.h"
#include "services/ILogService.h"

#include <QTimer>

#include <algorithm>

PeerBoundedLog::PeerBoundedLog(ILogService& log, QObject* context, PeerLogLimiter::Options options,
                               PeerLogLimiter::Clock clock)
    : m_log(log), m_context(context), m_clock(clock), m_limiter(options, std::move(clock))
{
}

void PeerBoundedLog::Log(Level level, const QString& peer, const QString& message)
{
    // Taking ended windows first lets a peer whose window has ended open a new one; otherwise
    // Admit would count this line into the old window.
    LogEnded();
    if (!m_limiter.Admit(peer)) {
        ScheduleEnd();
        return;
    }
    switch (level) {
    case Level::Info:
        m_log.Log(message);
        break;
    case Level::Warning:
        m_log.LogWarning(message);
        break;
    case Level::Error:
        m_log.LogError(message);
        break;
    }
}

void PeerBoundedLog::LogEnded()
{
    const PeerLogLimiter::Options& limits = m_limiter.Limits();
    // The window is rounded up to whole seconds, at least 1: 10000 ms gives 10, 1500 ms gives 2,
    // 200 ms gives 1.
    const qint64 seconds = std::max<qint64>(1, (limits.Window.count() + 999) / 1000);
    for (const PeerLogLimiter::LeftOut& ended : m_limiter.TakeEnded()) {
        m_log.LogWarning(QStringLiteral("%1 more lines about %2 left out of the log (at most %3 every %4 s)")
                             .arg(ended.Count)
                             .arg(BoundedExcerpt(ended.Peer))
                             .arg(limits.LinesPerWindow)
                             .arg(seconds));
    }
}

void PeerBoundedLog::ScheduleEnd()
{
    // At most one timer runs; without a live context no timer is armed and counts are written on
    // the next Log call.
    if (m_endScheduled || !m_context) {
        return;
    }
    const auto end = m_limiter.NextEnd();
    if (!end) {
        return;
    }
    m_endScheduled = true;
    // An end already past waits zero; rounding up keeps the timer from firing before the end, when
    // TakeEnded would find the window still open.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
        std::max(std::chrono::steady_clock::duration::zero(),
                 *end - (m_clock ? m_clock() : std::chrono::steady_clock::now())));
    QTimer::singleShot(wait, m_context.data(), [this] {
        m_endScheduled = false;
        LogEnded();
        ScheduleEnd();
    });
}
