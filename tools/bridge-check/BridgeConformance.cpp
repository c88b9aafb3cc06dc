/*
 * Judges a bridge's frame stream that the caller feeds in one frame at a time. Every frame is
 * counted by message id, and only frames with the snapshot id are parsed as SyncContentData. Each
 * decoded snapshot is checked team by team, and each team's progress is remembered across
 * snapshots, so frames must be fed in arrival order for the backward checks to mean anything.
 * Every fault is folded into one violation per kind with its count and first example. An optional
 * stage export adds the content-name, stage and area lookups and the order checks.
 */
#include "BridgeConformance.h"

#include "messages.pb.h"

namespace {

// Examples quote the bridge's own text; keep them to one readable line.
constexpr qsizetype kMaxExampleChars = 160;

// Cuts long text to 160 characters and appends the byte count. For example, a 200-byte ASCII name
// becomes its first 160 characters followed by "… (200 bytes)".
QString Text(const std::string& utf8)
{
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (text.size() > kMaxExampleChars) {
        text = text.left(kMaxExampleChars) + QStringLiteral("… (%1 bytes)").arg(utf8.size());
    }
    return text;
}

// Whitespace-only text counts as blank, so an id of a single space is treated as empty.
bool IsBlank(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().isEmpty();
}

// The content id a command for this team would carry: the team's own, or
// the first player's that is not blank.
bool HasCommandContentId(const SyncTeamData& team)
{
    if (!IsBlank(team.contentid())) {
        return true;
    }
    for (const SyncPlayerData& player : team.players()) {
        if (!IsBlank(player.contentid())) {
            return true;
        }
    }
    return false;
}

} // namespace

BridgeConformance::BridgeConformance(std::optional<ContentExportData> stages) : m_stages(std::move(stages)) {}

void BridgeConformance::OnFrame(const MessageInfo& frame, Clock::time_point at)
{
    // Every frame is counted before the id check, so heartbeats and other ids also appear in
    // FramesById.
    ++m_frames;
    ++m_framesById[frame.MessageId];
    if (frame.MessageId != kSnapshotMessageId) {
        return;
    }
    SyncContentData content;
    // An empty body is rejected before parsing because a protobuf message parses successfully from
    // zero bytes and would otherwise pass as an empty snapshot.
    if (frame.Body.isEmpty() ||
        !content.ParseFromArray(frame.Body.constData(), static_cast<int>(frame.Body.size()))) {
        ++m_snapshotsFailed;
        const QString error = frame.Body.isEmpty()
                                  ? QStringLiteral("empty body")
                                  : QStringLiteral("not a SyncContentData (%1 bytes)").arg(frame.Body.size());
        // Only the first decode error is kept; later ones only raise the count.
        if (m_firstDecodeError.isEmpty()) {
            m_firstDecodeError = error;
        }
        Count(QStringLiteral("snapshot that does not decode"), error);
        return;
    }
    ++m_snapshotsDecoded;
    // The first time is set once; the last one moves with every decoded snapshot, and together
    // they give the rate.
    if (!m_firstSnapshotAt) {
        m_firstSnapshotAt = at;
    }
    m_lastSnapshotAt = at;
    CheckSnapshot(content);
}

void BridgeConformance::OnFramingError(const QString& error)
{
    Count(QStringLiteral("stream that cannot be cut into frames"), error.left(kMaxExampleChars));
}

double BridgeConformance::SnapshotRate() const
{
    // The rate counts intervals, not snapshots: 11 snapshots 100 ms apart give 10 over 1.0 s,
    // which is 10.0. Fewer than two snapshots, or all at one instant, give 0.
    if (!m_firstSnapshotAt || m_snapshotsDecoded < 2) {
        return 0.0;
    }
    const double seconds = std::chrono::duration<double>(m_lastSnapshotAt - *m_firstSnapshotAt).count();
    return seconds > 0.0 ? static_cast<double>(m_snapshotsDecoded - 1) / seconds : 0.0;
}

QList<BridgeConformance::Violation> BridgeConformance::Violations() const
{
    return m_violations;
}

QString BridgeConformance::NoSnapshotReason() const
{
    // Checked from most to least informative: anything decoded, then no frames at all, then no
    // snapshot-id frames, then only failed snapshots.
    if (m_snapshotsDecoded > 0) {
        return {};
    }
    if (m_frames == 0) {
        return QStringLiteral("no snapshot decoded: the bridge accepted the connection but sent nothing");
    }
    if (m_snapshotsFailed == 0) {
        return QStringLiteral("no snapshot decoded: the bridge sent %1 frame(s), none with message id %2")
            .arg(m_frames)
            .arg(kSnapshotMessageId);
    }
    return QStringLiteral("no snapshot decoded: all %1 snapshot frame(s) failed to decode")
        .arg(m_snapshotsFailed);
}

void BridgeConformance::CheckSnapshot(const SyncContentData& content)
{
    // The name is compared only with an export, a non-blank snapshot name and a non-empty export
    // name.
    if (m_stages && !IsBlank(content.contentname()) && Text(content.contentname()) != m_stages->ContentName &&
        !m_stages->ContentName.isEmpty()) {
        Count(QStringLiteral("content name differs from the stage export"),
              Text(content.contentname()) + QStringLiteral(" vs ") + m_stages->ContentName);
    }
    QSet<QString> idsInSnapshot;
    for (const SyncTeamData& team : content.teams()) {
        const QString id = Text(team.id());
        // A team with a blank id is reported and then skipped entirely, so it is never keyed or
        // tracked for progress.
        if (IsBlank(team.id())) {
            Count(QStringLiteral("team with an empty ID"),
                  QStringLiteral("team \"%1\"").arg(Text(team.teamname())));
            continue;
        }
        // A duplicate is counted but still checked; its progress is then compared with the earlier
        // team of the same id in the same snapshot.
        if (idsInSnapshot.contains(id)) {
            Count(QStringLiteral("team ID twice in one snapshot"), id);
        }
        idsInSnapshot.insert(id);
        // A content id is required only when the team has players to command.
        if (team.players_size() > 0 && !HasCommandContentId(team)) {
            Count(QStringLiteral("players whose ContentID cannot be resolved"),
                  QStringLiteral("team %1: %2 players, no ContentID on the team or any player")
                      .arg(id)
                      .arg(team.players_size()));
        }
        for (const SyncPlayerData& player : team.players()) {
            if (IsBlank(player.id())) {
                Count(QStringLiteral("player with an empty ID"),
                      QStringLiteral("team %1, player \"%2\"").arg(id, Text(player.playernick())));
            }
        }

        // The orders stay -1 unless the lookups find the stage and area, and -1 later turns off
        // the order comparison.
        Progress now;
        now.spanTime = team.spantime();
        if (m_stages) {
            const QString stageName = Text(team.curstage());
            const QString areaName = Text(team.curarea());
            // The area is looked up only inside a stage that was found, and empty stage or area
            // names are never reported as missing.
            if (const StageExportData* stage = FindStage(stageName)) {
                now.stageOrder = stage->Order;
                if (const StageAreaExportData* area = FindArea(*stage, areaName)) {
                    now.areaOrder = area->Order;
                } else if (!areaName.isEmpty()) {
                    Count(QStringLiteral("area missing from the stage export"),
                          id + QStringLiteral(": ") + stageName + QLatin1Char('-') + areaName);
                }
            } else if (!stageName.isEmpty()) {
                Count(QStringLiteral("stage missing from the stage export"),
                      id + QStringLiteral(": ") + stageName);
            }
        }
        // Compared with the same team's previous entry. A SpanTime drop and an order drop can both
        // count in one snapshot under the same kind.
        if (const auto last = m_lastProgress.constFind(id); last != m_lastProgress.constEnd()) {
            if (now.spanTime < last->spanTime) {
                Count(
                    QStringLiteral("progress going backwards"),
                    QStringLiteral("%1: SpanTime %2 after %3").arg(id).arg(now.spanTime).arg(last->spanTime));
            }
            const bool known = now.stageOrder >= 0 && last->stageOrder >= 0;
            const bool areaKnown = known && now.areaOrder >= 0 && last->areaOrder >= 0;
            // Stage order decides first, and area order is compared only within the same stage.
            // For example, Stage2-A (order 1) followed by Stage1-B (order 0) goes backwards even
            // though area B comes after A.
            if (known &&
                (now.stageOrder < last->stageOrder ||
                 (now.stageOrder == last->stageOrder && areaKnown && now.areaOrder < last->areaOrder))) {
                Count(
                    QStringLiteral("progress going backwards"),
                    QStringLiteral("%1: back to %2-%3").arg(id, Text(team.curstage()), Text(team.curarea())));
            }
        }
        // Replaces the earlier entry, so the next comparison is always with the latest snapshot.
        m_lastProgress.insert(id, now);
    }
}

void BridgeConformance::Count(const QString& kind, const QString& example)
{
    // Linear search by kind; the example passed with a repeat is dropped, keeping the first.
    for (Violation& violation : m_violations) {
        if (violation.kind == kind) {
            ++violation.count;
            return;
        }
    }
    m_violations.append(Violation{kind, 1, example});
}

const StageExportData* BridgeConformance::FindStage(const QString& name) const
{
    // Needs m_stages to be set. The first stage with a matching name wins, and the pointer points
    // into m_stages, so it stays valid only while the export is unchanged.
    for (const StageExportData& stage : m_stages->StageList) {
        if (stage.StageName == name) {
            return &stage;
        }
    }
    return nullptr;
}

const StageAreaExportData* BridgeConformance::FindArea(const StageExportData& stage, const QString& name)
{
    for (const StageAreaExportData& area : stage.AreaList) {
        if (area.AreaName == name) {
            return &area;
        }
    }
    return nullptr;
}
