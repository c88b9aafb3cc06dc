/*
 * Runs the team list, team detail and main view models against a bridge-sim child process on a
 * loopback port, through the real BridgeServerService and BridgeSession. SetUp writes one stage
 * layout both to a JSON file for the simulator and into the fake settings, records one launch,
 * picks a free port, starts the simulator and waits for its "listening" line. It then wires each
 * processed snapshot to MainViewModel::RefreshTeams and starts connecting. The tests wait on card
 * and detail changes driven by snapshots, and on command lines the simulator echoes to stdout,
 * which simOutput collects.
 */
#include "concurrency/NetworkThread.h"
#include "services/BridgeServerService.h"
#include "services/BridgeSession.h"
#include "services/LaunchParameterRecordService.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeHmdDeviceService.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/FixedIdSource.h"
#include "viewmodels/MainViewModel.h"
#include "viewmodels/TeamDetailViewModel.h"
#include "viewmodels/TeamListViewModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The content id the simulator is expected to echo with every command; CommandLine builds the
// expected lines around it.
const QString kContentId = QStringLiteral("content-DemoQuest");

// The team column's view models over the real bridge client and session,
// against bridge-sim in its own process on 127.0.0.1: three simulated teams
// and one launched from "this console".
class TeamPanelsWithBridgeSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs without a place to write
        // the stage file.
        ASSERT_TRUE(stageDir.isValid());
        stagePath = stageDir.filePath(QStringLiteral("DemoQuest.json"));
        QFile file(stagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The simulator reads this file through --content-config; it must list the same stages and
        // areas, in the same order, as the settings entry built below, so that index-based seeks
        // name the same stage and area on both sides.
        file.write(R"({"ContentName":"DemoQuest","StageList":[
            {"StageName":"Lobby","AreaList":[{"AreaName":"Gate"},{"AreaName":"Hall"}]},
            {"StageName":"Cave","AreaList":[{"AreaName":"Mouth"},{"AreaName":"Deep"}]},
            {"StageName":"Finale","AreaList":[{"AreaName":"Throne"}]}]})");
        file.close();
        // The same three stages as the JSON, stored in the fake settings under the content name
        // "DemoQuest", which detail->ContentName() is later checked against.
        ContentExportData stages;
        stages.ContentName = QStringLiteral("DemoQuest");
        const std::vector<std::pair<QString, QStringList>> list = {
            {QStringLiteral("Lobby"), {QStringLiteral("Gate"), QStringLiteral("Hall")}},
            {QStringLiteral("Cave"), {QStringLiteral("Mouth"), QStringLiteral("Deep")}},
            {QStringLiteral("Finale"), {QStringLiteral("Throne")}}};
        for (const auto& [name, areas] : list) {
            StageExportData stage;
            stage.StageName = name;
            for (const QString& areaName : areas) {
                StageAreaExportData area;
                area.AreaName = areaName;
                stage.AreaList.append(area);
            }
            stages.StageList.append(stage);
        }
        settings.contentConfigs.insert(QStringLiteral("DemoQuest"), stages);

        // What the device panel records when it starts a player on a headset.
        LaunchParameterRecord launch;
        // These values match the --launched-team argument "777001,1,4242,Ann", so the card for
        // team "1" is expected to match a record, while the simulated teams such as "team-1" have
        // none and show a warning.
        launch.ContentId = QStringLiteral("777001");
        launch.TeamId = QStringLiteral("1");
        launch.PlayerId = QStringLiteral("4242");
        launch.CreatedAt = QDateTime::currentDateTime();
        records.Record(launch);

        // Port 0 lets the system pick a free port; the probe is closed again so the simulator can
        // bind that port itself.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
        probe.close();
        settings.setting->BridgeServerIP = QStringLiteral("127.0.0.1");
        settings.setting->BridgeServerPort = port;

        // The simulator is looked up relative to the test executable's directory; the path is
        // printed when it is missing or not executable.
        const QString simPath =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/bridge-sim/bridge-sim");
        ASSERT_TRUE(QFileInfo(simPath).isExecutable()) << simPath.toStdString();
        // Every chunk of the simulator's stdout is appended to simOutput, which Printed and the
        // failure messages read.
        QObject::connect(&sim, &QProcess::readyReadStandardOutput,
                         [this] { simOutput += QString::fromUtf8(sim.readAllStandardOutput()); });
        // Three simulated teams of four players, plus the launched team "1", give the four cards
        // the tests wait for; --duration bounds how long the simulator runs.
        sim.start(simPath, {QStringLiteral("--port"), QString::number(port), QStringLiteral("--teams"),
                            QStringLiteral("3"), QStringLiteral("--players"), QStringLiteral("4"),
                            QStringLiteral("--rate"), QStringLiteral("30"), QStringLiteral("--area-seconds"),
                            QStringLiteral("30"), QStringLiteral("--content-config"), stagePath,
                            QStringLiteral("--launched-team"), QStringLiteral("777001,1,4242,Ann"),
                            QStringLiteral("--duration"), QStringLiteral("120"), QStringLiteral("--quiet")});
        ASSERT_TRUE(sim.waitForStarted(5000));
        // Connecting only after the simulator has printed a line containing "listening" means the
        // first attempt finds a bound port.
        ASSERT_TRUE(WaitUntil([this] { return simOutput.contains(QStringLiteral("listening")); }))
            << simOutput.toStdString();

        BridgeSession::Options options;
        options.ProcessingThread = network.Thread();
        // Millisecond-scale retry delays keep the first connection attempt and any retries well
        // inside the WaitUntil timeouts used below.
        options.Retry.InitialDelay = std::chrono::milliseconds(1);
        options.Retry.ConnectedCheckDelay = std::chrono::milliseconds(50);
        options.Retry.RetryDelay = std::chrono::milliseconds(100);
        session = std::make_unique<BridgeSession>(bridge, settings, log, options);

        MainViewModel::Panels panels;
        panels.teamList = &teamList;
        panels.teamDetail = detail.get();
        main = std::make_unique<MainViewModel>(panels);
        // The panels get snapshots through this callback, which asks the session each time, so
        // they always read its latest snapshot.
        main->ConnectTeamPanels(teamList, *detail, [this] { return session->LatestSnapshot(); });
        // Each processed snapshot triggers RefreshTeams; this is how cards appear, change and
        // disappear in the tests.
        QObject::connect(session.get(), &BridgeSession::SnapshotProcessed, main.get(),
                         &MainViewModel::RefreshTeams);
        // Connecting comes last, after the wiring, so no snapshot is processed before RefreshTeams
        // is connected to it.
        session->ConnectToBridgeServerWithRetry();
    }

    void TearDown() override
    {
        // The second test has already killed the simulator, so it is killed and reaped only if it
        // is still running.
        if (sim.state() != QProcess::NotRunning) {
            sim.kill();
            sim.waitForFinished(5000);
        }
    }

    // Linear search by team id; nullptr when no card has that id, which the close step uses to
    // detect that a card was removed.
    TeamItemViewModel* Card(const QString& id) const
    {
        for (TeamItemViewModel* card : teamList.Teams()->Items()) {
            if (card->Id() == id) {
                return card;
            }
        }
        return nullptr;
    }
    bool Printed(const QString& line) const { return simOutput.contains(line); }
    // Reads the team's SpanTime from the latest snapshot; -1 when there is no snapshot yet or the
    // team is not in it.
    std::int64_t SpanTime(const QString& id) const
    {
        const auto snapshot = session->LatestSnapshot();
        if (snapshot) {
            for (const TeamSnapshot& team : snapshot->Teams) {
                if (team.Id == id) {
                    return team.SpanTime;
                }
            }
        }
        return -1;
    }
    // Waits until the bridge has reported the team with a newer time twice.
    std::int64_t SpanTimeAfterSnapshots(const QString& id)
    {
        // Snapshots are compared by pointer, so each pass ends at the next new snapshot object;
        // after three passes the time comes from a snapshot at least two newer than the one
        // current on entry, skipping any snapshot that was already on its way when a command was
        // sent.
        for (int i = 0; i < 3; ++i) {
            const auto seen = session->LatestSnapshot();
            EXPECT_TRUE(WaitUntil([&] { return session->LatestSnapshot() != seen; }));
        }
        return SpanTime(id);
    }
    // For example, CommandLine(1, "Pause", "team-2", "{}") gives "Cmd=1 (Pause)
    // ContentID=content-DemoQuest TeamID=team-2 JsonData={}"; the multi-argument arg fills %2 to
    // %5 in one pass.
    QString CommandLine(int cmd, const char* name, const QString& team, const QString& json) const
    {
        return QStringLiteral("Cmd=%1 (%2) ContentID=%3 TeamID=%4 JsonData=%5")
            .arg(cmd)
            .arg(QString::fromLatin1(name), kContentId, team, json);
    }

    QTemporaryDir stageDir;
    QString stagePath;
    quint16 port = 0;
    QProcess sim;
    QString simOutput;
    NetworkThread network;
    RecordingLogService log;
    FakeSettingsService settings;
    // The bridge client does its work on the network thread, which is why network is declared
    // above it.
    BridgeServerService bridge{log, network.Thread()};
    std::unique_ptr<BridgeSession> session;
    LaunchParameterRecordService records{log};
    TeamListViewModel teamList{records};
    FakeHmdDeviceService hmd;
    FixedIdSource ids;
    // The IsConnected callback reads session only when called; session is created later, in SetUp.
    std::unique_ptr<TeamDetailViewModel> detail =
        std::make_unique<TeamDetailViewModel>(TeamDetailViewModel::Services{
            bridge, settings, log, hmd, ids, [this] { return session->IsConnected(); }});
    std::unique_ptr<MainViewModel> main;
};

TEST_F(TeamPanelsWithBridgeSimTest, CardsDetailAndTheSixCommandsReachTheSimulation)
{
    // Four cards means three simulated teams plus the launched one; 20 s allows for the connection
    // and the first snapshots.
    ASSERT_TRUE(WaitUntil([this] { return teamList.Teams()->Count() == 4; }, 20000))
        << simOutput.toStdString();
    EXPECT_EQ(Card(QStringLiteral("team-1"))->PlayerCount(), QStringLiteral("4人"));
    // "team-1" has no launch record, so it is unmatched and carries a warning; team "1" matches
    // the record made in SetUp.
    EXPECT_FALSE(Card(QStringLiteral("team-1"))->IsLaunchParameterMatched());
    EXPECT_FALSE(Card(QStringLiteral("team-1"))->LaunchParameterWarning().isEmpty());
    EXPECT_TRUE(Card(QStringLiteral("1"))->IsLaunchParameterMatched());
    EXPECT_TRUE(Card(QStringLiteral("1"))->LaunchParameterWarning().isEmpty());

    // Choose team-2; the detail follows the snapshots.
    teamList.ToggleSelection(Card(QStringLiteral("team-2")));
    ASSERT_TRUE(detail->IsVisible());
    EXPECT_EQ(detail->TeamName(), QStringLiteral("Team 2"));
    EXPECT_EQ(detail->ContentName(), QStringLiteral("DemoQuest"));
    EXPECT_EQ(detail->TeamMembers(), QStringLiteral("P2-1:P2-2:P2-3:P2-4"));
    EXPECT_EQ(detail->Stages().size(), 3);
    // Waits until the detail shows a running time, which is formatted as the milliseconds followed
    // by "-ms".
    ASSERT_TRUE(WaitUntil([this] { return detail->TeamProcess().endsWith(QStringLiteral("-ms")); }));

    // Pause stops the team's time, resume restarts it.
    detail->PauseCommand()->Execute();
    ASSERT_TRUE(WaitUntil([this] {
        return Printed(CommandLine(1, "Pause", QStringLiteral("team-2"), QStringLiteral("{}")));
    })) << simOutput.toStdString();
    // Two later readings that are equal show the time is frozen; the detail shows the same value,
    // for example 4500 as "4500-ms".
    const std::int64_t paused = SpanTimeAfterSnapshots(QStringLiteral("team-2"));
    EXPECT_EQ(SpanTimeAfterSnapshots(QStringLiteral("team-2")), paused);
    EXPECT_EQ(detail->TeamProcess(), QString::number(paused) + QStringLiteral("-ms"));
    detail->ResumeCommand()->Execute();
    ASSERT_TRUE(WaitUntil([this] {
        return Printed(CommandLine(2, "Resume", QStringLiteral("team-2"), QStringLiteral("{}")));
    }));
    EXPECT_GT(SpanTimeAfterSnapshots(QStringLiteral("team-2")), paused);

    // Seek to Cave-Deep.
    detail->SetSelectedStageIndex(1);
    detail->SetSelectedAreaIndex(1);
    detail->SeekCommand()->Execute();
    ASSERT_TRUE(WaitUntil([this] {
        return Printed(CommandLine(3, "Seek", QStringLiteral("team-2"),
                                   QStringLiteral(R"({"stageName":"Cave","areaName":"Deep"})")));
    })) << simOutput.toStdString();
    EXPECT_TRUE(WaitUntil([this] { return detail->TeamStage() == QStringLiteral("Cave-Deep"); }))
        << detail->TeamStage().toStdString();

    detail->SetHeightCommand()->Execute();
    detail->PlayCommand()->Execute();
    // The two echoes are awaited together, so their order in the output does not matter.
    EXPECT_TRUE(WaitUntil([this] {
        return Printed(CommandLine(6, "SetHeight", QStringLiteral("team-2"), QStringLiteral("{}"))) &&
               Printed(CommandLine(5, "Play", QStringLiteral("team-2"), QStringLiteral("{}")));
    })) << simOutput.toStdString();

    // Close: the team leaves the snapshots and its card goes about 1 s later.
    detail->CloseCommand()->Execute();
    ASSERT_TRUE(WaitUntil(
        [this] { return Printed(CommandLine(4, "Close", QStringLiteral("team-2"), QStringLiteral("{}"))); }));
    // The list marks the team as closed as soon as the Close echo appears, while its card is
    // removed only once the team has left the snapshots.
    EXPECT_TRUE(teamList.IsTeamClosed(QStringLiteral("team-2")));
    // When the card goes, the selection is cleared and the detail is hidden, leaving the three
    // other teams.
    ASSERT_TRUE(WaitUntil([this] { return !Card(QStringLiteral("team-2")); }, 5000));
    EXPECT_EQ(teamList.SelectedTeam(), nullptr);
    EXPECT_FALSE(detail->IsVisible());
    EXPECT_EQ(teamList.Teams()->Count(), 3);
}

TEST_F(TeamPanelsWithBridgeSimTest, CommandWhileBridgeIsDownShowsToastAndLogsReason)
{
    ASSERT_TRUE(WaitUntil([this] { return teamList.Teams()->Count() == 4; }, 20000))
        << simOutput.toStdString();
    // A selected team gives the Pause command a target after the bridge goes down.
    teamList.ToggleSelection(Card(QStringLiteral("team-3")));
    sim.kill();
    sim.waitForFinished(5000);
    // The command is sent only after the session reports being disconnected, so it takes the
    // not-connected path.
    ASSERT_TRUE(WaitUntil([this] { return !session->IsConnected(); }));
    detail->PauseCommand()->Execute();
    ASSERT_TRUE(WaitUntil([this] { return main->IsToastVisible(); }));
    // The toast carries the not-connected failure text and is marked as not successful, while the
    // log records the command number and team.
    EXPECT_EQ(main->ToastMessage(), QStringLiteral("指令未发送：桥接服务器未连接"));
    EXPECT_FALSE(main->IsToastSuccess());
    EXPECT_TRUE(log.Contains(QStringLiteral(
        "[ERROR] Control command 1 for team team-3 not sent: the bridge server is not connected")));
}

} // namespace
