/*
 * Exercises the panel's multi-row selection and its start on several headsets without a network. A
 * FakeHmdDeviceService records every request in hmd.sent and can be set never to answer. SetUp
 * registers clients 1 to 3, builds the panel on the fixed clock kNow and FixedIdSource, and emits
 * one status update per client so the rows exist in order with serials. Dropping a client from
 * hmd.clients makes its requests fail while its row stays, which stands for a headset gone before
 * the panel hears of it.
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
#include <QSet>

#include <gtest/gtest.h>
#include <memory>

#include <qcorotask.h>

namespace {

using Json = JsonReading::Json;

// One fixed time, shared by the panel and the record service, keeps timestamps reproducible.
const QDateTime kNow(QDate(2026, 5, 1), QTime(1, 0, 5));

// Three reporting headsets, 001 to 003, with serials SN-1 to SN-3.
class DevicePanelMultiStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.setting->ContentName = QStringLiteral("Demo");
        settings.setting->PackageName = QStringLiteral("com.quvan.demo");
        for (int id = 1; id <= 3; ++id) {
            hmd.clients.append({id, QStringLiteral("127.0.0.1:5000%1").arg(id)});
        }
        panel = std::make_unique<DevicePanelViewModel>(DevicePanelViewModel::Services{
            hmd, settings, processes, log, records, ids, alerts, [] { return kNow; }});
        QObject::connect(panel.get(), &DevicePanelViewModel::OnToastRequested,
                         [this](const QString& m, bool ok) {
                             toasts.append({m, ok});
                         });
        // Delivers pending events after construction, before the status updates go out; the second
        // call lets those updates become rows.
        QCoreApplication::processEvents();
        for (int id = 1; id <= 3; ++id) {
            HmdState state;
            state.equipment_sn = QStringLiteral("SN-%1").arg(id);
            Q_EMIT hmd.OnDeviceStatusUpdate(id, state);
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(panel->DeviceList()->Devices()->Count(), 3);
    }

    // Rows are added in client order, so Row(0) is client 1 and Row(2) is client 3.
    DeviceItemViewModel* Row(int index) const { return panel->DeviceList()->Devices()->At(index); }
    // Client ids of the selection, in the order SelectedDevices returns them.
    QList<int> Selected() const
    {
        QList<int> ids;
        for (const DeviceItemViewModel* d : panel->DeviceList()->SelectedDevices()) {
            ids.append(d->ClientId());
        }
        return ids;
    }
    // The launch parameters of every open request, by client number.
    QMap<int, Json> OpenExtras() const
    {
        // Keyed by client id, with requests other than OpenLibrary skipped. A second open to the
        // same client would replace the first.
        QMap<int, Json> extras;
        for (const auto& sent : hmd.sent) {
            if (const auto* open = std::get_if<OpenLibrary>(&sent.request.request->params)) {
                extras.insert(sent.clientId, JsonReading::Parse(open->extra.toUtf8()));
            }
        }
        return extras;
    }

    FakeHmdDeviceService hmd;
    FakeSettingsService settings;
    FakeProcessLauncherService processes;
    RecordingLogService log;
    // Built on the same kNow as the panel.
    LaunchParameterRecordService records{log, [] { return kNow; }};
    FixedIdSource ids;
    RecordingAlertSink alerts;
    std::unique_ptr<DevicePanelViewModel> panel;
    QList<std::pair<QString, bool>> toasts;
};

TEST_F(DevicePanelMultiStartTest, ClicksWithModifiersSelectSeveralRows)
{
    // The first row was chosen when it connected.
    EXPECT_EQ(Selected(), QList<int>({1}));
    SignalCounter count(panel->DeviceList(), &DeviceListViewModel::SelectedCountChanged);

    panel->DeviceList()->ClickRow(Row(2), Qt::ControlModifier); // ctrl-click adds
    EXPECT_EQ(Selected(), QList<int>({1, 3}));
    // After the ctrl-click, the added row becomes the current device.
    EXPECT_EQ(panel->DeviceList()->SelectedDevice(), Row(2));
    panel->DeviceList()->ToggleSelected(Row(0)); // ctrl-click removes
    EXPECT_EQ(Selected(), QList<int>({3}));

    panel->DeviceList()->ClickRow(Row(0), Qt::NoModifier); // plain click: that row only, and the anchor
    EXPECT_EQ(Selected(), QList<int>({1}));
    // The anchor is still Row(0), so the range covers rows 0 to 2 while the current device stays
    // on the anchor.
    panel->DeviceList()->ClickRow(Row(2), Qt::ShiftModifier); // shift-click: the range from the anchor
    EXPECT_EQ(Selected(), QList<int>({1, 2, 3}));
    EXPECT_EQ(panel->DeviceList()->SelectedDevice(), Row(0));
    // A new range from the same anchor replaces the selection, so it shrinks to rows 0 and 1.
    panel->DeviceList()->SelectRange(Row(1));
    EXPECT_EQ(Selected(), QList<int>({1, 2}));
    EXPECT_EQ(panel->DeviceList()->SelectedCount(), 2);
    // Five changes, and one when the first click made the selection the operator's own.
    EXPECT_EQ(count.count(), 6);

    // The anchor going away hands it to another selected row.
    Q_EMIT hmd.OnDeviceDisconnected(1);
    // Client 1 held the anchor; after the disconnect is delivered, client 2 is the only selected
    // row and takes it.
    QCoreApplication::processEvents();
    EXPECT_EQ(Selected(), QList<int>({2}));
    EXPECT_EQ(panel->DeviceList()->SelectedDevice()->ClientId(), 2);
}

TEST_F(DevicePanelMultiStartTest, SeveralRowsStartAsOneTeamInOneRoom)
{
    panel->LaunchForm()->SetTeamId(QStringLiteral("7"));
    panel->LaunchForm()->SetNickname(QStringLiteral("Ann"));
    // The anchor from SetUp is Row(0), so this range selects all three.
    panel->DeviceList()->SelectRange(Row(2));
    SignalCounter started(panel.get(), &DevicePanelViewModel::OnGameStartedSuccessfully);
    QCoro::waitFor(panel->LaunchForm()->StartGame());

    // A close and an open for every headset.
    ASSERT_EQ(hmd.sent.size(), 6);
    const QMap<int, Json> extras = OpenExtras();
    ASSERT_EQ(extras.keys(), QList<int>({1, 2, 3}));
    QSet<QString> players;
    for (auto it = extras.begin(); it != extras.end(); ++it) {
        const Json& extra = it.value();
        EXPECT_EQ(extra["teamOriginID"].get<std::string>(), "7");
        // The team name is derived from the team id: "7" gives "T-7".
        EXPECT_EQ(extra["teamName"].get<std::string>(), "T-7");
        EXPECT_EQ(extra["roomID"].get<std::string>(), extras.first()["roomID"].get<std::string>());
        EXPECT_EQ(extra["contentID"].get<std::string>(), "501");
        // The team waits for every player that starts together.
        EXPECT_EQ(extra["teamCount"].get<std::string>(), "3");
        // Client ids 1 to 3 match sequences 001 to 003, giving "Ann-001" to "Ann-003".
        EXPECT_EQ(extra["playerNick"].get<std::string>(), "Ann-00" + std::to_string(it.key()));
        players.insert(QString::fromStdString(extra["playerOriginID"].get<std::string>()));
        EXPECT_TRUE(records.HasRecord(QStringLiteral("501"), QStringLiteral("7"),
                                      QString::fromStdString(extra["playerOriginID"].get<std::string>())));
    }
    EXPECT_EQ(players.size(), 3);
    EXPECT_EQ(toasts, (QList<std::pair<QString, bool>>{{QStringLiteral("已向 3 台设备发送启动游戏"), true}}));
    // One success signal for the whole batch, not one per headset.
    EXPECT_EQ(started.count(), 1);
    for (const char* sequence : {"001", "002", "003"}) {
        EXPECT_EQ(log.CountStartingWith(
                      QStringLiteral("[INFO] Game start on device %1").arg(QLatin1String(sequence))),
                  1)
            << sequence;
    }
}

// All three are selected but client 3 is dropped from the fake's clients, so only SN-3 fails. The
// start still reports success for the other two, once.
TEST_F(DevicePanelMultiStartTest, EachHeadsetThatDoesNotAnswerRaisesItsOwnAlert)
{
    panel->DeviceList()->SelectRange(Row(2));
    // 003 went away without the panel knowing yet: its requests get no answer.
    hmd.clients.removeLast();
    SignalCounter started(panel.get(), &DevicePanelViewModel::OnGameStartedSuccessfully);
    QCoro::waitFor(panel->LaunchForm()->StartGame());

    EXPECT_TRUE(toasts.isEmpty()) << "failures are announced by the alert list";
    EXPECT_EQ(alerts.alerts,
              (QList<Alert>{{AlertKind::StartFailed, AlertSubject::Headset, QStringLiteral("SN-3"),
                             QStringLiteral("启动失败：设备 003（队伍“T-1”）未收到启动回包")}}));
    EXPECT_TRUE(log.Contains(QStringLiteral("[ERROR] 启动失败：设备 003 未收到启动回包（成功 2 台）")));
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(log.Contains(QStringLiteral("[INFO] Game start on device 003 (SN-3): no answer")));
}

TEST_F(DevicePanelMultiStartTest, OneSelectedRowKeepsTheSingleStart)
{
    // A single selected row takes the single-start path, and its toast names that one device.
    panel->DeviceList()->SetSelectedDevice(Row(1));
    QCoro::waitFor(panel->LaunchForm()->StartGame());
    ASSERT_EQ(OpenExtras().keys(), QList<int>({2}));
    EXPECT_EQ(toasts, (QList<std::pair<QString, bool>>{{QStringLiteral("已向设备 002 发送启动游戏"), true}}));
}

} // namespace

namespace {

TEST_F(DevicePanelMultiStartTest, HeadsetsAreAskedAtOnceNotOneAfterAnother)
{
    // Nothing answers, and every request times out after 20 ms.
    hmd.mode = FakeHmdDeviceService::AnswerMode::NeverAnswer;
    hmd.timeout = std::chrono::milliseconds(20);
    panel->DeviceList()->SelectRange(Row(2));
    QCoro::waitFor(panel->LaunchForm()->StartGame());

    // Each headset's close went out before any headset's close had timed out.
    ASSERT_EQ(hmd.sent.size(), 6);
    for (int i = 0; i < 3; ++i) {
        // The first three sends are closes to clients 1, 2 and 3. A headset-by-headset start would
        // have put client 1's open before client 2's close.
        EXPECT_TRUE(std::holds_alternative<CloseLibrary>(hmd.sent[i].request.request->params)) << i;
        EXPECT_EQ(hmd.sent[i].clientId, i + 1);
    }
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(alerts.alerts.size(), 3);
}

} // namespace

namespace {

// While a start on several headsets runs, each headset's state shows; at the
// end, which answered, which were not reached and which timed out.
TEST_F(DevicePanelMultiStartTest, TheProgressFollowsEveryHeadsetOfTheStart)
{
    hmd.mode = FakeHmdDeviceService::AnswerMode::NeverAnswer;
    // 200 ms keeps the run open long enough to look at it midway.
    hmd.timeout = std::chrono::milliseconds(200);
    panel->DeviceList()->SelectRange(Row(2));
    // Removed after selecting, so the row stays but its sends fail at once.
    hmd.clients.removeLast(); // 003 is gone: nothing reaches it
    StartProgressViewModel* progress = panel->LaunchForm()->StartProgress();

    // Started without waiting; one processEvents lets the first sends happen while the run is
    // still going.
    auto run = panel->LaunchForm()->StartGameCommand()->ExecuteAsync();
    QCoreApplication::processEvents();
    ASSERT_TRUE(progress->IsRunning());
    ASSERT_EQ(progress->Headsets()->Count(), 3);
    EXPECT_EQ(progress->Headsets()->At(0)->StateText(), QStringLiteral("已发送：关闭旧内容"));
    EXPECT_EQ(progress->Headsets()->At(1)->StateText(), QStringLiteral("已发送：关闭旧内容"));
    EXPECT_EQ(progress->Headsets()->At(2)->StateText(), QStringLiteral("发送失败：设备未连接"));
    // Up to a close and an open of 10 s each.
    EXPECT_GT(progress->RemainingSeconds(), 10);
    EXPECT_LE(progress->RemainingSeconds(), 20);

    // Once every wait is over, the two reached headsets show a timeout and the unreached one keeps
    // its send failure.
    QCoro::waitFor(run);
    EXPECT_FALSE(progress->IsRunning());
    EXPECT_EQ(progress->Headsets()->At(0)->StateText(), QStringLiteral("超时未应答"));
    EXPECT_EQ(progress->Headsets()->At(1)->StateText(), QStringLiteral("超时未应答"));
    EXPECT_EQ(progress->Headsets()->At(2)->StateText(), QStringLiteral("发送失败：设备未连接"));
    EXPECT_EQ(progress->SummaryText(), QStringLiteral("启动结束：0 台已应答，3 台失败"));
    EXPECT_EQ(alerts.alerts.size(), 3);
}

TEST_F(DevicePanelMultiStartTest, AStartWhoseServerIsMissingSaysSoInItsProgress)
{
    settings.setting->ContentExecutablePath = QStringLiteral("/no/such/server");
    panel->DeviceList()->SelectRange(Row(2));
    QCoro::waitFor(panel->LaunchForm()->StartGame());
    StartProgressViewModel* progress = panel->LaunchForm()->StartProgress();
    // A missing server executable stops the start before any request goes out; the progress
    // summary and the alert both say why, and the alert includes the path.
    EXPECT_TRUE(hmd.sent.isEmpty());
    EXPECT_EQ(progress->SummaryText(), QStringLiteral("启动未进行：内容服务器未就绪"));
    EXPECT_EQ(alerts.Messages(), QStringList{QStringLiteral("启动失败：内容服务器不存在 /no/such/server")});
}

} // namespace
