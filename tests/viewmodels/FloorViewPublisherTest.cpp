/*
 * Tests FloorViewPublisher, which composes a state for the floor view pages from the device list,
 * team list, alerts, team detail, settings and records, and applies actions sent from those pages.
 * Compose reads the panels as they are at the call; Apply acknowledges an alert or sends pause and
 * resume through the TeamDetailViewModel, logs the request with its source and asks for a toast.
 * Bridge state is a lambda over bridgeConnected so a test can flip it, and CommandsSent counts the
 * commands the fake bridge recorded.
 */
#include "viewmodels/FloorViewPublisher.h"
#include "support/PanelSet.h"
#include "support/TeamSnapshotBuilder.h"

#include <gtest/gtest.h>

namespace {

// Markup used as a team name; the composed state must carry it as the same text, unaltered.
const QString kHostile = QStringLiteral("<img src=x onerror=alert(1)>");

class FloorViewPublisherTest : public testing::Test
{
protected:
    PanelSet panels;
    bool bridgeConnected = true;
    // Shares the panels' bridge, settings, log and alerts, and the same bridgeConnected lambda as
    // the publisher, so both see one connection state.
    TeamDetailViewModel teamDetail{
        TeamDetailViewModel::Services{panels.bridge, panels.settings, panels.log, panels.hmd, panels.ids,
                                      [this] { return bridgeConnected; }, nullptr, &panels.alerts}};
    // The last lambda reports how many commands the fake bridge has recorded, which Compose shows
    // as CommandsSent.
    FloorViewPublisher publisher{FloorViewPublisher::Sources{
        *panels.devicePanel.DeviceList(), panels.teamList, panels.alerts, teamDetail, panels.settings,
        panels.records, panels.log, [this] { return bridgeConnected; },
        [this] { return static_cast<std::uint64_t>(panels.bridge.commands.size()); }}};
    // Filled from OnToastRequested in SetUp; the boolean argument is ignored.
    QStringList toasts;

    void SetUp() override
    {
        QObject::connect(&publisher, &FloorViewPublisher::OnToastRequested,
                         [this](const QString& message, bool) { toasts << message; });
    }

    void RaiseAlert(const QString& message)
    {
        // The message is produced by the lambda, so the alert's text is exactly the string given.
        panels.alerts.Raise(TranslatedAlert(AlertKind::CommandNotSent, AlertSubject::None, QString(),
                                            [message] { return message; }));
    }

    void ShowTeams()
    {
        ContentSnapshot snapshot = Snapshot();
        // T-1 has two players and T-2 one, all in content C-1, so the state lists two teams.
        TeamSnapshot& team = AddTeam(snapshot, QStringLiteral("T-1"), kHostile,
                                     {{QStringLiteral("p1"), QStringLiteral("Ann"), QStringLiteral("C-1")},
                                      {QStringLiteral("p2"), QStringLiteral("Bo"), QStringLiteral("C-1")}},
                                     QStringLiteral("C-1"));
        // 125,400 ms becomes ElapsedSeconds 125: the 0.4 s is dropped.
        team.SpanTime = 125'400;
        team.CurStage = QStringLiteral("Stage1");
        // Only Ann gets a position, so the state holds one player dot, belonging to team index 0.
        team.Players[0].HasPosition = true;
        team.Players[0].X = 1.5f;
        team.Players[0].Z = -2.0f;
        AddTeam(snapshot, QStringLiteral("T-2"), QStringLiteral("Team 2"), {{QStringLiteral("p3")}},
                QStringLiteral("C-1"));
        panels.teamList.RefreshTeamDataCore(snapshot);
    }
};

TEST_F(FloorViewPublisherTest, TeamsShowTheirNamesAsTextWithStageTimePlayersAndColour)
{
    ShowTeams();
    const auto state = publisher.Compose();
    ASSERT_EQ(state->Teams.size(), 2u);
    const FloorViewTeam& team = state->Teams[0];
    EXPECT_EQ(team.Id, QStringLiteral("T-1"));
    EXPECT_EQ(team.Name, kHostile);
    EXPECT_EQ(team.Stage, QStringLiteral("Stage1"));
    EXPECT_EQ(team.ElapsedSeconds, 125);
    EXPECT_EQ(team.Players, 2);
    EXPECT_EQ(team.Colour, FloorViewPublisher::TeamColour(0));
    EXPECT_NE(state->Teams[1].Colour, team.Colour);
    ASSERT_EQ(state->Players.size(), 1u);
    EXPECT_FLOAT_EQ(state->Players[0].X, 1.5f);
    EXPECT_FLOAT_EQ(state->Players[0].Z, -2.0f);
    EXPECT_EQ(state->Players[0].Team, 0);
    EXPECT_EQ(state->Area.size(), 4u);
    EXPECT_TRUE(state->BridgeConnected);
}

TEST_F(FloorViewPublisherTest, AnAlertAcknowledgedOnATabletIsGoneOnTheConsoleAndLogged)
{
    RaiseAlert(QStringLiteral("first"));
    RaiseAlert(QStringLiteral("second"));
    auto state = publisher.Compose();
    ASSERT_EQ(state->Alerts.size(), 2u);
    EXPECT_NE(state->Alerts[0].Id, state->Alerts[1].Id);
    // The test does not assume an order between the two alerts, so it picks the one whose message
    // is "first".
    const FloorViewAlert first =
        state->Alerts[0].Message == QStringLiteral("first") ? state->Alerts[0] : state->Alerts[1];
    publisher.Apply({FloorViewAction::Kind::AcknowledgeAlert, first.Id}, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(panels.alerts.OpenCount(), 1);
    state = publisher.Compose();
    ASSERT_EQ(state->Alerts.size(), 1u);
    EXPECT_EQ(state->Alerts[0].Message, QStringLiteral("second"));
    EXPECT_EQ(state->AlertsOpen, 1);
    // The log line begins with the alert's own id, and the toast names the tablet it came from.
    EXPECT_EQ(panels.log.CountStartingWith(QStringLiteral("[INFO] Floor view: alert ") + first.Id), 1);
    EXPECT_TRUE(panels.log.Lines().last().endsWith(QStringLiteral("acknowledged from 10.0.0.7")));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0].contains(QStringLiteral("10.0.0.7")));
    // The same number again acknowledges nothing more.
    publisher.Apply({FloorViewAction::Kind::AcknowledgeAlert, first.Id}, QStringLiteral("10.0.0.8"));
    EXPECT_EQ(panels.alerts.OpenCount(), 1);
}

TEST_F(FloorViewPublisherTest, AnAlertAcknowledgedAtTheDeskIsGoneFromThePages)
{
    RaiseAlert(QStringLiteral("only"));
    ASSERT_EQ(publisher.Compose()->Alerts.size(), 1u);
    // Acknowledging at the desk removes the alert from the next composed state.
    panels.alerts.Acknowledge(panels.alerts.Alerts()->At(0));
    EXPECT_TRUE(publisher.Compose()->Alerts.empty());
    // A later alert never takes an earlier one's number.
    RaiseAlert(QStringLiteral("later"));
    const auto state = publisher.Compose();
    ASSERT_EQ(state->Alerts.size(), 1u);
    // The later alert gets id 2, not a reused number, though the first one was already closed.
    EXPECT_EQ(state->Alerts[0].Id, QStringLiteral("2"));
}

TEST_F(FloorViewPublisherTest, PauseAndResumeFromATabletGoToTheBridgeAsTheDesksButtonsDo)
{
    ShowTeams();
    // T-1 is paused and T-2 resumed; each becomes one bridge command with the same constant the
    // desk buttons send.
    publisher.Apply({FloorViewAction::Kind::PauseTeam, QStringLiteral("T-1")}, QStringLiteral("10.0.0.7"));
    publisher.Apply({FloorViewAction::Kind::ResumeTeam, QStringLiteral("T-2")}, QStringLiteral("10.0.0.7"));
    ASSERT_EQ(panels.bridge.commands.size(), 2);
    EXPECT_EQ(panels.bridge.commands[0].teamId, QStringLiteral("T-1"));
    EXPECT_EQ(panels.bridge.commands[0].cmd, TeamDetailViewModel::kPause);
    EXPECT_EQ(panels.bridge.commands[1].teamId, QStringLiteral("T-2"));
    EXPECT_EQ(panels.bridge.commands[1].cmd, TeamDetailViewModel::kResume);
    EXPECT_EQ(panels.log.CountStartingWith(
                  QStringLiteral("[INFO] Floor view: pause of team T-1 asked from 10.0.0.7")),
              1);
    EXPECT_EQ(toasts.size(), 2);
    // Two commands recorded, so the counting lambda gives CommandsSent 2.
    EXPECT_EQ(publisher.Compose()->CommandsSent, 2u);
}

TEST_F(FloorViewPublisherTest, ACommandForAnUnknownTeamOrWithTheBridgeDownIsNotSent)
{
    ShowTeams();
    // T-9 is not among the listed teams, so nothing reaches the bridge.
    publisher.Apply({FloorViewAction::Kind::PauseTeam, QStringLiteral("T-9")}, QStringLiteral("10.0.0.7"));
    EXPECT_TRUE(panels.bridge.commands.isEmpty());
    bridgeConnected = false;
    publisher.Apply({FloorViewAction::Kind::PauseTeam, QStringLiteral("T-1")}, QStringLiteral("10.0.0.7"));
    EXPECT_TRUE(panels.bridge.commands.isEmpty());
    // As at the desk: the failure stays as an alert.
    EXPECT_EQ(panels.alerts.OpenCount(), 1);
    EXPECT_TRUE(toasts.isEmpty());
}

} // namespace
