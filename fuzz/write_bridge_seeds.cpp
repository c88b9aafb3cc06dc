// Writes the bridge fuzzer's seeds: streams of framed snapshots, commands and
// heartbeats as a bridge server sends them.
#include "messages.pb.h"
#include "protocol/FrameWriter.h"
#include "protocol/SyncMessageCodec.h"
#include "sync_received.pb.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>

namespace {

QByteArray Snapshot(int teams, int players)
{
    SyncContentData content;
    content.set_contentname("DemoQuest");
    content.set_id("content-1");
    for (int t = 0; t < teams; ++t) {
        SyncTeamData* team = content.add_teams();
        team->set_id("team-" + std::to_string(t));
        team->set_contentid("content-1");
        team->set_spantime(1000 * t);
        team->set_teamname("队伍" + std::to_string(t));
        team->set_curstage("Stage1");
        team->set_curarea("AreaA");
        for (int p = 0; p < players; ++p) {
            SyncPlayerData* player = team->add_players();
            player->set_id("player-" + std::to_string(p));
            player->set_contentid("content-1");
            player->set_playernick("P" + std::to_string(p));
            player->mutable_pos()->set_x(1.5f * p);
            player->mutable_pos()->set_z(-0.5f * p);
        }
    }
    return FrameWriter::Build(501, 0, SyncMessageCodec::Encode(content));
}

// A snapshot whose texts are not UTF-8, as careless encoders write them:
// CESU-8 surrogates, overlong forms, a sequence cut short. Written through
// the byte schema, since the bridge schema refuses such texts.
QByteArray MalformedTextSnapshot()
{
    ReceivedContentData content;
    content.set_contentname("Demo\xC0\xAFQuest");
    content.set_id("content-1");
    ReceivedTeamData* team = content.add_teams();
    team->set_id("team-\xE0\x80\xAF");
    team->set_teamname("Red\xED\xB2\x80");
    team->set_curstage("Stage\xF4\x90\x80\x80");
    team->set_curarea("Area\xE4\xBD");
    ReceivedPlayerData* player = team->add_players();
    player->set_id("player-1");
    player->set_playernick("Ann\xED\xA0\xBD\xED\xB8\x80");
    player->mutable_pos()->set_x(1.0f);
    return FrameWriter::Build(501, 0, SyncMessageCodec::Encode(content));
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-bridge-seeds FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    SyncContentControlData control;
    control.set_cmd(3);
    control.set_teamid("team-0");
    control.set_contentid("content-1");
    control.set_jsondata(R"({"stageName":"Stage2","areaName":""})");
    const bool ok =
        Write(folder + QStringLiteral("/heartbeat.bin"), FrameWriter::Heartbeat()) &&
        Write(folder + QStringLiteral("/one_team.bin"), Snapshot(1, 2)) &&
        Write(folder + QStringLiteral("/three_teams_twice.bin"), Snapshot(3, 4) + Snapshot(3, 4)) &&
        Write(folder + QStringLiteral("/malformed_texts.bin"), MalformedTextSnapshot() + Snapshot(1, 1)) &&
        // A snapshot frame whose body is no SyncContentData at all, then a good one.
        Write(folder + QStringLiteral("/undecodable_then_good.bin"),
              FrameWriter::Build(501, 0, QByteArray::fromHex("0a20616263")) + Snapshot(1, 1)) &&
        Write(folder + QStringLiteral("/command.bin"),
              FrameWriter::Build(503, 0, SyncMessageCodec::Encode(control)) + FrameWriter::Heartbeat());
    return ok ? 0 : 1;
}
