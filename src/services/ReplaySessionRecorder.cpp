/*
 * Keeps the open sessions by team id and appends replay events to one list that the worker drains
 * with TakeEvents. OnSnapshot only stores the newest snapshot; Sample consumes it, opening
 * sessions and recording players, positions and stage changes through Follow, then ends sessions
 * that were closed or silent too long. Commands and alerts carry an open session's number.
 * OpenSessionsPreamble rebuilds start, player and stage events for a new file.
 */
#include "services/ReplaySessionRecorder.h"

#include "models/TeamSessionRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rounds to whole millimetres, e.g. 1.25 m gives 1250; NaN or infinity gives 0, and values are
// clamped to ±2e9 mm, inside int32.
std::int32_t Millimetres(float metres)
{
    const double mm = std::round(static_cast<double>(metres) * 1000.0);
    if (!std::isfinite(mm)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(mm, -2.0e9, 2.0e9));
}

// Players with a blank id are told apart by nick; the prefixes keep an id and a nick with the same
// text from sharing a slot.
QString PlayerKey(const PlayerSnapshot& player)
{
    return player.Id.trimmed().isEmpty() ? QStringLiteral("nick:") + player.PlayerNick
                                         : QStringLiteral("id:") + player.Id;
}

} // namespace

ReplayEvent ReplaySessionRecorder::Event(ReplayEventKind kind, std::int64_t nowMs,
                                         std::uint32_t session) const
{
    ReplayEvent event;
    event.Kind = kind;
    event.TimeMs = nowMs;
    event.Session = session;
    return event;
}

void ReplaySessionRecorder::OnSnapshot(std::shared_ptr<const ContentSnapshot> snapshot, std::int64_t nowMs,
                                       const QString& venueMapPath)
{
    // A newer snapshot replaces one not yet sampled; its arrival time, not the sample's time,
    // stamps its events.
    m_pending = std::move(snapshot);
    m_pendingMapPath = venueMapPath;
    m_pendingAtMs = nowMs;
}

void ReplaySessionRecorder::OnCommand(const QString& teamId, int code, const QString& text,
                                      const QString& source, std::int64_t nowMs)
{
    const auto session = m_open.constFind(teamId);
    if (session == m_open.constEnd()) {
        return;
    }
    ReplayEvent event = Event(ReplayEventKind::Command, nowMs, session->number);
    event.Code = code;
    event.Text1 = text;
    event.Text2 = source;
    m_events.append(event);
}

void ReplaySessionRecorder::OnTeamClosed(const QString& teamId, std::int64_t nowMs)
{
    const auto session = m_open.find(teamId);
    if (session != m_open.end()) {
        session->closedMs = nowMs;
    }
}

void ReplaySessionRecorder::OnAlert(const QString& teamId, const QString& subject, const QString& message,
                                    std::int64_t nowMs)
{
    // A team alert needs that team's open session; a venue alert gets session 0 and is kept only
    // while any session is open.
    std::uint32_t number = 0;
    if (!teamId.isEmpty()) {
        const auto session = m_open.constFind(teamId);
        if (session == m_open.constEnd()) {
            return;
        }
        number = session->number;
    } else if (m_open.isEmpty()) {
        return; // no session to replay it with
    }
    ReplayEvent event = Event(ReplayEventKind::Alert, nowMs, number);
    event.Text1 = subject;
    event.Text2 = message;
    m_events.append(event);
}

void ReplaySessionRecorder::OnBattery(const QString& serial, int percent, std::int64_t nowMs)
{
    auto last = m_batteryWritten.find(serial);
    // With the 60 000 ms interval, reports at 0, 30 000 and 61 000 ms record the first and the
    // last.
    if (last != m_batteryWritten.end() && nowMs - *last < kBatteryIntervalMs) {
        return;
    }
    if (last == m_batteryWritten.end()) {
        // New headsets beyond the cap are ignored; known ones keep being recorded.
        if (m_batteryWritten.size() >= kMaxBatteryHeadsets) {
            return;
        }
        last = m_batteryWritten.insert(serial, nowMs);
    }
    *last = nowMs;
    ReplayEvent event = Event(ReplayEventKind::Battery, nowMs, 0);
    event.Text1 = serial;
    event.Value = std::clamp(percent, 0, 100);
    m_events.append(event);
}

bool ReplaySessionRecorder::HasPendingPlayers() const
{
    if (!m_pending) {
        return false;
    }
    return std::any_of(m_pending->Teams.cbegin(), m_pending->Teams.cend(),
                       [](const TeamSnapshot& team) { return !team.Players.isEmpty(); });
}

void ReplaySessionRecorder::Sample(std::int64_t nowMs)
{
    if (m_pending) {
        // The snapshot is taken out, so a Sample without a new one records no positions and only
        // runs the end checks.
        const std::shared_ptr<const ContentSnapshot> snapshot = std::move(m_pending);
        m_pending.reset();
        const std::int64_t seenMs = m_pendingAtMs;
        for (const TeamSnapshot& team : snapshot->Teams) {
            if (team.Players.isEmpty()) {
                continue; // as in the team list: no sign of life
            }
            auto session = m_open.find(team.Id);
            if (session == m_open.end()) {
                if (m_open.size() >= kMaxOpenSessions) {
                    continue;
                }
                Session started;
                started.number = m_nextNumber++;
                started.teamId = team.Id;
                started.teamName = team.TeamName;
                started.contentName = snapshot->ContentName;
                started.venueMapPath = m_pendingMapPath;
                // The session starts when the snapshot arrived, not at this sample.
                started.startedMs = seenMs;
                session = m_open.insert(team.Id, started);
                ReplayEvent start = Event(ReplayEventKind::SessionStart, seenMs, started.number);
                start.Text1 = started.teamId;
                start.Text2 = started.teamName;
                start.Text3 = started.contentName;
                start.Text4 = started.venueMapPath;
                m_events.append(start);
            }
            session->lastSeenMs = seenMs;
            Follow(*session, team, seenMs);
        }
    }

    for (auto session = m_open.begin(); session != m_open.end();) {
        // A closed team ends kClosedTeamMs after the later of its last report and its close:
        // closed at 5 000, last seen 4 800, it ends at the first sample after 6 000.
        const bool closed = session->closedMs >= 0 &&
                            nowMs - std::max(session->lastSeenMs, session->closedMs) > kClosedTeamMs;
        const bool silent = nowMs - session->lastSeenMs > kSilentTeamMs;
        if (!closed && !silent) {
            ++session;
            continue;
        }
        // Events stay in time order in a chunk: the end is stamped now and
        // says in Value when the session was last known to run.
        ReplayEvent end = Event(ReplayEventKind::SessionEnd, nowMs, session->number);
        // Clamped so the recorded end is never later than the event's own time.
        end.Value = std::min(std::max(session->lastSeenMs, session->closedMs), nowMs);
        end.Code = static_cast<int>(closed ? TeamSessionEnd::Closed : TeamSessionEnd::Expired);
        m_events.append(end);
        session = m_open.erase(session);
    }
}

void ReplaySessionRecorder::Follow(Session& session, const TeamSnapshot& team, std::int64_t nowMs)
{
    ReplayEvent positions = Event(ReplayEventKind::Positions, nowMs, session.number);
    for (const PlayerSnapshot& player : team.Players) {
        const QString key = PlayerKey(player);
        // Slots count up from 0 in order of first appearance; each Player event is also kept in
        // session.players for preambles.
        auto slot = session.slots.constFind(key);
        if (slot == session.slots.constEnd()) {
            if (session.slots.size() >= kMaxPlayersPerSession) {
                // A player beyond the cap gets no slot, so neither the join nor the positions are
                // recorded.
                continue;
            }
            slot = session.slots.insert(key, static_cast<std::uint32_t>(session.slots.size()));
            ReplayEvent joined = Event(ReplayEventKind::Player, nowMs, session.number);
            joined.Slot = *slot;
            joined.Text1 = player.Id;
            joined.Text2 = player.PlayerNick;
            session.players.append(joined);
            m_events.append(joined);
        }
        // A player without a position still gets a slot and a Player event.
        if (!player.HasPosition) {
            continue;
        }
        ReplayPosition p{*slot, Millimetres(player.X), Millimetres(player.Y), Millimetres(player.Z)};
        positions.Positions.append(p);
    }
    if (!positions.Positions.isEmpty()) {
        m_events.append(positions);
    }
    // Only a stage or area change writes a Stage event; a SpanTime change alone does not, so span
    // keeps its value from the last change.
    if (team.CurStage != session.stage || team.CurArea != session.area) {
        session.stage = team.CurStage;
        session.area = team.CurArea;
        session.span = team.SpanTime;
        ReplayEvent stage = Event(ReplayEventKind::Stage, nowMs, session.number);
        stage.Text1 = team.CurStage;
        stage.Text2 = team.CurArea;
        stage.Value = team.SpanTime;
        m_events.append(stage);
    }
}

void ReplaySessionRecorder::EndAll(std::int64_t nowMs, int endCode)
{
    // Every open session ends at nowMs with the given code; the pending snapshot is dropped so a
    // later Sample cannot reopen sessions from it.
    for (const Session& session : std::as_const(m_open)) {
        ReplayEvent end = Event(ReplayEventKind::SessionEnd, nowMs, session.number);
        end.Value = nowMs;
        end.Code = endCode;
        m_events.append(end);
    }
    m_open.clear();
    m_pending.reset();
}

QList<ReplayEvent> ReplaySessionRecorder::TakeEvents()
{
    QList<ReplayEvent> events;
    events.swap(m_events);
    return events;
}

QList<ReplayEvent> ReplaySessionRecorder::OpenSessionsPreamble(std::int64_t nowMs) const
{
    QList<ReplayEvent> events;
    for (const Session& session : m_open) {
        ReplayEvent start = Event(ReplayEventKind::SessionStart, nowMs, session.number);
        start.Text1 = session.teamId;
        start.Text2 = session.teamName;
        start.Text3 = session.contentName;
        start.Text4 = session.venueMapPath;
        // The session began earlier, in another file: Value says when.
        start.Value = session.startedMs;
        events.append(start);
        // Players are repeated in slot order at the new time so the new file can map slots to
        // players.
        for (ReplayEvent player : session.players) {
            player.TimeMs = nowMs;
            events.append(player);
        }
        // No Stage event while neither stage nor area is known.
        if (!session.stage.isEmpty() || !session.area.isEmpty()) {
            ReplayEvent stage = Event(ReplayEventKind::Stage, nowMs, session.number);
            stage.Text1 = session.stage;
            stage.Text2 = session.area;
            stage.Value = session.span;
            events.append(stage);
        }
    }
    return events;
}

void ReplaySessionRecorder::ContinueNumbersAfter(std::uint32_t lastUsed)
{
    // Numbering never moves back: next 3 and lastUsed 7 gives 8; lastUsed 1 keeps 3.
    m_nextNumber = std::max(m_nextNumber, lastUsed + 1);
}
