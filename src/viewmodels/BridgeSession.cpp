/*
 * Connects to the bridge server and throttles its snapshot frames. The constructor routes the
 * bridge client's frames to m_processingContext, an unparented object that may be moved to the
 * processing thread, while connection changes are queued to this object's thread. Each snapshot
 * frame is decoded and stored as the latest under m_throttleLock. It is then either processed at
 * once or left to a single delayed update, so processing runs at most once per kProcessIntervalMs,
 * and processed snapshots are announced through a queued call on this object's thread. The shared
 * m_alive flag, cleared by the destructor on the processing thread, keeps queued frames and
 * delayed updates from reaching a destroyed session.
 */
#include "viewmodels/BridgeSession.h"

#include "protocol/BoundedExcerpt.h"
#include "protocol/SyncMessageCodec.h"
#include "services/IBridgeServerService.h"
#include "services/ILogService.h"
#include "services/ISettingsService.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <coroutine>
#include <exception>
#include <typeinfo>

#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace {

// A steady clock, so the throttle is not thrown off when the wall clock is changed.
std::int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The error's type and message, so that a log reader can tell a malformed
// snapshot from any other failure.
QString DescribeError(const std::exception& error)
{
    QString type = QString::fromLatin1(typeid(error).name());
#if defined(__GNUG__)
    int status = 0;
    // On GCC-compatible compilers the mangled name is made readable. __cxa_demangle returns a
    // malloc'd buffer, which is freed below; on failure the raw typeid name stays.
    char* demangled = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        type = QString::fromLatin1(demangled);
    }
    std::free(demangled);
#endif
    return type + QStringLiteral(": ") + BoundedExcerpt(QByteArrayView(error.what()));
}

// Waits on a precise single-shot timer, a child of owner: a coarse timer may
// fire 5 % early, ending the 5 s retry pause at 4.75 s. The wait also ends
// when owner goes, so a connection loop outlived by its session finishes
// (it finds its session gone) instead of staying suspended for ever.
class PreciseDelay
{
public:
    PreciseDelay(QObject* owner, std::chrono::milliseconds delay) : m_owner(owner), m_delay(delay) {}

    // Never ready: every co_await suspends and resumes only from the timer's timeout or its
    // destruction.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        auto* timer = new QTimer(m_owner);
        timer->setObjectName(QStringLiteral("bridge connection loop"));
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(true);
        // The timer is a child of m_owner, so it dies with the owner. One of two connections
        // resumes the coroutine: timeout after the delay, or destroyed when the owner goes first.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, awaiting] {
            // Nothing else may resume this wait once it has ended.
            QObject::disconnect(timer, nullptr, nullptr, nullptr);
            timer->deleteLater();
            awaiting.resume();
        });
        // This connection has no context object, so it fires however the timer is destroyed; the
        // timeout handler removes it before deleteLater, so the wait is resumed only once.
        QObject::connect(timer, &QObject::destroyed, [awaiting] { awaiting.resume(); });
        timer->start(m_delay);
    }
    void await_resume() const noexcept {}

private:
    QObject* m_owner;
    std::chrono::milliseconds m_delay;
};

} // namespace

BridgeSession::BridgeSession(IBridgeServerService& bridge, ISettingsService& settings, ILogService& log,
                             Options options, QObject* parent)
    : QObject(parent), m_bridge(bridge), m_settings(settings), m_log(log),
      m_clock(options.Clock ? std::move(options.Clock) : MonotonicClock(&SteadyMilliseconds)),
      m_retry(options.Retry), m_processingContext(new QObject)
{
    // m_processingContext is made without a parent, since an object with a parent cannot be moved
    // to another thread; the destructor deletes it itself.
    if (options.ProcessingThread) {
        m_processingContext->moveToThread(options.ProcessingThread);
    }
    if (options.Scheduler) {
        m_scheduler = std::move(options.Scheduler);
    } else {
        QObject* context = m_processingContext;
        // The default scheduler's timer uses the processing context, so delayed updates run on the
        // processing thread and are dropped if that context is deleted first.
        m_scheduler = [context](std::int64_t delayMs, std::function<void()> action) {
            QTimer::singleShot(std::chrono::milliseconds(delayMs), Qt::PreciseTimer, context,
                               std::move(action));
        };
    }

    // With the processing context as receiver, frames are handled on its thread. alive is captured
    // as a shared_ptr copy, so the check still works after this object is gone.
    connect(&m_bridge, &IBridgeServerService::OnMessageReceived, m_processingContext,
            [this, alive = m_alive](const MessageInfo& message) {
                if (*alive) {
                    OnBridgeMessageReceived(message);
                }
            });
    // Queued even when emitted on this thread, so IsConnected changes a turn of the event loop
    // later; the retry loop allows for this with ConnectedCheckDelay.
    connect(
        &m_bridge, &IBridgeServerService::OnConnected, this, [this] { SetIsConnected(true); },
        Qt::QueuedConnection);
    connect(
        &m_bridge, &IBridgeServerService::OnDisconnected, this, [this] { SetIsConnected(false); },
        Qt::QueuedConnection);
}

BridgeSession::~BridgeSession()
{
    // After these two disconnects, no new frames or connection changes can be queued to either
    // receiver.
    disconnect(&m_bridge, nullptr, this, nullptr);
    QObject* context = m_processingContext;
    disconnect(&m_bridge, nullptr, context, nullptr);
    // Frames and delayed updates run on the processing thread and call into
    // this object: mark it gone there, after whatever runs there now.
    if (context->thread() == QThread::currentThread() || !context->thread()->isRunning()) {
        *m_alive = false;
        delete context;
    } else {
        // BlockingQueuedConnection waits until the processing thread has run the flag change, so
        // any frame or update running there now has finished. It is used only when that thread is
        // another one and is running, because a blocking call to the current thread, or to a
        // stopped one, would never return.
        QMetaObject::invokeMethod(
            context, [alive = m_alive] { *alive = false; }, Qt::BlockingQueuedConnection);
        context->deleteLater();
    }
}

QCoro::Task<void> BridgeSession::ConnectToBridgeServerWithRetry()
{
    // self turns null when the session is destroyed; every resumption checks it before touching
    // members.
    QPointer<BridgeSession> self(this);
    PreciseDelay initialWait(this, m_retry.InitialDelay);
    co_await initialWait;
    // Loops until m_isConnected is set by the queued OnConnected handler. With the default
    // timings: a 2 s initial wait, then a connect attempt, a 1 s check, a 5 s pause, and again.
    while (self && !m_isConnected) {
        const ContentControlSetting* setting = m_settings.Setting();
        // There is no setting yet, so the loop waits one retry pause and looks again instead of
        // giving up.
        if (!setting) {
            PreciseDelay settingsWait(this, m_retry.RetryDelay);
            co_await settingsWait;
            continue;
        }
        const QString ip = setting->BridgeServerIP;
        const int port = setting->BridgeServerPort;
        try {
            m_log.Log(QStringLiteral("Connecting to bridge server ") + ip + QLatin1Char(':') +
                      QString::number(port) + QStringLiteral("..."));
            // Named task: GCC 12 mishandles temporaries inside a co_await expression.
            auto connecting = m_bridge.Connect(ip, port);
            co_await std::move(connecting);
            if (!self) {
                co_return;
            }
            // A completed Connect is not enough: the queued connected notice needs time to set
            // m_isConnected before it is checked.
            PreciseDelay checkWait(this, m_retry.ConnectedCheckDelay);
            co_await checkWait;
            if (!self) {
                co_return;
            }
            if (m_isConnected) {
                m_log.Log(QStringLiteral("Bridge server connected successfully"));
                co_return;
            }
        } catch (const std::exception& error) {
            // The session may have gone while Connect was pending; then nothing is logged.
            if (!self) {
                co_return;
            }
            m_log.LogError(QStringLiteral("Failed to connect to bridge server: ") +
                           QString::fromUtf8(error.what()));
        }
        m_log.LogWarning(QStringLiteral("Retrying connection in ") + QString::number(kRetryDelaySeconds) +
                         QStringLiteral(" seconds..."));
        PreciseDelay retryWait(this, m_retry.RetryDelay);
        co_await retryWait;
    }
}

std::shared_ptr<const SyncContentData> BridgeSession::LatestSnapshot() const
{
    // The pointer is written on the processing thread and read from any thread, so the lock guards
    // the shared_ptr itself; the snapshot it points to is never modified.
    std::lock_guard lock(m_throttleLock);
    return m_latestSnapshot;
}

void BridgeSession::SetIsConnected(bool value)
{
    if (m_isConnected == value) {
        return;
    }
    m_isConnected = value;
    Q_EMIT IsConnectedChanged(value);
}

void BridgeSession::OnBridgeMessageReceived(const MessageInfo& message)
{
    // Only snapshot frames, with id kSnapshotMessageId, are handled; all others are dropped
    // without a log.
    if (message.MessageId != kSnapshotMessageId) {
        return;
    }
    std::shared_ptr<const SyncContentData> processed;
    try {
        std::shared_ptr<const SyncContentData> snapshot =
            SyncMessageCodec::DecodeShared<SyncContentData>(message.Body, *m_snapshotArenas);
        // A null or team-less snapshot is logged and not kept, so LatestSnapshot still returns the
        // previous accepted one.
        if (!snapshot || snapshot->teams().empty()) {
            m_log.LogError(QStringLiteral("Content data is null or teams are empty"));
            return;
        }
        std::lock_guard lock(m_throttleLock);
        m_latestSnapshot = snapshot;
        const std::int64_t now = m_clock();
        // With kProcessIntervalMs at 100 and the last processing at 1000, a frame at 1040
        // schedules an update 60 ms later. Frames at 1060 and 1080 only replace m_latestSnapshot,
        // and the update at 1100 processes the newest one. m_lastProcessMs starts at 0, so the
        // first frame is processed at once when the clock reads at least 100.
        const std::int64_t sinceLast = now - m_lastProcessMs;
        if (sinceLast >= kProcessIntervalMs) {
            m_lastProcessMs = now;
            ProcessBridgeData(snapshot);
            processed = std::move(snapshot);
        } else if (!m_updatePending) {
            m_updatePending = true;
            ScheduleDelayedBridgeUpdate(kProcessIntervalMs - sinceLast);
        }
    } catch (const std::exception& error) {
        // Decode failures and processing failures both end here; the error's type tells them apart
        // in the log.
        m_log.LogError(QStringLiteral("RPC_B2OSyncContent error: ") + DescribeError(error));
        return;
    }
    // The announcement is made after the lock scope has ended.
    if (processed) {
        Announce(std::move(processed));
    }
}

void BridgeSession::ScheduleDelayedBridgeUpdate(std::int64_t delayMs)
{
    m_scheduler(delayMs, [this, alive = m_alive] {
        if (*alive) {
            RunDelayedBridgeUpdate();
        }
    });
}

void BridgeSession::RunDelayedBridgeUpdate()
{
    std::shared_ptr<const SyncContentData> snapshot;
    try {
        std::lock_guard lock(m_throttleLock);
        // The flag is cleared first, so the next early frame may schedule another update. The time
        // is taken now, so the next interval counts from this processing.
        m_updatePending = false;
        m_lastProcessMs = m_clock();
        snapshot = m_latestSnapshot;
        if (snapshot) {
            ProcessBridgeData(snapshot);
        }
    } catch (const std::exception&) {
        // A failure drops this update and announces nothing.
        return;
    }
    if (snapshot) {
        Announce(std::move(snapshot));
    }
}

void BridgeSession::ProcessBridgeData(const std::shared_ptr<const SyncContentData>& snapshot)
{
    // Content analysis runs before team tracking, both under the caller's lock.
    AnalyzeContent(*snapshot);
    UpdateTeamInfo(*snapshot);
}

void BridgeSession::AnalyzeContent(const SyncContentData& snapshot)
{
    const QString name = QString::fromStdString(snapshot.contentname());
    // A cached config ends the lookup. Otherwise loading is tried on every snapshot, so a config
    // added later is picked up; only the error log is limited to once per name.
    if (m_contentConfigs.contains(name)) {
        return;
    }
    if (std::optional<ContentExportData> config = m_settings.LoadContentConfig(name)) {
        m_contentConfigs.insert(name, std::move(*config));
        return;
    }
    if (m_missingContentConfigs.contains(name)) {
        return;
    }
    m_missingContentConfigs.append(name);
    m_log.LogError(QStringLiteral("Error: Failed to load local content config for: ") + BoundedExcerpt(name));
}

void BridgeSession::UpdateTeamInfo(const SyncContentData& snapshot)
{
    for (const SyncTeamData& team : snapshot.teams()) {
        // Teams without players are neither tracked nor logged.
        if (team.players().empty()) {
            continue;
        }
        const QString id = QString::fromStdString(team.id());
        const QString teamName = QString::fromStdString(team.teamname());
        // Progress is the stage and the area joined by '-'; for example, stage 2 and area B give
        // 2-B.
        const QString progress = QString::fromStdString(team.curstage()) + QLatin1Char('-') +
                                 QString::fromStdString(team.curarea());
        // The first sighting of a team logs its progress. After that only a change is logged, with
        // the old and new values, and then stored.
        const auto stored = m_teamProgress.find(id);
        if (stored == m_teamProgress.end()) {
            m_teamProgress.insert(id, progress);
            m_log.LogWarning(QStringLiteral("Team: ") + BoundedExcerpt(id) + QStringLiteral(", ") +
                             BoundedExcerpt(teamName) + QStringLiteral(", first progress: ") +
                             BoundedExcerpt(progress));
        } else if (*stored != progress) {
            m_log.LogWarning(QStringLiteral("Team: ") + BoundedExcerpt(id) + QStringLiteral(", ") +
                             BoundedExcerpt(teamName) + QStringLiteral(", progress from: ") +
                             BoundedExcerpt(*stored) + QStringLiteral(", to: ") + BoundedExcerpt(progress));
            *stored = progress;
        }
    }
}

void BridgeSession::Announce(std::shared_ptr<const SyncContentData> snapshot)
{
    // Queued to this object's thread, so SnapshotProcessed is always raised there. The lambda
    // holds the snapshot until it is delivered, and Qt drops the call if this object is destroyed
    // first.
    QMetaObject::invokeMethod(
        this, [this, snapshot = std::move(snapshot)] { Q_EMIT SnapshotProcessed(snapshot); },
        Qt::QueuedConnection);
}
