/*
 * Builds ContentSnapshot values in place: Snapshot starts one with an id and content name and no
 * teams, and AddTeam appends a team built from player specs, keeping the players in the order
 * given.
 */
#pragma once

#include "models/ContentSnapshot.h"

#include <QString>
#include <initializer_list>

// Builds bridge snapshots for the team panel tests.
struct PlayerSpec
{
    QString id;
    QString nick = QStringLiteral("P");
    QString contentId;
};

// Appends a team; the reference holds until the next team is appended.
inline TeamSnapshot& AddTeam(ContentSnapshot& snapshot, const QString& id, const QString& name,
                             std::initializer_list<PlayerSpec> players, const QString& contentId = {})
{
    TeamSnapshot team;
    team.Id = id;
    team.TeamName = name;
    team.ContentId = contentId;
    // Each spec becomes one player, so an empty list leaves the team with no players.
    for (const PlayerSpec& p : players) {
        PlayerSnapshot player;
        player.Id = p.id;
        player.PlayerNick = p.nick;
        player.ContentId = p.contentId;
        team.Players.append(player);
    }
    snapshot.Teams.append(team);
    // Refers to the stored copy, not the local, so edits through it reach the snapshot.
    return snapshot.Teams.last();
}

inline ContentSnapshot Snapshot(const QString& contentName = QStringLiteral("DemoQuest"),
                                const QString& id = QStringLiteral("snap"))
{
    ContentSnapshot snapshot;
    snapshot.Id = id;
    snapshot.ContentName = contentName;
    return snapshot;
}
