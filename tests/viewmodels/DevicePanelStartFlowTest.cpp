/*
 * Runs the device panel's start flow against fake headset, settings and process services, with a
 * fixed clock and fixed ids. The fixture records every toast and makes client 1 report a status,
 * so one headset is selected before each test. A game start or test-package start sends a close
 * request, then an open request. The open request's extra string holds the launch parameters, with
 * a second JSON document nested inside as a string. The tests check the order and contents of
 * those requests, the form's defaults and change notification, failures that go to the alert sink
 * instead of toasts, and how a configured local content server is looked up or started before any
 * headset is contacted.
 */
#include "viewmodels/DevicePanelViewModel.h"

#include "protocol/JsonReading.h"
#include "services/LaunchParameterRecordService.h"
#include "support/RecordingAlertSink.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeHmdDeviceService.h"
#include "support/launch/FakeProcessLauncherService.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/FixedIdSource.h"
#include "support/launch/SignalCounter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>

#include <qcorotask.h>

namespace {

using Json = JsonReading::Json;

// The panel gets this as its clock, and the record service starts from it through recordClock, so
// startTime is the same on every run.
const QDateTime kNow(QDate(2026, 5, 1), QTime(1, 0, 5)); // 3605 s after midnight

// Holds one OnToastRequested emission. The defaulted equality lets a whole QList<Toast> be
// compared at once, and PrintTo gives gtest readable output when that comparison fails.
struct Toast
{
    QString message;
    bool success;
    bool operator==(const Toast&) const = default;
    friend void PrintTo(const Toast& t, std::ostream* os)
    {
        *os << t.message.toStdString() << "/" << t.success;
    }
};

class DevicePanelStartFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.setting->ContentName = QStringLiteral("Demo");
        settings.setting->PackageName = QStringLiteral("com.quvan.demo");
        settings.setting->OriginX = 1.5f;
        settings.setting->GameWidth = 8.25f;
        // Client id 1 is the device that the success toasts show as 001.
        hmd.clients = {{1, QStringLiteral("127.0.0.1:50001")}};
        panel = std::make_unique<DevicePanelViewModel>(DevicePanelViewModel::Services{
            hmd, settings, processes, log, records, ids, alerts, [] { return kNow; }});
        QObject::connect(panel.get(), &DevicePanelViewModel::OnToastRequested,
                         [this](const QString& m, bool ok) {
                             toasts.append({m, ok});
                         });
        // The event loop runs here so the panel's queued initial refresh finishes before the
        // status report arrives.
        QCoreApplication::processEvents(); // initial refresh
        HmdState state;
        state.equipment_sn = QStringLiteral("SN-1");
        // The serial SN-1 shows up later as secretKey, inside playerNick, and as the subject of
        // headset alerts.
        Q_EMIT hmd.OnDeviceStatusUpdate(1, state);
        QCoreApplication::processEvents();
        // An ASSERT in SetUp stops the test, so no test body runs unless the status report left a
        // device selected.
        ASSERT_NE(panel->DeviceList()->SelectedDevice(), nullptr);
    }

    const OpenLibrary& OpenParams(int index) const
    {
        // std::get throws std::bad_variant_access if the request at that index is not an open
        // request. Callers therefore pass odd indices, where the opens land.
        return std::get<OpenLibrary>(hmd.sent.at(index).request.request->params);
    }
    Json Extra(int index) const { return JsonReading::Parse(OpenParams(index).extra.toUtf8()); }
    // The jsonData value is a JSON document stored as a string, so it is parsed a second time
    // here.
    static Json Inner(const Json& extra) { return JsonReading::Parse(extra["jsonData"].get<std::string>()); }

    FakeHmdDeviceService hmd;
    FakeSettingsService settings;
    FakeProcessLauncherService processes;
    RecordingLogService log;
    QDateTime recordClock = kNow;
    // The lambda reads recordClock on each call, so a test can change the record service's time
    // without touching the panel's clock.
    LaunchParameterRecordService records{log, [this] { return recordClock; }};
    FixedIdSource ids;
    RecordingAlertSink alerts;
    // The panel is declared after every fake it is given, so it is destroyed before them.
    std::unique_ptr<DevicePanelViewModel> panel;
    QList<Toast> toasts;
};

TEST_F(DevicePanelStartFlowTest, GameStartClosesThenOpensThePackageWithTheLaunchParameters)
{
    SignalCounter started(panel.get(), &DevicePanelViewModel::OnGameStartedSuccessfully);
    // QCoro::waitFor spins the Qt event loop until the coroutine finishes, so queued replies from
    // the fake get delivered.
    QCoro::waitFor(panel->LaunchForm()->StartGame());

    ASSERT_EQ(hmd.sent.size(), 2);
    const RPCRequestBase& close = *hmd.sent[0].request.request;
    EXPECT_EQ(hmd.sent[0].clientId, 1);
    EXPECT_EQ(close.function, QStringLiteral("module/closeLibrary"));
    EXPECT_EQ(std::get<CloseLibrary>(close.params),
              (CloseLibrary{QStringLiteral("apk"), QStringLiteral("com.quvan.demo")}));
    // Both requests carry id 0 and a timeout of 10, so the two are told apart only by function and
    // uuid.
    EXPECT_EQ(close.id, 0);
    EXPECT_EQ(close.timeout, 10);
    const RPCRequestBase& open = *hmd.sent[1].request.request;
    EXPECT_EQ(open.function, QStringLiteral("module/openLibrary"));
    EXPECT_EQ(open.id, 0);
    EXPECT_EQ(open.timeout, 10);
    EXPECT_NE(open.uuid, close.uuid);
    EXPECT_EQ(OpenParams(1).type, QStringLiteral("apk"));
    EXPECT_EQ(OpenParams(1).name, QStringLiteral("com.quvan.demo"));
    EXPECT_EQ(OpenParams(1).className, QStringLiteral(""));

    // Content id 501 was drawn at creation, room id 502 now; player id 1001.
    const Json extra = Extra(1);
    // The loop below compares names by position, so this list also pins the key order. With the
    // form's defaults, roomName, teamName and playerNick come out as Room-502, T-1 and P-SN-1:
    // they are built from the room id, the team id and the serial.
    const std::vector<std::pair<std::string, std::string>> expected = {{"venueID", "16944704615612511"},
                                                                       {"roomID", "502"},
                                                                       {"roomName", "Room-502"},
                                                                       {"contentID", "501"},
                                                                       {"contentName", "Demo"},
                                                                       {"contentVersion", "1.0.0"},
                                                                       {"secretKey", "SN-1"},
                                                                       {"checkFrequency", "-1"},
                                                                       {"startTime", "3605"},
                                                                       {"teamOriginID", "1"},
                                                                       {"teamName", "T-1"},
                                                                       {"teamCount", "1"},
                                                                       {"playerOriginID", "1001"},
                                                                       {"playerNick", "P-SN-1"},
                                                                       {"languageType", "zh"}};
    std::vector<std::string> names;
    // Collects the key names in the order the Json object iterates them.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        names.push_back(it.key());
    }
    // The one extra key is jsonData, which must come after every expected key.
    ASSERT_EQ(names.size(), expected.size() + 1);
    EXPECT_EQ(names.back(), "jsonData");
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(names[i], expected[i].first);
        EXPECT_EQ(extra[expected[i].first].get<std::string>(), expected[i].second) << expected[i].first;
    }
    const Json inner = Inner(extra);
    EXPECT_EQ(inner["serverIP"], "127.0.0.1");
    EXPECT_EQ(inner["serverPort"], 9258);
    EXPECT_EQ(inner["bridgeServerPort"], 7799);
    EXPECT_EQ(inner["fileUpdateURL"], "");
    EXPECT_EQ(inner["telephone"], "123456");
    EXPECT_EQ(inner["iconLink"], "127.0.0.1/xxx");
    EXPECT_EQ(inner["maxServerPort"], 8000);
    EXPECT_EQ(inner["maxConfigUpdateURL"], "http://127.0.0.1:8000/test/manifest.json");
    EXPECT_EQ(inner["avatarResourceName"], "");
    EXPECT_EQ(inner["avatarSkinResourceName"], "");
    // The settings held 1.5f and 8.25f. Both are exact in binary floating point, so they compare
    // equal to these doubles.
    EXPECT_EQ(inner["originX"], 1.5);
    // SelectedNetRoleIndex defaults to 0, which maps to server; FormValuesReachTheParameters shows
    // that index 1 gives client.
    EXPECT_EQ(inner["netrole"], "server");
    EXPECT_EQ(inner["gameWidth"], 8.25);
    EXPECT_EQ(inner["gameDuration"], 100);

    EXPECT_EQ(toasts, (QList<Toast>{{QString::fromUtf8("已向设备 001 发送启动游戏"), true}}));
    EXPECT_EQ(started.count(), 1);
    // The start is recorded under content 501, team 1 and player 1001, the same ids that were
    // sent.
    EXPECT_TRUE(records.HasRecord(QStringLiteral("501"), QStringLiteral("1"), QStringLiteral("1001")));
    EXPECT_TRUE(log.Contains(
        QStringLiteral("[INFO] Send start game response: clientid:1, response code:0 status:1")));
    // filter keeps the lines that contain this prefix. A count of exactly one means each start
    // logs its parameters once.
    EXPECT_TRUE(log.Lines()
                    .filter(QStringLiteral(
                        "[INFO] Preparing to start game: Client:1, apk:com.quvan.demo, launcherParam:{"))
                    .size() == 1);
}

TEST_F(DevicePanelStartFlowTest, TheFormStartsWithItsDefaultsAndOneContentId)
{
    const LaunchFormViewModel* form = panel->LaunchForm();
    EXPECT_EQ(form->Nickname(), QStringLiteral(""));
    EXPECT_EQ(form->Phone(), QStringLiteral(""));
    EXPECT_EQ(form->TeamId(), QStringLiteral("1"));
    EXPECT_EQ(form->TeamCount(), QStringLiteral("1"));
    EXPECT_EQ(form->RoomName(), QStringLiteral(""));
    EXPECT_EQ(form->LanguageType(), QStringLiteral("zh"));
    EXPECT_EQ(form->SelectedNetRoleIndex(), 0);
    EXPECT_EQ(form->Avatar(), QStringLiteral(""));
    // The content id is drawn when the panel is built, so it exists before any start. The next
    // draw, 502, becomes the room id.
    EXPECT_EQ(form->ContentId(), 501);
    EXPECT_FALSE(form->StartProgress()->IsShown());
}

TEST_F(DevicePanelStartFlowTest, FormPropertiesNotifyOnlyOnChange)
{
    LaunchFormViewModel* form = panel->LaunchForm();
    SignalCounter nick(form, &LaunchFormViewModel::NicknameChanged);
    // setProperty goes through the Qt property system. Setting the same value twice must emit the
    // notify signal only once.
    form->setProperty("Nickname", QStringLiteral("Ann"));
    form->setProperty("Nickname", QStringLiteral("Ann"));
    EXPECT_EQ(nick.count(), 1);
    SignalCounter role(form, &LaunchFormViewModel::SelectedNetRoleIndexChanged);
    form->setProperty("SelectedNetRoleIndex", 1);
    form->setProperty("SelectedNetRoleIndex", 1);
    EXPECT_EQ(role.count(), 1);
}

TEST_F(DevicePanelStartFlowTest, FormValuesReachTheParameters)
{
    panel->LaunchForm()->SetNickname(QStringLiteral("Ann"));
    // The embedded quote has to survive two layers of JSON encoding to arrive unchanged in inner
    // telephone.
    panel->LaunchForm()->SetPhone(QStringLiteral("139\"0"));
    panel->LaunchForm()->SetTeamId(QStringLiteral("7"));
    // The padded count is trimmed and sent as 4.
    panel->LaunchForm()->SetTeamCount(QStringLiteral(" 4 "));
    panel->LaunchForm()->SetRoomName(QString::fromUtf8("房间"));
    panel->LaunchForm()->SetLanguageType(QStringLiteral("en"));
    panel->LaunchForm()->SetSelectedNetRoleIndex(1);
    // One avatar value fills both the avatar and the avatar skin resource names.
    panel->LaunchForm()->SetAvatar(QStringLiteral("Robot"));
    QCoro::waitFor(panel->LaunchForm()->StartGame());

    const Json extra = Extra(1);
    EXPECT_EQ(extra["playerNick"], "Ann");
    EXPECT_EQ(extra["teamOriginID"], "7");
    EXPECT_EQ(extra["teamName"], "T-7");
    EXPECT_EQ(extra["teamCount"], "4");
    EXPECT_EQ(extra["roomName"], "房间");
    EXPECT_EQ(extra["languageType"], "en");
    const Json inner = Inner(extra);
    EXPECT_EQ(inner["telephone"], "139\"0");
    EXPECT_EQ(inner["netrole"], "client");
    EXPECT_EQ(inner["avatarResourceName"], "Robot");
    EXPECT_EQ(inner["avatarSkinResourceName"], "Robot");
}

TEST_F(DevicePanelStartFlowTest, TeamCountParsing)
{
    // Surrounding whitespace and a leading sign are accepted. Decimal points, hex prefixes, inner
    // spaces, letters and empty text all give 0.
    const std::pair<const char*, int> cases[] = {{"3", 3},   {" 3 ", 3}, {"+2", 2},   {"-1", -1}, {"", 0},
                                                 {"abc", 0}, {"1.5", 0}, {"0x10", 0}, {"1 2", 0}};
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(LaunchFormViewModel::ParseTeamCount(QString::fromLatin1(text)), value) << text;
    }
    EXPECT_EQ(LaunchFormViewModel::ParseTeamCount(QString()), 0);
}

TEST_F(DevicePanelStartFlowTest, TwoStartsShareTheContentIdButNotRoomOrPlayer)
{
    // Each start sends a close and an open, so the opens are at indices 1 and 3.
    QCoro::waitFor(panel->LaunchForm()->StartGame());
    QCoro::waitFor(panel->LaunchForm()->StartGame());
    ASSERT_EQ(hmd.sent.size(), 4);
    const Json first = Extra(1);
    const Json second = Extra(3);
    // The content id is fixed when the panel is built, while each start draws a new room id and
    // player id.
    EXPECT_EQ(first["contentID"], second["contentID"]);
    EXPECT_NE(first["roomID"], second["roomID"]);
    EXPECT_NE(first["playerOriginID"], second["playerOriginID"]);
}

TEST_F(DevicePanelStartFlowTest, NoSelectedDeviceSendsNothing)
{
    // With no device selected, both start kinds stop before sending anything. Each shows the same
    // failure toast and writes its own warning plus a shared error line.
    panel->DeviceList()->SetSelectedDevice(nullptr);
    QCoro::waitFor(panel->LaunchForm()->StartGame());
    QCoro::waitFor(panel->LaunchForm()->StartTestApk());
    EXPECT_TRUE(hmd.sent.isEmpty());
    const Toast failure{QString::fromUtf8("启动失败：请至少选择一台设备"), false};
    EXPECT_EQ(toasts, (QList<Toast>{failure, failure}));
    EXPECT_TRUE(log.Contains(QStringLiteral("[WARNING] No devices selected for game start")));
    EXPECT_TRUE(log.Contains(QStringLiteral("[WARNING] No devices selected for QUVAN test apk start")));
    EXPECT_EQ(log.Lines().count(QString::fromUtf8("[ERROR] 启动失败：请至少选择一台设备")), 2);
}

TEST_F(DevicePanelStartFlowTest, UnansweredStartFailsWhileTheUiKeepsRunning)
{
    // The fake never replies, so the start can only end through its own timeout path.
    hmd.mode = FakeHmdDeviceService::AnswerMode::NeverAnswer;
    SignalCounter started(panel.get(), &DevicePanelViewModel::OnGameStartedSuccessfully);
    int ticks = 0;
    QTimer ui;
    QObject::connect(&ui, &QTimer::timeout, [&ticks] { ++ticks; });
    // A 1 ms timer counts ticks to show that the wait kept the event loop running instead of
    // blocking it.
    ui.start(1);

    AsyncCommand* command = panel->LaunchForm()->StartGameCommand();
    // ExecuteAsync is taken without awaiting so the command's disabled state can be checked while
    // the start is still in flight.
    auto run = command->ExecuteAsync();
    EXPECT_FALSE(command->CanExecute()) << "the button is disabled while the start runs";
    QCoro::waitFor(run);
    EXPECT_TRUE(command->CanExecute());

    EXPECT_GT(ticks, 0) << "the UI thread kept processing events during the wait";
    EXPECT_EQ(hmd.sent.size(), 2);
    EXPECT_TRUE(toasts.isEmpty()) << "a failure is an alert, announced by the alert list";
    // The alert names the headset by serial, and the failure message is also logged as an error.
    EXPECT_EQ(alerts.alerts,
              (QList<Alert>{{AlertKind::StartFailed, AlertSubject::Headset, QStringLiteral("SN-1"),
                             QString::fromUtf8("启动失败：未收到设备启动回包")}}));
    EXPECT_EQ(started.count(), 0);
    EXPECT_TRUE(log.Contains(QStringLiteral("[INFO] Send info to client: 1, network disconnected....")));
    EXPECT_TRUE(log.Contains(QString::fromUtf8("[ERROR] 启动失败：未收到设备启动回包")));
    EXPECT_TRUE(records.HasRecord(QStringLiteral("501"), QStringLiteral("1"), QStringLiteral("1001")))
        << "a failed start keeps its record";
}

TEST_F(DevicePanelStartFlowTest, AFailureInsideAServiceEndsOnlyThatStart)
{
    // The fake throws from inside the service call. The exception is caught, logged with its
    // message, turned into one alert, and the command and progress are both reset.
    hmd.mode = FakeHmdDeviceService::AnswerMode::Throw;
    AsyncCommand* command = panel->LaunchForm()->StartGameCommand();
    QCoro::waitFor(command->ExecuteAsync());
    EXPECT_TRUE(command->CanExecute());
    EXPECT_TRUE(log.Contains(QStringLiteral("[ERROR] Game start failed: socket gone")));
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(alerts.Messages(), QStringList{QString::fromUtf8("启动失败：发送请求时出错，详见日志")});
    EXPECT_FALSE(panel->LaunchForm()->StartProgress()->IsRunning()) << "the progress ends with the start";
}

TEST_F(DevicePanelStartFlowTest, DisconnectedHeadsetFailsAtOnce)
{
    // With no connected clients, the start fails at once and sends nothing.
    hmd.clients.clear();
    QCoro::waitFor(panel->LaunchForm()->StartTestApk());
    EXPECT_TRUE(hmd.sent.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(alerts.alerts,
              (QList<Alert>{{AlertKind::StartFailed, AlertSubject::Headset, QStringLiteral("SN-1"),
                             QString::fromUtf8("启动失败：未收到测试包启动回包")}}));
}

TEST_F(DevicePanelStartFlowTest, TestStartUsesTheFixedTestValues)
{
    SignalCounter started(panel.get(), &DevicePanelViewModel::OnGameStartedSuccessfully);
    // The executable path points nowhere, yet no process is asked about: the test start skips the
    // content-server step altogether.
    settings.setting->ContentExecutablePath = QStringLiteral("/no/such/server");
    QCoro::waitFor(panel->LaunchForm()->StartTestApk());
    ASSERT_EQ(hmd.sent.size(), 2);
    EXPECT_EQ(std::get<CloseLibrary>(hmd.sent[0].request.request->params).name,
              QStringLiteral("com.quvan.test"));
    EXPECT_EQ(OpenParams(1).name, QStringLiteral("com.quvan.test"));
    const Json extra = Extra(1);
    // The content id, team and player ids come from fixed test values, not from the id source or
    // the form.
    EXPECT_EQ(extra["contentID"], "123456789");
    EXPECT_EQ(extra["teamName"], "QUVAN-Test");
    EXPECT_EQ(extra["teamOriginID"], "1001");
    EXPECT_EQ(extra["playerOriginID"], "1002");
    EXPECT_EQ(extra["teamCount"], "1");
    EXPECT_EQ(toasts, (QList<Toast>{{QString::fromUtf8("已向设备 001 发送QUVAN测试包"), true}}));
    // A test start does not emit OnGameStartedSuccessfully.
    EXPECT_EQ(started.count(), 0);
    EXPECT_TRUE(processes.asked.isEmpty()) << "the test start leaves the local server alone";
}

// ---- the local content server ----

class ContentServerTest : public DevicePanelStartFlowTest
{
protected:
    // Creates an empty GameServer.exe so the existence check passes. The launcher is a fake, so
    // the file is never run.
    void SetUp() override
    {
        DevicePanelStartFlowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        server = dir.filePath(QStringLiteral("GameServer.exe"));
        QFile file(server);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        settings.setting->ContentExecutablePath = server;
    }
    QTemporaryDir dir;
    QString server;
};

TEST_F(ContentServerTest, NoServerConfiguredGoesStraightToTheHeadset)
{
    // A path of only whitespace counts as no server and goes straight to the headset.
    settings.setting->ContentExecutablePath = QStringLiteral("  ");
    QCoro::waitFor(panel->LaunchForm()->StartGame());
    EXPECT_TRUE(processes.asked.isEmpty());
    EXPECT_EQ(hmd.sent.size(), 2);
    EXPECT_EQ(toasts.size(), 1);
}

TEST_F(ContentServerTest, MissingServerEndsTheStart)
{
    const QString missing = dir.filePath(QStringLiteral("gone.exe"));
    settings.setting->ContentExecutablePath = missing;
    QCoro::waitFor(panel->LaunchForm()->StartGame());
    EXPECT_TRUE(hmd.sent.isEmpty());
    // The missing path is appended to the message. The alert has no subject because no headset is
    // involved yet.
    const QString text = QString::fromUtf8("启动失败：内容服务器不存在 ") + missing;
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(alerts.alerts, (QList<Alert>{{AlertKind::StartFailed, AlertSubject::None, QString(), text}}));
    EXPECT_TRUE(log.Contains(QStringLiteral("[ERROR] ") + text));
}

TEST_F(ContentServerTest, RunningServerIsLookedUpByBareName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "GameServer"}, {"Custom.exe", "Custom"}, {"Custom", "Custom"}, {"dir/Other.x86_64", "Other"}};
    for (const auto& [processName, lookedUp] : cases) {
        // The recorded queries and toasts are cleared on each pass so every case is checked on its
        // own.
        processes.asked.clear();
        toasts.clear();
        processes.alive = {QString::fromLatin1(lookedUp)};
        settings.setting->ProcessName = QString::fromLatin1(processName);
        QCoro::waitFor(panel->LaunchForm()->StartGame());
        EXPECT_EQ(processes.asked, QStringList{QString::fromLatin1(lookedUp)}) << processName;
        // Found running: the start goes on to the headset, nothing is started.
        EXPECT_EQ(toasts, (QList<Toast>{{QString::fromUtf8("已向设备 001 发送启动游戏"), true}}))
            << processName;
    }
    EXPECT_TRUE(processes.started.isEmpty());
}

TEST_F(ContentServerTest, StoppedServerIsStartedAndTheStartGoesOn)
{
    QCoro::waitFor(panel->LaunchForm()->StartGame());
    EXPECT_EQ(processes.started, QStringList{server});
    // The server is launched with one empty argument, and its toast comes before the headset
    // toast.
    EXPECT_EQ(processes.startArguments, QStringList{QStringLiteral("")});
    EXPECT_TRUE(log.Contains(QStringLiteral("[INFO] Content server is not running, starting: ") + server));
    EXPECT_EQ(hmd.sent.size(), 2);
    EXPECT_EQ(toasts, (QList<Toast>{{QString::fromUtf8("已启动内容服务器"), true},
                                    {QString::fromUtf8("已向设备 001 发送启动游戏"), true}}));
}

TEST_F(ContentServerTest, ServerThatCannotStartEndsTheStart)
{
    // If the server fails to launch, the start ends before any request reaches a headset.
    processes.startSucceeds = false;
    QCoro::waitFor(panel->LaunchForm()->StartGame());
    EXPECT_TRUE(hmd.sent.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(alerts.Messages(), QStringList{QString::fromUtf8("启动失败：内容服务器启动失败")});
    EXPECT_TRUE(log.Contains(QString::fromUtf8("[ERROR] 启动失败：内容服务器启动失败")));
}

} // namespace
