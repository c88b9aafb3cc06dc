#pragma once

#include "concurrency/ArenaPool.h"
#include "concurrency/LatestWinsSlot.h"
#include "models/ContentExportData.h"
#include "models/ContentSnapshot.h"
#include "protocol/MessageInfo.h"
#include "services/PeerBoundedLog.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ILogService;
class ISettingsService;
class ReceivedContentData;

// The bridge session's work on the bridge thread: decodes each snapshot
// frame, keeps the newest, and processes at most one every 100 ms (a later
// one within the interval is processed when it ends): checks once per
// content that its stage export exists, logs every change of a team's
// progress, and hands the processed snapshot to the UI thread. A team id
// reported twice in one snapshot stands for its first team only.
class BridgeSnapshotWorker final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::int32_t kSnapshotMessageId = 501;
    static constexpr std::int64_t kProcessIntervalMs = 100;
    // Snapshot frames that do not decode are announced at most this often.
    static constexpr std::int64_t kUndecodableSignalIntervalMs = 1000;
    // Team ids reported twice in one snapshot are logged once each, up to this many.
    static constexpr qsizetype kMaxReportedDuplicateIds = 100;

    // Monotonic milliseconds; tests pass a fake.
    using MonotonicClock = std::function<std::int64_t()>;
    // Runs action once, delayMs later, on this worker's thread; tests pass a fake.
    using DelayScheduler = std::function<void(std::int64_t delayMs, std::function<void()> action)>;

    // What the worker shares with its session on the UI thread.
    struct Exchange
    {
        // The newest accepted snapshot as decoded, and the plain record last
        // made of one (with the decoded snapshot it came from), so that
        // each snapshot is turned into a record once.
        mutable std::mutex lock;
        std::shared_ptr<const ReceivedContentData> latest;
        std::shared_ptr<const ReceivedContentData> recordFrom;
        std::shared_ptr<const ContentSnapshot> record;
        // Processed snapshots on their way to the UI thread.
        LatestWinsSlot<std::shared_ptr<const ContentSnapshot>> handover;
    };

    BridgeSnapshotWorker(ISettingsService& settings, ILogService& log, std::shared_ptr<Exchange> exchange,
                         MonotonicClock clock, DelayScheduler scheduler = {});
    ~BridgeSnapshotWorker() override;

    // Handler of the bridge client's frames, on this worker's thread.
    void OnBridgeMessageReceived(const MessageInfo& message);
    // After a silence: lets go of the arenas kept for the next snapshots
    // (sized for the largest one so far) and hands the freed memory back to
    // the system. On this worker's thread.
    void ReleaseArenas();

Q_SIGNALS:
    // The handover slot got a snapshot while it was empty.
    void SnapshotWaiting();
    // A snapshot frame could not be decoded at all (not a SyncContentData);
    // raised at most once per kUndecodableSignalIntervalMs.
    void SnapshotUndecodable();

private:
    void ScheduleDelayedUpdate(std::int64_t delayMs);
    void RunDelayedUpdate();
    void Process(const std::shared_ptr<const ReceivedContentData>& decoded);
    void AnalyzeContent(const ContentSnapshot& snapshot);
    void UpdateTeamInfo(const ContentSnapshot& snapshot);
    void ReportDuplicateTeamId(const QString& id);

    ISettingsService& m_settings;
    ILogService& m_log;
    // A bridge sending undecodable snapshots is logged a few per window.
    PeerBoundedLog m_badSnapshots{m_log, this};
    std::shared_ptr<Exchange> m_exchange;
    MonotonicClock m_clock;
    DelayScheduler m_scheduler;
    // Cleared when this worker goes, so that a delayed update still
    // scheduled by a test's scheduler does nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    // Arenas of decoded snapshots, reused frame after frame.
    std::shared_ptr<ArenaPool> m_snapshotArenas = ArenaPool::Create();
    std::int64_t m_lastProcessMs = 0;
    std::optional<std::int64_t> m_lastUndecodableSignalMs;
    bool m_updatePending = false;
    QHash<QString, ContentExportData> m_contentConfigs;
    QStringList m_missingContentConfigs;
    QHash<QString, QString> m_teamProgress;
    QSet<QString> m_reportedDuplicateIds;
};
