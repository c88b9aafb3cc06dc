/*
 * Opens a replay file read-only and indexes it, either whole or for one focused session. If the
 * file cannot be opened, the index keeps Ok false and carries the file's error text. StateAt
 * rebuilds one moment from the index's marks and from the few chunks that can hold positions in
 * the kPlayerLifetimeMs before it. It reads them through the same QFile the index was built from.
 */
#include "services/ReplayPlayback.h"

#include "protocol/ReplayFileReader.h"

#include <QHash>

#include <algorithm>

ReplayPlayback::ReplayPlayback(const QString& path) : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_index.Error = m_file.errorString();
        return;
    }
    m_index = ReplayIndex::Build(m_file);
}

ReplayPlayback::ReplayPlayback(const QString& path, const ReplayFocus& focus) : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_index.Error = m_file.errorString();
        return;
    }
    m_index = ReplayIndex::BuildFor(m_file, focus);
}

// Marks are in time order, so the last stage mark at or before timeMs sets the stage and area
// shown.
ContentSnapshot ReplayPlayback::StateAt(const ReplaySessionInfo& session, std::int64_t timeMs)
{
    ContentSnapshot snapshot;
    snapshot.ContentName = session.ContentName;
    TeamSnapshot team;
    team.Id = session.TeamId;
    team.TeamName = session.TeamName;
    for (const ReplayMark& mark : session.Marks) {
        if (mark.TimeMs > timeMs) {
            break;
        }
        if (mark.Kind == ReplayEventKind::Stage) {
            // The text is split at the first " / ". For "Level 2 / Hall" this gives stage "Level
            // 2" and area "Hall"; text without the separator leaves the area empty.
            const qsizetype split = mark.Text.indexOf(QStringLiteral(" / "));
            team.CurStage = split < 0 ? mark.Text : mark.Text.left(split);
            team.CurArea = split < 0 ? QString() : mark.Text.mid(split + 3);
        }
    }

    struct Seen
    {
        std::int64_t timeMs = 0;
        ReplayPosition position;
    };
    QHash<std::uint32_t, Seen> seen;
    const std::int64_t from = timeMs - kPlayerLifetimeMs;
    const QList<ReplayChunkRef>& chunks = m_index.Chunks;
    // Starts at the first chunk that can end within the window. For timeMs 10000 the window begins
    // at 7000, and the loop stops at the first chunk starting after 10000.
    auto chunk = std::lower_bound(chunks.cbegin(), chunks.cend(), from,
                                  [](const ReplayChunkRef& ref, std::int64_t t) { return ref.LastMs < t; });
    ReplayFileReader reader(m_file);
    QList<ReplayEvent> events;
    for (; chunk != chunks.cend() && chunk->FirstMs <= timeMs; ++chunk) {
        if (!reader.ReadAt(chunk->Offset, events)) {
            break;
        }
        for (const ReplayEvent& event : std::as_const(events)) {
            if (event.Session != session.Number || event.Kind != ReplayEventKind::Positions ||
                event.TimeMs < from || event.TimeMs > timeMs) {
                continue;
            }
            for (const ReplayPosition& position : event.Positions) {
                // Events are read in file order, so a later sighting of a slot replaces an earlier
                // one and each player keeps their latest position in the window.
                seen.insert(position.Slot, Seen{event.TimeMs, position});
            }
        }
    }
    QList<std::uint32_t> slots = seen.keys();
    // Slots are sorted so players are listed in the same order at every moment.
    std::sort(slots.begin(), slots.end());
    for (const std::uint32_t slot : std::as_const(slots)) {
        const ReplayPosition& p = seen.value(slot).position;
        PlayerSnapshot player;
        // A slot without a Player event gets an empty id and nick but is still shown at its
        // position.
        const ReplayPlayerInfo info = session.Players.value(slot);
        player.Id = info.Id;
        player.PlayerNick = info.Nick;
        player.HasPosition = true;
        // Coordinates are stored as integers and divided by 1000 to get the snapshot's float
        // values.
        player.X = static_cast<float>(p.X) / 1000.0f;
        player.Y = static_cast<float>(p.Y) / 1000.0f;
        player.Z = static_cast<float>(p.Z) / 1000.0f;
        team.Players.append(player);
    }
    snapshot.Teams.append(team);
    return snapshot;
}
