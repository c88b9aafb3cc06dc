/*
 * Turns the bridge snapshots into one history record per team session and writes each record to
 * the session history store. OnSnapshot opens a session the first time a team id with players
 * appears. Follow then gathers the session's distinct players, its stages and its launch match,
 * within fixed caps. A timer on the team list's beat ends sessions using the list's closed and
 * silent lifetimes, measured past console stalls. Finish converts a session into a record, Write
 * appends it asynchronously and signals the outcome, and RecordRunningAtExit hands every remaining
 * session to the store in one call with a timeout.
 */
#include "viewmodels/TeamSessionTracker.h"

#include "flows/TeamLaunchCheck.h"
#include "protocol/BoundedExcerpt.h"
#include "protocol/TeamSessionCsvCodec.h"
#include "services/ILogService.h"
#include "services/ISessionHistoryStore.h"
#include "viewmodels/TeamListViewModel.h"

#include <QTimer>

#include <algorithm>
#include <map>

#include <qcorotask.h>

namespace {

std::int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString Bounded(const QString& text)
{
    // size() counts UTF-16 code units, not characters.
    if (text.size() <= TeamSessionTracker::kMaxTextChars) {
        return text;
    }
    QString kept = text.left(TeamSessionTracker::kMaxTextChars);
    // A cut inside a surrogate pair would leave half a character. The dangling high surrogate is
    // dropped, so the result can be one unit shorter than the limit.
    if (kept.back().isHighSurrogate()) {
        kept.chop(1);
    }
    return kept;
}

// A player as the session counts it: by its id, or by its nickname when it
// has none; a 64-bit hash, so that counting a team of ten thousand costs
// kilobytes, not the players' texts. Seeds tell ids from nicknames.
quint64 PlayerKey(const PlayerSnapshot& player)
{
    constexpr size_t kIdSeed = 0x51D;
    constexpr size_t kNickSeed = 0x41C;
    // A blank or whitespace-only id falls back to the nickname. A non-blank id is hashed as given,
    // untrimmed.
    const bool hasId = !player.Id.trimmed().isEmpty();
    return static_cast<quint64>(hasId ? qHash(QStringView(player.Id), kIdSeed)
                                      : qHash(QStringView(player.PlayerNick), kNickSeed));
}

// Times are written to the second.
QTime ToSecond(const QTime& time)
{
    // Milliseconds are dropped, not rounded: 14:03:59.900 becomes 14:03:59.
    return QTime(time.hour(), time.minute(), time.second());
}

} // namespace

TeamSessionTracker::TeamSessionTracker(ISessionHistoryStore& store, ILaunchParameterRecordService& records,
                                       ILogService& log, Clocks clocks, QObject* parent)
    : QObject(parent), m_store(store), m_records(records), m_log(log), m_clocks(std::move(clocks)),
      m_stall(m_clocks.Monotonic ? m_clocks.Monotonic() : SteadyMilliseconds()), m_timer(new QTimer(this))
{
    if (!m_clocks.Monotonic) {
        m_clocks.Monotonic = &SteadyMilliseconds;
    }
    if (!m_clocks.Wall) {
        // The wall clock supplies only the dates and times that are written. Durations and expiry
        // all use the monotonic clock.
        m_clocks.Wall = [] { return QDateTime::currentDateTime(); };
    }
    // The team list's beat: a session ends when its card leaves the list.
    m_timer->setInterval(TeamListViewModel::kCheckIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &TeamSessionTracker::OnBeat);
    m_timer->start();
}

void TeamSessionTracker::OnSnapshot(const ContentSnapshot& snapshot)
{
    // After RecordRunningAtExit nothing opens or updates a session, so no session starts after the
    // exit records were handed over.
    if (m_exited) {
        return;
    }
    const std::int64_t now = m_clocks.Monotonic();
    for (const TeamSnapshot& team : snapshot.Teams) {
        // As in the team list: a report without players is no sign of life.
        if (team.Players.isEmpty()) {
            continue;
        }
        // Sessions are keyed by the raw team id. Unlike the team list, a second team under the
        // same id in one snapshot is followed too, and adds its players and stages to the same
        // session.
        auto session = m_open.find(team.Id);
        if (session == m_open.end()) {
            // At the cap, a new team is skipped for this snapshot only. It gets a session on a
            // later report once space is free, starting from that report. The warning is logged
            // the first time the cap is hit.
            if (m_open.size() >= kMaxOpenSessions) {
                if (!m_capWarned) {
                    m_capWarned = true;
                    m_log.LogWarning(
                        QStringLiteral("Session history: more than %1 teams at once; further teams "
                                       "are not recorded until some have ended")
                            .arg(kMaxOpenSessions));
                }
                continue;
            }
            OpenSession started;
            started.teamId = Bounded(team.Id);
            started.teamName = Bounded(team.TeamName);
            started.contentName = Bounded(snapshot.ContentName);
            // The sequence orders sessions by when they began. Ended sessions are written in that
            // order.
            started.sequence = m_nextSequence++;
            started.startedAt = now;
            started.startedAtLocal = m_clocks.Wall();
            // The map key is the raw id, although teamId holds the bounded copy.
            session = m_open.insert(team.Id, started);
        }
        // Every report with players moves the last sign of life forward, including reports after
        // the team was closed.
        session->lastSeenAt = now;
        Follow(*session, snapshot, team);
    }
}

void TeamSessionTracker::Follow(OpenSession& session, const ContentSnapshot& snapshot,
                                const TeamSnapshot& team)
{
    for (const PlayerSnapshot& player : team.Players) {
        const quint64 key = PlayerKey(player);
        // A player already counted is skipped by key, so a team reported on every beat costs one
        // lookup per player.
        if (session.playerKeys.contains(key)) {
            continue;
        }
        // The break stops counting for the rest of this report. Players already known are still
        // skipped above, and the warning is given once per session.
        if (session.playerKeys.size() >= kMaxPlayersCounted) {
            if (!session.playerCapWarned) {
                session.playerCapWarned = true;
                m_log.LogWarning(QStringLiteral("Session history: team %1 has more than %2 players; its "
                                                "player count stops there")
                                     .arg(BoundedExcerpt(session.teamId))
                                     .arg(kMaxPlayersCounted));
            }
            break;
        }
        session.playerKeys.insert(key);
        // Names are listed only up to the codec's item cap. Players past it are counted but not
        // named, and Finish reports them as MorePlayerNames.
        if (session.playerNames.size() < TeamSessionCsvCodec::kMaxListItems) {
            // A blank nickname shows the id instead.
            const QString& shown = player.PlayerNick.trimmed().isEmpty() ? player.Id : player.PlayerNick;
            session.playerNames.append(TeamSessionCsvCodec::ListItem(shown));
        }
    }

    const QString stage = TeamSessionCsvCodec::ListItem(team.CurStage);
    // Only a change of stage is considered, and a stage is listed once. Example: the stages A, B,
    // A produce the list A, B.
    if (!stage.isEmpty() && stage != session.currentStage) {
        session.currentStage = stage;
        if (!session.stages.contains(stage) && !session.stagesNotListed.contains(stage)) {
            if (session.stages.size() < TeamSessionCsvCodec::kMaxListItems) {
                session.stages.append(stage);
            } else if (session.stagesNotListed.size() < kMaxStagesCounted) {
                session.stagesNotListed.insert(stage);
            }
        }
    }

    // Once false, the match stays false and is no longer checked, so a single mismatched report
    // marks the whole session.
    if (session.matched) {
        session.matched = TeamLaunchCheck(m_records).IsMatched(snapshot, team);
    }
}

void TeamSessionTracker::OnTeamClosed(const QString& teamId)
{
    const auto session = m_open.find(teamId);
    if (session != m_open.end()) {
        // An id with no open session is ignored. Closing the same team again moves its close time
        // forward.
        session->closedAt = m_clocks.Monotonic();
    }
}

void TeamSessionTracker::OnBeat()
{
    // The beat is noted before the check, so a stall that has just ended is known when silence is
    // measured.
    m_stall.Beat(m_clocks.Monotonic());
    CheckTimerTick();
}

void TeamSessionTracker::CheckTimerTick()
{
    const std::int64_t now = m_clocks.Monotonic();
    // Sessions ending on one beat are written in the order they began.
    std::map<std::uint64_t, TeamSessionRecord> ended;
    for (auto session = m_open.begin(); session != m_open.end();) {
        // The later of the last report and the close time. A team that was closed and then
        // reported again ends at its last report.
        const std::int64_t lastSign = std::max(session->lastSeenAt, session->closedAt.value_or(0));
        // The end written is the last sign of the team; whether it has come
        // is judged from the end of a stall of the console at the earliest.
        if (session->closedAt &&
            now - m_stall.SilentSince(lastSign) > TeamListViewModel::kClosedTeamLifetimeMs) {
            // A closed session records its last sign as its end, not the moment it was found to
            // have ended.
            ended.emplace(session->sequence, Finish(*session, TeamSessionEnd::Closed, lastSign, now));
        } else if (now - m_stall.SilentSince(session->lastSeenAt) >
                   TeamListViewModel::kSilentTeamLifetimeMs) {
            ended.emplace(session->sequence,
                          Finish(*session, TeamSessionEnd::Expired, session->lastSeenAt, now));
        } else {
            ++session;
            continue;
        }
        // erase returns the next iterator, so the loop does not advance it a second time.
        session = m_open.erase(session);
    }
    // std::map iterates in ascending sequence, so the records are written in the order their
    // sessions began.
    for (const auto& [sequence, record] : ended) {
        Write(record);
    }
}

void TeamSessionTracker::RecordRunningAtExit()
{
    // The flag is set and the timer stopped first, so neither a late snapshot nor a beat can open
    // or end a session during the flush.
    m_exited = true;
    m_timer->stop();
    const std::int64_t now = m_clocks.Monotonic();
    std::map<std::uint64_t, TeamSessionRecord> running;
    for (const OpenSession& session : std::as_const(m_open)) {
        running.emplace(session.sequence,
                        Finish(session, TeamSessionEnd::RunningAtExit, session.lastSeenAt, now));
    }
    m_open.clear();
    QList<TeamSessionRecord> records;
    for (const auto& [sequence, record] : running) {
        records.append(record);
    }
    if (!records.isEmpty()) {
        // Nothing is written when no session was open. No OnSessionRecorded or
        // OnSessionRecordFailed signal is raised for these records.
        m_store.AppendBeforeExit(records, kExitWriteTimeout);
    }
}

TeamSessionRecord TeamSessionTracker::Finish(const OpenSession& session, TeamSessionEnd end,
                                             std::int64_t endedAt, std::int64_t now) const
{
    TeamSessionRecord record;
    // The date is the start's local date, so a session running past midnight is filed under the
    // day it began.
    record.Date = session.startedAtLocal.date();
    record.StartTime = ToSecond(session.startedAtLocal.time());
    // The end's wall time is the current wall time minus how long ago the end was on the monotonic
    // clock. Example: an end 10 250 ms ago, with the wall clock at 14:20:10.500, gives
    // 14:20:00.250, which is written as 14:20:00.
    record.EndTime = ToSecond(m_clocks.Wall().addMSecs(endedAt - now).time());
    // The duration is rounded to the nearest second and is never negative: 17 499 ms gives 17 s,
    // and 17 500 ms gives 18 s.
    record.DurationSeconds = (std::max<std::int64_t>(0, endedAt - session.startedAt) + 500) / 1000;
    record.ContentName = session.contentName;
    record.TeamId = session.teamId;
    record.TeamName = session.teamName;
    record.PlayerCount = static_cast<int>(session.playerKeys.size());
    record.PlayerNames = session.playerNames;
    // This counts players who were counted but not named. Example: 120 counted with 50 names gives
    // 70.
    record.MorePlayerNames = record.PlayerCount - static_cast<int>(session.playerNames.size());
    record.StagesReached = session.stages;
    // Only stages past the list cap are counted here, bounded by kMaxStagesCounted.
    record.MoreStages = static_cast<int>(session.stagesNotListed.size());
    record.End = end;
    record.LaunchParametersMatched = session.matched;
    return record;
}

void TeamSessionTracker::Write(const TeamSessionRecord& record)
{
    auto appending = m_store.Append(record);
    // The record is captured by value, because the session it came from has already been erased by
    // the time the append completes.
    QCoro::connect(std::move(appending), this, [this, record](bool written) {
        if (written) {
            Q_EMIT OnSessionRecorded(record);
        } else {
            Q_EMIT OnSessionRecordFailed(record);
        }
    });
}
