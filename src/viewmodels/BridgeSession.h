#pragma once

#include "messages.pb.h"
#include "models/ContentExportData.h"
#include "protocol/ArenaPool.h"
#include "protocol/MessageInfo.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <qcorotask.h>

class IBridgeServerService;
class ILogService;
class ISettingsService;
class QThread;

// The bridge half of the main window's state: connects to the bridge server
// named in the settings (retrying until the first success), follows the
// connection state, and turns the stream of content snapshots into at most
// one processed snapshot every 100 ms for the team list and the live map.
//
// Snapshots are decoded and throttled on the processing thread (the thread
// the bridge client raises its frames on); IsConnected and the
// SnapshotProcessed announcement live on this object's (the UI) thread.
class BridgeSession final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::int32_t kSnapshotMessageId = 501;
    static constexpr std::int64_t kProcessIntervalMs = 100;
    static constexpr int kRetryDelaySeconds = 5;

    // Monotonic milliseconds; tests pass a fake.
    using MonotonicClock = std::function<std::int64_t()>;
    // Runs action once, delayMs later, on the processing thread; tests pass a fake.
    using DelayScheduler = std::function<void(std::int64_t delayMs, std::function<void()> action)>;

    struct RetryTimings
    {
        std::chrono::milliseconds InitialDelay{2000};
        std::chrono::milliseconds ConnectedCheckDelay{1000};
        std::chrono::milliseconds RetryDelay{kRetryDelaySeconds * 1000};
    };

    struct Options
    {
        // Where snapshots are handled; null means this object's thread.
        QThread* ProcessingThread = nullptr;
        MonotonicClock Clock;
        DelayScheduler Scheduler;
        RetryTimings Retry;
    };

    BridgeSession(IBridgeServerService& bridge, ISettingsService& settings, ILogService& log, Options options,
                  QObject* parent = nullptr);
    ~BridgeSession() override;

    // Tries to connect until the first success; later drops are repaired by
    // the bridge client itself. Started once, not awaited.
    QCoro::Task<void> ConnectToBridgeServerWithRetry();

    bool IsConnected() const { return m_isConnected; }
    // The newest accepted snapshot, or null; replaced, never modified.
    std::shared_ptr<const SyncContentData> LatestSnapshot() const;

    // Handler of the bridge client's frames; public so that a caller on the
    // processing thread can feed frames directly.
    void OnBridgeMessageReceived(const MessageInfo& message);

Q_SIGNALS:
    void IsConnectedChanged(bool isConnected);
    // Raised on this object's thread with each processed snapshot.
    void SnapshotProcessed(std::shared_ptr<const SyncContentData> snapshot);

private:
    void SetIsConnected(bool value);
    void ScheduleDelayedBridgeUpdate(std::int64_t delayMs);
    void RunDelayedBridgeUpdate();
    // Both called with m_throttleLock held.
    void ProcessBridgeData(const std::shared_ptr<const SyncContentData>& snapshot);
    void AnalyzeContent(const SyncContentData& snapshot);
    void UpdateTeamInfo(const SyncContentData& snapshot);
    void Announce(std::shared_ptr<const SyncContentData> snapshot);

    IBridgeServerService& m_bridge;
    ISettingsService& m_settings;
    ILogService& m_log;
    MonotonicClock m_clock;
    DelayScheduler m_scheduler;
    RetryTimings m_retry;
    // Lives on the processing thread; receives the frames and the delayed updates.
    QObject* m_processingContext = nullptr;
    // Cleared on the processing thread when this object goes, so that a
    // delayed update or frame still queued there does nothing.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);

    bool m_isConnected = false;

    // Arenas of decoded snapshots, reused frame after frame.
    std::shared_ptr<ArenaPool> m_snapshotArenas = ArenaPool::Create();

    mutable std::mutex m_throttleLock;
    std::shared_ptr<const SyncContentData> m_latestSnapshot;
    std::int64_t m_lastProcessMs = 0;
    bool m_updatePending = false;
    QHash<QString, ContentExportData> m_contentConfigs;
    QStringList m_missingContentConfigs;
    QHash<QString, QString> m_teamProgress;
};

Q_DECLARE_METATYPE(std::shared_ptr<const SyncContentData>)
