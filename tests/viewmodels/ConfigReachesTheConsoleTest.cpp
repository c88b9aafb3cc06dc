/*
 * Checks that what the configuration panel saves is what running services use next: the bridge
 * session's retry loop connects to the newly saved address on its following attempt, and the
 * device panel's next start opens the newly saved package. A held bridge service lets the test act
 * between attempts, and fake headset, settings, process and id services let a start run without
 * sockets or processes. Edits closed without saving must not reach the loop, while the reset to
 * this PC's address does.
 */
#include "services/BridgeSession.h"
#include "viewmodels/ConfigViewModel.h"
#include "viewmodels/DevicePanelViewModel.h"
#include "viewmodels/MainViewModel.h"

#include "services/IBridgeServerService.h"
#include "services/LaunchParameterRecordService.h"
#include "support/EventLoopWait.h"
#include "support/RecordingAlertSink.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeHmdDeviceService.h"
#include "support/launch/FakeProcessLauncherService.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/FixedIdSource.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include <qcorosignal.h>
#include <qcorotask.h>

// What the operator saves in the configuration panel is what the running
// console uses next: the bridge connection loop, the next start.
namespace {

// A bridge server that is down: each attempt is recorded and then held until
// the test lets it fail, so the test decides what happens between passes.
class HeldBridge final : public IBridgeServerService
{
public:
    // Single-shot, so each start releases one held attempt.
    HeldBridge() { release.setSingleShot(true); }
    // Records the target, waits for the release timer, then fails, so the loop reaches its next
    // pass only when the test starts the timer.
    QCoro::Task<void> Connect(QString ip, int port) override
    {
        attempts.append(ip + QLatin1Char(':') + QString::number(port));
        auto released = qCoro(&release, &QTimer::timeout);
        co_await std::move(released);
        throw std::runtime_error("Connection refused");
    }
    void SendMsg(std::int32_t, std::int32_t, const QByteArray&) override {}
    void SendControlCommand(const QString&, const QString&, std::int32_t, const QString&) override {}
    void Dispose() override {}

    QStringList attempts;
    QTimer release;
};

// One parameter case: what the operator does in the panel, and the address and port expected on
// the following attempt.
struct BridgeCase
{
    const char* name;
    std::function<void(ConfigViewModel&)> operatorAction;
    const char* nextAttempt;
};

class ConfigReachesTheBridgeLoopTest : public ::testing::TestWithParam<BridgeCase>
{
protected:
    ConfigReachesTheBridgeLoopTest()
    {
        settings.setting->BridgeServerIP = QStringLiteral("10.0.0.3");
        settings.setting->BridgeServerPort = 7799;
        BridgeSession::Options options;
        // One-millisecond delays keep the retry loop quick; the held bridge, not the delays, sets
        // the pace.
        options.Retry.InitialDelay = std::chrono::milliseconds(1);
        options.Retry.ConnectedCheckDelay = std::chrono::milliseconds(1);
        options.Retry.RetryDelay = std::chrono::milliseconds(1);
        session = std::make_unique<BridgeSession>(bridge, settings, log, std::move(options));
    }

    HeldBridge bridge;
    FakeSettingsService settings;
    RecordingLogService log;
    std::unique_ptr<BridgeSession> session;
};

TEST_P(ConfigReachesTheBridgeLoopTest, TheNextPassUsesTheNewAddress)
{
    // Shares the fake settings with the session, which is how a save reaches the loop.
    ConfigViewModel config(settings, QString(), {});
    auto loop = session->ConnectToBridgeServerWithRetry();
    ASSERT_TRUE(WaitUntil([&] { return bridge.attempts.size() == 1; }));
    EXPECT_EQ(bridge.attempts.front(), QStringLiteral("10.0.0.3:7799"));

    // The first attempt is held at this point, so the action lands between the first and second
    // passes.
    GetParam().operatorAction(config);
    // A zero-delay start fires on a later event-loop turn and fails the held first attempt.
    bridge.release.start(0);
    ASSERT_TRUE(WaitUntil([&] { return bridge.attempts.size() == 2; }));
    EXPECT_EQ(bridge.attempts.back(), QString::fromUtf8(GetParam().nextAttempt));
    // Releasing the second attempt and waiting for a third shows the loop still runs after the
    // change.
    bridge.release.start(0);
    ASSERT_TRUE(WaitUntil([&] { return bridge.attempts.size() == 3; }));
    session.reset(); // ends the loop at its next pass
    // Releases the last held attempt so its Connect returns; Settle then runs the remaining
    // events.
    bridge.release.start(0);
    Settle();
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ConfigReachesTheBridgeLoopTest,
    ::testing::Values(BridgeCase{"SavedAddressAndPort",
                                 [](ConfigViewModel& config) {
                                     config.SetIsVisible(true);
                                     config.SetBridgeServerIP(QStringLiteral("192.168.8.20"));
                                     config.SetBridgeServerPort(7801);
                                     config.SaveCommand()->Execute();
                                 },
                                 "192.168.8.20:7801"},
                      BridgeCase{"ResetToThisPcThenCancelled",
                                 [](ConfigViewModel& config) {
                                     config.SetIsVisible(true);
                                     config.SetBridgeServerPort(7801); // not saved: cancelled below
                                     // The reset takes the fake settings' local address, and the
                                     // expected attempt shows it reaches the loop although the
                                     // panel is then closed, while the unsaved port edit does not.
                                     config.ResetIPCommand()->Execute();
                                     config.CloseCommand()->Execute();
                                 },
                                 "127.0.0.1:7799"},
                      BridgeCase{"EditedButCancelled",
                                 [](ConfigViewModel& config) {
                                     config.SetIsVisible(true);
                                     config.SetBridgeServerIP(QStringLiteral("192.168.8.20"));
                                     config.CloseCommand()->Execute();
                                 },
                                 "10.0.0.3:7799"}),
    [](const auto& info) { return std::string(info.param.name); });

// The next start sends the saved package name, and after ten saved changes
// the successful start locks the package-name box.
class ConfigReachesTheStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.setting->PackageName = QStringLiteral("com.venue.game");
        // One connected headset, client 1, gives the start a target.
        hmd.clients = {{1, QStringLiteral("127.0.0.1:50001")}};
        panel = std::make_unique<DevicePanelViewModel>(
            DevicePanelViewModel::Services{hmd, settings, processes, log, records, ids, alerts});
        config = std::make_unique<ConfigViewModel>(settings, QString(), std::function<void()>{});
        MainViewModel::Panels panels;
        panels.devicePanel = panel.get();
        panels.config = config.get();
        // The shell is given only the device and config panels here.
        shell = std::make_unique<MainViewModel>(panels);
        QObject::connect(panel.get(), &DevicePanelViewModel::OnGameStartedSuccessfully, shell.get(),
                         &MainViewModel::OnGameStartedSuccessfully);
        // Pending events run before and after the status update, so the assertion below finds a
        // selected device.
        QCoreApplication::processEvents();
        HmdState state;
        state.equipment_sn = QStringLiteral("SN-1");
        Q_EMIT hmd.OnDeviceStatusUpdate(1, state);
        QCoreApplication::processEvents();
        ASSERT_NE(panel->DeviceList()->SelectedDevice(), nullptr);
    }
    QString OpenedPackage() const
    {
        // Reads the params of the last sent request as OpenLibrary; std::get throws if that
        // request was of another kind.
        return std::get<OpenLibrary>(hmd.sent.back().request.request->params).name;
    }

    FakeHmdDeviceService hmd;
    FakeSettingsService settings;
    FakeProcessLauncherService processes;
    RecordingLogService log;
    LaunchParameterRecordService records{log};
    FixedIdSource ids;
    RecordingAlertSink alerts;
    std::unique_ptr<DevicePanelViewModel> panel;
    std::unique_ptr<ConfigViewModel> config;
    std::unique_ptr<MainViewModel> shell;
};

TEST_F(ConfigReachesTheStartTest, TheNextStartOpensTheSavedPackage)
{
    config->SetPackageName(QStringLiteral("com.venue.next"));
    // The save comes before the start, so the start must see it.
    config->Save();
    // waitFor runs the start coroutine to completion; the fake headset answers at once.
    QCoro::waitFor(panel->LaunchForm()->StartGame());
    EXPECT_EQ(OpenedPackage(), QStringLiteral("com.venue.next"));
}

TEST_F(ConfigReachesTheStartTest, TheStartAfterTheTenthChangeLocksThePackageName)
{
    // Ten saves of distinct names; the lock is expected only after the following successful start,
    // not on the tenth save.
    for (int i = 1; i <= 10; ++i) {
        config->SetPackageName(QStringLiteral("com.venue.v%1").arg(i));
        config->Save();
    }
    EXPECT_FALSE(config->IsPackageNameLocked());
    QCoro::waitFor(panel->LaunchForm()->StartGame());
    // The lock comes through OnGameStartedSuccessfully, connected to the shell in SetUp, so it is
    // waited for rather than checked at once.
    ASSERT_TRUE(WaitUntil([&] { return config->IsPackageNameLocked(); }));
    EXPECT_EQ(OpenedPackage(), QStringLiteral("com.venue.v10"));
}

} // namespace
