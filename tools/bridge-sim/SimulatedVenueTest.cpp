/*
 * Tests the venue paths built from the sample map, where simulated players walk, how launched
 * players join, leave and get lost, and how ContentServer parses launch lines. The venue tests
 * drive SimulatedVenue only through JoinPlayer, LeavePlayer, LosePlayer and Snapshot, and read
 * every result back from the snapshot messages.
 */
#include "SimulatedVenue.h"
#include "ContentServer.h"
#include "VenuePaths.h"
#include "protocol/MapFileCodec.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Copies each map file point's x and y into a MapPoint2, keeping their order.
QList<MapPoint2> Points(const QList<MapFilePoint>& points)
{
    QList<MapPoint2> converted;
    for (const MapFilePoint& p : points) {
        converted.append({p.x, p.y});
    }
    return converted;
}

// The sample venue the console ships and the demo walks.
VenuePaths SampleVenue()
{
    // QUVAN_SOURCE_DIR is joined to the relative path by literal concatenation, so the map is read
    // from the source tree.
    QFile file(QStringLiteral(QUVAN_SOURCE_DIR "/assets/program/MapData/sample.map"));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<MapFileData> map = MapFileCodec::Decode(file.readAll());
    EXPECT_TRUE(map.has_value());
    QList<QList<MapPoint2>> obstacles;
    for (const auto& obstacle : map->Obstacles) {
        obstacles.append(Points(obstacle));
    }
    // The boundary polygon, plus one polygon per obstacle.
    return VenuePaths(Points(map->ArcadePoly), obstacles);
}

SimulatedVenue::Options InVenue(int teams, int players)
{
    SimulatedVenue::Options options;
    options.Teams = teams;
    options.Players = players;
    options.Paths.emplace(SampleVenue());
    return options;
}

// Points into content, so it is valid only while that message lives; nullptr for an unknown id.
const SyncTeamData* TeamOf(const SyncContentData& content, const std::string& id)
{
    for (const SyncTeamData& team : content.teams()) {
        if (team.id() == id) {
            return &team;
        }
    }
    return nullptr;
}

TEST(VenuePaths, EveryPointOfEveryCircleIsWalkableInTheSampleVenue)
{
    const VenuePaths paths = SampleVenue();
    ASSERT_EQ(paths.Circles().size(), static_cast<std::size_t>(VenuePaths::kCircles));
    for (const VenuePaths::Circle& c : paths.Circles()) {
        // Radii may shrink down to 0.8 of kMinRadius.
        EXPECT_GE(c.Radius, 0.8 * VenuePaths::kMinRadius);
        // 36 samples 10 degrees apart cover the whole circle.
        for (int step = 0; step < 36; ++step) {
            const double angle = step * 10.0 * 3.14159265 / 180.0;
            EXPECT_TRUE(paths.IsWalkable(c.X + c.Radius * std::cos(angle), c.Z + c.Radius * std::sin(angle)))
                << "circle at " << c.X << "," << c.Z << " r " << c.Radius;
        }
    }
}

TEST(VenuePaths, ObstaclesAndTheOutsideAreNotWalkable)
{
    const VenuePaths paths = SampleVenue();
    // One point inside, then one each in an obstacle, outside the boundary and past a cut corner.
    EXPECT_TRUE(paths.IsWalkable(8, 7));
    EXPECT_FALSE(paths.IsWalkable(4.5, 4.5));   // inside the first obstacle
    EXPECT_FALSE(paths.IsWalkable(-5, -5));     // outside the boundary
    EXPECT_FALSE(paths.IsWalkable(17.5, 13.5)); // beyond the cut corner
}

TEST(VenuePaths, AVenueWithoutBoundaryHasNoCircles)
{
    // Two points enclose no area, and such a boundary must give no circles.
    EXPECT_TRUE(VenuePaths({{0, 0}, {1, 0}}, {}).Circles().empty());
}

TEST(SimulatedVenue, EveryPlayerWalksInsideTheVenue)
{
    SimulatedVenue venue(StageList::BuiltIn(QStringLiteral("DemoQuest")), InVenue(3, 4));
    const VenuePaths paths = SampleVenue();
    // Samples every 1700 ms up to 38.6 s, almost two 20 s laps.
    for (std::int64_t ms = 0; ms < 40000; ms += 1700) {
        const SyncContentData content = venue.Snapshot(ms);
        // The constructor's three teams stay present throughout.
        ASSERT_EQ(content.teams_size(), 3);
        for (const SyncTeamData& team : content.teams()) {
            for (const SyncPlayerData& player : team.players()) {
                EXPECT_TRUE(paths.IsWalkable(player.pos().x(), player.pos().z()))
                    << player.id() << " at " << player.pos().x() << "," << player.pos().z() << " after "
                    << ms;
            }
        }
    }
}

TEST(SimulatedVenue, LaunchedPlayersCarryTheirLaunchIdsAndTakeOverASimulatedTeam)
{
    SimulatedVenue venue(StageList::BuiltIn(QStringLiteral("DemoQuest")), InVenue(2, 4));
    // Joining the simulated team-1 takes it over; A7 is unknown and is created, so there are three
    // teams.
    venue.JoinPlayer(QStringLiteral("555"), QStringLiteral("team-1"), QStringLiteral("T-team-1"),
                     QStringLiteral("9001"), QStringLiteral("P-A"), 1000);
    venue.JoinPlayer(QStringLiteral("555"), QStringLiteral("A7"), QStringLiteral("T-A7"),
                     QStringLiteral("9002"), QStringLiteral("P-B"), 1000);
    const SyncContentData content = venue.Snapshot(2000);
    ASSERT_EQ(content.teams_size(), 3);
    // Both teams carry the content id given at join, on the team and on its player.
    for (const std::string id : {"team-1", "A7"}) {
        const SyncTeamData* team = TeamOf(content, id);
        ASSERT_NE(team, nullptr) << id;
        EXPECT_EQ(team->contentid(), "555");
        ASSERT_EQ(team->players_size(), 1) << id;
        EXPECT_EQ(team->players(0).contentid(), "555");
        EXPECT_EQ(team->players(0).teamid(), id);
    }
    EXPECT_EQ(TeamOf(content, "team-1")->players(0).id(), "9001");
    // The join's team name replaces the generated "Team 1".
    EXPECT_EQ(TeamOf(content, "team-1")->teamname(), "T-team-1");
    // The untouched simulated team keeps its four generated players.
    EXPECT_EQ(TeamOf(content, "team-2")->players_size(), 4);
}

TEST(SimulatedVenue, ALeavingPlayerGoesAtOnceALostOneStandsStillForAWhile)
{
    // No simulated teams, so only the launched team A1 appears.
    SimulatedVenue venue(StageList::BuiltIn(QStringLiteral("DemoQuest")), InVenue(0, 4));
    for (const char* player : {"1", "2", "3"}) {
        venue.JoinPlayer(QStringLiteral("555"), QStringLiteral("A1"), {}, QString::fromLatin1(player), {}, 0);
    }
    venue.LeavePlayer(QStringLiteral("1"));
    venue.LosePlayer(QStringLiteral("2"), 5000);
    // Each call takes a snapshot, which also drops expired lost players, so the order and times of
    // the calls matter.
    const auto positionOf = [&venue](std::int64_t ms, const std::string& id) {
        const SyncContentData content = venue.Snapshot(ms);
        const SyncTeamData* team = TeamOf(content, "A1");
        for (int i = 0; team && i < team->players_size(); ++i) {
            if (team->players(i).id() == id) {
                return std::optional(std::pair(team->players(i).pos().x(), team->players(i).pos().z()));
            }
        }
        return std::optional<std::pair<float, float>>();
    };
    EXPECT_FALSE(positionOf(6000, "1"));
    const auto lostEarly = positionOf(6000, "2");
    ASSERT_TRUE(lostEarly);
    // At 6000 and at 20000 the lost player is placed from its play time at 5000, so the positions
    // match exactly.
    EXPECT_EQ(positionOf(20000, "2"), lostEarly); // standing where it was lost
    EXPECT_NE(positionOf(20000, "3"), positionOf(6000, "3"));
    // One ms past the lost window the player is dropped.
    EXPECT_FALSE(positionOf(5000 + SimulatedVenue::kLostPlayerMs + 1, "2"));
    venue.LeavePlayer(QStringLiteral("3"));
    // The last player leaving removes the launched team.
    EXPECT_EQ(venue.Snapshot(40000).teams_size(), 0); // a launched team without players is over
}

struct LaunchCase
{
    // Also names the generated test.
    const char* name;
    const char* line;
    const char* teamId; // nullptr: refused
};

class ContentServerLaunches : public testing::TestWithParam<LaunchCase>
{
};

// A refused line must give no launch and a non-empty error; an accepted one must yield the
// expected ids.
TEST_P(ContentServerLaunches, ReadsTheIdsOrRefuses)
{
    QString error;
    const auto launch = ContentServer::ParseLaunch(QByteArray(GetParam().line), &error);
    if (!GetParam().teamId) {
        EXPECT_FALSE(launch);
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    ASSERT_TRUE(launch) << error.toStdString();
    EXPECT_EQ(launch->TeamId.toStdString(), GetParam().teamId);
    // Every accepted case shares these content and player ids.
    EXPECT_EQ(launch->ContentId, QStringLiteral("207949425"));
    EXPECT_EQ(launch->PlayerId, QStringLiteral("1053669755791085568"));
}

INSTANTIATE_TEST_SUITE_P(
    SimulatedVenue, ContentServerLaunches,
    testing::Values(
        LaunchCase{"PackageForm",
                   R"({"venueID":"1","contentID":"207949425","teamOriginID":"team-1","teamName":"T-team-1",)"
                   R"("playerOriginID":"1053669755791085568","playerNick":"P-\u0051","jsonData":"{}"})",
                   "team-1"},
        LaunchCase{
            "EscapedTeamId",
            R"({"contentID":"207949425","teamOriginID":"\u961fA","playerOriginID":"1053669755791085568"})",
            "\xe9\x98\x9f"
            "A"},
        LaunchCase{"NoTeam", R"({"contentID":"207949425","playerOriginID":"1053669755791085568"})", nullptr},
        LaunchCase{"BlankPlayer", R"({"contentID":"1","teamOriginID":"t","playerOriginID":"  "})", nullptr},
        LaunchCase{"NotJson", "venueID 1 contentID 2", nullptr},
        LaunchCase{"NotAnObject", R"(["contentID"])", nullptr}),
    [](const testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

} // namespace
