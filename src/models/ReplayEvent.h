#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// What a replay records about a team session, one event at a time. Times are
// UTC milliseconds since the epoch; positions are whole millimetres of the
// venue's world coordinates (Y up, the floor is X-Z).
enum class ReplayEventKind : std::uint8_t
{
    // Texts: team id, team name, content name, venue map path; Value: when the
    // session began, when it began before its file (a day turned, a pause).
    SessionStart = 1,
    // Code: how the session ended (TeamSessionEnd's value); Value: when it
    // was last known to run.
    SessionEnd = 2,
    // Slot: the player's number within the session; texts: id, nickname.
    Player = 3,
    // Positions of some of the session's players at one moment.
    Positions = 4,
    // Texts: stage, area; Value: milliseconds spent in the area so far.
    Stage = 5,
    // Code: the command's code; texts: what was sent, from where.
    Command = 6,
    // Texts: what it concerns (a headset's serial, or empty), the alert's text.
    Alert = 7,
    // Not tied to a session (Session 0). Texts: headset serial; Value: percent.
    Battery = 8,
};

struct ReplayPosition
{
    std::uint32_t Slot = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Z = 0;

    bool operator==(const ReplayPosition&) const = default;
};

struct ReplayEvent
{
    ReplayEventKind Kind = ReplayEventKind::Positions;
    std::int64_t TimeMs = 0;
    // The session's number within its file; 0 for events of no session.
    std::uint32_t Session = 0;
    std::uint32_t Slot = 0;
    std::int32_t Code = 0;
    std::int64_t Value = 0;
    QString Text1;
    QString Text2;
    QString Text3;
    QString Text4;
    QList<ReplayPosition> Positions;

    bool operator==(const ReplayEvent&) const = default;
};
