#pragma once

#include "models/ContentSnapshot.h"
#include "models/ReplayEvent.h"

#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

// Turns what the console learns about the running teams into replay events:
// a session per team from its first report with players to its end, its
// players' positions at most once per sample (5 times a second, the newest
// report winning), its stage and area changes, the commands sent to it and
// the alerts; headsets' batteries once a minute. Plain code without a thread
// or a clock of its own: the recorder's worker calls it with the time.
class ReplaySessionRecorder
{
public:
    // A team silent this long has ended (as its card leaves the team list).
    static constexpr std::int64_t kSilentTeamMs = 10'000;
    // A team the operator closed has ended this long after its last report.
    static constexpr std::int64_t kClosedTeamMs = 1'000;
    // A headset's battery is recorded at most this often.
    static constexpr std::int64_t kBatteryIntervalMs = 60'000;
    // Sessions followed at once, and players per session; beyond that a
    // flood of teams or players is not recorded.
    static constexpr int kMaxOpenSessions = 512;
    static constexpr int kMaxPlayersPerSession = 1024;
    static constexpr int kMaxBatteryHeadsets = 4096;

    // The newest report of the teams; positions are taken at the next sample.
    void OnSnapshot(std::shared_ptr<const ContentSnapshot> snapshot, std::int64_t nowMs,
                    const QString& venueMapPath);
    void OnCommand(const QString& teamId, int code, const QString& text, const QString& source,
                   std::int64_t nowMs);
    void OnTeamClosed(const QString& teamId, std::int64_t nowMs);
    // teamId empty: the alert concerns the venue (a headset, the bridge).
    void OnAlert(const QString& teamId, const QString& subject, const QString& message, std::int64_t nowMs);
    void OnBattery(const QString& serial, int percent, std::int64_t nowMs);
    // Whether a snapshot waits for the next sample with a team that plays.
    bool HasPendingPlayers() const;
    // Lets the waiting snapshot go (nowhere to write it).
    void DropPending() { m_pending.reset(); }
    // Writes the positions and stages of the newest snapshot and ends the
    // sessions whose team has gone.
    void Sample(std::int64_t nowMs);
    // Ends every open session (the console quits).
    void EndAll(std::int64_t nowMs, int endCode);

    // The events since the last call, in time order.
    QList<ReplayEvent> TakeEvents();
    // What a new file must repeat about the sessions still open: their
    // start, players and stage, at nowMs.
    QList<ReplayEvent> OpenSessionsPreamble(std::int64_t nowMs) const;
    // Session numbers continue after those already in the day's file.
    void ContinueNumbersAfter(std::uint32_t lastUsed);

    int OpenSessionCount() const { return static_cast<int>(m_open.size()); }

private:
    struct Session
    {
        std::uint32_t number = 0;
        QString teamId;
        QString teamName;
        QString contentName;
        QString venueMapPath;
        std::int64_t startedMs = 0;
        std::int64_t lastSeenMs = 0;
        std::int64_t closedMs = -1;
        QHash<QString, std::uint32_t> slots;
        QList<ReplayEvent> players;
        QString stage;
        QString area;
        std::int64_t span = 0;
    };

    ReplayEvent Event(ReplayEventKind kind, std::int64_t nowMs, std::uint32_t session) const;
    void Follow(Session& session, const TeamSnapshot& team, std::int64_t nowMs);

    QHash<QString, Session> m_open;
    std::shared_ptr<const ContentSnapshot> m_pending;
    QString m_pendingMapPath;
    std::int64_t m_pendingAtMs = 0;
    QHash<QString, std::int64_t> m_batteryWritten;
    QList<ReplayEvent> m_events;
    std::uint32_t m_nextNumber = 1;
};
