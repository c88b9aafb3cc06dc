/*
 * Builds one encoded SyncContentData snapshot of teams times players entries, the body of each
 * frame in the flood probe's block. Only the jsondata frame counter, each team's spantime and each
 * player's x position depend on sequence, so consecutive sequences give distinct bodies of nearly
 * equal size; ids, names, stages and areas are derived from the team and player indices alone.
 */
#pragma once

#include "messages.pb.h"
#include "protocol/SyncMessageCodec.h"

#include <QByteArray>
#include <string>

// A snapshot like a running content sends, every field filled, for the
// benchmarks and the flood probe. Positions and play time move with sequence.
inline QByteArray SampleSnapshotBody(int sequence, int teams, int players)
{
    SyncContentData content;
    content.set_id("7204123456789012345");
    content.set_contentname("DemoQuest");
    content.set_jsondata("{\"frame\":" + std::to_string(sequence) + "}");
    for (int t = 0; t < teams; ++t) {
        SyncTeamData* team = content.add_teams();
        team->set_id("72041234567890" + std::to_string(10000 + t));
        team->set_teamname("Team " + std::to_string(t + 1));
        team->set_curstage("Stage" + std::to_string(t % 3 + 1));
        team->set_curarea("Area" + std::to_string(t % 4 + 1));
        // Grows by 16 per sequence: frames 0 to 63 give 83000 to 84008.
        team->set_spantime(83000 + sequence * 16);
        team->set_contentid("7204123456789012345");
        for (int p = 0; p < players; ++p) {
            SyncPlayerData* player = team->add_players();
            // Suffix 10000 + t*100 + p, so t=2, p=5 gives 10205; ids stay distinct only while
            // players is under 100.
            player->set_id("72041234567891" + std::to_string(10000 + t * 100 + p));
            player->set_prefabname("Avatar_Default");
            // Nicks number players 1 to teams*players across all teams, not per team.
            player->set_playernick("Player " + std::to_string(t * players + p + 1));
            player->mutable_pos()->set_x(0.37f * static_cast<float>(p) +
                                         0.001f * static_cast<float>(sequence));
            player->mutable_pos()->set_y(1.62f);
            player->mutable_pos()->set_z(-2.5f + 0.41f * static_cast<float>(t));
            player->mutable_rotation()->set_y(0.3826834f);
            player->mutable_rotation()->set_w(0.9238795f);
            player->set_contentid("7204123456789012345");
            player->set_teamid(team->id());
            player->set_teamname(team->teamname());
        }
    }
    return SyncMessageCodec::Encode(content);
}
