#pragma once

#include "flows/StallWatch.h"
#include "models/ContentSnapshot.h"
#include "models/TeamSessionRecord.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class ILaunchParameterRecordService;
class ILogService;
class ISessionHistoryStore;
class QTimer;

// Follows the teams the bridge reports and records each team session in the
// session history when it ends. A session starts with the first report of a
// team with players and ends the way its card leaves the team list: 1 s
// after a team the operator closed stops being reported (closed), 10 s after
// the last report of any other team (expired), or when the console exits
// while the team still plays (running at exit). Its end time is the last
// moment it was known to run: its last report, or the operator's close when
// that came later.
//
// Along the way it collects the players (distinct by player id, their names
// in order of first appearance), the stages reached (in order of first
// arrival) and whether every report matched this console's launches. Lists
// keep their first entries and count the rest, and each session keeps a
// bounded number of each, so a flood of names costs nothing more.
// Everything runs on the UI thread.
class TeamSessionTracker final : public QObject
{
    Q_OBJECT
public:
    // Milliseconds of a monotonic clock, for durations and expiry; the local
    // time, for the times written down.
    using MonotonicClock = std::function<std::int64_t()>;
    using WallClock = std::function<QDateTime()>;
    struct Clocks
    {
        MonotonicClock Monotonic;
        WallClock Wall;
    };

    // Sessions followed at once; teams beyond that are not recorded.
    static constexpr int kMaxOpenSessions = 512;
    // Distinct players counted per session, exactly (each is kept as a
    // 64-bit hash of its id, a few bytes); a session with more says so once
    // in the log and its count stops there.
    static constexpr int kMaxPlayersCounted = 100'000;
    // Distinct stages counted per session, beyond the names kept.
    static constexpr int kMaxStagesCounted = 1024;
    // Characters kept of a team id, team name or content name.
    static constexpr qsizetype kMaxTextChars = 200;
    // How long the exit waits for the rows of the sessions still running.
    static constexpr std::chrono::milliseconds kExitWriteTimeout{3000};

    // Empty clocks read the system's monotonic and local clocks.
    TeamSessionTracker(ISessionHistoryStore& store, ILaunchParameterRecordService& records, ILogService& log,
                       Clocks clocks = {}, QObject* parent = nullptr);

    // A processed snapshot of the bridge.
    void OnSnapshot(const ContentSnapshot& snapshot);
    // The operator ended this team from the console.
    void OnTeamClosed(const QString& teamId);
    // Ends the sessions whose team has gone; runs on the team list's beat.
    void CheckTimerTick();
    // The timer's beat: notes a stall of the console, then checks. As in
    // the team list, silence counts from the end of a stall, so a group the
    // bridge kept reporting through it stays one session (one row).
    void OnBeat();
    // Ends every session still running and writes them before returning
    // (waiting at most kExitWriteTimeout); for the moment the console quits,
    // when no event loop will run again. Stops following snapshots.
    void RecordRunningAtExit();

    int OpenSessionCount() const { return static_cast<int>(m_open.size()); }

Q_SIGNALS:
    // A session ended and its row is in the day's file.
    void OnSessionRecorded(const TeamSessionRecord& record);
    // A session ended but its row could not be written (logged by the store).
    void OnSessionRecordFailed(const TeamSessionRecord& record);

private:
    struct OpenSession
    {
        QString teamId;
        QString teamName;
        QString contentName;
        // Sessions that begin in one snapshot keep the snapshot's order.
        std::uint64_t sequence = 0;
        std::int64_t startedAt = 0; // monotonic
        QDateTime startedAtLocal;
        std::int64_t lastSeenAt = 0; // monotonic
        std::optional<std::int64_t> closedAt;
        // Hashes of the players' ids (of the nickname for a player without one).
        QSet<quint64> playerKeys;
        bool playerCapWarned = false;
        QStringList playerNames;
        QStringList stages;
        QSet<QString> stagesNotListed;
        QString currentStage;
        bool matched = true;
    };

    void Follow(OpenSession& session, const ContentSnapshot& snapshot, const TeamSnapshot& team);
    TeamSessionRecord Finish(const OpenSession& session, TeamSessionEnd end, std::int64_t endedAt,
                             std::int64_t now) const;
    void Write(const TeamSessionRecord& record);

    ISessionHistoryStore& m_store;
    ILaunchParameterRecordService& m_records;
    ILogService& m_log;
    Clocks m_clocks;
    StallWatch m_stall;
    QHash<QString, OpenSession> m_open;
    std::uint64_t m_nextSequence = 0;
    bool m_capWarned = false;
    bool m_exited = false;
    QTimer* m_timer;
};
