/*
 * Tests HeadsetFloorStatus, which labels a headset free, starting, in-team or lost from the launch
 * records for its serial and from the team list. Records and status read the fixture's now, so
 * launches can be placed before the clock. SetUp gives the headset the serial QV001, which every
 * Launch uses as its DeviceId.
 */
#include "viewmodels/HeadsetFloorStatus.h"
#include "services/LaunchParameterRecordService.h"
#include "support/RecordingLogService.h"
#include "support/TeamSnapshotBuilder.h"
#include "viewmodels/DeviceItemViewModel.h"
#include "viewmodels/TeamListViewModel.h"

#include <gtest/gtest.h>

namespace {

class HeadsetFloorStatusTest : public testing::Test
{
protected:
    RecordingLogService log;
    QDateTime now = QDateTime::currentDateTime();
    // Records take the same clock as the status, so a launch at now counts as just made.
    LaunchParameterRecordService records{log, [this] { return now; }};
    TeamListViewModel teams{records};
    HeadsetFloorStatus status{records, teams, [this] { return now; }};
    DeviceItemViewModel headset;

    void SetUp() override
    {
        // The headset needs device info and a reported serial before the status can match it to
        // launch records.
        headset.SetDeviceInfo({1, QStringLiteral("10.0.0.21:50000")});
        HmdState state;
        state.equipment_sn = QStringLiteral("QV001");
        headset.UpdateDeviceInfo(state);
    }

    void Launch(const QString& teamId, QDateTime at)
    {
        LaunchParameterRecord record;
        record.ContentId = QStringLiteral("C-1");
        record.TeamId = teamId;
        record.PlayerId = QStringLiteral("P-1");
        record.DeviceId = QStringLiteral("QV001");
        record.CreatedAt = at;
        records.Record(record);
    }

    void BridgeReports(const QString& teamId)
    {
        ContentSnapshot snapshot = Snapshot();
        AddTeam(snapshot, teamId, QStringLiteral("Team"), {{QStringLiteral("P-1")}}, QStringLiteral("C-1"));
        teams.RefreshTeamDataCore(snapshot);
    }
};

TEST_F(HeadsetFloorStatusTest, AHeadsetWithoutALaunchIsFree)
{
    EXPECT_EQ(status.Of(headset), QStringLiteral("free"));
    EXPECT_FALSE(status.IsInGame(headset));
}

TEST_F(HeadsetFloorStatusTest, ALaunchIsStartingUntilItsTeamPlaysThenInTeam)
{
    Launch(QStringLiteral("T-1"), now);
    EXPECT_EQ(status.Of(headset), QStringLiteral("starting"));
    EXPECT_FALSE(status.IsInGame(headset));
    // The bridge reports t-1 in lower case while the launch said T-1; the two must still match.
    BridgeReports(QStringLiteral("t-1"));
    EXPECT_EQ(status.Of(headset), QStringLiteral("in-team"));
    EXPECT_TRUE(status.IsInGame(headset));
    // Closing the team frees the headset even though its launch record remains.
    teams.MarkTeamClosed(QStringLiteral("t-1"));
    EXPECT_EQ(status.Of(headset), QStringLiteral("free"));
    EXPECT_FALSE(status.IsInGame(headset));
}

TEST_F(HeadsetFloorStatusTest, ALaunchWhoseTeamNeverCameIsFreeAfterAMinute)
{
    // A launch exactly kStartingSeconds old is already past the starting window and counts as
    // free.
    Launch(QStringLiteral("T-1"), now.addSecs(-HeadsetFloorStatus::kStartingSeconds));
    EXPECT_EQ(status.Of(headset), QStringLiteral("free"));
}

TEST_F(HeadsetFloorStatusTest, ALostHeadsetIsLostAndStillInItsGame)
{
    Launch(QStringLiteral("T-1"), now);
    BridgeReports(QStringLiteral("T-1"));
    // Lost takes the label from in-team, yet the headset still counts as in its game.
    headset.SetIsLost(true);
    EXPECT_EQ(status.Of(headset), QStringLiteral("lost"));
    EXPECT_TRUE(status.IsInGame(headset));
}

} // namespace
