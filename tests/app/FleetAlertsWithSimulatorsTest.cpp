/*
 * Drives the fleet alerts end to end against real sockets on the loopback address, with each
 * simulator as a child process whose output is captured for failure messages. SetUp wires the
 * pieces in a fixed order. First it starts bridge-sim on a free port and waits for it to listen.
 * Then it starts the headset server, builds the panel and bridge session, connects the alert
 * signals, and only then begins the bridge connection. The test then drives headsets and the
 * bridge through a game and checks toasts, log warnings, open-alert counts and row markers at each
 * stage.
 */
#include "concurrency/NetworkThread.h"
#include "services/BridgeServerService.h"
#include "services/BridgeSession.h"
#include "services/HmdDeviceService.h"
#include "services/LaunchParameterRecordService.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeProcessLauncherService.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/FixedIdSource.h"
#include "viewmodels/AlertListViewModel.h"
#include "viewmodels/DevicePanelViewModel.h"
#include "viewmodels/FleetAlertMonitor.h"
#include "viewmodels/MainViewModel.h"
#include "viewmodels/TeamListViewModel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <qcorotask.h>

namespace {

QString Tool(const QString& name)
{
    // Resolves a simulator beside the test binary's folder, so "headset-sim" becomes <app
    // dir>/../tools/headset-sim/headset-sim.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/%1/%1").arg(name);
}

// The alerts over the real headset server and bridge client on 127.0.0.1,
// with headset-sim and bridge-sim in processes of their own: two headsets
// are started into the bridge's team-1, one of them nearly flat; then a
// headset and the bridge go away.
class FleetAlertsWithSimulatorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(Tool(QStringLiteral("headset-sim"))).isExecutable());
        ASSERT_TRUE(QFileInfo(Tool(QStringLiteral("bridge-sim"))).isExecutable());
        settings.setting->ContentName = QStringLiteral("DemoQuest");
        settings.setting->PackageName = QStringLiteral("com.quvan.demo");

        // Listening on port 0 lets the system pick a free port; closing the probe frees that port
        // for bridge-sim to bind.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 bridgePort = probe.serverPort();
        probe.close();
        settings.setting->BridgeServerIP = QStringLiteral("127.0.0.1");
        settings.setting->BridgeServerPort = bridgePort;
        Start(bridgeSim, bridgeOutput, QStringLiteral("bridge-sim"),
              {QStringLiteral("--port"), QString::number(bridgePort), QStringLiteral("--teams"),
               QStringLiteral("3"), QStringLiteral("--rate"), QStringLiteral("20"),
               QStringLiteral("--duration"), QStringLiteral("120"), QStringLiteral("--quiet")});
        // Waits for bridge-sim's "listening" line so the session's first connection attempts meet
        // a running listener.
        ASSERT_TRUE(WaitUntil([this] { return bridgeOutput.contains(QStringLiteral("listening")); }));

        // The server's options ask for port 0, so its real port is only known once the socket
        // starts; StartHeadset later reads it through ListeningPort.
        server.StartSocket();
        panel = std::make_unique<DevicePanelViewModel>(
            DevicePanelViewModel::Services{server, settings, processes, log, records, ids, alertList});
        BridgeSession::Options options;
        options.ProcessingThread = network.Thread();
        // Delays are cut to milliseconds so connecting, checking and reconnecting all fit inside
        // the test's default waits.
        options.Retry.InitialDelay = std::chrono::milliseconds(1);
        options.Retry.ConnectedCheckDelay = std::chrono::milliseconds(50);
        options.Retry.RetryDelay = std::chrono::milliseconds(100);
        session = std::make_unique<BridgeSession>(bridge, settings, log, options);
        // Every processed snapshot refreshes the team list; the test's first wait for the team-1
        // card depends on this link.
        QObject::connect(session.get(), &BridgeSession::SnapshotProcessed, &teams,
                         [this](const std::shared_ptr<const ContentSnapshot>& snapshot) {
                             teams.RefreshTeamDataCore(*snapshot);
                         });

        // As the composition root wires it.
        QObject::connect(&alertList, &AlertListViewModel::OnToastRequested, &main,
                         &MainViewModel::OnToastRequested);
        // Keeps each device row's open-alert marker in step with the alert list, which the
        // acknowledgement checks at the end rely on.
        QObject::connect(&alertList, &AlertListViewModel::OpenHeadsetsChanged, [this] {
            panel->DeviceList()->SetHeadsetsWithOpenAlerts(alertList.OpenHeadsets());
        });
        alerts.Watch(server, *panel->DeviceList());
        QObject::connect(session.get(), &BridgeSession::IsConnectedChanged, &alerts,
                         &FleetAlertMonitor::OnBridgeConnectionChanged);
        // Collects only failure toasts, in arrival order, so alertToasts can be compared as an
        // exact sequence of alerts.
        QObject::connect(&alertList, &AlertListViewModel::OnToastRequested,
                         [this](const QString& message, bool isSuccess) {
                             if (!isSuccess) {
                                 alertToasts.append(message);
                             }
                         });
        // Started last so every signal connection is in place before the first snapshot or
        // disconnection can arrive.
        session->ConnectToBridgeServerWithRetry();
    }

    void TearDown() override
    {
        // The test kills the steady headset and the bridge itself, so usually only the flat
        // headset is still running here; each kill waits up to 5 s.
        for (QProcess* process : {&bridgeSim, &steadyHeadset, &flatHeadset}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // Connects the output reader before starting, so no early stdout is lost. The lambda holds
    // references to fixture members, which outlive the process.
    void Start(QProcess& process, QString& output, const QString& tool, const QStringList& arguments)
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [&process, &output] {
            output += QString::fromUtf8(process.readAllStandardOutput());
        });
        process.start(Tool(tool), arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    // One headset with the given serial number and starting battery.
    void StartHeadset(QProcess& process, QString& output, int number, const QString& battery)
    {
        // The test expects a headset started with --first 41 to appear as serial QVSIM0041.
        // Battery is a fraction, so 0.03 is 3 %, and reports come every 500 ms.
        Start(process, output, QStringLiteral("headset-sim"),
              {QStringLiteral("--port"), QString::number(server.ListeningPort()), QStringLiteral("--count"),
               QStringLiteral("1"), QStringLiteral("--first"), QString::number(number),
               QStringLiteral("--battery"), battery, QStringLiteral("--interval"), QStringLiteral("500"),
               QStringLiteral("--duration"), QStringLiteral("120")});
    }

    // Linear scan returning nullptr when no row has the serial; used both to wait for rows to
    // appear and to prove a lost row was removed.
    DeviceItemViewModel* Row(const QString& serial) const
    {
        for (DeviceItemViewModel* row : panel->DeviceList()->Devices()->Items()) {
            if (row->DeviceId() == serial) {
                return row;
            }
        }
        return nullptr;
    }

    // Counts log lines that begin with the warning tag plus the prefix, so each alert can be
    // checked as logged exactly once.
    int Warnings(const QString& prefix) const
    {
        return log.CountStartingWith(QStringLiteral("[WARNING] ") + prefix);
    }

    // Declared first so it is destroyed last, after every member that logs.
    RecordingLogService log;
    // Stops before the log goes: the server's worker logs until it is deleted.
    NetworkThread network;
    FakeSettingsService settings;
    FakeProcessLauncherService processes;
    LaunchParameterRecordService records{log};
    FixedIdSource ids;
    // Port 0 on localhost: the system assigns the port when StartSocket runs.
    HmdDeviceService server{log, network.Thread(), [] {
                                HmdDeviceService::Options options;
                                options.bindAddress = QHostAddress(QHostAddress::LocalHost);
                                options.port = 0;
                                return options;
                            }()};
    BridgeServerService bridge{log, network.Thread()};
    // Session and panel are built in SetUp, after the bridge port and server socket exist, hence
    // the unique_ptrs.
    std::unique_ptr<BridgeSession> session;
    std::unique_ptr<DevicePanelViewModel> panel;
    TeamListViewModel teams{records};
    MainViewModel main{MainViewModel::Panels{}};
    AlertListViewModel alertList;
    // Declared after the records, teams, log and alert list it is given, so those exist when it is
    // constructed.
    FleetAlertMonitor alerts{records, teams, log, alertList};
    QProcess bridgeSim;
    QProcess steadyHeadset;
    QProcess flatHeadset;
    QString bridgeOutput;
    QString steadyOutput;
    QString flatOutput;
    QStringList alertToasts;
};

TEST_F(FleetAlertsWithSimulatorsTest, HeadsetAndBridgeLostInAGameAlertOnceEach)
{
    // The bridge must report team-1 before any launch can target it; bridge-sim's output is
    // printed if that never happens within 20 s.
    ASSERT_TRUE(WaitUntil(
        [this] {
            const auto cards = teams.Teams()->Items();
            return std::any_of(cards.begin(), cards.end(), [](const TeamItemViewModel* card) {
                return card->Id() == QStringLiteral("team-1");
            });
        },
        20000))
        << bridgeOutput.toStdString();
    // At 3 % and charging 0.2 % a report, the flat headset stays under
    // 10 % for about 17 s.
    StartHeadset(steadyHeadset, steadyOutput, 41, QStringLiteral("0.8"));
    // Both rows must exist before they can be clicked; the simulators' outputs explain a failure.
    StartHeadset(flatHeadset, flatOutput, 42, QStringLiteral("0.03"));
    ASSERT_TRUE(WaitUntil([this] {
        return Row(QStringLiteral("QVSIM0041")) && Row(QStringLiteral("QVSIM0042"));
    })) << steadyOutput.toStdString()
        << flatOutput.toStdString();
    // Low, but not in a game yet.
    Settle(600);
    EXPECT_TRUE(alertToasts.isEmpty()) << alertToasts.join(u'|').toStdString();

    // Both start into the team the bridge reports.
    panel->LaunchForm()->SetTeamId(QStringLiteral("team-1"));
    // A plain click followed by a Control-click selects both rows, which the count of 2 confirms.
    panel->DeviceList()->ClickRow(Row(QStringLiteral("QVSIM0041")), Qt::NoModifier);
    panel->DeviceList()->ClickRow(Row(QStringLiteral("QVSIM0042")), Qt::ControlModifier);
    ASSERT_EQ(panel->DeviceList()->SelectedCount(), 2);
    // Runs the launch coroutine to completion so the launch records exist on the next lines.
    QCoro::waitFor(panel->LaunchForm()->StartGame());
    ASSERT_TRUE(records.LatestLaunchOnDevice(QStringLiteral("QVSIM0041")).has_value());
    ASSERT_TRUE(records.LatestLaunchOnDevice(QStringLiteral("QVSIM0042")).has_value());
    // Sequence numbers are read after the launch and used to build the exact messages expected
    // below.
    const QString flatNumber = Row(QStringLiteral("QVSIM0042"))->SequenceText();
    const QString steadyNumber = Row(QStringLiteral("QVSIM0041"))->SequenceText();

    // The flat one alerts at its next report, and only once.
    QString teamName;
    // The team's shown name is part of each alert message, so it is taken from the card rather
    // than assumed.
    for (const TeamItemViewModel* card : teams.Teams()->Items()) {
        if (card->Id() == QStringLiteral("team-1")) {
            teamName = card->ShownTeamName();
        }
    }
    const QString lowBattery = QStringLiteral("设备 %1（队伍“%2”）电量低于 10%").arg(flatNumber, teamName);
    ASSERT_TRUE(WaitUntil([&] { return alertToasts.contains(lowBattery); }))
        << log.Lines().join(u'\n').toStdString();
    EXPECT_TRUE(WaitUntil([&] { return main.ToastMessage() == lowBattery; }));
    EXPECT_FALSE(main.IsToastSuccess());
    EXPECT_TRUE(Row(QStringLiteral("QVSIM0042"))->HasOpenAlert());
    EXPECT_FALSE(Row(QStringLiteral("QVSIM0041"))->HasOpenAlert());
    // At 500 ms per report, 1200 ms brings two more low readings, which must not add a second
    // toast, open alert or warning.
    Settle(1200); // two more low reports
    EXPECT_EQ(alertToasts.count(lowBattery), 1);
    EXPECT_EQ(alertList.OpenCount(), 1);
    EXPECT_EQ(Warnings(QStringLiteral("Headset %1 (QVSIM0042) battery at").arg(flatNumber)), 1);

    // The steady one drops out of the game.
    steadyHeadset.kill();
    steadyHeadset.waitForFinished(5000);
    const QString dropped = QStringLiteral("设备 %1（队伍“%2”）在游戏中断开连接").arg(steadyNumber, teamName);
    // Killing the process drops its socket, which the monitor must treat as a disconnection during
    // a game.
    ASSERT_TRUE(WaitUntil([&] { return alertToasts.contains(dropped); }));
    EXPECT_EQ(Warnings(QStringLiteral("Headset %1 (QVSIM0041) disconnected while its team team-1 is playing")
                           .arg(steadyNumber)),
              1);
    // Its row stays, greyed and marked, rather than vanishing.
    Settle(100);
    DeviceItemViewModel* lost = Row(QStringLiteral("QVSIM0041"));
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(lost->IsLost());
    EXPECT_TRUE(lost->HasOpenAlert());
    EXPECT_FALSE(lost->IsSelected());

    // The bridge goes down.
    bridgeSim.kill();
    bridgeSim.waitForFinished(5000);
    const QString bridgeLost = QStringLiteral("桥接服务器连接已断开");
    ASSERT_TRUE(WaitUntil([&] { return alertToasts.contains(bridgeLost); }));
    EXPECT_EQ(main.ToastMessage(), bridgeLost);
    // Waits past the bridge alert so that any late or repeated toast would show up in the exact
    // sequence compared next.
    Settle(300);
    EXPECT_EQ(alertToasts, (QStringList{lowBattery, dropped, bridgeLost}));
    EXPECT_EQ(Warnings(QStringLiteral("Bridge server connection lost")), 1);
    // One each for the low battery, the dropped headset and the lost bridge.
    EXPECT_EQ(alertList.OpenCount(), 3);

    // Acknowledging the drop lets the lost row go; the flat headset keeps its marker.
    AlertItemViewModel* drop = nullptr;
    for (AlertItemViewModel* item : alertList.Alerts()->Items()) {
        if (item->Message() == dropped) {
            drop = item;
        }
    }
    ASSERT_NE(drop, nullptr);
    // Acknowledging the drop alert removes the lost headset's row, while the flat headset's own
    // alert stays open.
    alertList.Acknowledge(drop);
    EXPECT_EQ(Row(QStringLiteral("QVSIM0041")), nullptr);
    EXPECT_TRUE(Row(QStringLiteral("QVSIM0042"))->HasOpenAlert());
    alertList.AcknowledgeAll();
    EXPECT_EQ(alertList.OpenCount(), 0);
    EXPECT_FALSE(Row(QStringLiteral("QVSIM0042"))->HasOpenAlert());
}

} // namespace
