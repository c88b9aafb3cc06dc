/*
 * Decodes the bridge's snapshot frames and throttles how often they are processed. Each frame that
 * decodes with teams becomes the Exchange's latest. It is processed at once when 100 ms have
 * passed since the last processing. Otherwise one delayed update is scheduled for the rest of the
 * interval, and it processes whatever is latest by then. Processing builds a ContentSnapshot
 * record, loads each content's config once, logs team progress changes and puts the record in the
 * handover slot. The Exchange's mutex guards latest, recordFrom and record, which the session also
 * reaches through the shared Exchange.
 */
#include "services/BridgeSnapshotWorker.h"

#include "platform/FreedMemory.h"
#include "protocol/BoundedExcerpt.h"
#include "protocol/ContentSnapshotCodec.h"
#include "protocol/SyncMessageCodec.h"
#include "services/ILogService.h"
#include "services/ISettingsService.h"
#include "sync_received.pb.h"

#include <QTimer>

#include <chrono>
#include <exception>
#include <typeinfo>

#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace {

// The error's type and message, so that a log reader can tell a malformed
// snapshot from any other failure.
QString DescribeError(const std::exception& error)
{
    // The raw typeid name is the fallback; under GNU compilers the demangled name replaces it only
    // when demangling succeeds.
    QString type = QString::fromLatin1(typeid(error).name());
#if defined(__GNUG__)
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, which is why it is released with free below; free
    // on null does nothing.
    char* demangled = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        type = QString::fromLatin1(demangled);
    }
    std::free(demangled);
#endif
    return type + QStringLiteral(": ") + BoundedExcerpt(QByteArrayView(error.what()));
}

// The bridge server is the one peer whose snapshots this worker reads.
const QString kBridgePeer = QStringLiteral("the bridge server");

} // namespace

BridgeSnapshotWorker::BridgeSnapshotWorker(ISettingsService& settings, ILogService& log,
                                           std::shared_ptr<Exchange> exchange, MonotonicClock clock,
                                           DelayScheduler scheduler)
    : m_settings(settings), m_log(log), m_exchange(std::move(exchange)), m_clock(std::move(clock)),
      m_scheduler(std::move(scheduler))
{
    // The default timer takes this worker as its context object, so Qt drops a pending single shot
    // if the worker is destroyed first.
    if (!m_scheduler) {
        // Precise: a coarse timer may end the 100 ms interval 5 ms early.
        m_scheduler = [this](std::int64_t delayMs, std::function<void()> action) {
            QTimer::singleShot(std::chrono::milliseconds(delayMs), Qt::PreciseTimer, this, std::move(action));
        };
    }
}

// Each pending delayed-update lambda holds a copy of this flag and checks it before touching the
// worker.
BridgeSnapshotWorker::~BridgeSnapshotWorker()
{
    *m_alive = false;
}

void BridgeSnapshotWorker::OnBridgeMessageReceived(const MessageInfo& message)
{
    // Frames with any other id are not snapshots and are ignored here.
    if (message.MessageId != kSnapshotMessageId) {
        return;
    }
    try {
        // Decoding draws on the reused arena pool; ReleaseArenas swaps in a fresh pool for later
        // frames.
        std::shared_ptr<const ReceivedContentData> decoded =
            ContentSnapshotCodec::Decode(message.Body, *m_snapshotArenas);
        // A null or teamless result is rejected before it can replace latest, so the previous good
        // snapshot stays in the Exchange.
        if (!decoded || ContentSnapshotCodec::HasNoTeams(*decoded)) {
            m_badSnapshots.Log(PeerBoundedLog::Level::Error, kBridgePeer,
                               QStringLiteral("Content data is null or teams are empty"));
            return;
        }
        {
            std::lock_guard lock(m_exchange->lock);
            m_exchange->latest = decoded;
        }
        const std::int64_t now = m_clock();
        // Example: last processed at 1000 and a frame at 1040 gives sinceLast 40, so an update is
        // scheduled 60 ms later unless one is pending; a frame at 1100 or later is processed at
        // once. With m_lastProcessMs starting at 0, the first frame is immediate once the clock
        // reads 100 or more.
        const std::int64_t sinceLast = now - m_lastProcessMs;
        if (sinceLast >= kProcessIntervalMs) {
            m_lastProcessMs = now;
            Process(decoded);
        } else if (!m_updatePending) {
            m_updatePending = true;
            ScheduleDelayedUpdate(kProcessIntervalMs - sinceLast);
        }
    } catch (const SyncMessageCodec::ParseError& error) {
        m_log.LogError(QStringLiteral("RPC_B2OSyncContent error: ") + DescribeError(error));
        const std::int64_t now = m_clock();
        // The first undecodable frame always signals; later ones at most once per
        // kUndecodableSignalIntervalMs. Example: failures at 0, 400 and 1000 ms signal at 0 and
        // 1000, while each one is still logged.
        if (!m_lastUndecodableSignalMs || now - *m_lastUndecodableSignalMs >= kUndecodableSignalIntervalMs) {
            m_lastUndecodableSignalMs = now;
            Q_EMIT SnapshotUndecodable();
        }
    } catch (const std::exception& error) {
        // Other failures go through the peer-bounded log instead of the plain log and raise no
        // signal.
        m_badSnapshots.Log(PeerBoundedLog::Level::Error, kBridgePeer,
                           QStringLiteral("RPC_B2OSyncContent error: ") + DescribeError(error));
    }
}

void BridgeSnapshotWorker::ReleaseArenas()
{
    // Arenas still held by a snapshot go with it; the others go now.
    m_snapshotArenas = ArenaPool::Create();
    // Runs after the pool is replaced, so memory freed by dropping it can be handed back.
    ReturnFreedMemory();
}

void BridgeSnapshotWorker::ScheduleDelayedUpdate(std::int64_t delayMs)
{
    // The lambda captures its own copy of the alive flag, so the check still works after the
    // worker is gone.
    m_scheduler(delayMs, [this, alive = m_alive] {
        if (*alive) {
            RunDelayedUpdate();
        }
    });
}

void BridgeSnapshotWorker::RunDelayedUpdate()
{
    try {
        // Cleared and timestamped before processing, so even if processing throws, later frames
        // can schedule again and the interval counts from this run.
        m_updatePending = false;
        m_lastProcessMs = m_clock();
        std::shared_ptr<const ReceivedContentData> latest;
        {
            std::lock_guard lock(m_exchange->lock);
            latest = m_exchange->latest;
        }
        if (latest) {
            Process(latest);
        }
    } catch (const std::exception&) {
        // The delayed update is best effort; the next snapshot tries again.
    }
}

void BridgeSnapshotWorker::Process(const std::shared_ptr<const ReceivedContentData>& decoded)
{
    std::shared_ptr<const ContentSnapshot> snapshot;
    {
        std::lock_guard lock(m_exchange->lock);
        // Compared by identity: a record is rebuilt only when decoded is a different object from
        // the one last converted.
        if (m_exchange->recordFrom == decoded) {
            snapshot = m_exchange->record;
        }
    }
    if (!snapshot) {
        // Conversion runs outside the lock; the lock is retaken only to publish recordFrom and
        // record together.
        snapshot = std::make_shared<const ContentSnapshot>(ContentSnapshotCodec::ToSnapshot(*decoded));
        std::lock_guard lock(m_exchange->lock);
        m_exchange->recordFrom = decoded;
        m_exchange->record = snapshot;
    }
    AnalyzeContent(*snapshot);
    UpdateTeamInfo(*snapshot);
    // By the signal's contract Put reports a previously empty slot, so the UI is signalled once
    // while later snapshots replace the waiting one.
    if (m_exchange->handover.Put(std::move(snapshot))) {
        Q_EMIT SnapshotWaiting();
    }
}

void BridgeSnapshotWorker::AnalyzeContent(const ContentSnapshot& snapshot)
{
    const QString& name = snapshot.ContentName;
    // Loaded configs are cached by content name and never reloaded.
    if (m_contentConfigs.contains(name)) {
        return;
    }
    if (std::optional<ContentExportData> config = m_settings.LoadContentConfig(name)) {
        m_contentConfigs.insert(name, std::move(*config));
        return;
    }
    // A missing config is looked up again on every snapshot, but its error is logged only the
    // first time for each name.
    if (m_missingContentConfigs.contains(name)) {
        return;
    }
    m_missingContentConfigs.append(name);
    m_log.LogError(QStringLiteral("Error: Failed to load local content config for: ") + BoundedExcerpt(name));
}

void BridgeSnapshotWorker::UpdateTeamInfo(const ContentSnapshot& snapshot)
{
    // seen lives for one snapshot, while m_teamProgress persists across snapshots.
    QSet<QString> seen;
    seen.reserve(snapshot.Teams.size());
    for (const TeamSnapshot& team : snapshot.Teams) {
        // The first team reported under an id is that team for the whole
        // console (progress log, card, detail); later ones are ignored.
        if (seen.contains(team.Id)) {
            ReportDuplicateTeamId(team.Id);
            continue;
        }
        seen.insert(team.Id);
        // Teams without players are skipped, so their progress is neither stored nor logged.
        if (team.Players.isEmpty()) {
            continue;
        }
        // E.g. CurStage "3" and CurArea "2" give "3-2"; a line is logged on first sight and on
        // each change, not on repeats.
        const QString progress = team.CurStage + QLatin1Char('-') + team.CurArea;
        const auto stored = m_teamProgress.find(team.Id);
        if (stored == m_teamProgress.end()) {
            m_teamProgress.insert(team.Id, progress);
            m_log.LogWarning(QStringLiteral("Team: ") + BoundedExcerpt(team.Id) + QStringLiteral(", ") +
                             BoundedExcerpt(team.TeamName) + QStringLiteral(", first progress: ") +
                             BoundedExcerpt(progress));
        } else if (*stored != progress) {
            m_log.LogWarning(QStringLiteral("Team: ") + BoundedExcerpt(team.Id) + QStringLiteral(", ") +
                             BoundedExcerpt(team.TeamName) + QStringLiteral(", progress from: ") +
                             BoundedExcerpt(*stored) + QStringLiteral(", to: ") + BoundedExcerpt(progress));
            *stored = progress;
        }
    }
}

void BridgeSnapshotWorker::ReportDuplicateTeamId(const QString& id)
{
    // The set is never cleared: each id is logged once, and after 100 distinct ids nothing more is
    // logged.
    if (m_reportedDuplicateIds.contains(id) || m_reportedDuplicateIds.size() >= kMaxReportedDuplicateIds) {
        return;
    }
    m_reportedDuplicateIds.insert(id);
    m_log.LogWarning(
        QStringLiteral("Team id reported more than once in a snapshot, only the first is shown: ") +
        BoundedExcerpt(id));
}
