/*
 * Checks that the team list, the team detail and the main view model work together once
 * ConnectTeamPanels has joined them. Choosing a card fills the detail from the latest snapshot.
 * Later snapshots refresh only the chosen team, deselecting hides the detail and stops its
 * commands, and a closed team's card leaves once the bridge stops reporting it. The fixture owns
 * every fake service, and Feed both stores the snapshot the wiring reads back and passes it to
 * RefreshTeams. A last check ties the session's kept snapshot to the list's card lifetimes.
 */
#include "services/BridgeSession.h"
#include "services/LaunchParameterRecordService.h"
#include "support/EventLoopWait.h"
#include "support/FakeBridgeServerService.h"
#include "support/QtPrinters.h"
#include "support/RecordingLogService.h"
#include "support/TeamSnapshotBuilder.h"
#include "support/launch/FakeHmdDeviceService.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/FixedIdSource.h"
#include "support/launch/SignalCounter.h"
#include "viewmodels/MainViewModel.h"
#include "viewmodels/TeamDetailViewModel.h"
#include "viewmodels/TeamListViewModel.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The team column as the main window wires it: list, detail and the shell.
class TeamPanelsWiringTest : public ::testing::Test
{
protected:
    // The panels hold raw pointers to the list and detail members. Because main is declared after
    // them, it is built after them and destroyed before them, so those pointers never outlive
    // their targets.
    TeamPanelsWiringTest()
    {
        MainViewModel::Panels panels;
        panels.teamList = &list;
        panels.teamDetail = &detail;
        // The callable given here ignores both of its arguments, so any function MainViewModel
        // hands it is never run.
        main = std::make_unique<MainViewModel>(panels, [](int, std::function<void()>) {});
        // The getter reads latest each time it is called, so the wiring always sees the snapshot
        // Feed stored last rather than the data a card was built from.
        main->ConnectTeamPanels(list, detail, [this] { return latest; });
    }

    // Builds a snapshot with two teams. Team t1, Alpha, has alphaPlayers players p0, p1 and so on,
    // stage Lobby and area Gate. Team t2, Beta, has the single player q1 and a span time seven
    // more than Alpha's, so Feed(5000) gives Beta 5007, which the detail shows as "5007-ms".
    std::shared_ptr<const ContentSnapshot> Feed(std::int64_t spanTime, int alphaPlayers = 2)
    {
        auto s = std::make_shared<ContentSnapshot>(Snapshot("DemoQuest", "c"));
        TeamSnapshot& alpha = AddTeam(*s, "t1", "Alpha", {}, "c");
        for (int i = 0; i < alphaPlayers; ++i) {
            PlayerSnapshot p;
            p.Id = QStringLiteral("p%1").arg(i);
            p.PlayerNick = QStringLiteral("N%1").arg(i);
            alpha.Players.append(p);
        }
        alpha.SpanTime = spanTime;
        alpha.CurStage = "Lobby";
        alpha.CurArea = "Gate";
        TeamSnapshot& beta = AddTeam(*s, "t2", "Beta", {{"q1"}}, "c");
        beta.SpanTime = spanTime + 7;
        // latest is set before RefreshTeams so that anything reading the getter during the refresh
        // already gets the new snapshot.
        latest = s;
        main->RefreshTeams(s);
        return s;
    }

    RecordingLogService log;
    LaunchParameterRecordService records{log};
    // The team list's clock. It only moves when a test changes it, which lets card lifetimes be
    // stepped by hand.
    std::int64_t nowMs = 50'000;
    TeamListViewModel list{records, [this] { return nowMs; }};
    FakeBridgeServerService bridge;
    FakeSettingsService settings;
    FakeHmdDeviceService hmd;
    FixedIdSource ids;
    // Read by the detail through its lambda on each command; setting it false makes the next
    // command fail to send.
    bool bridgeUp = true;
    // Declared after the services it takes, so they are built before it and outlive it.
    TeamDetailViewModel detail{{bridge, settings, log, hmd, ids, [this] { return bridgeUp; }}};
    std::shared_ptr<const ContentSnapshot> latest;
    std::unique_ptr<MainViewModel> main;
};

TEST_F(TeamPanelsWiringTest, ChoosingCardShowsItsDetailRefreshedFromLatestSnapshot)
{
    Feed(1000);
    Feed(2000); // the card keeps the older data until chosen; the latest has 2000
    // Card 0 is Alpha, the first team added by Feed.
    list.ToggleSelection(list.Teams()->At(0));
    EXPECT_TRUE(detail.IsVisible());
    EXPECT_EQ(detail.TeamName(), QStringLiteral("Alpha"));
    EXPECT_EQ(detail.ContentName(), QStringLiteral("DemoQuest"));
    EXPECT_EQ(detail.TeamProcess(), QStringLiteral("2000-ms"));
    // The chosen team is the one its commands go to.
    detail.Play();
    // Exactly one command reached the fake bridge, addressed to the chosen team's id.
    ASSERT_EQ(bridge.commands.size(), 1);
    EXPECT_EQ(bridge.commands[0].teamId, QStringLiteral("t1"));
}

TEST_F(TeamPanelsWiringTest, EverySnapshotRefreshesOnlyTheChosenTeam)
{
    Feed(1000);
    // Card 1 is Beta.
    list.ToggleSelection(list.Teams()->At(1));
    // The counters are attached after the choice, so they count only signals raised by the next
    // Feed.
    SignalCounter members(&detail, &TeamDetailViewModel::TeamMembersChanged);
    SignalCounter visible(&detail, &TeamDetailViewModel::IsVisibleChanged);
    SignalCounter stages(&detail, &TeamDetailViewModel::StagesChanged);
    // Three Alpha players change only Alpha's members. Beta's members, visibility and stages stay
    // equal, so the detail must raise none of those signals while its process text still moves to
    // 5007-ms.
    Feed(5000, 3);
    EXPECT_EQ(detail.TeamName(), QStringLiteral("Beta"));
    EXPECT_EQ(detail.TeamProcess(), QStringLiteral("5007-ms"));
    EXPECT_EQ(members.count(), 0);
    EXPECT_EQ(visible.count(), 0);
    EXPECT_EQ(stages.count(), 0);
}

TEST_F(TeamPanelsWiringTest, DeselectingHidesDetailAndStopsCommands)
{
    Feed(1000);
    list.ToggleSelection(list.Teams()->At(0));
    // A second toggle on the same card clears the choice.
    list.ToggleSelection(list.Teams()->At(0));
    EXPECT_FALSE(detail.IsVisible());
    detail.Play();
    EXPECT_TRUE(bridge.commands.isEmpty());
    // Kept so the next check can show that a snapshot arriving with nothing chosen leaves the
    // detail's text untouched.
    const QString shown = detail.TeamProcess();
    Feed(9000);
    EXPECT_EQ(detail.TeamProcess(), shown);
}

TEST_F(TeamPanelsWiringTest, ClosedTeamIsMarkedAndItsCardLeavesOnceUnreported)
{
    Feed(1000);
    list.ToggleSelection(list.Teams()->At(0));
    detail.CloseCommand()->Execute();
    // The close runs asynchronously; the command can execute again once it has finished.
    ASSERT_TRUE(WaitUntil([this] { return detail.CloseCommand()->CanExecute(); }));
    EXPECT_TRUE(list.IsTeamClosed(QStringLiteral("t1")));
    ASSERT_EQ(bridge.commands.size(), 1);
    EXPECT_EQ(bridge.commands[0].cmd, 4);

    // The bridge stops reporting the team; its card goes just over 1 s later.
    auto onlyBeta = std::make_shared<ContentSnapshot>(Snapshot("DemoQuest", "c"));
    AddTeam(*onlyBeta, "t2", "Beta", {{"q1"}}, "c");
    // 1000 ms after the close and the last report, the card is still kept; 250 ms more passes the
    // closed lifetime and the next check drops it.
    nowMs += 1000;
    main->RefreshTeams(onlyBeta);
    list.CheckTimerTick();
    EXPECT_EQ(list.Teams()->Count(), 2);
    nowMs += 250;
    list.CheckTimerTick();
    EXPECT_EQ(list.Teams()->Count(), 1);
    // Dropping the chosen card also clears the selection and hides the detail.
    EXPECT_EQ(list.SelectedTeam(), nullptr);
    EXPECT_FALSE(detail.IsVisible());
}

TEST_F(TeamPanelsWiringTest, ClosingTeamWithBlankIdRecordsNothing)
{
    // An id of only whitespace counts as no id, so nothing is marked closed.
    main->OnTeamClosed(QStringLiteral(" "));
    EXPECT_FALSE(list.IsTeamClosed(QStringLiteral(" ")));
}

TEST_F(TeamPanelsWiringTest, CommandNotSentShowsFailureToast)
{
    Feed(1000);
    list.ToggleSelection(list.Teams()->At(0));
    // Taken down after the choice, so only the Resume command fails to reach the bridge.
    bridgeUp = false;
    detail.Resume();
    // The toast appears asynchronously, so the check waits for it.
    ASSERT_TRUE(WaitUntil([this] { return main->IsToastVisible(); }));
    EXPECT_EQ(main->ToastMessage(), QStringLiteral("指令未发送：桥接服务器未连接"));
    EXPECT_FALSE(main->IsToastSuccess());
}

// The snapshot the session keeps for choosing a team is let go only once
// every team it lists has left the list: a silent card goes at the first
// check past its lifetime.
TEST(TeamSnapshotLifetimeTest, TheKeptSnapshotOutlivesEveryCardItLists)
{
    // A silent card is dropped only at the first check after its lifetime, up to one check
    // interval late. The kept snapshot must therefore last longer than both added together.
    EXPECT_GT(BridgeSession::kSnapshotLifetime.count(),
              TeamListViewModel::kSilentTeamLifetimeMs + TeamListViewModel::kCheckIntervalMs);
}

} // namespace
