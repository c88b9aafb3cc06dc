#pragma once

#include "services/BridgeSnapshotWorker.h"
#include "services/IBridgeSession.h"

#include <QDateTime>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <memory>

class IBridgeServerService;
class ILogService;
class ISettingsService;
class QThread;
class QTimer;

// Connects to the bridge server named in the settings (retrying until the
// first success), follows the connection state, and hands the team list and
// the live map at most one processed snapshot every 100 ms.
//
// This object lives on the UI thread and raises its signals there; the
// snapshots are decoded and throttled by its worker on the bridge thread.
class BridgeSession final : public IBridgeSession
{
    Q_OBJECT
public:
    static constexpr std::int32_t kSnapshotMessageId = BridgeSnapshotWorker::kSnapshotMessageId;
    static constexpr std::int64_t kProcessIntervalMs = BridgeSnapshotWorker::kProcessIntervalMs;
    static constexpr int kRetryDelaySeconds = 5;
    // Snapshots skipped because the window was busy are logged at most this often.
    static constexpr std::int64_t kSkippedReportIntervalMs = 10'000;
    // A snapshot this much older than the last processed one describes no
    // team still listed (a silent team leaves after 10 s); it is let go.
    static constexpr std::chrono::milliseconds kSnapshotLifetime{11'000};
    // How long the warning stays after the last snapshot frame that could
    // not be decoded: a bridge sending them ten times a second keeps it on.
    static constexpr std::chrono::milliseconds kUndecodableWarningTime{5'000};

    using MonotonicClock = BridgeSnapshotWorker::MonotonicClock;
    using DelayScheduler = BridgeSnapshotWorker::DelayScheduler;
    // Local time for the "since when" of the connection state; tests pass a fake.
    using WallClock = std::function<QDateTime()>;

    struct RetryTimings
    {
        std::chrono::milliseconds InitialDelay{2000};
        std::chrono::milliseconds ConnectedCheckDelay{1000};
        std::chrono::milliseconds RetryDelay{kRetryDelaySeconds * 1000};
    };

    struct Options
    {
        // The thread whose frames the worker handles (the bridge client's);
        // null means this object's thread.
        QThread* ProcessingThread = nullptr;
        MonotonicClock Clock;
        // Runs the trailing update on the worker's thread; tests pass a fake.
        DelayScheduler Scheduler;
        RetryTimings Retry;
        WallClock Now;
        std::chrono::milliseconds SnapshotLifetime = kSnapshotLifetime;
        std::chrono::milliseconds UndecodableWarningTime = kUndecodableWarningTime;
    };

    BridgeSession(IBridgeServerService& bridge, ISettingsService& settings, ILogService& log, Options options,
                  QObject* parent = nullptr);
    ~BridgeSession() override;

    QCoro::Task<void> ConnectToBridgeServerWithRetry() override;
    void ApplyBridgeAddress() override;
    bool IsConnected() const override { return m_isConnected; }
    BridgeStatus Status() const override { return m_status; }
    std::shared_ptr<const ContentSnapshot> LatestSnapshot() const override;
    bool HasUndecodableSnapshots() const override { return m_undecodable; }

private:
    void OnSnapshotUndecodable();
    void SetUndecodable(bool value);
    // One connection loop: passes until connected, or until a newer loop
    // (a new address) replaces it. The first pass replaces the bridge
    // client when asked to.
    QCoro::Task<void> RunConnectLoop(quint64 generation, std::chrono::milliseconds firstWait,
                                     bool replaceClient);
    void OnBridgeConnected();
    void OnBridgeDisconnected();
    void SetIsConnected(bool value);
    void SetStatus(BridgeLinkState state, const QString& address, bool restartSince);
    void DeliverWaitingSnapshot();
    void ReleaseStaleSnapshot();
    static QString FormatAddress(const QString& ip, int port);

    IBridgeServerService& m_bridge;
    ISettingsService& m_settings;
    ILogService& m_log;
    MonotonicClock m_clock;
    WallClock m_now;
    RetryTimings m_retry;
    std::shared_ptr<BridgeSnapshotWorker::Exchange> m_exchange;
    QPointer<BridgeSnapshotWorker> m_worker;
    // Restarted by every processed snapshot; when it ends, the snapshot kept
    // for team selection is let go, so a burst of huge snapshots leaves
    // nothing behind once its teams are gone.
    QTimer* m_staleTimer;
    // Ends the undecodable warning once such frames stop coming.
    QTimer* m_undecodableTimer;
    bool m_undecodable = false;
    bool m_isConnected = false;
    BridgeStatus m_status;
    // The address the running loop connects to; empty until its first pass.
    QString m_addressInUse;
    // Raised by every new loop; a loop whose number is no longer current ends.
    quint64 m_loopGeneration = 0;
    // Set when the client is replaced, until the bridge client says so: the
    // old client's events still queued until then are stale.
    bool m_awaitingReplacement = false;
    quint64 m_skippedSinceReport = 0;
    std::int64_t m_lastSkippedReportMs = 0;
};
