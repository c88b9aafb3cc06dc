/*
 * Tests the conformance checker by building protobuf snapshots in memory, encoding them into
 * snapshot-id frames with SyncMessageCodec and feeding them to a checker in order. The
 * parameterised cases run against a two-stage export and expect either no violation or exactly one
 * of a named kind. Further tests cover per-id frame counts and decode failures, the snapshot rate,
 * behaviour without an export, and the reason given when no snapshot decodes.
 */
#include "BridgeConformance.h"

#include "messages.pb.h"
#include "protocol/SyncMessageCodec.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Clock = BridgeConformance::Clock;

// The defaults build a team that conforms to TwoStages: Stage1, area A, a team content id, and one
// player whose id is derived from the team's.
SyncTeamData* AddTeam(SyncContentData& content, const std::string& id, const std::string& stage = "Stage1",
                      const std::string& area = "A", std::int64_t spanTime = 0)
{
    SyncTeamData* team = content.add_teams();
    team->set_id(id);
    team->set_teamname("team " + id);
    team->set_contentid("content-1");
    team->set_curstage(stage);
    team->set_curarea(area);
    team->set_spantime(spanTime);
    // The player gets no content id of its own, so clearing the team's leaves the team with none.
    SyncPlayerData* player = team->add_players();
    player->set_id(id + "-p1");
    player->set_playernick("P1");
    return team;
}

MessageInfo SnapshotFrame(const SyncContentData& content)
{
    const QByteArray body = SyncMessageCodec::Encode(content);
    // The frame's size field is the encoded body's length, and its id is the snapshot id, so
    // OnFrame decodes the body.
    return MessageInfo{BridgeConformance::kSnapshotMessageId, static_cast<std::int32_t>(body.size()), 1, 0,
                       body};
}

// Stage1 and Stage2 have orders 0 and 1, each with areas A and B of orders 0 and 1; the name
// matches the one One sets.
ContentExportData TwoStages()
{
    ContentExportData stages;
    stages.ContentName = QStringLiteral("DemoQuest");
    for (int s = 0; s < 2; ++s) {
        StageExportData stage;
        stage.StageName = QStringLiteral("Stage%1").arg(s + 1);
        stage.Order = s;
        for (int a = 0; a < 2; ++a) {
            StageAreaExportData area;
            area.AreaName = QString(QChar(u'A' + a));
            area.Order = static_cast<std::uint8_t>(a);
            stage.AreaList.append(area);
        }
        stages.StageList.append(stage);
    }
    return stages;
}

struct ViolationCase
{
    const char* name;
    // Builds the snapshots the bridge sends, in order.
    std::function<std::vector<SyncContentData>()> snapshots;
    const char* expectedKind; // nullptr: conforms
};

class BridgeConformanceCases : public testing::TestWithParam<ViolationCase>
{
};

TEST_P(BridgeConformanceCases, FindsExactlyTheViolation)
{
    const ViolationCase& c = GetParam();
    BridgeConformance checker(TwoStages());
    // Snapshots are stamped 100 ms apart from the clock's epoch.
    Clock::time_point at{};
    for (const SyncContentData& content : c.snapshots()) {
        checker.OnFrame(SnapshotFrame(content), at);
        at += std::chrono::milliseconds(100);
    }
    const auto violations = checker.Violations();
    if (!c.expectedKind) {
        // When this fails, violations is not empty, so front() names the unexpected kind.
        EXPECT_TRUE(checker.Conforms()) << violations.front().kind.toStdString();
        return;
    }
    // Exactly one kind is expected, so each case must provoke a single fault; the message names
    // the first kind found, if any.
    ASSERT_EQ(violations.size(), 1) << (violations.isEmpty() ? "" : violations.front().kind.toStdString());
    EXPECT_EQ(violations.front().kind.toStdString(), c.expectedKind);
    EXPECT_FALSE(violations.front().firstExample.isEmpty());
}

SyncContentData One(const std::function<void(SyncContentData&)>& fill)
{
    SyncContentData content;
    content.set_contentname("DemoQuest");
    fill(content);
    return content;
}

INSTANTIATE_TEST_SUITE_P(
    Snapshots, BridgeConformanceCases,
    testing::Values(
        ViolationCase{"ForwardProgressConforms",
                      [] {
                          // SpanTime rises and stage or area orders only move forward, from
                          // Stage1-A to Stage1-B to Stage2-A.
                          return std::vector{One([](auto& c) { AddTeam(c, "t1", "Stage1", "A", 10); }),
                                             One([](auto& c) { AddTeam(c, "t1", "Stage1", "B", 20); }),
                                             One([](auto& c) { AddTeam(c, "t1", "Stage2", "A", 30); })};
                      },
                      nullptr},
        ViolationCase{"EmptyTeamId", [] { return std::vector{One([](auto& c) { AddTeam(c, " "); })}; },
                      "team with an empty ID"},
        ViolationCase{"TeamIdTwice",
                      [] {
                          // Two teams with the same id in one snapshot; their progress is equal,
                          // so nothing counts as going backwards.
                          return std::vector{One([](auto& c) {
                              AddTeam(c, "t1");
                              AddTeam(c, "t1");
                          })};
                      },
                      "team ID twice in one snapshot"},
        ViolationCase{"NoContentIdAnywhere",
                      [] { return std::vector{One([](auto& c) { AddTeam(c, "t1")->clear_contentid(); })}; },
                      "players whose ContentID cannot be resolved"},
        ViolationCase{"PlayerContentIdIsEnough",
                      [] {
                          return std::vector{One([](auto& c) {
                              SyncTeamData* team = AddTeam(c, "t1");
                              team->clear_contentid();
                              // The second player's content id is enough even though the first
                              // player and the team have none.
                              team->add_players()->set_id("p2");
                              team->mutable_players(1)->set_contentid("content-1");
                          })};
                      },
                      nullptr},
        ViolationCase{"EmptyPlayerId",
                      [] {
                          return std::vector{
                              One([](auto& c) { AddTeam(c, "t1")->mutable_players(0)->clear_id(); })};
                      },
                      "player with an empty ID"},
        ViolationCase{"UnknownStage",
                      [] { return std::vector{One([](auto& c) { AddTeam(c, "t1", "Stage9", "A"); })}; },
                      "stage missing from the stage export"},
        ViolationCase{"UnknownArea",
                      [] { return std::vector{One([](auto& c) { AddTeam(c, "t1", "Stage1", "Z"); })}; },
                      "area missing from the stage export"},
        ViolationCase{"SpanTimeBackwards",
                      [] {
                          return std::vector{One([](auto& c) { AddTeam(c, "t1", "Stage1", "A", 50); }),
                                             One([](auto& c) { AddTeam(c, "t1", "Stage1", "A", 40); })};
                      },
                      "progress going backwards"},
        ViolationCase{"StageBackwards",
                      [] {
                          // SpanTime rises from 50 to 60, so only the stage order (1 back to 0)
                          // counts as going backwards.
                          return std::vector{One([](auto& c) { AddTeam(c, "t1", "Stage2", "A", 50); }),
                                             One([](auto& c) { AddTeam(c, "t1", "Stage1", "B", 60); })};
                      },
                      "progress going backwards"},
        ViolationCase{"OtherContent",
                      [] {
                          // Overrides the name One set, so the snapshot no longer matches the
                          // export.
                          return std::vector{One([](auto& c) {
                              c.set_contentname("OtherQuest");
                              AddTeam(c, "t1");
                          })};
                      },
                      "content name differs from the stage export"}),
    [](const testing::TestParamInfo<ViolationCase>& info) { return std::string(info.param.name); });

TEST(BridgeConformance, CountsFramesByIdAndUndecodableSnapshots)
{
    BridgeConformance checker;
    // A snapshot-id body that this test expects to fail parsing.
    const QByteArray garbage("\x0a\xff\xff\xff", 4);
    // A heartbeat-id frame is counted but never parsed.
    checker.OnFrame(MessageInfo{0, 1, 1, 0, QByteArray(1, '\0')}, Clock::time_point{});
    checker.OnFrame(MessageInfo{501, static_cast<std::int32_t>(garbage.size()), 1, 0, garbage},
                    Clock::time_point{});
    // An empty snapshot body fails through the empty-body check rather than through parsing.
    checker.OnFrame(MessageInfo{501, 0, 1, 0, {}}, Clock::time_point{});
    EXPECT_EQ(checker.Frames(), 3);
    EXPECT_EQ(checker.FramesById().at(0), 1);
    EXPECT_EQ(checker.FramesById().at(501), 2);
    EXPECT_EQ(checker.SnapshotsFailed(), 2);
    EXPECT_EQ(checker.SnapshotsDecoded(), 0);
    EXPECT_FALSE(checker.FirstDecodeError().isEmpty());
    // The two failures fold into a single violation of one kind with a count of 2.
    ASSERT_EQ(checker.Violations().size(), 1);
    EXPECT_EQ(checker.Violations().front().count, 2);
}

TEST(BridgeConformance, SnapshotRateSpansFirstToLastSnapshot)
{
    BridgeConformance checker;
    SyncContentData content;
    AddTeam(content, "t1");
    for (int i = 0; i < 11; ++i) {
        // Eleven snapshots from 0 to 1000 ms give 10 intervals over one second.
        checker.OnFrame(SnapshotFrame(content), Clock::time_point{} + std::chrono::milliseconds(100 * i));
    }
    EXPECT_DOUBLE_EQ(checker.SnapshotRate(), 10.0);
    // Every snapshot repeats one team with unchanged progress, so one team is tracked and equal
    // progress is not going backwards.
    EXPECT_EQ(checker.TeamsSeen(), 1);
    EXPECT_TRUE(checker.Conforms());
}

TEST(BridgeConformance, StageNamesAreNotCheckedWithoutAnExport)
{
    // Without an export the stage and area names and the content name go unchecked, so any names
    // conform.
    BridgeConformance checker;
    SyncContentData content;
    AddTeam(content, "t1", "AnyStage", "AnyArea");
    checker.OnFrame(SnapshotFrame(content), Clock::time_point{});
    EXPECT_TRUE(checker.Conforms());
}

// What the check says when there is nothing to judge, by what the bridge sent.
struct SilenceCase
{
    const char* name;
    std::vector<MessageInfo> frames;
    const char* reasonPart; // nullptr: a snapshot decoded, no reason
};

class NoSnapshotCases : public testing::TestWithParam<SilenceCase>
{
};

TEST_P(NoSnapshotCases, NamesWhatCameInstead)
{
    BridgeConformance checker;
    for (const MessageInfo& frame : GetParam().frames) {
        // Every frame gets the same timestamp; only the counts matter for the reason.
        checker.OnFrame(frame, Clock::time_point{});
    }
    const QString reason = checker.NoSnapshotReason();
    // With a decoded snapshot the reason must be empty.
    if (!GetParam().reasonPart) {
        EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        return;
    }
    EXPECT_TRUE(reason.contains(QString::fromUtf8(GetParam().reasonPart))) << reason.toStdString();
}

SyncContentData OneTeam()
{
    SyncContentData content;
    AddTeam(content, "t1");
    return content;
}

INSTANTIATE_TEST_SUITE_P(
    BridgeConformance, NoSnapshotCases,
    testing::Values(SilenceCase{"Nothing", {}, "sent nothing"},
                    SilenceCase{"HeartbeatsOnly",
                                {MessageInfo{0, 1, 1, 0, QByteArray(1, '\0')}},
                                "none with message id 501"},
                    SilenceCase{"Undecodable", {MessageInfo{501, 0, 1, 0, {}}}, "failed to decode"},
                    SilenceCase{"OneSnapshot", {SnapshotFrame(OneTeam())}, nullptr}),
    [](const testing::TestParamInfo<SilenceCase>& info) { return std::string(info.param.name); });

} // namespace
