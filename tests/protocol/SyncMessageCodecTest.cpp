#include "protocol/SyncMessageCodec.h"
#include "messages.pb.h"

#include <gtest/gtest.h>

namespace {

SyncContentData Snapshot()
{
    SyncContentData content;
    content.set_id("c1");
    content.set_contentname("DemoQuest");
    SyncTeamData* team = content.add_teams();
    team->set_id("team-1");
    team->set_teamname("Red");
    team->set_curstage("S1");
    team->set_curarea("A");
    team->set_spantime(83000);
    SyncPlayerData* player = team->add_players();
    player->set_id("p1");
    player->set_playernick("Ann");
    player->mutable_pos()->set_x(1.5f);
    player->mutable_pos()->set_z(-2.0f);
    return content;
}

TEST(SyncMessageCodecTest, RoundTripsASnapshot)
{
    const SyncContentData original = Snapshot();
    const auto decoded = SyncMessageCodec::Decode<SyncContentData>(SyncMessageCodec::Encode(original));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->SerializeAsString(), original.SerializeAsString());
    EXPECT_EQ(decoded->teams(0).players(0).pos().z(), -2.0f);
    EXPECT_EQ(decoded->teams(0).spantime(), 83000);
}

TEST(SyncMessageCodecTest, DefaultValuedFieldsAreNotWrittenAndReadBackAsDefaults)
{
    SyncTeamData team;
    team.set_id("t");
    team.set_spantime(0);
    team.set_curarea("");
    // Only field 1 (tag 0x0a, length 1, "t") goes on the wire.
    EXPECT_EQ(SyncMessageCodec::Encode(team), QByteArray("\x0a\x01t", 3));

    SyncContentData content;
    *content.add_teams() = team;
    const auto decoded = SyncMessageCodec::Decode<SyncContentData>(SyncMessageCodec::Encode(content));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->teams(0).spantime(), 0);
    EXPECT_EQ(decoded->teams(0).curarea(), "");
}

TEST(SyncMessageCodecTest, UnknownFieldFromANewerContentIsIgnoredAndKept)
{
    QByteArray bytes = SyncMessageCodec::Encode(Snapshot());
    // Field 15, varint 300: a member this console does not know.
    bytes.append(QByteArray("\x78\xac\x02", 3));
    const auto decoded = SyncMessageCodec::Decode<SyncContentData>(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->contentname(), "DemoQuest");
    EXPECT_EQ(decoded->teams_size(), 1);
    EXPECT_EQ(SyncMessageCodec::Encode(*decoded), bytes);
}

TEST(SyncMessageCodecTest, EmptyBodyDecodesToNothing)
{
    EXPECT_TRUE(SyncMessageCodec::Decode<SyncContentData>(QByteArray()) == nullptr);
}

TEST(SyncMessageCodecTest, BodyCutInsideAFieldIsAParseError)
{
    const QByteArray bytes = SyncMessageCodec::Encode(Snapshot());
    // Cuts inside the "DemoQuest" string, inside the team's nested message
    // and one byte short of the end.
    for (const qsizetype keep : {qsizetype{8}, qsizetype{20}, bytes.size() - 1}) {
        SCOPED_TRACE(keep);
        EXPECT_THROW(SyncMessageCodec::Decode<SyncContentData>(bytes.left(keep)),
                     SyncMessageCodec::ParseError);
    }
}

// The arena-backed decode the bridge session uses reads exactly what the
// plain decode reads, and refuses the same bytes.
TEST(SyncMessageCodecTest, SharedDecodeMatchesThePlainDecode)
{
    QByteArray bytes = SyncMessageCodec::Encode(Snapshot());
    bytes.append(QByteArray("\x78\xac\x02", 3));
    const auto pool = ArenaPool::Create();
    const std::shared_ptr<const SyncContentData> shared =
        SyncMessageCodec::DecodeShared<SyncContentData>(bytes, *pool);
    ASSERT_TRUE(shared);
    EXPECT_NE(shared->GetArena(), nullptr);
    EXPECT_EQ(SyncMessageCodec::Encode(*shared), bytes);
    EXPECT_EQ(shared->teams(0).players(0).playernick(), "Ann");

    EXPECT_TRUE(SyncMessageCodec::DecodeShared<SyncContentData>(QByteArray(), *pool) == nullptr);
    EXPECT_THROW(SyncMessageCodec::DecodeShared<SyncContentData>(bytes.left(20), *pool),
                 SyncMessageCodec::ParseError);
    EXPECT_THROW(SyncMessageCodec::DecodeShared<SyncContentData>(QByteArray("\x0f\x00", 2), *pool),
                 SyncMessageCodec::ParseError);
}

// A holder of one team keeps the whole snapshot (and its arena) alive, even
// past the pool's owner; the arena goes back to the pool only then.
TEST(SyncMessageCodecTest, SharedSnapshotOutlivesItsFirstHolderAndThePoolOwner)
{
    auto pool = ArenaPool::Create();
    std::weak_ptr<ArenaPool> weakPool = pool;
    auto snapshot =
        SyncMessageCodec::DecodeShared<SyncContentData>(SyncMessageCodec::Encode(Snapshot()), *pool);
    ASSERT_TRUE(snapshot);
    std::shared_ptr<const SyncTeamData> team(snapshot, &snapshot->teams(0));
    snapshot.reset();
    EXPECT_EQ(pool->Kept(), 0u);
    pool.reset();
    EXPECT_EQ(team->teamname(), "Red");
    EXPECT_EQ(team->players(0).pos().x(), 1.5f);
    ASSERT_FALSE(weakPool.expired());
    EXPECT_EQ(weakPool.lock()->Kept(), 0u);
    team.reset();
    EXPECT_TRUE(weakPool.expired());
}

// Arenas are reused frame after frame, at most kMaxKept wait, and one whose
// first block proved too small for the messages is let go for a larger one.
TEST(SyncMessageCodecTest, ArenaPoolReusesItsArenasAndGrowsTheirFirstBlock)
{
    auto pool = ArenaPool::Create();
    const QByteArray small = SyncMessageCodec::Encode(Snapshot());
    std::vector<std::shared_ptr<const SyncContentData>> held;
    for (std::size_t i = 0; i < ArenaPool::kMaxKept + 3; ++i) {
        held.push_back(SyncMessageCodec::DecodeShared<SyncContentData>(small, *pool));
    }
    EXPECT_EQ(pool->Kept(), 0u);
    held.clear();
    EXPECT_EQ(pool->Kept(), ArenaPool::kMaxKept);
    const SyncContentData* first = SyncMessageCodec::DecodeShared<SyncContentData>(small, *pool).get();
    EXPECT_EQ(SyncMessageCodec::DecodeShared<SyncContentData>(small, *pool).get(), first);
    EXPECT_EQ(pool->BlockBytes(), ArenaPool::kMinBlockBytes);

    SyncContentData big = Snapshot();
    for (int i = 0; i < 2000; ++i) {
        big.mutable_teams(0)->add_players()->set_id("player-with-an-id-too-long-for-the-short-form-" +
                                                    std::to_string(i));
    }
    const QByteArray bigBytes = SyncMessageCodec::Encode(big);
    ASSERT_EQ(SyncMessageCodec::DecodeShared<SyncContentData>(bigBytes, *pool)->teams(0).players_size(),
              2001);
    EXPECT_GT(pool->BlockBytes(), ArenaPool::kMinBlockBytes);
    // The arena that held the big snapshot is dropped, its smaller first block
    // no longer fitting; the others go the same way as they come back.
    EXPECT_EQ(pool->Kept(), ArenaPool::kMaxKept - 1);
    const auto again = SyncMessageCodec::DecodeShared<SyncContentData>(bigBytes, *pool);
    EXPECT_EQ(again->teams(0).players(2000).id(), "player-with-an-id-too-long-for-the-short-form-1999");
}

TEST(SyncMessageCodecTest, BytesOfAnotherKindAreAParseError)
{
    // A field with the reserved wire type 7 can never be parsed.
    EXPECT_THROW(SyncMessageCodec::Decode<SyncContentData>(QByteArray("\x0f\x00", 2)),
                 SyncMessageCodec::ParseError);
}

} // namespace
