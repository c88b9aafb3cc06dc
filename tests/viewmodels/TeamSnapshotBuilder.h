/*
 * Test helpers that build protobuf SyncContentData snapshots: Snapshot makes the top-level message
 * with an id and content name, and AddTeam then appends one team and its players to it, once per
 * team.
 */
#pragma once

#include "messages.pb.h"

#include <initializer_list>
#include <string>

// Builds bridge snapshots for the team panel tests.
struct PlayerSpec
{
    std::string id;
    // A player given no nick gets "P".
    std::string nick = "P";
    std::string contentId;
};

// The returned team is owned by the snapshot and must not outlive it; its players are added in the
// order listed.
inline SyncTeamData* AddTeam(SyncContentData& snapshot, const std::string& id, const std::string& name,
                             std::initializer_list<PlayerSpec> players, const std::string& contentId = "")
{
    SyncTeamData* team = snapshot.add_teams();
    team->set_id(id);
    team->set_teamname(name);
    team->set_contentid(contentId);
    for (const PlayerSpec& p : players) {
        SyncPlayerData* player = team->add_players();
        player->set_id(p.id);
        player->set_playernick(p.nick);
        player->set_contentid(p.contentId);
    }
    return team;
}

inline SyncContentData Snapshot(const std::string& contentName = "DemoQuest", const std::string& id = "snap")
{
    SyncContentData snapshot;
    snapshot.set_id(id);
    snapshot.set_contentname(contentName);
    return snapshot;
}
