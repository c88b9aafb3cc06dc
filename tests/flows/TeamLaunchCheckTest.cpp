/*
 * Parameterised tests pin down two behaviours of TeamLaunchCheck: which content id ContentIdOf
 * picks from a player, a team and a content snapshot, and whether IsMatched accepts a team against
 * stored launch records. The first suite fills only the id fields that each case names. The second
 * stores one launch record per launched id in a LaunchParameterRecordService backed by a
 * RecordingLogService, builds a team from the reported player ids, and then asks IsMatched. The
 * instantiation lambdas turn each case's name into its test name, so names must stay valid gtest
 * identifiers.
 */
#include "flows/TeamLaunchCheck.h"

#include "services/LaunchParameterRecordService.h"
#include "support/RecordingLogService.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ContentIdCase
{
    const char* name;
    QString player;
    QString team;
    QString snapshot;
    QString expected;
};

class TeamLaunchContentIdTest : public ::testing::TestWithParam<ContentIdCase>
{
};

// Expected precedence: a player id that is empty or only whitespace falls through to the team id,
// and a blank team id falls through to the snapshot id. For example, player "  " with team "ct"
// gives "ct", and all three empty gives an empty result.
TEST_P(TeamLaunchContentIdTest, PlayerFirstThenTeamThenSnapshot)
{
    const ContentIdCase& c = GetParam();
    ContentSnapshot snapshot;
    snapshot.Id = c.snapshot;
    TeamSnapshot team;
    team.ContentId = c.team;
    PlayerSnapshot player;
    player.ContentId = c.player;
    EXPECT_EQ(TeamLaunchCheck::ContentIdOf(snapshot, team, player), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TeamLaunchContentIdTest,
    ::testing::Values(ContentIdCase{"Player", QStringLiteral("cp"), QStringLiteral("ct"),
                                    QStringLiteral("cs"), QStringLiteral("cp")},
                      ContentIdCase{"BlankPlayerTakesTeam", QStringLiteral("  "), QStringLiteral("ct"),
                                    QStringLiteral("cs"), QStringLiteral("ct")},
                      ContentIdCase{"EmptyPlayerTakesTeam", QString(), QStringLiteral("ct"),
                                    QStringLiteral("cs"), QStringLiteral("ct")},
                      ContentIdCase{"BlankBothTakeSnapshot", QString(), QStringLiteral(" \t"),
                                    QStringLiteral("cs"), QStringLiteral("cs")},
                      ContentIdCase{"NoneLeavesItEmpty", QString(), QString(), QString(), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

struct MatchCase
{
    const char* name;
    QStringList players;  // player ids the bridge reports
    QStringList launched; // player ids launched with content c1 and team t1
    bool expected;
};

class TeamLaunchMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

// Every record carries content c1 and team t1, while the team is built with id "T1", so a match
// needs case-insensitive team id comparison. The content id comes from snapshot.Id because the
// players' ContentId fields are left empty.
TEST_P(TeamLaunchMatchTest, EveryPlayerMustHaveBeenLaunched)
{
    const MatchCase& c = GetParam();
    RecordingLogService log;
    LaunchParameterRecordService records(log);
    for (const QString& id : c.launched) {
        LaunchParameterRecord record;
        record.ContentId = QStringLiteral("c1");
        record.TeamId = QStringLiteral("t1");
        record.PlayerId = id;
        record.CreatedAt = QDateTime::currentDateTime();
        records.Record(record);
    }
    ContentSnapshot snapshot;
    snapshot.Id = QStringLiteral("c1");
    TeamSnapshot team;
    team.Id = QStringLiteral("T1"); // ids compare without letter case
    for (const QString& id : c.players) {
        PlayerSnapshot player;
        player.Id = id;
        team.Players.append(player);
    }
    EXPECT_EQ(TeamLaunchCheck(records).IsMatched(snapshot, team), c.expected);
}

// Extra launched ids such as p3 do not stop a match, one reported player without a record does,
// and a team with no players is expected not to match even though p1 was launched.
INSTANTIATE_TEST_SUITE_P(Cases, TeamLaunchMatchTest,
                         ::testing::Values(MatchCase{"AllLaunched", {"p1", "p2"}, {"p1", "p2", "p3"}, true},
                                           MatchCase{"OneMissing", {"p1", "p2"}, {"p1"}, false},
                                           MatchCase{"NoPlayers", {}, {"p1"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
