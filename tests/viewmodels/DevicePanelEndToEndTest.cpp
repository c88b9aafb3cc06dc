/*
 * Runs the real headset server on loopback with a DevicePanelViewModel over it, while a separately
 * built simulator process connects as one or more headsets and prints a line for each request it
 * receives. StartServer must come before StartSimulator, because the simulator's arguments read
 * the server's listening port. The tests wait on the panel's rows, or on the simulator's " asked "
 * lines, whose JSON after " extra=" holds the launch parameters. Staleness is judged on the
 * fixture's nowMs clock, which only moves when a test adds to it. TearDown kills the simulator and
 * drops the panel before stopping the server.
 */
#include "viewmodels/DevicePanelViewModel.h"

#include "concurrency/NetworkThread.h"
#include "platform/ProcessServiceFactory.h"
#include "protocol/JsonReading.h"
#include "services/HmdDeviceService.h"
#include "services/IdGenerateSource.h"
#include "services/LaunchParameterRecordService.h"
#include "services/ProcessLauncherService.h"
#include "support/EventLoopWait.h"
#include "support/RecordingAlertSink.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeProcessLauncherService.h"
#include "support/launch/FakeSettingsService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include <qcorotask.h>

namespace {

using namespace std::chrono_literals;

// Resolved relative to the test binary's directory; StartSimulator asserts the result is
// executable before launching it.
QString SimulatorPath()
{
    // The simulator is built in the same tree as the tests.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/headset-sim/headset-sim");
}

// The real headset server on 127.0.0.1 (a free port) with the device panel on
// top, and simulated headsets as a separate process.
class DevicePanelEndToEndTest : public ::testing::Test
{
protected:
    // Port 0 lets the system pick a free port, read back later through ListeningPort. The panel is
    // built after the server because its Services hold a reference to *server. Every toast is
    // recorded in order as a (message, success) pair.
    void StartServer(std::chrono::milliseconds requestTimeout)
    {
        HmdDeviceService::Options options;
        options.bindAddress = QHostAddress(QHostAddress::LocalHost);
        options.port = 0;
        options.requestTimeout = requestTimeout;
        server = std::make_unique<HmdDeviceService>(log, network.Thread(), options);
        server->StartSocket();
        // The close request must carry this package name; the first test checks for "
        // name=com.quvan.demo ".
        settings.setting->PackageName = QStringLiteral("com.quvan.demo");
        // Silence is measured on a clock the test moves, so no test waits 5 s.
        panel = std::make_unique<DevicePanelViewModel>(DevicePanelViewModel::Services{
            *server, settings, processes, log, records, ids, alerts, {}, [this] { return nowMs; }});
        QObject::connect(panel.get(), &DevicePanelViewModel::OnToastRequested,
                         [this](const QString& m, bool ok) {
                             toasts.append({m, ok});
                         });
    }

    // Host and port point at this fixture's server, so server must already exist. The extra
    // arguments go after the defaults: a 200 interval and a 30 duration.
    QStringList SimulatorArguments(const QStringList& extraArguments) const
    {
        return QStringList{QStringLiteral("--host"),     QStringLiteral("127.0.0.1"),
                           QStringLiteral("--port"),     QString::number(server->ListeningPort()),
                           QStringLiteral("--interval"), QStringLiteral("200"),
                           QStringLiteral("--duration"), QStringLiteral("30")} +
               extraArguments;
    }

    // A failed ASSERT here returns only from this helper; the calling test keeps running.
    void StartSimulator(QStringList extraArguments)
    {
        ASSERT_TRUE(QFileInfo(SimulatorPath()).isExecutable()) << SimulatorPath().toStdString();
        const QStringList arguments = SimulatorArguments(extraArguments);
        simulator.setProgram(SimulatorPath());
        simulator.setArguments(arguments);
        // Connected before start() so no early output is lost. Reads are appended raw, and
        // SimulatorLines splits the whole buffer, so a line cut across two reads is joined again.
        QObject::connect(&simulator, &QProcess::readyReadStandardOutput,
                         [this] { simulatorOutput += QString::fromUtf8(simulator.readAllStandardOutput()); });
        simulator.start();
        ASSERT_TRUE(simulator.waitForStarted(5000));
    }

    // The panel is reset before Stop because it holds a reference to the server; the simulator is
    // killed first so no headset is still talking during shutdown.
    void TearDown() override
    {
        if (simulator.state() != QProcess::NotRunning) {
            simulator.kill();
            simulator.waitForFinished(5000);
        }
        panel.reset();
        if (server) {
            server->Stop();
        }
    }

    QStringList SimulatorLines() const
    {
        // SkipEmptyParts drops the empty piece after the final newline.
        return simulatorOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Linear scan by serial; returns nullptr while no row carries that serial yet.
    DeviceItemViewModel* RowOf(const QString& serial) const
    {
        for (auto* row : panel->DeviceList()->Devices()->Items()) {
            if (row->DeviceId() == serial) {
                return row;
            }
        }
        return nullptr;
    }

    // A row can exist with an empty DeviceId, so the count alone is not enough. This is true only
    // when exactly count rows exist and every one of them has a serial.
    bool AllRowsReported(int count) const
    {
        if (panel->DeviceList()->Devices()->Count() != count) {
            return false;
        }
        for (const auto* row : panel->DeviceList()->Devices()->Items()) {
            if (row->DeviceId().isEmpty()) {
                return false;
            }
        }
        return true;
    }

    RecordingLogService log;
    // Stops before the log goes: the server's worker logs until it is deleted.
    NetworkThread network;
    FakeSettingsService settings;
    FakeProcessLauncherService processes;
    LaunchParameterRecordService records{log};
    IdGenerateSource ids{IDGenerate::Shared()};
    RecordingAlertSink alerts;
    std::unique_ptr<HmdDeviceService> server;
    std::unique_ptr<DevicePanelViewModel> panel;
    QProcess simulator;
    QString simulatorOutput;
    // The clock handed to the panel; it starts at 0 and moves only when a test adds to it.
    std::int64_t nowMs = 0;
    QList<QPair<QString, bool>> toasts;
};

// One headset: its row is filled from its report and selected on its own. StartGame then sends a
// close followed by an open, whose launch JSON and stored record are checked.
TEST_F(DevicePanelEndToEndTest, SimulatedHeadsetAppearsAndStartsTheGame)
{
    StartServer(HmdDeviceService::kRequestTimeout);
    StartSimulator({QStringLiteral("--count"), QStringLiteral("1")});

    ASSERT_TRUE(WaitUntil([this] { return AllRowsReported(1); })) << simulatorOutput.toStdString();
    DeviceItemViewModel* row = panel->DeviceList()->Devices()->At(0);
    EXPECT_EQ(row->SequenceText(), QStringLiteral("001"));
    EXPECT_EQ(row->DeviceSnText(), QStringLiteral("QVSIM0001"));
    EXPECT_EQ(panel->DeviceList()->SelectedDevice(), row);

    QCoro::waitFor(panel->LaunchForm()->StartGame());
    EXPECT_EQ(toasts, (QList<QPair<QString, bool>>{{QString::fromUtf8("已向设备 001 发送启动游戏"), true}}));

    ASSERT_TRUE(WaitUntil([this] { return SimulatorLines().filter(QStringLiteral(" asked ")).size() >= 2; }));
    const QStringList asked = SimulatorLines().filter(QStringLiteral(" asked "));
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("headset 1 (QVSIM0001) asked module/closeLibrary ")))
        << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral(" name=com.quvan.demo ")));
    EXPECT_TRUE(asked[1].startsWith(QStringLiteral("headset 1 (QVSIM0001) asked module/openLibrary ")))
        << asked[1].toStdString();
    // indexOf finds " extra=", and +7 skips those seven characters, leaving the JSON to the end of
    // the line.
    const QString extra = asked[1].mid(asked[1].indexOf(QStringLiteral(" extra=")) + 7);
    const auto launch = JsonReading::Parse(extra.toUtf8());
    EXPECT_EQ(launch["secretKey"], "QVSIM0001");
    EXPECT_EQ(launch["playerNick"], "P-QVSIM0001");
    EXPECT_EQ(launch["contentID"], std::to_string(panel->LaunchForm()->ContentId()));
    // This test never sets a team, so the record is looked up under team "1" with the
    // playerOriginID the headset received.
    EXPECT_TRUE(records.HasRecord(QString::number(panel->LaunchForm()->ContentId()), QStringLiteral("1"),
                                  QString::fromStdString(launch["playerOriginID"].get<std::string>())));
}

// What the operator sees of a fleet: battery levels from the headsets' own
// reports, a headset that stopped reporting, and one start on several rows.
TEST_F(DevicePanelEndToEndTest, FleetRowsShowBatteryAndSilenceAndSeveralStartAsOneTeam)
{
    // Two draining headsets start at 0.15 battery. A second process with --first 3 adds QVSIM0003
    // at 0.9, which stops reporting after its first report.
    StartServer(HmdDeviceService::kRequestTimeout);
    StartSimulator({QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--battery"),
                    QStringLiteral("0.15")});
    QProcess frozen;
    frozen.setProgram(SimulatorPath());
    frozen.setArguments(
        SimulatorArguments({QStringLiteral("--first"), QStringLiteral("3"), QStringLiteral("--count"),
                            QStringLiteral("1"), QStringLiteral("--battery"), QStringLiteral("0.9"),
                            QStringLiteral("--silent-after"), QStringLiteral("1")}));
    frozen.start();
    ASSERT_TRUE(frozen.waitForStarted(5000));
    // Waits for all three serials, across both simulator processes.
    ASSERT_TRUE(WaitUntil([this] { return AllRowsReported(3); })) << simulatorOutput.toStdString();

    DeviceItemViewModel* first = RowOf(QStringLiteral("QVSIM0001"));
    DeviceItemViewModel* second = RowOf(QStringLiteral("QVSIM0002"));
    DeviceItemViewModel* silent = RowOf(QStringLiteral("QVSIM0003"));
    ASSERT_TRUE(first && second && silent);
    // The simulators drain 0.2 % a report from where they started.
    for (const DeviceItemViewModel* low : {first, second}) {
        // 12 to 15 allows the start of 15 % minus the small drain from the reports sent so far.
        EXPECT_GE(low->BatteryPercent(), 12);
        EXPECT_LE(low->BatteryPercent(), 15);
        EXPECT_TRUE(low->IsBatteryLow());
    }
    EXPECT_GE(silent->BatteryPercent(), 85);
    EXPECT_FALSE(silent->IsBatteryLow());

    // Past its last report, six seconds on: only the headset that fell silent stays stale.
    Settle(1500);
    nowMs += 6000;
    EXPECT_TRUE(WaitUntil([&] {
        // Liveness is recomputed on every poll against the moved clock, until the reporting rows
        // have reported again after the jump.
        panel->DeviceList()->RefreshLiveness();
        return !first->IsStale() && !second->IsStale() && silent->IsStale();
    }));
    // The last report was at nowMs 0, so a 6000 ms jump gives 6 s.
    EXPECT_EQ(silent->SilentSeconds(), 6);

    // A plain click selects first and makes it the anchor; the ctrl-click adds second. The silent
    // row is left out, hence "2" in the toast.
    panel->DeviceList()->ClickRow(first, Qt::NoModifier);
    panel->DeviceList()->ClickRow(second, Qt::ControlModifier);
    panel->LaunchForm()->SetTeamId(QStringLiteral("team-1"));
    QCoro::waitFor(panel->LaunchForm()->StartGame());
    EXPECT_EQ(toasts.back(), (QPair<QString, bool>{QString::fromUtf8("已向 2 台设备发送启动游戏"), true}));

    ASSERT_TRUE(WaitUntil([this] {
        return SimulatorLines().filter(QStringLiteral(" asked module/openLibrary ")).size() >= 2;
    }));
    // Every open must name team-1, and collecting the roomIDs into a set proves they all share one
    // room.
    QSet<std::string> rooms;
    for (const QString& open : SimulatorLines().filter(QStringLiteral(" asked module/openLibrary "))) {
        const auto launch =
            JsonReading::Parse(open.mid(open.indexOf(QStringLiteral(" extra=")) + 7).toUtf8());
        EXPECT_EQ(launch["teamOriginID"], "team-1");
        rooms.insert(launch["roomID"].get<std::string>());
        EXPECT_TRUE(records.HasRecord(QString::number(panel->LaunchForm()->ContentId()),
                                      QStringLiteral("team-1"),
                                      QString::fromStdString(launch["playerOriginID"].get<std::string>())));
    }
    EXPECT_EQ(rooms.size(), 1u);
    // frozen is local, so TearDown does not stop it.
    frozen.kill();
    frozen.waitForFinished(5000);
}

TEST_F(DevicePanelEndToEndTest, HeadsetThatNeverAnswersFailsAfterTheTimeOut)
{
    // A 300 ms request timeout keeps the wait short against a headset started with --never-answer.
    StartServer(300ms);
    StartSimulator({QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--never-answer")});
    ASSERT_TRUE(WaitUntil([this] { return AllRowsReported(1); }));

    QCoro::waitFor(panel->LaunchForm()->StartTestApk());
    // A failed start raises one alert for the headset's serial, not a toast.
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(alerts.alerts,
              (QList<Alert>{{AlertKind::StartFailed, AlertSubject::Headset, QStringLiteral("QVSIM0001"),
                             QString::fromUtf8("启动失败：未收到测试包启动回包")}}));
    // The headset is still connected: it had the requests and let them time out.
    const auto& rows = panel->LaunchForm()->StartProgress()->Headsets()->Items();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front()->StateText(), QStringLiteral("超时未应答"));
    // The server logs the send that found no answer.
    EXPECT_TRUE(log.Contains(QStringLiteral("[INFO] Send info to client: 1, network disconnected....")));
}

TEST_F(DevicePanelEndToEndTest, DisconnectRemovesTheRow)
{
    StartServer(HmdDeviceService::kRequestTimeout);
    StartSimulator({QStringLiteral("--count"), QStringLiteral("2")});
    ASSERT_TRUE(WaitUntil([this] { return AllRowsReported(2); }));
    QStringList serials;
    for (const auto* row : panel->DeviceList()->Devices()->Items()) {
        serials.append(row->DeviceId());
    }
    // Sorted because the test does not rely on row order.
    serials.sort();
    EXPECT_EQ(serials, (QStringList{QStringLiteral("QVSIM0001"), QStringLiteral("QVSIM0002")}));

    // Killing the simulator closes both connections, so both rows go and the selection empties.
    simulator.kill();
    EXPECT_TRUE(WaitUntil([this] { return panel->DeviceList()->Devices()->Count() == 0; }));
    EXPECT_EQ(panel->DeviceList()->SelectedDevice(), nullptr);
}

TEST_F(DevicePanelEndToEndTest, StoppedContentServerIsStartedForReal)
{
    StartServer(HmdDeviceService::kRequestTimeout);
    // A real process launcher replaces the fake, so the content server is actually spawned. The
    // clock is left to its default, and the fixture's panel also exists on the same server.
    ProcessLauncherService launcher(log, CreateProcessService());
    DevicePanelViewModel realPanel({*server, settings, launcher, log, records, ids, alerts});
    QList<QPair<QString, bool>> realToasts;
    QObject::connect(&realPanel, &DevicePanelViewModel::OnToastRequested,
                     [&realToasts](const QString& m, bool ok) {
                         realToasts.append({m, ok});
                     });
    // An executable that exits at once stands in for the content's server.
    settings.setting->ContentExecutablePath = QStringLiteral("/usr/bin/true");
    // No process by this name is running, so the panel must start ContentExecutablePath before
    // sending the start.
    settings.setting->ProcessName = QStringLiteral("no-such-content-server");

    // No --count, so the simulator's default fleet connects.
    StartSimulator({});
    ASSERT_TRUE(WaitUntil([&] {
        // The auto-selected row must have its serial before StartGame can target it.
        const DeviceItemViewModel* row = realPanel.DeviceList()->SelectedDevice();
        return row != nullptr && !row->DeviceId().isEmpty();
    })) << simulatorOutput.toStdString();

    QCoro::waitFor(realPanel.LaunchForm()->StartGame());
    ASSERT_FALSE(realToasts.isEmpty());
    // The first toast announces the started content server.
    EXPECT_EQ(realToasts.front(), (QPair<QString, bool>{QString::fromUtf8("已启动内容服务器"), true}));
    EXPECT_TRUE(log.Contains(QStringLiteral("[INFO] Started process: /usr/bin/true")));
}

} // namespace
