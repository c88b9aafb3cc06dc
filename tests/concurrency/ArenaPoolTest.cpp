#include "concurrency/ArenaPool.h"
#include "messages.pb.h"
#include "protocol/SyncMessageCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A snapshot of one team of `players` players whose ids are too long for the
// short string form, so the message needs about 150 bytes of arena a player.
QByteArray SnapshotOf(int players)
{
    SyncContentData content;
    content.set_id("c1");
    SyncTeamData* team = content.add_teams();
    team->set_id("team-1");
    for (int i = 0; i < players; ++i) {
        team->add_players()->set_id("player-with-an-id-too-long-for-the-short-form-" + std::to_string(i));
    }
    return SyncMessageCodec::Encode(content);
}

class ArenaPoolTest : public ::testing::Test
{
protected:
    // Decodes `count` snapshots one after the other, the last two held as the
    // bridge session holds them (three out at once while one is decoded).
    void Stream(const QByteArray& bytes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            held.push_back(SyncMessageCodec::DecodeShared<SyncContentData>(bytes, *pool));
            if (held.size() > 2) {
                held.erase(held.begin());
            }
        }
    }
    void LetGo() { held.clear(); }

    std::shared_ptr<ArenaPool> pool = ArenaPool::Create();
    std::vector<std::shared_ptr<const SyncContentData>> held;
    const QByteArray small = SnapshotOf(1);
    // About 3 MB of arena, as a 2 MB frame of many short texts needs.
    const QByteArray huge = SnapshotOf(20000);
};

TEST_F(ArenaPoolTest, ASteadyStreamReusesItsArenasAndReleasesNothing)
{
    Stream(huge, 10);
    const std::size_t block = pool->BlockBytes();
    EXPECT_GT(block, std::size_t{2} * 1024 * 1024);
    Stream(huge, 3 * ArenaPool::kShrinkWindow);
    EXPECT_EQ(pool->BlockBytes(), block) << "the need stays, so does the block";
    LetGo();
    EXPECT_EQ(pool->Kept(), 3u);
    // Reused, not new: the message lands where the last one returned was.
    const SyncContentData* last = SyncMessageCodec::DecodeShared<SyncContentData>(huge, *pool).get();
    EXPECT_EQ(SyncMessageCodec::DecodeShared<SyncContentData>(huge, *pool).get(), last);
}

struct BurstCase
{
    const char* name;
    std::size_t hugeMessages; // then small ones follow
};

class ArenaPoolBurstTest : public ArenaPoolTest, public ::testing::WithParamInterface<BurstCase>
{
};

TEST_P(ArenaPoolBurstTest, AfterTheBurstOnlySmallArenasAreKept)
{
    Stream(huge, GetParam().hugeMessages);
    LetGo();
    EXPECT_GT(pool->BlockBytes(), std::size_t{2} * 1024 * 1024) << "grown at once";
    // Within two windows every arena sized for the burst has come back and
    // been let go.
    Stream(small, 2 * ArenaPool::kShrinkWindow + 3);
    LetGo();
    EXPECT_EQ(pool->BlockBytes(), ArenaPool::kMinBlockBytes);
    EXPECT_LE(pool->Kept(), ArenaPool::kMaxKept);
    EXPECT_GE(pool->Kept(), 2u);
    EXPECT_EQ(pool->KeptBytes(), pool->Kept() * ArenaPool::kMinBlockBytes);
}

INSTANTIATE_TEST_SUITE_P(Bursts, ArenaPoolBurstTest,
                         ::testing::Values(BurstCase{"OneHugeFrame", 1}, BurstCase{"AFewHugeFrames", 5},
                                           BurstCase{"ALongBurst", 5 * ArenaPool::kShrinkWindow + 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArenaPoolTest, NeverKeepsMoreThanItsBoundWhateverIsOutAtOnce)
{
    Stream(huge, 1);
    LetGo();
    std::vector<std::shared_ptr<const SyncContentData>> many;
    for (int i = 0; i < 20; ++i) {
        many.push_back(SyncMessageCodec::DecodeShared<SyncContentData>(huge, *pool));
    }
    many.clear();
    EXPECT_EQ(pool->Kept(), ArenaPool::kMaxKept);
    EXPECT_LE(pool->KeptBytes(), ArenaPool::kMaxKept * 2 * pool->BlockBytes());
}

TEST_F(ArenaPoolTest, SmallMessagesNeverGrowTheBlock)
{
    Stream(small, 4 * ArenaPool::kShrinkWindow);
    LetGo();
    EXPECT_EQ(pool->BlockBytes(), ArenaPool::kMinBlockBytes);
    EXPECT_EQ(pool->KeptBytes(), 3 * ArenaPool::kMinBlockBytes);
}

} // namespace
