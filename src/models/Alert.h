#pragma once

#include <QString>

#include <functional>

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
    // Makes Message anew when the operator's language changes; unset for a
    // message that reads the same in every language.
    std::function<QString()> Retranslated;
};

// An alert whose message text makes, now and again whenever the operator's
// language changes.
inline Alert TranslatedAlert(AlertKind kind, AlertSubject subject, QString subjectId,
                             std::function<QString()> text)
{
    QString message = text();
    return Alert{kind, subject, std::move(subjectId), std::move(message), std::move(text)};
}
