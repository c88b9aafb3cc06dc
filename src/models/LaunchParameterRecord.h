#pragma once

#include <QDateTime>
#include <QString>

// One launch of content on a headset, remembered so that the team list can
// tell teams started from this console from foreign ones.
struct LaunchParameterRecord
{
    QString ContentId;
    QString ContentName;
    QString TeamId;
    QString TeamName;
    QString PlayerId;
    QString PlayerName;
    QString DeviceId;
    QDateTime CreatedAt;

    bool operator==(const LaunchParameterRecord&) const = default;
};
