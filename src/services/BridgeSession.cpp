/*
 * Drives connection loops through IBridgeServerService and follows its connect and disconnect
 * events, mirroring them into IsConnected and a BridgeStatus made of the state, the address and
 * the time it began. It also hands on snapshots that a BridgeSnapshotWorker decodes. The worker
 * and this object share an Exchange that holds a lock, the latest raw data, a record converted
 * from it together with its source, and a handover slot. Each connection loop carries a generation
 * number, and raising m_loopGeneration makes an older loop end at its next check. Two single-shot
 * timers let go of stale snapshots and end the undecodable warning.
 */
#include "services/BridgeSession.h"

#include "concurrency/NetworkThread.h"
#include "concurrency/PreciseDelay.h"
#include "protocol/BoundedExcerpt.h"
#include "protocol/ContentSnapshotCodec.h"
#include "services/IBridgeServerService.h"
#include "services/ILogService.h"
#include "services/ISettingsService.h"
#include "sync_received.pb.h"

#include <QThread>
#include <QTimer>

#include <utility>

namespace {

// The default monotonic clock. It is used for the skipped-snapshot report interval and is also
// given to the worker.
std::int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

BridgeSession::BridgeSession(IBridgeServerService& bridge, ISettingsService& settings, ILogService& log,
                             Options options, QObject* parent)
    : IBridgeSession(parent), m_bridge(bridge), m_settings(settings), m_log(log),
      m_clock(options.Clock ? std::move(options.Clock) : MonotonicClock(&SteadyMilliseconds)),
      m_now(options.Now ? std::move(options.Now) : WallClock(&QDateTime::currentDateTime)),
      m_retry(options.Retry), m_exchange(std::make_shared<BridgeSnapshotWorker::Exchange>()),
      m_staleTimer(new QTimer(this)), m_undecodableTimer(new QTimer(this))
{
    // Restarted by every undecodable frame. Frames arriving every 100 ms keep restarting a 5 s
    // timer, so the warning stays on until they stop.
    m_undecodableTimer->setSingleShot(true);
    m_undecodableTimer->setInterval(options.UndecodableWarningTime);
    connect(m_undecodableTimer, &QTimer::timeout, this, [this] { SetUndecodable(false); });
    m_staleTimer->setSingleShot(true);
    m_staleTimer->setInterval(options.SnapshotLifetime);
    connect(m_staleTimer, &QTimer::timeout, this, &BridgeSession::ReleaseStaleSnapshot);
    qRegisterMetaType<BridgeStatus>();
    m_status.Since = m_now();
    // Shows the configured address even before any loop has run.
    if (const ContentControlSetting* setting = m_settings.Setting()) {
        m_status.Address = FormatAddress(setting->BridgeServerIP, setting->BridgeServerPort);
    }
    // The worker shares this object's exchange and clock.
    m_worker = new BridgeSnapshotWorker(settings, log, m_exchange, m_clock, std::move(options.Scheduler));
    // Without a processing thread, the worker stays on this object's thread.
    if (options.ProcessingThread) {
        m_worker->moveToThread(options.ProcessingThread);
    }
    // Frames are handled where the client raises them (the bridge thread).
    connect(&m_bridge, &IBridgeServerService::OnMessageReceived, m_worker.data(),
            &BridgeSnapshotWorker::OnBridgeMessageReceived);
    connect(m_worker.data(), &BridgeSnapshotWorker::SnapshotWaiting, this,
            &BridgeSession::DeliverWaitingSnapshot, Qt::QueuedConnection);
    connect(m_worker.data(), &BridgeSnapshotWorker::SnapshotUndecodable, this,
            &BridgeSession::OnSnapshotUndecodable, Qt::QueuedConnection);
    connect(&m_bridge, &IBridgeServerService::OnConnected, this, &BridgeSession::OnBridgeConnected,
            Qt::QueuedConnection);
    connect(&m_bridge, &IBridgeServerService::OnDisconnected, this, &BridgeSession::OnBridgeDisconnected,
            Qt::QueuedConnection);
    // Queued like the connection events, so events the old client raised before ClientReplaced are
    // handled, and ignored, before this clears the flag.
    connect(
        &m_bridge, &IBridgeServerService::OnClientReplaced, this, [this] { m_awaitingReplacement = false; },
        Qt::QueuedConnection);
}

BridgeSession::~BridgeSession()
{
    DeleteOnItsThread(m_worker.data());
}

// Runs the current generation's loop after the initial delay, using a plain Connect.
QCoro::Task<void> BridgeSession::ConnectToBridgeServerWithRetry()
{
    // Named task: GCC 12 mishandles temporaries inside a co_await expression.
    auto loop = RunConnectLoop(m_loopGeneration, m_retry.InitialDelay, false);
    co_await std::move(loop);
}

void BridgeSession::ApplyBridgeAddress()
{
    const ContentControlSetting* setting = m_settings.Setting();
    if (!setting) {
        return;
    }
    const QString ip = setting->BridgeServerIP;
    const int port = setting->BridgeServerPort;
    const QString address = FormatAddress(ip, port);
    // While m_addressInUse is empty, only the shown address is updated; Since is kept unchanged.
    if (m_addressInUse.isEmpty()) {
        // No loop has tried an address yet; its first pass reads the settings.
        if (!m_isConnected) {
            SetStatus(m_status.State, address, false);
        }
        return;
    }
    if (address == m_addressInUse) {
        return;
    }
    m_log.Log(QStringLiteral("Bridge server address changed to ") + BoundedExcerpt(address) +
              QStringLiteral(", reconnecting"));
    // The old client's events still on their way are about the old address.
    m_awaitingReplacement = true;
    m_addressInUse = address;
    Q_EMIT AddressReplaced(address);
    // Raising the generation makes the previous loop return at its next current() check. The new
    // loop starts at once and replaces the client on its first pass.
    SetIsConnected(false);
    SetStatus(BridgeLinkState::Connecting, address, true);
    RunConnectLoop(++m_loopGeneration, std::chrono::milliseconds(0), true);
}

QCoro::Task<void> BridgeSession::RunConnectLoop(quint64 generation, std::chrono::milliseconds firstWait,
                                                bool replaceClient)
{
    // The session may be destroyed during any co_await, so current() tests the pointer before it
    // reads m_loopGeneration.
    QPointer<BridgeSession> self(this);
    const auto current = [&self, this, generation] { return self && m_loopGeneration == generation; };
    // ApplyBridgeAddress passes zero, so no delay is awaited.
    if (firstWait.count() > 0) {
        PreciseDelay initialWait(this, firstWait, QStringLiteral("bridge connection loop"));
        co_await initialWait;
    }
    while (current() && !m_isConnected) {
        const ContentControlSetting* setting = m_settings.Setting();
        // When there are no settings yet, the loop waits one retry delay and reads them again.
        if (!setting) {
            PreciseDelay settingsWait(this, m_retry.RetryDelay, QStringLiteral("bridge connection loop"));
            co_await settingsWait;
            continue;
        }
        const QString ip = setting->BridgeServerIP;
        const int port = setting->BridgeServerPort;
        // The settings are read again on every pass, so a changed setting is used on the next
        // retry.
        m_addressInUse = FormatAddress(ip, port);
        if (m_status.State != BridgeLinkState::Connected) {
            SetStatus(m_status.State, m_addressInUse, false);
        }
        try {
            m_log.Log(QStringLiteral("Connecting to bridge server ") + ip + QLatin1Char(':') +
                      QString::number(port) + QStringLiteral("..."));
            // Named task: GCC 12 mishandles temporaries inside a co_await expression.
            auto connecting = replaceClient ? m_bridge.Reconnect(ip, port) : m_bridge.Connect(ip, port);
            // After a failed attempt the worker has disposed of its client, so a plain Connect
            // makes a new one. If a client still exists, the worker's Connect reports success at
            // once, and the connected check below decides what happens next.
            replaceClient = false;
            co_await std::move(connecting);
            if (!current()) {
                co_return;
            }
            // The connect task can end before the queued Connected event reaches
            // OnBridgeConnected, so m_isConnected is tested only after this wait.
            PreciseDelay checkWait(this, m_retry.ConnectedCheckDelay,
                                   QStringLiteral("bridge connection loop"));
            co_await checkWait;
            if (!current()) {
                co_return;
            }
            // If the session is still not connected, the loop falls through to the retry wait.
            if (m_isConnected) {
                m_log.Log(QStringLiteral("Bridge server connected successfully"));
                co_return;
            }
        } catch (const std::exception& error) {
            // A newer loop replaced the client this attempt was made with.
            if (!current()) {
                // A superseded attempt ends quietly. This covers one that failed with "client
                // disposed" because a Reconnect replaced its client.
                co_return;
            }
            m_log.LogError(QStringLiteral("Failed to connect to bridge server: ") +
                           QString::fromUtf8(error.what()));
        }
        m_log.LogWarning(QStringLiteral("Retrying connection in ") + QString::number(kRetryDelaySeconds) +
                         QStringLiteral(" seconds..."));
        PreciseDelay retryWait(this, m_retry.RetryDelay, QStringLiteral("bridge connection loop"));
        co_await retryWait;
    }
}

// Converts the raw data into a record at most once per data object. The stored record is reused
// for as long as latest is still the pointer it was made from, and two null pointers return null.
std::shared_ptr<const ContentSnapshot> BridgeSession::LatestSnapshot() const
{
    std::shared_ptr<const ReceivedContentData> latest;
    {
        std::lock_guard lock(m_exchange->lock);
        if (m_exchange->latest == m_exchange->recordFrom) {
            return m_exchange->record;
        }
        latest = m_exchange->latest;
    }
    // Newer than the last processed one (it waits for the end of the 100 ms
    // interval): made into a record here, once.
    auto record = std::make_shared<const ContentSnapshot>(ContentSnapshotCodec::ToSnapshot(*latest));
    std::lock_guard lock(m_exchange->lock);
    if (m_exchange->latest == latest) {
        m_exchange->recordFrom = latest;
        m_exchange->record = record;
    }
    return record;
}

void BridgeSession::OnBridgeConnected()
{
    // Events from the client being replaced are ignored.
    if (m_awaitingReplacement) {
        return;
    }
    SetIsConnected(true);
    // Since restarts only when the state was not already Connected.
    SetStatus(BridgeLinkState::Connected, m_status.Address, m_status.State != BridgeLinkState::Connected);
}

void BridgeSession::OnSnapshotUndecodable()
{
    m_undecodableTimer->start();
    SetUndecodable(true);
}

void BridgeSession::SetUndecodable(bool value)
{
    if (m_undecodable == value) {
        return;
    }
    m_undecodable = value;
    Q_EMIT UndecodableSnapshotsChanged(value);
}

void BridgeSession::OnBridgeDisconnected()
{
    if (m_awaitingReplacement) {
        return;
    }
    // What the lost connection sent says nothing about the next one.
    m_undecodableTimer->stop();
    SetUndecodable(false);
    SetIsConnected(false);
    // Only a connection that was established becomes Lost; a drop while still Connecting leaves
    // the status as it was.
    if (m_status.State == BridgeLinkState::Connected) {
        SetStatus(BridgeLinkState::Lost, m_status.Address, true);
    }
}

void BridgeSession::SetIsConnected(bool value)
{
    if (m_isConnected == value) {
        return;
    }
    m_isConnected = value;
    Q_EMIT IsConnectedChanged(value);
}

void BridgeSession::SetStatus(BridgeLinkState state, const QString& address, bool restartSince)
{
    // Since is kept unless restartSince is set, and no signal is raised when BridgeStatus's
    // equality finds nothing changed.
    BridgeStatus status{state, address, restartSince ? m_now() : m_status.Since};
    if (status == m_status) {
        return;
    }
    m_status = std::move(status);
    Q_EMIT StatusChanged(m_status);
}

QString BridgeSession::FormatAddress(const QString& ip, int port)
{
    // For example, "host" and 7000 give "host:7000".
    return ip + QLatin1Char(':') + QString::number(port);
}

void BridgeSession::DeliverWaitingSnapshot()
{
    std::optional<std::shared_ptr<const ContentSnapshot>> snapshot = m_exchange->handover.Take();
    m_skippedSinceReport += m_exchange->handover.TakeSkippedCount();
    // The skipped counts add up, and they are logged at most once every 10 s. A first report is
    // made at a clock of 3000; skips at 8000 are held because only 5000 ms have passed; at 13000
    // the sum of both is logged and the counter resets.
    if (m_skippedSinceReport > 0) {
        const std::int64_t now = m_clock();
        if (m_lastSkippedReportMs == 0 || now - m_lastSkippedReportMs >= kSkippedReportIntervalMs) {
            m_log.LogWarning(QStringLiteral("Bridge snapshots skipped while the window was busy: ") +
                             QString::number(m_skippedSinceReport));
            m_skippedSinceReport = 0;
            m_lastSkippedReportMs = now;
        }
    }
    // Only a real snapshot restarts the stale timer and reaches listeners.
    if (snapshot && *snapshot) {
        m_staleTimer->start();
        Q_EMIT SnapshotProcessed(std::move(*snapshot));
    }
}

void BridgeSession::ReleaseStaleSnapshot()
{
    std::shared_ptr<const ReceivedContentData> latest;
    std::shared_ptr<const ReceivedContentData> recordFrom;
    std::shared_ptr<const ContentSnapshot> record;
    {
        std::lock_guard lock(m_exchange->lock);
        // All three are swapped out under the lock, so the worker and LatestSnapshot from then on
        // see an empty exchange.
        latest = std::exchange(m_exchange->latest, nullptr);
        recordFrom = std::exchange(m_exchange->recordFrom, nullptr);
        record = std::exchange(m_exchange->record, nullptr);
    }
    // When nothing was held, there is nothing to free and the worker is not disturbed.
    if (!latest && !record) {
        return;
    }
    // Freed here, outside the lock; then the worker lets go of its arenas
    // and hands the memory back to the system: a burst of huge snapshots
    // would otherwise stay in the process for good.
    latest.reset();
    recordFrom.reset();
    record.reset();
    if (m_worker) {
        // The QPointer is copied into the lambda and tested again on the worker's thread, because
        // the worker may be deleted before the post runs.
        PostTo(m_worker.data(), [worker = m_worker] {
            if (worker) {
                worker->ReleaseArenas();
            }
        });
    }
}
