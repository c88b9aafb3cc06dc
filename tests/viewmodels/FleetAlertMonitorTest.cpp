/*
 * Drives FleetAlertMonitor through rows of venue events and checks which alerts it raises. Run
 * replays each step: reports and drops become monitor calls, launches become records in
 * LaunchParameterRecordService, and team events change TeamListViewModel through a snapshot, a
 * clock jump or a closure. The monitor reads both records and team list to decide whether a
 * headset is in a game. After a row, the recorded messages must equal its toasts in order, each
 * alert's subject must fit its kind, and the log must hold one headset or bridge warning per
 * alert. Three fixed tests check whole Alert values, the address-change exemption and the warning
 * wording.
 */
#include "viewmodels/FleetAlertMonitor.h"
#include "services/LaunchParameterRecordService.h"
#include "support/QtPrinters.h"
#include "support/RecordingAlertSink.h"
#include "support/RecordingLogService.h"
#include "support/TeamSnapshotBuilder.h"
#include "viewmodels/TeamListViewModel.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// One thing that happens at the venue, in the order a row lists them.
struct Step
{
    // Run turns each kind into one call: the first three go straight to the monitor, the other
    // four change the records or team list the monitor consults.
    enum class Kind
    {
        Report,     // client reports serial with battery (absent when battery is unset)
        Drop,       // client disconnects
        Bridge,     // the bridge connection goes up (connected) or down
        Launch,     // serial is started in team
        TeamPlays,  // the bridge reports team with players
        TeamGone,   // the team list lets every team go silent until they leave
        TeamClosed, // the operator closes team
    };
    Kind kind;
    // Connection number the monitor keys reports and drops by; the warning lines show it
    // zero-padded, so client 3 appears as 003.
    int client = 0;
    std::string serial;
    // Unset means the HmdState carries no level at all, which the monitor must treat as no reading
    // rather than as empty.
    std::optional<float> battery;
    std::string team;
    // Read only by Bridge steps; every other factory leaves it false.
    bool connected = false;
};

// The default level of 0.8 is well above the 10% threshold, so rows about drops never raise a
// battery alert by accident.
Step Report(int client, std::string serial, std::optional<float> battery = 0.8f)
{
    return {Step::Kind::Report, client, std::move(serial), battery, {}, false};
}
// Each factory fills only the fields its kind reads and leaves the rest empty, so Run never sees
// stale values from another kind.
Step Drop(int client)
{
    return {Step::Kind::Drop, client, {}, {}, {}, false};
}
Step BridgeUp()
{
    return {Step::Kind::Bridge, 0, {}, {}, {}, true};
}
Step BridgeDown()
{
    return {Step::Kind::Bridge, 0, {}, {}, {}, false};
}
Step Launch(std::string serial, std::string team)
{
    return {Step::Kind::Launch, 0, std::move(serial), {}, std::move(team), false};
}
Step TeamPlays(std::string team)
{
    return {Step::Kind::TeamPlays, 0, {}, {}, std::move(team), false};
}
Step TeamGone()
{
    return {Step::Kind::TeamGone, 0, {}, {}, {}, false};
}
Step TeamClosed(std::string team)
{
    return {Step::Kind::TeamClosed, 0, {}, {}, std::move(team), false};
}

// name becomes the gtest instance name, so it must be a unique identifier; toasts lists the
// expected messages in the order they are raised, and an empty list means the row must stay
// silent.
struct AlertCase
{
    const char* name;
    std::vector<Step> steps;
    std::vector<const char*> toasts;
};

// Every row starts with headset QVSIM0003 launched into team-1, which the
// bridge reports as playing; headset QVSIM0004 was never launched.
const AlertCase kCases[] = {
    // ---- a headset leaving a game ----
    {"DropInGameAlertsOnce", {Report(3, "QVSIM0003"), Drop(3)}, {"设备 003（队伍“Team”）在游戏中断开连接"}},
    {"DropOfHeadsetNeverLaunchedIsQuiet", {Report(4, "QVSIM0004"), Drop(4)}, {}},
    {"DropWhenTeamNoLongerListedIsQuiet", {Report(3, "QVSIM0003"), TeamGone(), Drop(3)}, {}},
    {"DropAfterOperatorClosedTheTeamIsQuiet", {Report(3, "QVSIM0003"), TeamClosed("team-1"), Drop(3)}, {}},
    {"DropOfClientThatNeverReportedIsQuiet", {Drop(3)}, {}},
    {"DropOfLaunchedHeadsetInUnlistedTeamIsQuiet",
     {Launch("QVSIM0004", "team-9"), Report(4, "QVSIM0004"), Drop(4)},
     {}},
    {"ReconnectRearmsTheDropAlert",
     {Report(3, "QVSIM0003"), Drop(3), Drop(3), Report(7, "QVSIM0003"), Drop(7)},
     {"设备 003（队伍“Team”）在游戏中断开连接", "设备 007（队伍“Team”）在游戏中断开连接"}},
    {"OldConnectionDroppingAfterReconnectIsQuiet",
     {Report(3, "QVSIM0003"), Report(7, "qvsim0003"), Drop(3), Report(7, "QVSIM0003"), Drop(7)},
     {"设备 007（队伍“Team”）在游戏中断开连接"}},
    {"SerialMatchesLaunchIgnoringCase",
     {Launch("qvsim0004", "TEAM-1"), Report(4, "QVSIM0004 "), Drop(4)},
     {"设备 004（队伍“Team”）在游戏中断开连接"}},
    {"NewestLaunchDecidesTheTeam",
     {Launch("QVSIM0003", "team-9"), Report(3, "QVSIM0003"), Drop(3), Launch("QVSIM0003", "team-1"),
      Report(5, "QVSIM0003"), Drop(5)},
     {"设备 005（队伍“Team”）在游戏中断开连接"}},
    {"ClientTakingAnotherSerialLeavesTheOld",
     {Report(3, "QVSIM0003"), Report(3, "QVSIM0004"), Drop(3), Report(8, "QVSIM0003"), Drop(8)},
     {"设备 008（队伍“Team”）在游戏中断开连接"}},

    // ---- a flat battery in a game ----
    {"LowBatteryInGameAlertsOnce",
     {Report(3, "QVSIM0003", 0.08f), Report(3, "QVSIM0003", 0.07f), Report(3, "QVSIM0003", 0.02f)},
     {"设备 003（队伍“Team”）电量低于 10%"}},
    {"BatteryBackOverTenRearms",
     {Report(3, "QVSIM0003", 0.08f), Report(3, "QVSIM0003", 0.5f), Report(3, "QVSIM0003", 0.09f)},
     {"设备 003（队伍“Team”）电量低于 10%", "设备 003（队伍“Team”）电量低于 10%"}},
    {"TenPercentAndMoreIsNotLow", {Report(3, "QVSIM0003", 0.10f), Report(3, "QVSIM0003", 1.0f)}, {}},
    {"LevelJustUnderTenIsLow", {Report(3, "QVSIM0003", 0.094f)}, {"设备 003（队伍“Team”）电量低于 10%"}},
    {"LevelReportedAsPercentIsLow", {Report(3, "QVSIM0003", 7.0f)}, {"设备 003（队伍“Team”）电量低于 10%"}},
    {"AbsentOrNanLevelIsQuiet",
     {Report(3, "QVSIM0003", std::nullopt), Report(3, "QVSIM0003", std::numeric_limits<float>::quiet_NaN())},
     {}},
    {"LowBatteryOutsideAGameIsQuiet", {Report(4, "QVSIM0004", 0.05f)}, {}},
    {"LowBatteryAlertsWhenTheGameStarts",
     {Report(4, "QVSIM0004", 0.05f), Launch("QVSIM0004", "team-2"), Report(4, "QVSIM0004", 0.05f),
      TeamPlays("team-2"), Report(4, "QVSIM0004", 0.05f), Report(4, "QVSIM0004", 0.04f)},
     {"设备 004（队伍“Team”）电量低于 10%"}},
    {"GameOverRearmsTheBatteryAlert",
     {Report(3, "QVSIM0003", 0.05f), TeamGone(), Report(3, "QVSIM0003", 0.05f), TeamPlays("team-1"),
      Report(3, "QVSIM0003", 0.05f)},
     {"设备 003（队伍“Team”）电量低于 10%", "设备 003（队伍“Team”）电量低于 10%"}},
    {"BatteryAlertIsNotRepeatedAcrossAReconnect",
     {Report(3, "QVSIM0003", 0.05f), Drop(3), Report(6, "QVSIM0003", 0.05f)},
     {"设备 003（队伍“Team”）电量低于 10%", "设备 003（队伍“Team”）在游戏中断开连接"}},

    // ---- the bridge ----
    {"BridgeDownBeforeFirstConnectionIsQuiet", {BridgeDown()}, {}},
    {"BridgeDropAlertsOnce", {BridgeUp(), BridgeDown(), BridgeDown()}, {"桥接服务器连接已断开"}},
    {"BridgeReconnectRearms",
     {BridgeUp(), BridgeDown(), BridgeUp(), BridgeUp(), BridgeDown()},
     {"桥接服务器连接已断开", "桥接服务器连接已断开"}},
};

// Members are built in declaration order, and the monitor, the last of them, takes records, teams,
// log and alerts by reference, so all four must stay declared before it.
class FleetAlertFixture : public ::testing::Test
{
protected:
    // Gives every row the baseline stated above kCases, so rows only add what differs from a
    // running team-1 that holds QVSIM0003.
    void SetUp() override
    {
        LaunchInto("QVSIM0003", "team-1");
        Plays("team-1");
    }

    // Each launch gets its own player id from the launches counter and a CreatedAt one second
    // after the previous one. NewestLaunchDecidesTheTeam relies on this: its second launch into
    // team-1 is newer than the one into team-9, so client 5's drop is named in team-1.
    void LaunchInto(const std::string& serial, const std::string& team)
    {
        LaunchParameterRecord record;
        record.ContentId = QStringLiteral("content-DemoQuest");
        record.TeamId = QString::fromStdString(team);
        record.PlayerId = QStringLiteral("player-") + QString::number(++launches);
        record.DeviceId = QString::fromStdString(serial);
        record.CreatedAt = launchedAt;
        // Later launches are newer.
        launchedAt = launchedAt.addSecs(1);
        records.Record(record);
    }

    // The team is always named "Team" with the single player p1; the expected messages quote that
    // name.
    void Plays(const std::string& team)
    {
        ContentSnapshot snapshot = Snapshot();
        AddTeam(snapshot, QString::fromStdString(team), "Team", {{"p1"}});
        teams.RefreshTeamDataCore(snapshot);
    }

    void Run(const Step& step)
    {
        switch (step.kind) {
        case Step::Kind::Report: {
            HmdState state;
            state.equipment_sn = QString::fromStdString(step.serial);
            state.headset_battery = step.battery;
            monitor.OnDeviceStatusUpdate(step.client, state);
            break;
        }
        case Step::Kind::Drop:
            monitor.OnDeviceDisconnected(step.client);
            break;
        case Step::Kind::Bridge:
            monitor.OnBridgeConnectionChanged(step.connected);
            break;
        case Step::Kind::Launch:
            LaunchInto(step.serial, step.team);
            break;
        case Step::Kind::TeamPlays:
            Plays(step.team);
            break;
        case Step::Kind::TeamGone:
            // Moves the clock that teams reads one millisecond beyond kSilentTeamLifetimeMs before
            // the tick, so every team has been silent longer than that lifetime when
            // CheckTimerTick runs.
            nowMs += TeamListViewModel::kSilentTeamLifetimeMs + 1;
            teams.CheckTimerTick();
            break;
        case Step::Kind::TeamClosed:
            teams.MarkTeamClosed(QString::fromStdString(step.team));
            break;
        }
    }

    // Keeps only headset and bridge warnings, so other lines the services write do not disturb the
    // count compared with the alerts.
    QStringList Warnings() const
    {
        QStringList warnings;
        for (const QString& line : log.Lines()) {
            if (line.startsWith(QStringLiteral("[WARNING] Headset")) ||
                line.startsWith(QStringLiteral("[WARNING] Bridge"))) {
                warnings.append(line);
            }
        }
        return warnings;
    }

    RecordingLogService log;
    LaunchParameterRecordService records{log};
    // Starts at 1,000,000 ms and only TeamGone advances it; the team list reads it through the
    // lambda.
    std::int64_t nowMs = 1'000'000;
    TeamListViewModel teams{records, [this] { return nowMs; }};
    RecordingAlertSink alerts;
    FleetAlertMonitor monitor{records, teams, log, alerts};
    // Starts ten minutes before now and gains one second per launch, giving the launches a strict
    // order.
    QDateTime launchedAt = QDateTime::currentDateTime().addSecs(-600);
    int launches = 0;
};

class FleetAlertMonitorTest : public FleetAlertFixture, public ::testing::WithParamInterface<AlertCase>
{
};

// For example BatteryBackOverTenRearms: 0.08 raises an alert, 0.5 rearms it, 0.09 raises it again,
// so two identical battery toasts are expected.
TEST_P(FleetAlertMonitorTest, RaisesEachAlertOncePerEvent)
{
    for (const Step& step : GetParam().steps) {
        Run(step);
    }
    QStringList expected;
    for (const char* toast : GetParam().toasts) {
        expected.append(QString::fromUtf8(toast));
    }
    // Compares the whole list, so an extra, missing or reordered alert fails the row.
    EXPECT_EQ(alerts.Messages(), expected);
    // A headset's alert names it, so its row can carry the marker.
    for (const Alert& alert : alerts.alerts) {
        // Bridge alerts carry no subject and an empty SubjectId; headset alerts carry the Headset
        // subject and a non-empty id.
        const bool bridge = alert.Kind == AlertKind::BridgeLost;
        EXPECT_EQ(alert.Subject, bridge ? AlertSubject::None : AlertSubject::Headset);
        EXPECT_EQ(alert.SubjectId.isEmpty(), bridge);
    }
    // One warning per expected toast; on failure the warnings themselves are printed to show which
    // one is extra or missing.
    EXPECT_EQ(Warnings().size(), static_cast<qsizetype>(expected.size()))
        << Warnings().join(u'\n').toStdString();
}

// The row's name is the instance name, so a failing row is reported by name.
INSTANTIATE_TEST_SUITE_P(Rows, FleetAlertMonitorTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AlertCase>& info) { return info.param.name; });

// Each alert names its kind and the headset by its serial number as reported.
TEST_F(FleetAlertFixture, AlertsNameTheirKindAndTheHeadset)
{
    // The serial is padded with spaces and the level is 0.06; the alert's SubjectId must be the
    // trimmed serial.
    Run(Report(3, " QVSIM0003 ", 0.06f));
    Run(Drop(3));
    Run(BridgeUp());
    Run(BridgeDown());

    // Order follows the steps: low battery, then the lost headset, then the bridge.
    EXPECT_EQ(alerts.alerts,
              (QList<Alert>{{AlertKind::LowBattery, AlertSubject::Headset, QStringLiteral("QVSIM0003"),
                             QStringLiteral("设备 003（队伍“Team”）电量低于 10%")},
                            {AlertKind::HeadsetLost, AlertSubject::Headset, QStringLiteral("QVSIM0003"),
                             QStringLiteral("设备 003（队伍“Team”）在游戏中断开连接")},
                            {AlertKind::BridgeLost, AlertSubject::None, QString(),
                             QStringLiteral("桥接服务器连接已断开")}}));
}

// Saving another bridge address drops the connection on purpose: no alert;
// a loss after the new connection still raises one.
TEST_F(FleetAlertFixture, TheOperatorsOwnAddressChangeIsNoLoss)
{
    Run(BridgeUp());
    // Only the next drop is excused: the later BridgeUp and BridgeDown still raise one bridge
    // alert.
    monitor.OnBridgeAddressReplaced();
    Run(BridgeDown());
    EXPECT_TRUE(alerts.alerts.isEmpty());
    Run(BridgeUp());
    Run(BridgeDown());
    EXPECT_EQ(alerts.Messages(), QStringList{QStringLiteral("桥接服务器连接已断开")});
}

// The log lines name the headset by number and serial and the team it left.
TEST_F(FleetAlertFixture, WarningLinesNameHeadsetTeamAndLevel)
{
    // Same steps as the test above; here the log lines are checked instead of the alerts.
    Run(Report(3, " QVSIM0003 ", 0.06f));
    Run(Drop(3));
    Run(BridgeUp());
    Run(BridgeDown());

    // Level 0.06 is written as 6%, the serial appears trimmed beside the padded client number 003,
    // and the team is named by its id team-1.
    EXPECT_EQ(
        Warnings(),
        (QStringList{
            QStringLiteral(
                "[WARNING] Headset 003 (QVSIM0003) battery at 6% while its team team-1 is playing"),
            QStringLiteral("[WARNING] Headset 003 (QVSIM0003) disconnected while its team team-1 is playing"),
            QStringLiteral("[WARNING] Bridge server connection lost")}));
}

} // namespace
