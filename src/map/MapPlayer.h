#pragma once

#include <QDateTime>
#include <QString>
#include <cmath>

// One player on the live map as the bridge last reported it: a plain record,
// all the map keeps of a player whether the map is shown or not.
struct MapPlayer
{
    QString Id;
    QString Name;
    // The first team that listed the player in the latest snapshot.
    QString TeamId;
    // World metres on the floor.
    float X = 0;
    float Z = 0;
    QDateTime LastUpdate;
    // Which snapshot last listed the player (a count kept by its owner).
    quint32 Snapshot = 0;

    // Both world values are finite numbers: the player has a place on the map.
    bool HasPosition() const { return std::isfinite(X) && std::isfinite(Z); }
};
