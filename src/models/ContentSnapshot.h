#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// One player of a running team, as the bridge last reported it.
struct PlayerSnapshot
{
    QString Id;
    QString PlayerNick;
    QString ContentId;
    // Whether the report carried a position at all; without one the player
    // stands at the origin, as the bridge's own default does.
    bool HasPosition = false;
    // World metres, Y up; the floor is the X-Z plane.
    float X = 0;
    float Y = 0;
    float Z = 0;
};

// One team of the running content.
struct TeamSnapshot
{
    QString Id;
    QString TeamName;
    QString ContentId;
    QString CurStage;
    QString CurArea;
    // Milliseconds the team has spent in its current area.
    std::int64_t SpanTime = 0;
    QList<PlayerSnapshot> Players;
};

// One snapshot of the running content: what the console knows of the teams
// and players at one moment. Shared read-only once made; the lists share
// their data when copied, so keeping a team costs no deep copy.
struct ContentSnapshot
{
    QString Id;
    QString ContentName;
    QList<TeamSnapshot> Teams;
};
