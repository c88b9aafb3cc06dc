#pragma once

#include <QString>

enum class AlertKind
{
    HeadsetLost,
    LowBattery,
    BridgeLost,
    CommandNotSent,
    StartFailed,
    CloseFailed,
    SaveFailed,
};

// What an alert concerns.
enum class AlertSubject
{
    None,
    // The alert's SubjectId is the headset's serial number.
    Headset,
    // The alert's SubjectId is the team's id.
    Team,
};

// Something the operator must see and acknowledge: a headset lost or flat
// during a game, the bridge lost during a game, a command, start, close or
// save that failed. It names what it concerns, so that the headset row or
// team card can carry a marker while the alert is open.
struct Alert
{
    AlertKind Kind = AlertKind::CommandNotSent;
    AlertSubject Subject = AlertSubject::None;
    QString SubjectId;
    // What the operator reads, in the operator's language.
    QString Message;
};
