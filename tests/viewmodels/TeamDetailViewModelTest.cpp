/*
 * Covers TeamDetailViewModel's team panel apart from close progress. It checks what choosing and
 * refreshing a team shows, and the stage and area lists read from the settings' content exports.
 * It also checks the six control commands sent through FakeBridgeServerService, including content
 * id fallback, blank JSON, a bridge that is down and failed writes, plus the closeLibrary requests
 * sent to FakeHmdDeviceService. The last fixture adds a confirm dialog and a fixed clock to test
 * the record of the last command, the question before restarting a team under way, and loading
 * each content's stage export only once.
 */
#include "viewmodels/TeamDetailViewModel.h"
#include "support/EventLoopWait.h"
#include "support/FakeBridgeServerService.h"
#include "support/QtPrinters.h"
#include "support/RecordingLogService.h"
#include "support/TeamSnapshotBuilder.h"
#include "support/launch/FakeHmdDeviceService.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/FixedIdSource.h"
#include "support/launch/SignalCounter.h"
#include "viewmodels/ConfirmDialogViewModel.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Three stages with two, one and no areas, so area lists can be checked full, single and empty.
ContentExportData DemoQuestExport()
{
    ContentExportData data;
    data.ContentName = QStringLiteral("DemoQuest");
    StageExportData s1;
    s1.StageName = QStringLiteral("Lobby");
    for (const char* area : {"Gate", "Hall"}) {
        StageAreaExportData a;
        a.AreaName = QString::fromLatin1(area);
        s1.AreaList.append(a);
    }
    StageExportData s2;
    s2.StageName = QStringLiteral("Cave");
    StageAreaExportData deep;
    deep.AreaName = QStringLiteral("Deep");
    s2.AreaList.append(deep);
    StageExportData s3;
    s3.StageName = QStringLiteral("Finale"); // no areas
    data.StageList = {s1, s2, s3};
    return data;
}

class TeamDetailViewModelTest : public ::testing::Test
{
protected:
    TeamDetailViewModelTest()
    {
        // Stages come only from a config keyed by content name, so content named Unknown has none.
        settings.contentConfigs.insert(QStringLiteral("DemoQuest"), DemoQuestExport());
        settings.setting->PackageName = QStringLiteral("com.quvan.demo");
        // closedTeams collects every OnTeamClosed id, and toasts collects every toast with its
        // success flag.
        QObject::connect(&detail, &TeamDetailViewModel::OnTeamClosed,
                         [this](const QString& id) { closedTeams.append(id); });
        QObject::connect(&detail, &TeamDetailViewModel::OnToastRequested,
                         [this](const QString& text, bool ok) {
                             toasts.push_back({text, ok});
                         });
    }

    // Two players, stage Lobby and area Gate, 83 000 ms elapsed; only the content id can be
    // varied.
    TeamSnapshot Team(const QString& contentId = QStringLiteral("content-1"))
    {
        ContentSnapshot s = Snapshot();
        TeamSnapshot& team = AddTeam(s, "t1", "Alpha", {{"p1", "Ann"}, {"p2", "Bob"}}, contentId);
        team.CurStage = "Lobby";
        team.CurArea = "Gate";
        team.SpanTime = 83000;
        return team;
    }

    // A close stays disabled until it ends, so waiting for CanExecute waits for the whole close,
    // headset requests included.
    void RunClose()
    {
        detail.CloseCommand()->Execute();
        ASSERT_TRUE(WaitUntil([this] { return detail.CloseCommand()->CanExecute(); }));
    }

    struct Toast
    {
        QString text;
        bool success;
    };

    FakeBridgeServerService bridge;
    FakeSettingsService settings;
    RecordingLogService log;
    FakeHmdDeviceService hmd;
    FixedIdSource ids;
    bool bridgeUp = true;
    // The bridge-up callback reads bridgeUp each time, so tests can flip it after construction.
    TeamDetailViewModel detail{{bridge, settings, log, hmd, ids, [this] { return bridgeUp; }}};
    QStringList closedTeams;
    std::vector<Toast> toasts;
};

// ---- shown values ----

TEST_F(TeamDetailViewModelTest, ChoosingTeamShowsItsValuesAndStages)
{
    EXPECT_FALSE(detail.IsVisible());
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    EXPECT_TRUE(detail.IsVisible());
    EXPECT_EQ(detail.TeamName(), QStringLiteral("Alpha"));
    EXPECT_EQ(detail.ContentName(), QStringLiteral("DemoQuest"));
    // The stage is shown as stage-area.
    EXPECT_EQ(detail.TeamStage(), QStringLiteral("Lobby-Gate"));
    // When a team is chosen the elapsed time has no unit; a refresh adds the -ms suffix.
    EXPECT_EQ(detail.TeamProcess(), QStringLiteral("83000"));
    EXPECT_EQ(detail.TeamMembers(), QStringLiteral("Ann:Bob"));
    EXPECT_EQ(detail.Stages(),
              (QStringList{QStringLiteral("Lobby"), QStringLiteral("Cave"), QStringLiteral("Finale")}));
    // Areas belong to the first stage, and both indexes start at 0.
    EXPECT_EQ(detail.Areas(), (QStringList{QStringLiteral("Gate"), QStringLiteral("Hall")}));
    EXPECT_EQ(detail.SelectedStageIndex(), 0);
    EXPECT_EQ(detail.SelectedAreaIndex(), 0);
}

TEST_F(TeamDetailViewModelTest, RefreshAddsMillisecondSuffixAndFollowsProgress)
{
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    TeamSnapshot newer = Team();
    newer.SpanTime = 84000;
    newer.CurArea = "Hall";
    // Refreshing with an unchanged snapshot still rewrites the time with the suffix.
    detail.OnRefresh(Team());
    EXPECT_EQ(detail.TeamProcess(), QStringLiteral("83000-ms"));
    detail.OnRefresh(newer);
    EXPECT_EQ(detail.TeamProcess(), QStringLiteral("84000-ms"));
    EXPECT_EQ(detail.TeamStage(), QStringLiteral("Lobby-Hall"));
}

TEST_F(TeamDetailViewModelTest, RefreshRewritesMembersOnlyWhenTheCountChanges)
{
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    SignalCounter members(&detail, &TeamDetailViewModel::TeamMembersChanged);
    TeamSnapshot renamed = Team();
    renamed.Players[0].PlayerNick = QStringLiteral("Anna");
    // A renamed player with an unchanged count leaves the member text and its signal alone.
    detail.OnRefresh(renamed);
    EXPECT_EQ(detail.TeamMembers(), QStringLiteral("Ann:Bob"));
    EXPECT_EQ(members.count(), 0);

    PlayerSnapshot third;
    third.PlayerNick = QStringLiteral("Cid");
    renamed.Players.append(third);
    // Adding a third player rewrites the whole text, so the earlier rename shows too.
    detail.OnRefresh(renamed);
    EXPECT_EQ(detail.TeamMembers(), QStringLiteral("Anna:Bob:Cid"));
    EXPECT_EQ(members.count(), 1);
}

TEST_F(TeamDetailViewModelTest, RefreshWhileHiddenChangesNothing)
{
    // OnRefresh before any team is chosen changes nothing.
    detail.OnRefresh(Team());
    EXPECT_EQ(detail.TeamProcess(), QStringLiteral(""));
    EXPECT_EQ(detail.TeamStage(), QStringLiteral(""));
}

TEST_F(TeamDetailViewModelTest, MembersJoinNicknamesWithColons)
{
    ContentSnapshot s = Snapshot();
    // No players gives an empty string, with no separator.
    EXPECT_EQ(TeamDetailViewModel::GetMembers(AddTeam(s, "a", "A", {})), QStringLiteral(""));
    EXPECT_EQ(TeamDetailViewModel::GetMembers(AddTeam(s, "b", "B", {{"p", "Solo"}})), QStringLiteral("Solo"));
    EXPECT_EQ(TeamDetailViewModel::GetMembers(AddTeam(s, "c", "C", {{"p", "X"}, {"q", "Y"}, {"r", "Z"}})),
              QStringLiteral("X:Y:Z"));
}

// The member line is bounded: the first players by name (each name cut),
// then how many there are in all, so a huge team costs what a small one does.
struct MembersCase
{
    const char* name;
    int players;
    qsizetype nickLength;
    QString expected;
};

class TeamMembersBoundTest : public ::testing::TestWithParam<MembersCase>
{
};

TEST_P(TeamMembersBoundTest, FirstMembersThenHowManyInAll)
{
    const MembersCase& c = GetParam();
    TeamSnapshot team;
    for (int i = 0; i < c.players; ++i) {
        PlayerSnapshot player;
        // Player i is named with nickLength copies of letter a + i mod 26, so the first eight read
        // a to h.
        player.PlayerNick = QString(c.nickLength, QChar(u'a' + i % 26));
        team.Players.append(player);
    }
    EXPECT_EQ(TeamDetailViewModel::GetMembers(team), c.expected);
}

// Eight names fit whole. Nine or more show the first eight and then a count of all players, even
// at 100 000. Names 10 000 characters long are each cut to 24 characters and an ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Cases, TeamMembersBoundTest,
    ::testing::Values(MembersCase{"eight_fit", 8, 1, QStringLiteral("a:b:c:d:e:f:g:h")},
                      MembersCase{"nine_count", 9, 1, QStringLiteral("a:b:c:d:e:f:g:h 等共 9 人")},
                      MembersCase{"a_hundred_thousand", 100'000, 1,
                                  QStringLiteral("a:b:c:d:e:f:g:h 等共 100000 人")},
                      MembersCase{"long_names_cut", 2, 10'000,
                                  QString(24, QLatin1Char('a')) + QStringLiteral("…:") +
                                      QString(24, QLatin1Char('b')) + QStringLiteral("…")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TeamDetailViewModelTest, ShownValuesAreTheStartOfLongTexts)
{
    TeamSnapshot team = Team();
    team.TeamName = QString(10'000, QLatin1Char('T'));
    team.CurStage = QString(10'000, QLatin1Char('S'));
    detail.OnChooseTeam(team, QString(10'000, QLatin1Char('C')));
    // TeamName keeps the full text, while the Shown values are cut to 80 characters plus an
    // ellipsis.
    EXPECT_EQ(detail.TeamName().size(), 10'000);
    EXPECT_EQ(detail.ShownTeamName(), QString(80, QLatin1Char('T')) + QStringLiteral("…"));
    EXPECT_EQ(detail.ShownContentName(), QString(80, QLatin1Char('C')) + QStringLiteral("…"));
    EXPECT_EQ(detail.ShownTeamStage(), QString(80, QLatin1Char('S')) + QStringLiteral("…"));
    // Choosing a short team shows its values whole again.
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    EXPECT_EQ(detail.ShownTeamName(), QStringLiteral("Alpha"));
    EXPECT_EQ(detail.ShownTeamStage(), QStringLiteral("Lobby-Gate"));
}

TEST_F(TeamDetailViewModelTest, ChangingStageRefillsAreasAndSelectsTheFirst)
{
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    // Area index 1 is set first, so the reset to 0 on a stage change is visible.
    detail.SetSelectedAreaIndex(1);
    SignalCounter areas(&detail, &TeamDetailViewModel::AreasChanged);
    detail.SetSelectedStageIndex(1);
    EXPECT_EQ(detail.Areas(), QStringList{QStringLiteral("Deep")});
    EXPECT_EQ(detail.SelectedAreaIndex(), 0);
    detail.SetSelectedStageIndex(1); // same value: nothing
    EXPECT_EQ(areas.count(), 1);
    detail.SetSelectedStageIndex(2);
    EXPECT_TRUE(detail.Areas().isEmpty());
    // Index 7 is past the three stages and gives an empty area list.
    detail.SetSelectedStageIndex(7);
    EXPECT_TRUE(detail.Areas().isEmpty());
}

TEST_F(TeamDetailViewModelTest, ContentWithoutStageExportLeavesListsEmptyAndLogsOnce)
{
    // Unknown content leaves both lists empty, writes one ERROR line naming the content, and makes
    // Seek send nothing.
    detail.OnChooseTeam(Team(), QStringLiteral("Unknown"));
    EXPECT_TRUE(detail.Stages().isEmpty());
    EXPECT_TRUE(detail.Areas().isEmpty());
    EXPECT_TRUE(
        log.Contains(QStringLiteral("[ERROR] Error: Setting stage dropdown exception, bridge server content "
                                    "name: Unknown, does not match local content config")));
    detail.Seek();
    EXPECT_TRUE(bridge.commands.isEmpty());
}

TEST_F(TeamDetailViewModelTest, SettingSameIndexNotifiesNothing)
{
    SignalCounter changed(&detail, &TeamDetailViewModel::SelectedAreaIndexChanged);
    // An index is accepted with no team chosen, and setting the same value twice signals once.
    detail.SetSelectedAreaIndex(2);
    detail.SetSelectedAreaIndex(2);
    EXPECT_EQ(detail.SelectedAreaIndex(), 2);
    EXPECT_EQ(changed.count(), 1);
}

// ---- the six commands ----

struct CommandCase
{
    const char* name;
    // A plain function pointer, so capture-less lambdas can pick which command getter a case runs.
    Command* (*command)(TeamDetailViewModel&);
    std::int32_t cmd;
    QString json;
};

class TeamDetailCommandTest : public TeamDetailViewModelTest,
                              public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(TeamDetailCommandTest, SendsCodeAndDataForTheChosenTeam)
{
    const CommandCase& c = GetParam();
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    // Stage 0 and area 1 make Seek's JSON name Lobby and Hall; every other command sends {}.
    detail.SetSelectedStageIndex(0);
    detail.SetSelectedAreaIndex(1);
    Command* command = c.command(detail);
    command->Execute();
    // Close stays disabled until it ends, so each case waits for its command to be enabled before
    // counting sends.
    ASSERT_TRUE(WaitUntil([command] { return command->CanExecute(); }));
    ASSERT_EQ(bridge.commands.size(), 1);
    EXPECT_EQ(bridge.commands[0], (FakeBridgeServerService::SentCommand{
                                      QStringLiteral("content-1"), QStringLiteral("t1"), c.cmd, c.json}));
}

// Codes sent: Play 5, Pause 1, Resume 2, Seek 3, Close 4, SetHeight 6.
INSTANTIATE_TEST_SUITE_P(
    Commands, TeamDetailCommandTest,
    ::testing::Values(
        CommandCase{"Play", [](TeamDetailViewModel& d) -> Command* { return d.PlayCommand(); }, 5,
                    QStringLiteral("{}")},
        CommandCase{"Pause", [](TeamDetailViewModel& d) -> Command* { return d.PauseCommand(); }, 1,
                    QStringLiteral("{}")},
        CommandCase{"Resume", [](TeamDetailViewModel& d) -> Command* { return d.ResumeCommand(); }, 2,
                    QStringLiteral("{}")},
        CommandCase{"Close", [](TeamDetailViewModel& d) -> Command* { return d.CloseCommand(); }, 4,
                    QStringLiteral("{}")},
        CommandCase{"Seek", [](TeamDetailViewModel& d) -> Command* { return d.SeekCommand(); }, 3,
                    QStringLiteral(R"({"stageName":"Lobby","areaName":"Hall"})")},
        CommandCase{"SetHeight", [](TeamDetailViewModel& d) -> Command* { return d.SetHeightCommand(); }, 6,
                    QStringLiteral("{}")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TeamDetailViewModelTest, CommandsAreCreatedOnceAndKept)
{
    // A getter returns the same object on every call, and different commands are different
    // objects.
    EXPECT_EQ(detail.PlayCommand(), detail.PlayCommand());
    EXPECT_EQ(detail.CloseCommand(), detail.CloseCommand());
    EXPECT_NE(static_cast<Command*>(detail.PauseCommand()), static_cast<Command*>(detail.ResumeCommand()));
}

TEST_F(TeamDetailViewModelTest, SeekWithoutAreasSendsEmptyAreaName)
{
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    // Finale has no areas, so the area name is sent as an empty string rather than left out.
    detail.SetSelectedStageIndex(2);
    detail.Seek();
    ASSERT_EQ(bridge.commands.size(), 1);
    EXPECT_EQ(bridge.commands[0].jsonData, QStringLiteral(R"({"stageName":"Finale","areaName":""})"));
}

TEST_F(TeamDetailViewModelTest, SeekWithNegativeStageIndexSendsNothing)
{
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    // A negative stage index makes Seek send nothing.
    detail.SetSelectedStageIndex(-1);
    detail.Seek();
    EXPECT_TRUE(bridge.commands.isEmpty());
}

TEST_F(TeamDetailViewModelTest, ContentIdFallsBackToFirstPlayerThatHasOne)
{
    ContentSnapshot s = Snapshot();
    // The team's content id is blank and p1 and p2 have empty or blank ones, so p3's is used, not
    // p4's.
    AddTeam(s, "t1", "Alpha",
            {{"p1", "A", ""}, {"p2", "B", " "}, {"p3", "C", "from-p3"}, {"p4", "D", "from-p4"}}, "  ");
    detail.OnChooseTeam(s.Teams.at(0), QStringLiteral("DemoQuest"));
    detail.Pause();
    ASSERT_EQ(bridge.commands.size(), 1);
    EXPECT_EQ(bridge.commands[0].contentId, QStringLiteral("from-p3"));
}

TEST_F(TeamDetailViewModelTest, TeamWithoutContentIdSendsNothingAndLogsOneError)
{
    ContentSnapshot s = Snapshot();
    AddTeam(s, "t1", "Alpha", {{"p1", "A", ""}, {"p2", "B", ""}}, "");
    detail.OnChooseTeam(s.Teams.at(0), QStringLiteral("DemoQuest"));
    // Counting starts here, so only Play's ERROR line is measured.
    const int errorsBefore = log.CountStartingWith(QStringLiteral("[ERROR]"));
    detail.Play();
    EXPECT_TRUE(bridge.commands.isEmpty());
    EXPECT_EQ(log.CountStartingWith(QStringLiteral("[ERROR]")), errorsBefore + 1);
    EXPECT_TRUE(log.Contains(QStringLiteral(
        "[ERROR] Cannot send control command 5: contentID or teamID is empty. contentID:, teamID:t1")));
    // Besides the log line, the operator gets one failed toast.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_FALSE(toasts[0].success);
}

TEST_F(TeamDetailViewModelTest, BlankJsonBecomesEmptyObject)
{
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    // A blank JSON string goes out as {} and the call reports success.
    EXPECT_TRUE(detail.SendTeamControlCommand(6, QStringLiteral(" ")));
    ASSERT_EQ(bridge.commands.size(), 1);
    EXPECT_EQ(bridge.commands[0].jsonData, QStringLiteral("{}"));
}

TEST_F(TeamDetailViewModelTest, AfterDeselectionEveryCommandDoesNothing)
{
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    // Once the team is cleared, no command reaches the bridge or the headsets, and no team-closed
    // signal fires.
    detail.ClearCurrentTeam();
    detail.Play();
    detail.Pause();
    detail.Resume();
    detail.Seek();
    detail.SetHeight();
    RunClose();
    EXPECT_TRUE(bridge.commands.isEmpty());
    EXPECT_TRUE(closedTeams.isEmpty());
    EXPECT_TRUE(hmd.sent.isEmpty());
}

// ---- a command the bridge cannot take ----

TEST_F(TeamDetailViewModelTest, CommandWhileBridgeDownIsReportedNotDropped)
{
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    // bridgeUp is read at send time, so turning it off after choosing the team takes effect.
    bridgeUp = false;
    detail.Pause();
    EXPECT_TRUE(bridge.commands.isEmpty());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, QStringLiteral("指令未发送：桥接服务器未连接"));
    EXPECT_FALSE(toasts[0].success);
    EXPECT_TRUE(log.Contains(QStringLiteral(
        "[ERROR] Control command 1 for team t1 not sent: the bridge server is not connected")));
}

TEST_F(TeamDetailViewModelTest, FailedWriteIsReportedWithItsReason)
{
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    // The fake's write fails; the call returns false, the toast gives a general reason and the log
    // gives the fake's.
    bridge.failSends = true;
    EXPECT_FALSE(detail.SendTeamControlCommand(5, QStringLiteral("{}")));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, QStringLiteral("指令未发送：发送失败"));
    EXPECT_TRUE(log.Contains(
        QStringLiteral("[ERROR] Control command 5 for team t1 not sent: write failed: broken pipe")));
}

TEST_F(TeamDetailViewModelTest, LongTeamIdIsQuotedShortInTheLog)
{
    ContentSnapshot s = Snapshot();
    const QString longId(10'000, QLatin1Char('x'));
    AddTeam(s, longId, "Alpha", {{"p1"}}, "c");
    detail.OnChooseTeam(s.Teams.at(0), QStringLiteral("DemoQuest"));
    bridgeUp = false;
    detail.Play();
    for (const QString& line : log.Lines()) {
        // On failure only the first 80 characters of the line are printed.
        EXPECT_LT(line.size(), 400) << line.left(80).toStdString();
    }
}

// ---- close ----

TEST_F(TeamDetailViewModelTest, CloseIsAnnouncedEvenWhenTheCommandWasNotSent)
{
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    bridgeUp = false;
    // OnTeamClosed fires even though the bridge did not take the command, with one toast.
    RunClose();
    EXPECT_TRUE(bridge.commands.isEmpty());
    EXPECT_EQ(closedTeams, QStringList{QStringLiteral("t1")});
    ASSERT_EQ(toasts.size(), 1u);
}

TEST_F(TeamDetailViewModelTest, CloseClosesEveryPackageOnEveryHeadsetInOrder)
{
    hmd.clients = {{7, QStringLiteral("10.0.0.7:5000")}, {9, QStringLiteral("10.0.0.9:5000")}};
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    RunClose();
    EXPECT_EQ(closedTeams, QStringList{QStringLiteral("t1")});
    ASSERT_EQ(hmd.sent.size(), 4);
    const std::vector<std::pair<int, QString>> expected = {{7, QStringLiteral("com.quvan.demo")},
                                                           {7, QStringLiteral("com.quvan.test")},
                                                           {9, QStringLiteral("com.quvan.demo")},
                                                           {9, QStringLiteral("com.quvan.test")}};
    // Requests go headset by headset, configured package then test package. Uuids u1 to u4 follow
    // send order, and each request carries a timeout of 10.
    for (int i = 0; i < 4; ++i) {
        const RPCRequestBase& request = *hmd.sent[i].request.request;
        EXPECT_EQ(hmd.sent[i].clientId, expected[i].first);
        EXPECT_EQ(std::get<CloseLibrary>(request.params),
                  (CloseLibrary{QStringLiteral("apk"), expected[i].second}));
        EXPECT_EQ(request.timeout, 10);
        EXPECT_EQ(request.function, QStringLiteral("module/closeLibrary"));
        EXPECT_EQ(request.uuid, QStringLiteral("u%1").arg(i + 1));
    }
    EXPECT_TRUE(log.Contains(QStringLiteral("[INFO] Sent closeLibrary com.quvan.test to device 9")));
}

TEST_F(TeamDetailViewModelTest, FailingHeadsetIsLoggedAndTheLoopGoesOn)
{
    hmd.clients = {{7, QStringLiteral("10.0.0.7:5000")}};
    // Every request throws, yet both packages are still tried and each failure is logged.
    hmd.mode = FakeHmdDeviceService::AnswerMode::Throw;
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    RunClose();
    EXPECT_EQ(hmd.sent.size(), 2);
    EXPECT_TRUE(log.Contains(
        QStringLiteral("[ERROR] Failed to send closeLibrary com.quvan.demo to device 7: socket gone")));
    EXPECT_TRUE(log.Contains(
        QStringLiteral("[ERROR] Failed to send closeLibrary com.quvan.test to device 7: socket gone")));
}

TEST_F(TeamDetailViewModelTest, CloseStaysDisabledWhileHeadsetsAreAwaited)
{
    hmd.clients = {{7, QStringLiteral("10.0.0.7:5000")}};
    // Requests are never answered. A second Execute while the close runs adds nothing: one bridge
    // command, one closed signal and two requests in all.
    hmd.mode = FakeHmdDeviceService::AnswerMode::NeverAnswer;
    detail.OnChooseTeam(Team(), QStringLiteral("DemoQuest"));
    detail.CloseCommand()->Execute();
    EXPECT_FALSE(detail.CloseCommand()->CanExecute());
    detail.CloseCommand()->Execute(); // ignored while running
    ASSERT_TRUE(WaitUntil([this] { return detail.CloseCommand()->CanExecute(); }));
    EXPECT_EQ(bridge.commands.size(), 1);
    EXPECT_EQ(closedTeams.size(), 1);
    EXPECT_EQ(hmd.sent.size(), 2);
}

struct PackageCase
{
    const char* name;
    // The configured package name; hasSettings false removes the settings object altogether.
    QString setting;
    bool hasSettings;
    QStringList expected;
};

class ClosePackagesTest : public TeamDetailViewModelTest, public ::testing::WithParamInterface<PackageCase>
{
};

TEST_P(ClosePackagesTest, ConfiguredPackageThenTestPackageWithoutBlanksOrRepeats)
{
    if (GetParam().hasSettings) {
        settings.setting->PackageName = GetParam().setting;
    } else {
        // Without settings, only the test package is closed.
        settings.setting.reset();
    }
    EXPECT_EQ(detail.ClosePackages(), GetParam().expected);
}

// The configured package comes first and the test package second, with no repeat when they match
// and no blank entry.
INSTANTIATE_TEST_SUITE_P(
    Packages, ClosePackagesTest,
    ::testing::Values(
        PackageCase{"configured",
                    QStringLiteral("com.a"),
                    true,
                    {QStringLiteral("com.a"), QStringLiteral("com.quvan.test")}},
        PackageCase{"sameAsTest", QStringLiteral("com.quvan.test"), true, {QStringLiteral("com.quvan.test")}},
        PackageCase{"blank", QStringLiteral("  "), true, {QStringLiteral("com.quvan.test")}},
        PackageCase{"noSettings", QString(), false, {QStringLiteral("com.quvan.test")}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// ---- commands answer ----

namespace {

// The view model's command clock returns this, so LastCommandAt can be compared exactly.
const QDateTime kCommandTime(QDate(2026, 5, 1), QTime(14, 32, 5));

class TeamDetailCommandAnswerTest : public ::testing::Test
{
protected:
    TeamDetailCommandAnswerTest()
    {
        settings.contentConfigs.insert(QStringLiteral("DemoQuest"), DemoQuestExport());
    }

    TeamSnapshot Team(const QString& id, const QString& stage, std::int64_t spanTime)
    {
        ContentSnapshot s = Snapshot();
        TeamSnapshot& team = AddTeam(s, id, "Alpha", {{"p1", "Ann"}}, "content-1");
        team.CurStage = stage;
        team.SpanTime = spanTime;
        return team;
    }

    FakeBridgeServerService bridge;
    FakeSettingsService settings;
    RecordingLogService log;
    FakeHmdDeviceService hmd;
    FixedIdSource ids;
    ConfirmDialogViewModel dialog;
    bool bridgeUp = true;
    // This view model has a dialog, no alert sink, and a last callback that serves as the clock
    // for LastCommandAt.
    TeamDetailViewModel detail{{bridge,
                                settings,
                                log,
                                hmd,
                                ids,
                                [this] { return bridgeUp; },
                                &dialog,
                                nullptr,
                                {},
                                nullptr,
                                {},
                                [] { return kCommandTime; }}};
};

struct AnswerCase
{
    const char* name;
    // A member function pointer, so each case calls its method directly rather than through a
    // Command object.
    void (TeamDetailViewModel::*command)();
    int code;
    bool bridgeUp;
    bool failSends;
    // Whether LastCommandSent should report the command as sent.
    bool sent;
};

class CommandAnswerTest : public TeamDetailCommandAnswerTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(CommandAnswerTest, TheDetailSaysWhichCommandWentOutAndWhen)
{
    detail.OnChooseTeam(Team(QStringLiteral("t1"), {}, 0), QStringLiteral("DemoQuest"));
    // 0 means no command has been recorded for this team.
    EXPECT_EQ(detail.LastCommand(), 0);
    bridgeUp = GetParam().bridgeUp;
    bridge.failSends = GetParam().failSends;
    int changes = 0;
    // Connected after the choice, so only the two command calls are counted.
    QObject::connect(&detail, &TeamDetailViewModel::LastCommandChanged, [&changes] { ++changes; });
    (detail.*GetParam().command)();
    EXPECT_EQ(detail.LastCommand(), GetParam().code);
    // Code and time are recorded even when the send fails; only LastCommandSent tells the cases
    // apart.
    EXPECT_EQ(detail.LastCommandSent(), GetParam().sent);
    EXPECT_EQ(detail.LastCommandAt(), kCommandTime);
    // The same command again is news too.
    (detail.*GetParam().command)();
    EXPECT_EQ(changes, 2);

    // Another team shows nothing sent yet.
    detail.OnChooseTeam(Team(QStringLiteral("t2"), {}, 0), QStringLiteral("DemoQuest"));
    EXPECT_EQ(detail.LastCommand(), 0);
}

// The first four send; the last two fail because the bridge is down or the write fails.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandAnswerTest,
    ::testing::Values(AnswerCase{"Pause", &TeamDetailViewModel::Pause, 1, true, false, true},
                      AnswerCase{"Resume", &TeamDetailViewModel::Resume, 2, true, false, true},
                      AnswerCase{"Seek", &TeamDetailViewModel::Seek, 3, true, false, true},
                      AnswerCase{"SetHeight", &TeamDetailViewModel::SetHeight, 6, true, false, true},
                      AnswerCase{"PlayBridgeDown", &TeamDetailViewModel::Play, 5, false, false, false},
                      AnswerCase{"PauseWriteFails", &TeamDetailViewModel::Pause, 1, true, true, false}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

struct PlayCase
{
    const char* name;
    const char* stage;
    std::int64_t spanTime;
    // Whether Play should ask before restarting.
    bool asks;
};

class PlayAsksTest : public TeamDetailCommandAnswerTest, public ::testing::WithParamInterface<PlayCase>
{
};

TEST_P(PlayAsksTest, PlayOnATeamUnderWayAsksFirst)
{
    detail.OnChooseTeam(Team(QStringLiteral("t1"), QString::fromUtf8(GetParam().stage), GetParam().spanTime),
                        QStringLiteral("DemoQuest"));
    // Play asks first only when the team has a current stage or elapsed time; otherwise it is sent
    // at once.
    detail.RequestPlayCommand()->Execute();
    EXPECT_EQ(dialog.IsVisible(), GetParam().asks);
    if (GetParam().asks) {
        EXPECT_TRUE(bridge.commands.isEmpty()) << "nothing restarts before the operator confirms";
        EXPECT_TRUE(dialog.Message().contains(QStringLiteral("从第一关重新开始")));
        dialog.ConfirmCommand()->Execute();
    }
    ASSERT_EQ(bridge.commands.size(), 1);
    EXPECT_EQ(bridge.commands.front().cmd, TeamDetailViewModel::kPlay);
}

// Either a current stage or spent time alone marks a team as under way.
INSTANTIATE_TEST_SUITE_P(Teams, PlayAsksTest,
                         ::testing::Values(PlayCase{"NotYetUnderWay", "", 0, false},
                                           PlayCase{"InAStage", "Lobby", 0, true},
                                           PlayCase{"TimeSpent", "", 83000, true}),
                         [](const ::testing::TestParamInfo<PlayCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(TeamDetailCommandAnswerTest, ElapsedTimeFollowsTheTeamAsMilliseconds)
{
    detail.OnChooseTeam(Team(QStringLiteral("t1"), {}, 83000), QStringLiteral("DemoQuest"));
    // SpanTimeMs gives the same elapsed time as a number and follows refreshes.
    EXPECT_EQ(detail.SpanTimeMs(), 83000.0);
    detail.OnRefresh(Team(QStringLiteral("t1"), {}, 84000));
    EXPECT_EQ(detail.TeamProcess(), QStringLiteral("84000-ms"));
    EXPECT_EQ(detail.SpanTimeMs(), 84000.0);
}

TEST_F(TeamDetailCommandAnswerTest, AContentsStageExportIsReadOnceNotAtEverySelection)
{
    // t1, t2 and t1 again on DemoQuest, then two teams on Unknown: two loads in all, one per
    // content name, even when a load finds nothing.
    for (const char* id : {"t1", "t2", "t1"}) {
        detail.OnChooseTeam(Team(QString::fromUtf8(id), {}, 0), QStringLiteral("DemoQuest"));
        EXPECT_EQ(detail.Stages().size(), 3);
    }
    detail.OnChooseTeam(Team(QStringLiteral("t3"), {}, 0), QStringLiteral("Unknown"));
    detail.OnChooseTeam(Team(QStringLiteral("t4"), {}, 0), QStringLiteral("Unknown"));
    EXPECT_TRUE(detail.Stages().isEmpty());
    EXPECT_EQ(settings.contentConfigLoads, 2) << "one read per content name";
}

} // namespace
