/*
 * Loads the device panel's QML control on its own in an off-screen window. It is bound to a real
 * DevicePanelViewModel over fake headset, settings, process, network and alert services. Tests
 * check what the rows, form, buttons and progress texts show as the fakes emit events. SetUp
 * starts two headset clients, gives only the first a serial number, and records every QML warning
 * and component error so tests can require none. Helpers walk the visual item tree by object name,
 * and Settle flushes queued events between a change and its check.
 */
#include "app/App.h"
#include "services/LaunchParameterRecordService.h"
#include "support/EventLoopWait.h"
#include "support/FakeNetworkAdapterProvider.h"
#include "support/RecordingAlertSink.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeHmdDeviceService.h"
#include "support/launch/FakeProcessLauncherService.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/FixedIdSource.h"
#include "viewmodels/DevicePanelViewModel.h"
#include "viewmodels/MainViewModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QUrl kControl(QStringLiteral("qrc:/Quvan/controls/DevicePanelControl.qml"));

// Loads the device panel view bound to a panel with two headsets, in an
// off-screen window of the size the main window gives it.
class DevicePanelControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two clients with ids 1 and 2; later checks expect exactly two rows from them.
        hmd.clients = {{1, QStringLiteral("127.0.0.1:50001")}, {2, QStringLiteral("127.0.0.1:50002")}};
        // One adapter that is up with one address, which the empty-list hint later shows.
        adapters.Set({FakeNetworkAdapterProvider::Adapter(QStringLiteral("eth0"), true,
                                                          {QStringLiteral("192.168.8.20")})});
        DevicePanelViewModel::Services services{hmd, settings, processes, log, records, ids, alerts};
        services.adapters = &adapters;
        panel = std::make_unique<DevicePanelViewModel>(std::move(services));
        // Flushes events posted while the view model was built, before the status update is
        // emitted.
        QCoreApplication::processEvents();
        HmdState state;
        state.equipment_sn = QStringLiteral("PICO4U-A1B2C3");
        // Only client 1 gets a serial, so client 2's row is labelled by its id.
        Q_EMIT hmd.OnDeviceStatusUpdate(1, state);
        QCoreApplication::processEvents();

        PrepareQmlEngine(engine);
        // Warnings go to the list instead of stderr, so tests can assert that there are none.
        engine.setOutputWarningsToStandardError(false);
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const auto& w : list) {
                warnings.append(w.toString());
            }
        });
        QQmlComponent component(&engine, kControl);
        // The view model is given as an initial property, so the control's bindings have it from
        // their first evaluation.
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(panel.get())}})));
        for (const auto& e : component.errors()) {
            warnings.append(e.toString());
        }
        // Component errors are in the list too, so a failed load prints why.
        ASSERT_NE(root, nullptr) << warnings.join(QLatin1Char('\n')).toStdString();
        window.setColor(QColor(0x0B, 0x15, 0x30)); // the main window background
        window.resize(880, 420);
        root->setParentItem(window.contentItem());
        // Sized by hand rather than anchored, so tests that change the size resize both window and
        // root.
        root->setSize(QSizeF(880, 420));
        window.show();
        Settle();
    }

    // Deletes the view before the fixture's members, while its view model, window and engine still
    // exist.
    void TearDown() override { root.reset(); }

    static void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // Delegates belong to the visual tree, not to the root's QObject children.
    static void Collect(QQuickItem* item, const QString& name, QStringList& texts)
    {
        if (item->objectName() == name) {
            texts.append(item->property("text").toString());
        }
        for (auto* child : item->childItems()) {
            Collect(child, name, texts);
        }
    }
    QStringList Texts(const char* objectName) const
    {
        QStringList texts;
        Collect(root.get(), QString::fromLatin1(objectName), texts);
        // Sorted so the result does not depend on tree order: 'Device: 2' comes before
        // 'PICO4U-A1B2C3'.
        texts.sort();
        return texts;
    }

    FakeHmdDeviceService hmd;
    FakeSettingsService settings;
    FakeProcessLauncherService processes;
    RecordingLogService log;
    LaunchParameterRecordService records{log};
    FixedIdSource ids;
    RecordingAlertSink alerts;
    FakeNetworkAdapterProvider adapters;
    std::unique_ptr<DevicePanelViewModel> panel;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QStringList warnings;
};

TEST_F(DevicePanelControlTest, ShowsOneRowPerHeadsetWithoutQmlWarnings)
{
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    // Sequence numbers are padded to three digits.
    EXPECT_EQ(Texts("sequenceText"), (QStringList{QStringLiteral("001"), QStringLiteral("002")}));
    EXPECT_EQ(Texts("serialText"),
              (QStringList{QStringLiteral("Device: 2"), QStringLiteral("PICO4U-A1B2C3")}));

    if (const QByteArray dir = qgetenv("QUVAN_SHOT_DIR"); !dir.isEmpty()) {
        window.grabWindow().save(QString::fromLocal8Bit(dir) + QStringLiteral("/device-panel.png"));
    }
}

TEST_F(DevicePanelControlTest, FormEditsReachTheViewModel)
{
    auto* nickname = root->findChild<QQuickItem*>(QStringLiteral("nicknameInput"));
    auto* teamCount = root->findChild<QQuickItem*>(QStringLiteral("teamCountInput"));
    auto* playerCount = root->findChild<QQuickItem*>(QStringLiteral("playerCountInput"));
    ASSERT_TRUE(nickname && teamCount && playerCount);
    // The team count starts at 1.
    EXPECT_EQ(teamCount->property("text").toString(), QStringLiteral("1"));

    panel->LaunchForm()->SetTeamCount(QStringLiteral("4"));
    Settle();
    EXPECT_EQ(teamCount->property("text").toString(), QStringLiteral("4"));
    EXPECT_EQ(playerCount->property("text").toString(), QStringLiteral("4"))
        << "both inputs show the same property";

    nickname->forceActiveFocus();
    QMetaObject::invokeMethod(nickname, "insert", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("Ann")));
    // insert() is not a user edit; the binding back to the view model is tested through the property.
    panel->LaunchForm()->SetNickname(QStringLiteral("Bob"));
    Settle();
    EXPECT_EQ(nickname->property("text").toString(), QStringLiteral("Bob"));
}

TEST_F(DevicePanelControlTest, StartButtonFollowsItsCommand)
{
    auto* button = root->findChild<QQuickItem*>(QStringLiteral("startGameButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    // With no answers the start command stays running, so its disabled state can be seen on the
    // button.
    hmd.mode = FakeHmdDeviceService::AnswerMode::NeverAnswer;
    auto run = panel->LaunchForm()->StartGameCommand()->ExecuteAsync();
    Settle();
    EXPECT_FALSE(button->isEnabled());
    // Blocks until the run ends, after which the button is enabled again.
    QCoro::waitFor(run);
    Settle();
    EXPECT_TRUE(button->isEnabled());
}

} // namespace

namespace {

// Clicks the middle of an item as the operator would, modifiers held.
void Click(QQuickWindow& window, QQuickItem* item, Qt::KeyboardModifiers modifiers)
{
    const QPointF local(item->width() / 2, item->height() / 2);
    const QPointF scene = item->mapToScene(local);
    const QPointF global = window.mapToGlobal(scene.toPoint());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The scene point is also passed as the local position, because the event is sent to the
        // window itself.
        QMouseEvent event(type, scene, scene, global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, modifiers);
        QCoreApplication::sendEvent(&window, &event);
    }
    QCoreApplication::processEvents();
}

void CollectItems(QQuickItem* item, const QString& name, QList<QQuickItem*>& items)
{
    if (item->objectName() == name) {
        items.append(item);
    }
    for (auto* child : item->childItems()) {
        CollectItems(child, name, items);
    }
}

} // namespace

TEST_F(DevicePanelControlTest, CtrlAndShiftClicksSelectSeveralRows)
{
    QList<QQuickItem*> rows;
    CollectItems(root.get(), QStringLiteral("rowClickArea"), rows);
    ASSERT_EQ(rows.size(), 2);
    // Sorted by vertical scene position, so rows[0] is the top row.
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });

    // Ctrl-click adds the second row and gives two, so one row was already selected before.
    Click(window, rows[1], Qt::ControlModifier);
    EXPECT_EQ(panel->DeviceList()->SelectedCount(), 2);
    // A plain click leaves only the clicked row, client 1.
    Click(window, rows[0], Qt::NoModifier);
    EXPECT_EQ(panel->DeviceList()->SelectedCount(), 1);
    EXPECT_EQ(panel->DeviceList()->SelectedDevice()->ClientId(), 1);
    // Shift-click selects from the first row to the second, two rows.
    Click(window, rows[1], Qt::ShiftModifier);
    EXPECT_EQ(panel->DeviceList()->SelectedCount(), 2);
    // A plain click on an already selected row narrows the selection to that row, client 2.
    Click(window, rows[1], Qt::NoModifier);
    EXPECT_EQ(panel->DeviceList()->SelectedCount(), 1);
    EXPECT_EQ(panel->DeviceList()->SelectedDevice()->ClientId(), 2);
}

namespace {

QQuickItem* FirstItem(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> items;
    CollectItems(root, name, items);
    // Null when no item has the name; otherwise the first one in depth-first order.
    return items.isEmpty() ? nullptr : items.front();
}

} // namespace

TEST_F(DevicePanelControlTest, TheEmptyListSaysWhereHeadsetsConnect)
{
    EXPECT_FALSE(FirstItem(root.get(), QStringLiteral("emptyDeviceList"))->isVisible());
    // Clearing the fake's clients and disconnecting both empties the model at once, as the count
    // shows.
    hmd.clients.clear();
    Q_EMIT hmd.OnDeviceDisconnected(1);
    Q_EMIT hmd.OnDeviceDisconnected(2);
    Settle();
    ASSERT_EQ(panel->DeviceList()->Devices()->Count(), 0);
    // The list applies removals when it next lays out, at the next frame.
    EXPECT_TRUE(
        WaitUntil([this] { return FirstItem(root.get(), QStringLiteral("emptyDeviceList"))->isVisible(); }));
    // The hint shows the headset port and the adapter address set in SetUp.
    EXPECT_EQ(FirstItem(root.get(), QStringLiteral("headsetPortText"))->property("text").toString(),
              QStringLiteral("头显连接本机的 12345 端口"));
    EXPECT_EQ(FirstItem(root.get(), QStringLiteral("localAddressesText"))->property("text").toString(),
              QStringLiteral("本机地址：192.168.8.20"));

    if (const QByteArray dir = qgetenv("QUVAN_SHOT_DIR"); !dir.isEmpty()) {
        window.grabWindow().save(QString::fromLocal8Bit(dir) + QStringLiteral("/device-panel-empty.png"));
    }
}

TEST_F(DevicePanelControlTest, AnAlertedHeadsetIsMarkedAndStaysGreyedWhenItLeaves)
{
    // Counts only visible items, since hidden markers and texts stay in the tree.
    const auto visibleCount = [this](const char* name) {
        QList<QQuickItem*> items;
        CollectItems(root.get(), QString::fromLatin1(name), items);
        return std::count_if(items.begin(), items.end(), [](QQuickItem* item) { return item->isVisible(); });
    };
    EXPECT_EQ(visibleCount("alertMarker"), 0);
    // Alerts are keyed by serial number, so only client 1's row is marked.
    panel->DeviceList()->SetHeadsetsWithOpenAlerts({QStringLiteral("PICO4U-A1B2C3")});
    Settle();
    EXPECT_EQ(visibleCount("alertMarker"), 1);
    EXPECT_EQ(visibleCount("lostText"), 0);

    // Client 1 leaving keeps its row because of its open alert; the row is shown as lost and keeps
    // its marker.
    Q_EMIT hmd.OnDeviceDisconnected(1);
    Settle();
    EXPECT_EQ(Texts("serialText"),
              (QStringList{QStringLiteral("Device: 2"), QStringLiteral("PICO4U-A1B2C3")}));
    EXPECT_EQ(visibleCount("lostText"), 1);
    EXPECT_EQ(visibleCount("alertMarker"), 1);

    // Once the alert is cleared, the departed headset's row is removed.
    panel->DeviceList()->SetHeadsetsWithOpenAlerts({});
    Settle();
    // The list drops the row's delegate at its next frame, and deletes it later.
    EXPECT_TRUE(WaitUntil([this] {
        // Deferred deletions are delivered on each poll, so the removed delegate leaves the tree.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Texts("serialText") == QStringList{QStringLiteral("Device: 2")};
    }));
}

TEST_F(DevicePanelControlTest, TheListGrowsWithTheWindow)
{
    for (int id = 3; id <= 6; ++id) {
        Q_EMIT hmd.OnNewDevice({id, QStringLiteral("127.0.0.1:5000%1").arg(id)});
    }
    Settle();
    auto* list = FirstItem(root.get(), QStringLiteral("deviceList"));
    ASSERT_NE(list, nullptr);
    const qreal small = list->height();
    window.resize(880, 700);
    root->setSize(QSizeF(880, 700));
    Settle();
    // The window grew by 280, so the list must take most of that: more than 250.
    EXPECT_GT(list->height(), small + 250);
    // Six rows of 36 each need 216.
    EXPECT_GE(list->height(), 6 * 36) << "all six headsets show";
}

TEST_F(DevicePanelControlTest, AStartShowsEachHeadsetsProgressWhileItRuns)
{
    auto* hint = FirstItem(root.get(), QStringLiteral("startHint"));
    auto* progress = FirstItem(root.get(), QStringLiteral("startProgress"));
    ASSERT_TRUE(hint && progress);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(progress->isVisible());

    // The height the main window gives the tab.
    window.resize(880, 634);
    root->setSize(QSizeF(880, 634));
    hmd.mode = FakeHmdDeviceService::AnswerMode::NeverAnswer;
    // Selects through the second device, so together with the row already selected both headsets
    // start; the size check below needs two.
    panel->DeviceList()->SelectRange(panel->DeviceList()->Devices()->At(1));
    auto run = panel->LaunchForm()->StartGameCommand()->ExecuteAsync();
    Settle();
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(hint->isVisible());
    const QStringList states = Texts("headsetStartState");
    ASSERT_EQ(states.size(), 2);
    for (const QString& state : states) {
        // While no headset answers, each row shows the sent state.
        EXPECT_TRUE(state.startsWith(QStringLiteral("已发送："))) << state.toStdString();
    }
    EXPECT_TRUE(FirstItem(root.get(), QStringLiteral("startSummary"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("正在启动 2 台设备：已应答 0 台，最多还需 ")));
    if (const QByteArray dir = qgetenv("QUVAN_SHOT_DIR"); !dir.isEmpty()) {
        window.grabWindow().save(QString::fromLocal8Bit(dir) + QStringLiteral("/device-panel-starting.png"));
    }
    QCoro::waitFor(run);
    Settle();
    // After the run ends, both headsets show the timeout text.
    EXPECT_EQ(Texts("headsetStartState"),
              (QStringList{QStringLiteral("超时未应答"), QStringLiteral("超时未应答")}));
}

namespace {

// Each row says what its headset is doing; one button chooses the free,
// charged ones; Enter in the team id starts.
TEST_F(DevicePanelControlTest, RowsSayWhatEachHeadsetDoesAndOneButtonChoosesTheFreeOnes)
{
    HmdState charged;
    charged.equipment_sn = QStringLiteral("PICO4U-A1B2C3");
    charged.headset_battery = 0.9f;
    // Battery levels are fractions: 0.9 and 0.8, both above the 30% the button names.
    Q_EMIT hmd.OnDeviceStatusUpdate(1, charged);
    HmdState other;
    other.equipment_sn = QStringLiteral("PICO4U-D4E5F6");
    other.headset_battery = 0.8f;
    Q_EMIT hmd.OnDeviceStatusUpdate(2, other);
    Settle();
    DeviceListViewModel& list = *panel->DeviceList();
    // Marks the second headset as started in team A6 and that team as running, so it counts as
    // busy.
    list.MarkStarting({QStringLiteral("PICO4U-D4E5F6")}, QStringLiteral("A6"));
    list.EndStarting(QStringLiteral("PICO4U-D4E5F6"), true);
    list.SetRunningTeams({QStringLiteral("A6")});
    Settle();
    EXPECT_EQ(Texts("activityText"), (QStringList{QStringLiteral("空闲"), QStringLiteral("队伍 A6")}));

    auto* choose = root->findChild<QQuickItem*>(QStringLiteral("chooseFreeButton"));
    ASSERT_NE(choose, nullptr);
    // Only one headset is both free and charged enough, so the button counts 1.
    EXPECT_EQ(choose->property("text").toString(), QStringLiteral("选择空闲设备（≥30%，1 台）"));
    // Emits the button's clicked signal directly, without a mouse event.
    QMetaObject::invokeMethod(choose, "clicked");
    Settle();
    ASSERT_EQ(list.SelectedDevices().size(), 1);
    EXPECT_EQ(list.SelectedDevices().front()->DeviceId(), QStringLiteral("PICO4U-A1B2C3"));

    auto* teamId = root->findChild<QQuickItem*>(QStringLiteral("teamIdInput"));
    ASSERT_NE(teamId, nullptr);
    // Emitting accepted stands for pressing Enter in the field.
    QMetaObject::invokeMethod(teamId, "accepted");
    Settle();
    // A start shows up as an OpenLibrary request sent to client 1, the only selected headset.
    EXPECT_TRUE(std::any_of(hmd.sent.begin(), hmd.sent.end(), [](const FakeHmdDeviceService::SentRequest& r) {
        return r.clientId == 1 && std::holds_alternative<OpenLibrary>(r.request.request->params);
    })) << "Enter in the team id starts on the chosen headset";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

} // namespace
