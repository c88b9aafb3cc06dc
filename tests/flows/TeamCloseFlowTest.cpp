/*
 * Tests TeamCloseFlow. HeadsetsOf decides which connected headsets belong to a team by matching
 * launch records of team, player and serial against the connected clients, whose serials come from
 * a lookup function. CloseContentOn sends one close request per package to each target in turn and
 * reports each one to a CloseObserver. The fixture connects clients 1 to 4 and stamps each
 * recorded launch one second after the last, so a case's launch order is its order in time.
 */
#include "flows/TeamCloseFlow.h"

#include "services/LaunchParameterRecordService.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeHmdDeviceService.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/FixedIdSource.h"

#include <QHash>
#include <gtest/gtest.h>

#include <qcorotask.h>

#include <string>
#include <vector>

// Which connected headsets are an ending team's own, and the close requests
// that go to them.
namespace {

// One launch from this console: a headset started into a team as a player.
struct Launch
{
    const char* serial;
    const char* team;
    const char* player;
};

// name becomes the test's name; known is the expected isKnown, and own lists the expected client
// ids in order.
struct OwnCase
{
    const char* name;
    std::vector<Launch> launches;     // oldest first
    std::vector<const char*> players; // the team A7's players as the bridge reports them
    bool known;
    std::vector<int> own; // client numbers
};

// Headsets 1 to 4 are connected, as QVSIM0001 to QVSIM0004; QVSIM0009 is not.
class TeamCloseFlowFixture : public ::testing::Test
{
protected:
    TeamCloseFlowFixture()
    {
        for (int id = 1; id <= 4; ++id) {
            hmd.clients.append({id, QStringLiteral("127.0.0.1:%1").arg(5000 + id)});
            serials.insert(id, QStringLiteral("QVSIM%1").arg(id, 4, 10, QLatin1Char('0')));
        }
    }

    void Record(const Launch& launch)
    {
        LaunchParameterRecord record;
        record.ContentId = QStringLiteral("100");
        record.TeamId = QString::fromUtf8(launch.team);
        record.PlayerId = QString::fromUtf8(launch.player);
        record.DeviceId = QString::fromUtf8(launch.serial);
        record.CreatedAt = at;
        // Starting 600 s back and stepping 1 s per record keeps every launch in the past and makes
        // each one newer than the one before.
        at = at.addSecs(1);
        records.Record(record);
    }

    RecordingLogService log;
    QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-600);
    LaunchParameterRecordService records{log};
    FakeHmdDeviceService hmd;
    FakeSettingsService settings;
    FixedIdSource ids;
    QHash<int, QString> serials;
    // Declared last, because members are built in declaration order and the services it holds
    // refer to records, the fakes and the serials map.
    TeamCloseFlow flow{TeamCloseFlow::Services{hmd, settings, log, ids, &records,
                                               [this](int client) { return serials.value(client); }}};
};

class TeamCloseFlowTest : public TeamCloseFlowFixture, public ::testing::WithParamInterface<OwnCase>
{
};

class TeamCloseRequestsTest : public TeamCloseFlowFixture
{
};

TEST_P(TeamCloseFlowTest, TheTeamsOwnHeadsetsAreThoseLastStartedIntoIt)
{
    for (const Launch& launch : GetParam().launches) {
        Record(launch);
    }
    TeamSnapshot team;
    team.Id = QStringLiteral("A7");
    for (const char* player : GetParam().players) {
        PlayerSnapshot p;
        p.Id = QString::fromUtf8(player);
        team.Players.append(p);
    }
    const TeamHeadsets headsets = flow.HeadsetsOf(team);
    EXPECT_EQ(headsets.isKnown, GetParam().known);
    QList<int> own;
    for (const HmdSocketClientInfo& client : headsets.own) {
        own.append(client.Id);
    }
    EXPECT_EQ(own, QList<int>(GetParam().own.begin(), GetParam().own.end()));
    // all holds all four connected clients, whatever the team's own set is.
    EXPECT_EQ(headsets.all.size(), 4) << "every connected headset stays one choice away";
}

// In AnyLetterCase, " qvsim0003 ", a7 and P3 still match QVSIM0003, A7 and p3, so letter case and
// the spaces around the serial are ignored. In StartedIntoAnotherTeamSince, the newest record for
// QVSIM0002 wins. One unrecorded player, as in PlayerStartedElsewhere, makes the whole answer
// unknown, with no own headsets.
INSTANTIATE_TEST_SUITE_P(
    Cases, TeamCloseFlowTest,
    ::testing::Values(
        OwnCase{"StartedHere",
                {{"QVSIM0001", "A7", "p1"}, {"QVSIM0002", "A7", "p2"}},
                {"p1", "p2"},
                true,
                {1, 2}},
        // Ids match as the launch records match them.
        OwnCase{"AnyLetterCase", {{" qvsim0003 ", "a7", "p3"}}, {"P3"}, true, {3}},
        // Started but not yet reported by the bridge: still the team's.
        OwnCase{"NotYetJoined", {{"QVSIM0001", "A7", "p1"}, {"QVSIM0002", "A7", "p2"}}, {"p1"}, true, {1, 2}},
        // Started into the next group since: that group's now.
        OwnCase{"StartedIntoAnotherTeamSince",
                {{"QVSIM0001", "A7", "p1"}, {"QVSIM0002", "A7", "p2"}, {"QVSIM0002", "A8", "p9"}},
                {"p1", "p2"},
                true,
                {1}},
        // Its headset left: known, but none to close.
        OwnCase{"OwnHeadsetGone", {{"QVSIM0009", "A7", "p1"}}, {"p1"}, true, {}},
        // A player the console never started runs on a headset it cannot name.
        OwnCase{"PlayerStartedElsewhere", {{"QVSIM0001", "A7", "p1"}}, {"p1", "foreign"}, false, {}},
        OwnCase{"TeamStartedElsewhere", {{"QVSIM0001", "A6", "p1"}}, {"x1", "x2"}, false, {}}),
    [](const ::testing::TestParamInfo<OwnCase>& info) { return std::string(info.param.name); });

TEST(TeamCloseFlowWithoutSerialsTest, CannotTellTheTeamsOwnHeadsets)
{
    RecordingLogService log;
    LaunchParameterRecordService records{log};
    FakeHmdDeviceService hmd;
    hmd.clients = {{1, QStringLiteral("127.0.0.1:5001")}};
    FakeSettingsService settings;
    FixedIdSource ids;
    LaunchParameterRecord record;
    record.ContentId = QStringLiteral("100");
    record.TeamId = QStringLiteral("A7");
    record.PlayerId = QStringLiteral("p1");
    record.DeviceId = QStringLiteral("QVSIM0001");
    record.CreatedAt = QDateTime::currentDateTimeUtc();
    records.Record(record);
    TeamSnapshot team;
    team.Id = QStringLiteral("A7");

    // Without a records service, or with records but no serial lookup, ownership is unknown; all
    // still lists the one connected client.
    TeamCloseFlow withoutRecords{TeamCloseFlow::Services{hmd, settings, log, ids}};
    EXPECT_FALSE(withoutRecords.HeadsetsOf(team).isKnown);
    TeamCloseFlow withoutSerials{TeamCloseFlow::Services{hmd, settings, log, ids, &records}};
    EXPECT_FALSE(withoutSerials.HeadsetsOf(team).isKnown);
    EXPECT_EQ(withoutSerials.HeadsetsOf(team).all.size(), 1);
}

TEST_F(TeamCloseRequestsTest, ClosesEveryPackageOnEachHeadsetInTurnAndCountsTheUnconfirmed)
{
    settings.setting->PackageName = QStringLiteral("com.quvan.demo");
    hmd.mode = FakeHmdDeviceService::AnswerMode::Answer;
    QStringList seen;
    CloseObserver observer;
    observer.sent = [&seen](int headset, int package) {
        seen.append(QStringLiteral("sent %1/%2").arg(headset).arg(package));
    };
    observer.ended = [&seen](int headset, int package, CloseRequestOutcome outcome) {
        seen.append(
            QStringLiteral("ended %1/%2 %3").arg(headset).arg(package).arg(static_cast<int>(outcome)));
    };
    // Headset 9 is not connected: its requests cannot go out.
    const QList<HmdSocketClientInfo> targets{{2, QStringLiteral("127.0.0.1:5002")}, {9, QStringLiteral("x")}};
    // waitFor runs the coroutine to its end. Headset 9 is not connected, so both its requests end
    // with outcome 1 and are never sent. The count is still 1, so it counts unconfirmed headsets,
    // not requests.
    const int unconfirmed = QCoro::waitFor(flow.CloseContentOn(targets, flow.ClosePackages(), observer));
    EXPECT_EQ(unconfirmed, 1);
    // Observer numbers are positions in targets and in the package list, not client ids: client 2
    // is 0 and client 9 is 1. Outcome 0 is the answered case.
    EXPECT_EQ(seen, (QStringList{"sent 0/0", "ended 0/0 0", "sent 0/1", "ended 0/1 0", "sent 1/0",
                                 "ended 1/0 1", "sent 1/1", "ended 1/1 1"}));
    // Only the connected headset's two requests reach the fake: the configured package first, then
    // the other one ClosePackages returns.
    ASSERT_EQ(hmd.sent.size(), 2);
    EXPECT_EQ(std::get<CloseLibrary>(hmd.sent.at(0).request.request->params).name,
              QStringLiteral("com.quvan.demo"));
    EXPECT_EQ(std::get<CloseLibrary>(hmd.sent.at(1).request.request->params).name,
              QStringLiteral("com.quvan.test"));
}

} // namespace
