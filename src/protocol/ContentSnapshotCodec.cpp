/*
 * Turns the bridge's snapshot messages into plain records. Decode hands the body to
 * SyncMessageCodec for parsing onto a pooled arena. ToSnapshot then walks the parsed content, its
 * teams and each team's players, and copies every text through Text, so bytes that are not UTF-8
 * become U+FFFD instead of failing the read. HasNoTeams lets a caller spot a snapshot with no
 * teams without building any records.
 */
#include "protocol/ContentSnapshotCodec.h"

#include "protocol/SyncMessageCodec.h"
#include "sync_received.pb.h"

namespace {

QString Text(const std::string& bytes)
{
    // Qt replaces every malformed sequence with U+FFFD.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

PlayerSnapshot ToPlayer(const ReceivedPlayerData& message)
{
    PlayerSnapshot player;
    player.Id = Text(message.id());
    player.PlayerNick = Text(message.playernick());
    player.ContentId = Text(message.contentid());
    player.HasPosition = message.has_pos();
    // Without a position, X, Y and Z are left as PlayerSnapshot sets them; only HasPosition tells
    // a missing position from one at the origin.
    if (player.HasPosition) {
        player.X = message.pos().x();
        player.Y = message.pos().y();
        player.Z = message.pos().z();
    }
    return player;
}

TeamSnapshot ToTeam(const ReceivedTeamData& message)
{
    TeamSnapshot team;
    team.Id = Text(message.id());
    team.TeamName = Text(message.teamname());
    team.ContentId = Text(message.contentid());
    team.CurStage = Text(message.curstage());
    team.CurArea = Text(message.curarea());
    team.SpanTime = message.spantime();
    // Reserving the count first means appending each player never reallocates the list.
    team.Players.reserve(message.players_size());
    for (const ReceivedPlayerData& player : message.players()) {
        team.Players.append(ToPlayer(player));
    }
    return team;
}

} // namespace

namespace ContentSnapshotCodec {

std::shared_ptr<const ReceivedContentData> Decode(QByteArrayView body, ArenaPool& pool)
{
    return SyncMessageCodec::DecodeShared<ReceivedContentData>(body, pool);
}

ContentSnapshot ToSnapshot(const ReceivedContentData& message)
{
    ContentSnapshot snapshot;
    snapshot.Id = Text(message.id());
    snapshot.ContentName = Text(message.contentname());
    // Teams keep the message's order, and each team's players keep theirs.
    snapshot.Teams.reserve(message.teams_size());
    for (const ReceivedTeamData& team : message.teams()) {
        snapshot.Teams.append(ToTeam(team));
    }
    return snapshot;
}

bool HasNoTeams(const ReceivedContentData& message)
{
    return message.teams().empty();
}

} // namespace ContentSnapshotCodec
