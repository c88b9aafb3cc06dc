/*
 * Checks ContentSnapshotCodec: Decode parses a snapshot body into a message held by an ArenaPool,
 * and ToSnapshot turns it into a ContentSnapshot of teams and players. Bodies are built from
 * ReceivedContentData and encoded with SyncMessageCodec::Encode. The tests cover every field being
 * read, valid non-ASCII text, and one text with bad bytes marred by U+FFFD while the rest still
 * reads, even though the stricter SyncContentData decode throws on the same body. They also cover
 * an empty body giving null, a truncated body throwing SyncMessageCodec::ParseError, and
 * HasNoTeams.
 */
#include "protocol/ContentSnapshotCodec.h"
#include "messages.pb.h"
#include "protocol/SyncMessageCodec.h"
#include "sync_received.pb.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Two bytes that are never valid in UTF-8, set between plain letters; kReplaced shows one U+FFFD
// for each byte, with the letters on both sides kept.
const std::string kBadUtf8 = std::string("Red\xff\xfe", 5) + "Team";
const QString kReplaced = QStringLiteral("Red\uFFFD\uFFFDTeam");

// A snapshot as the bridge sends it, written through the byte schema so that
// a text may hold any bytes at all.
ReceivedContentData Message()
{
    ReceivedContentData content;
    content.set_id("c1");
    content.set_contentname("DemoQuest");
    ReceivedTeamData* team = content.add_teams();
    team->set_id("team-1");
    team->set_teamname("Red");
    team->set_curstage("S1");
    team->set_curarea("A");
    // SpanTime is checked again in the bad-text tests to show that numbers still read when a text
    // is marred.
    team->set_spantime(83000);
    team->set_contentid("content-1");
    ReceivedPlayerData* player = team->add_players();
    player->set_id("p1");
    player->set_playernick("Ann");
    player->set_contentid("content-1");
    player->mutable_pos()->set_x(1.5f);
    player->mutable_pos()->set_y(1.7f);
    player->mutable_pos()->set_z(-2.0f);
    // The second player gets only an id and no pos message, which is the case for HasPosition
    // being false.
    team->add_players()->set_id("p2");
    return content;
}

QByteArray Bytes(const ReceivedContentData& message)
{
    return SyncMessageCodec::Encode(message);
}

// The pool exists only for this call, so the decoded message lives only this long; ToSnapshot must
// run before return, and the ContentSnapshot it gives back is used after the pool is gone.
ContentSnapshot Read(const QByteArray& body)
{
    std::shared_ptr<ArenaPool> pool = ArenaPool::Create();
    const auto decoded = ContentSnapshotCodec::Decode(body, *pool);
    // A null result fails the test but still returns an empty snapshot, so the caller's ASSERT on
    // team count reports the failure instead of dereferencing null.
    EXPECT_TRUE(decoded != nullptr);
    return decoded ? ContentSnapshotCodec::ToSnapshot(*decoded) : ContentSnapshot{};
}

TEST(ContentSnapshotCodecTest, ReadsEveryFieldTheConsoleUses)
{
    const ContentSnapshot snapshot = Read(Bytes(Message()));
    EXPECT_EQ(snapshot.Id, QStringLiteral("c1"));
    EXPECT_EQ(snapshot.ContentName, QStringLiteral("DemoQuest"));
    ASSERT_EQ(snapshot.Teams.size(), 1);
    const TeamSnapshot& team = snapshot.Teams.front();
    EXPECT_EQ(team.Id, QStringLiteral("team-1"));
    EXPECT_EQ(team.TeamName, QStringLiteral("Red"));
    EXPECT_EQ(team.CurStage, QStringLiteral("S1"));
    EXPECT_EQ(team.CurArea, QStringLiteral("A"));
    EXPECT_EQ(team.SpanTime, 83000);
    EXPECT_EQ(team.ContentId, QStringLiteral("content-1"));
    ASSERT_EQ(team.Players.size(), 2);
    const PlayerSnapshot& ann = team.Players.front();
    EXPECT_EQ(ann.Id, QStringLiteral("p1"));
    EXPECT_EQ(ann.PlayerNick, QStringLiteral("Ann"));
    EXPECT_EQ(ann.ContentId, QStringLiteral("content-1"));
    // HasPosition is true because pos was set, even though no value was zero.
    EXPECT_TRUE(ann.HasPosition);
    EXPECT_EQ(ann.X, 1.5f);
    EXPECT_EQ(ann.Y, 1.7f);
    EXPECT_EQ(ann.Z, -2.0f);
    // A player reported without a position stands at the origin.
    const PlayerSnapshot& second = team.Players.back();
    EXPECT_FALSE(second.HasPosition);
    EXPECT_EQ(second.X, 0.0f);
    EXPECT_EQ(second.Z, 0.0f);
}

TEST(ContentSnapshotCodecTest, ReadsWhatTheBridgeSchemaWrites)
{
    // The body is written with the SyncContentData schema itself, so valid UTF-8 names written
    // that way must arrive unchanged through the ContentSnapshotCodec path.
    SyncContentData sent;
    sent.set_contentname("DemoQuest");
    SyncTeamData* team = sent.add_teams();
    team->set_id("t1");
    team->set_teamname("蓝队");
    team->add_players()->set_playernick("玩家一");
    const ContentSnapshot snapshot = Read(SyncMessageCodec::Encode(sent));
    ASSERT_EQ(snapshot.Teams.size(), 1);
    EXPECT_EQ(snapshot.Teams[0].TeamName, QStringLiteral("蓝队"));
    EXPECT_EQ(snapshot.Teams[0].Players[0].PlayerNick, QStringLiteral("玩家一"));
}

// Any text of a snapshot may arrive as bytes that are not UTF-8; only that
// text is marred, with U+FFFD for each bad byte, and the rest reads as sent.
struct BadTextCase
{
    // name becomes the test's suffix, spoil writes kBadUtf8 into exactly one text field of
    // Message(), and read takes that same field back out of the snapshot.
    const char* name;
    std::function<void(ReceivedContentData&)> spoil;
    std::function<QString(const ContentSnapshot&)> read;
};

class ContentSnapshotBadTextTest : public ::testing::TestWithParam<BadTextCase>
{
};

TEST_P(ContentSnapshotBadTextTest, BadBytesBecomeReplacementCharacters)
{
    ReceivedContentData message = Message();
    GetParam().spoil(message);
    // Each spoiled body is first checked against SyncContentData, which must throw, and then read
    // through ContentSnapshotCodec, which must not.
    const QByteArray body = Bytes(message);

    // The bridge schema refuses such a snapshot whole.
    EXPECT_THROW(SyncMessageCodec::Decode<SyncContentData>(body), SyncMessageCodec::ParseError);

    const ContentSnapshot snapshot = Read(body);
    // Only the spoiled field changes; team count, player count and SpanTime show that everything
    // around it was read as sent.
    EXPECT_EQ(GetParam().read(snapshot), kReplaced);
    ASSERT_EQ(snapshot.Teams.size(), 1);
    EXPECT_EQ(snapshot.Teams[0].Players.size(), 2);
    EXPECT_EQ(snapshot.Teams[0].SpanTime, 83000);
}

// The ten cases cover every text field that Message() sets on the content, its team and its first
// player.
INSTANTIATE_TEST_SUITE_P(
    Texts, ContentSnapshotBadTextTest,
    ::testing::Values(
        BadTextCase{"content_name", [](ReceivedContentData& m) { m.set_contentname(kBadUtf8); },
                    [](const ContentSnapshot& s) { return s.ContentName; }},
        BadTextCase{"snapshot_id", [](ReceivedContentData& m) { m.set_id(kBadUtf8); },
                    [](const ContentSnapshot& s) { return s.Id; }},
        BadTextCase{"team_id", [](ReceivedContentData& m) { m.mutable_teams(0)->set_id(kBadUtf8); },
                    [](const ContentSnapshot& s) { return s.Teams[0].Id; }},
        BadTextCase{"team_name", [](ReceivedContentData& m) { m.mutable_teams(0)->set_teamname(kBadUtf8); },
                    [](const ContentSnapshot& s) { return s.Teams[0].TeamName; }},
        BadTextCase{"stage", [](ReceivedContentData& m) { m.mutable_teams(0)->set_curstage(kBadUtf8); },
                    [](const ContentSnapshot& s) { return s.Teams[0].CurStage; }},
        BadTextCase{"area", [](ReceivedContentData& m) { m.mutable_teams(0)->set_curarea(kBadUtf8); },
                    [](const ContentSnapshot& s) { return s.Teams[0].CurArea; }},
        BadTextCase{"team_content_id",
                    [](ReceivedContentData& m) { m.mutable_teams(0)->set_contentid(kBadUtf8); },
                    [](const ContentSnapshot& s) { return s.Teams[0].ContentId; }},
        BadTextCase{"player_id",
                    [](ReceivedContentData& m) { m.mutable_teams(0)->mutable_players(0)->set_id(kBadUtf8); },
                    [](const ContentSnapshot& s) { return s.Teams[0].Players[0].Id; }},
        BadTextCase{
            "player_nick",
            [](ReceivedContentData& m) { m.mutable_teams(0)->mutable_players(0)->set_playernick(kBadUtf8); },
            [](const ContentSnapshot& s) { return s.Teams[0].Players[0].PlayerNick; }},
        BadTextCase{
            "player_content_id",
            [](ReceivedContentData& m) { m.mutable_teams(0)->mutable_players(0)->set_contentid(kBadUtf8); },
            [](const ContentSnapshot& s) { return s.Teams[0].Players[0].ContentId; }}),
    [](const ::testing::TestParamInfo<BadTextCase>& info) { return std::string(info.param.name); });

// Forms a careless encoder writes that are not UTF-8: a name is marred by
// U+FFFD where they stand, never the snapshot dropped.
struct MalformedUtf8Case
{
    const char* name;
    // These bytes are written raw into both the team name and the first player's nick, and read is
    // the text expected back for both.
    std::string bytes;
    QString read;
};

class MalformedUtf8Test : public ::testing::TestWithParam<MalformedUtf8Case>
{
};

TEST_P(MalformedUtf8Test, NameIsMarredAndTheSnapshotKept)
{
    ReceivedContentData message = Message();
    message.mutable_teams(0)->mutable_players(0)->set_playernick(GetParam().bytes);
    message.mutable_teams(0)->set_teamname(GetParam().bytes);
    const QByteArray body = Bytes(message);
    EXPECT_THROW(SyncMessageCodec::Decode<SyncContentData>(body), SyncMessageCodec::ParseError)
        << "the bridge schema itself refuses it";

    const ContentSnapshot snapshot = Read(body);
    ASSERT_EQ(snapshot.Teams.size(), 1);
    EXPECT_EQ(snapshot.Teams[0].Players[0].PlayerNick, GetParam().read);
    EXPECT_EQ(snapshot.Teams[0].TeamName, GetParam().read);
    // The team id beside the marred team name reads unchanged, so marring stays inside the bad
    // field.
    EXPECT_EQ(snapshot.Teams[0].Id, QStringLiteral("team-1"));
    EXPECT_EQ(snapshot.Teams[0].Players.size(), 2);
}

// Each case expects one U+FFFD per byte of the bad sequence rather than one per sequence; for
// example, the two leftover bytes after "abc" in the cut case give two.
INSTANTIATE_TEST_SUITE_P(
    Forms, MalformedUtf8Test,
    ::testing::Values(
        // U+1F600 as two CESU-8 surrogates (Java's modified UTF-8 does this).
        MalformedUtf8Case{"cesu8_surrogate_pair", "Ann\xED\xA0\xBD\xED\xB8\x80",
                          QStringLiteral("Ann\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD")},
        MalformedUtf8Case{"lone_surrogate", std::string("A\xED\xB2\x80") + "B",
                          QStringLiteral("A\uFFFD\uFFFD\uFFFDB")},
        // "/" in two bytes, and NUL in two (modified UTF-8).
        MalformedUtf8Case{"overlong_slash",
                          "a\xC0\xAF"
                          "b",
                          QStringLiteral("a\uFFFD\uFFFDb")},
        MalformedUtf8Case{"overlong_nul",
                          "a\xC0\x80"
                          "b",
                          QStringLiteral("a\uFFFD\uFFFDb")},
        MalformedUtf8Case{"overlong_three_bytes", "a\xE0\x80\xAF", QStringLiteral("a\uFFFD\uFFFD\uFFFD")},
        MalformedUtf8Case{"beyond_u10ffff", "a\xF4\x90\x80\x80", QStringLiteral("a\uFFFD\uFFFD\uFFFD\uFFFD")},
        MalformedUtf8Case{"cut_sequence_at_the_end", "abc\xE4\xBD", QStringLiteral("abc\uFFFD\uFFFD")}),
    [](const ::testing::TestParamInfo<MalformedUtf8Case>& info) { return std::string(info.param.name); });

TEST(ContentSnapshotCodecTest, EmptyBodyIsNoSnapshotAndCutBodiesAreErrors)
{
    std::shared_ptr<ArenaPool> pool = ArenaPool::Create();
    // An empty body is no snapshot at all, a null pointer, not a ParseError.
    EXPECT_TRUE(ContentSnapshotCodec::Decode(QByteArray(), *pool) == nullptr);
    const QByteArray body = Bytes(Message());
    // Keeping 1, 9 and size-1 bytes cuts the body near its start, inside it and just before its
    // end; each cut must throw rather than yield part of a snapshot.
    for (const qsizetype keep : {qsizetype(1), qsizetype(9), body.size() - 1}) {
        EXPECT_THROW(ContentSnapshotCodec::Decode(body.left(keep), *pool), SyncMessageCodec::ParseError)
            << keep;
    }
}

TEST(ContentSnapshotCodecTest, TellsASnapshotWithoutTeams)
{
    std::shared_ptr<ArenaPool> pool = ArenaPool::Create();
    ReceivedContentData empty;
    empty.set_contentname("DemoQuest");
    // The dereference relies on a non-empty body; setting contentname makes the encoding
    // non-empty, since a message with no fields set would encode to zero bytes and Decode would
    // return null.
    EXPECT_TRUE(ContentSnapshotCodec::HasNoTeams(*ContentSnapshotCodec::Decode(Bytes(empty), *pool)));
    EXPECT_FALSE(ContentSnapshotCodec::HasNoTeams(*ContentSnapshotCodec::Decode(Bytes(Message()), *pool)));
}

} // namespace
