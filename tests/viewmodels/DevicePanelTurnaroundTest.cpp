/*
 * Drives a panel with four reporting headsets through activity changes, bulk choice of free
 * charged headsets, the confirmation guard and team-id advancement. Besides the fixed wall clock,
 * the fixture supplies a millisecond clock that reads nowMs, so liveness and the starting grace
 * are tested by moving that number. It also supplies a real ConfirmDialogViewModel that a guarded
 * start shows instead of sending. Report feeds a status update and then refreshes activities, and
 * Opened scans the fake's sent log to find which clients received an open request. Most cases are
 * value-parameterized with named instances.
 */
#include "viewmodels/DevicePanelViewModel.h"

#include "services/LaunchParameterRecordService.h"
#include "support/QtPrinters.h"
#include "support/RecordingAlertSink.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeHmdDeviceService.h"
#include "support/launch/FakeProcessLauncherService.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/FixedIdSource.h"
#include "viewmodels/ConfirmDialogViewModel.h"

#include <QCoreApplication>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include <qcorotask.h>

// Between two groups: what each headset is doing, choosing the free and
// charged ones at once, a start that asks first when it might go where the
// operator did not mean, and the next team id offered after a start.
namespace {

using Activity = DeviceItemViewModel::Activity;

// This is the wall clock for the panel and the records. The millisecond clock, nowMs, is separate.
const QDateTime kNow(QDate(2026, 5, 1), QTime(15, 0));

// Four reporting headsets, 001 to 004, with serials SN-1 to SN-4.
class DevicePanelTurnaroundTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        settings.setting->ContentName = QStringLiteral("Demo");
        settings.setting->PackageName = QStringLiteral("com.quvan.demo");
        for (int id = 1; id <= 4; ++id) {
            hmd.clients.append({id, QStringLiteral("127.0.0.1:5000%1").arg(id)});
        }
        // The confirm dialog is assigned separately after these fields.
        DevicePanelViewModel::Services services{hmd,
                                                settings,
                                                processes,
                                                log,
                                                records,
                                                ids,
                                                alerts,
                                                [] { return kNow; },
                                                [this] { return nowMs; }};
        services.confirmDialog = &dialog;
        panel = std::make_unique<DevicePanelViewModel>(std::move(services));
        QCoreApplication::processEvents();
        for (int id = 1; id <= 4; ++id) {
            // Every headset starts at 80 % battery, above both thresholds used below, so all four
            // begin free.
            Report(id, 0.8f);
        }
        ASSERT_EQ(List().Devices()->Count(), 4);
    }

    DeviceListViewModel& List() const { return *panel->DeviceList(); }
    LaunchFormViewModel& Form() const { return *panel->LaunchForm(); }
    // Rows are looked up by position, assuming they appear in client order 1 to 4.
    DeviceItemViewModel* Row(int id) const { return List().Devices()->At(id - 1); }

    void Report(int id, float battery)
    {
        HmdState state;
        state.equipment_sn = QStringLiteral("SN-%1").arg(id);
        // The battery is a fraction: 0.12f is what the guard reports as 12%.
        state.headset_battery = battery;
        Q_EMIT hmd.OnDeviceStatusUpdate(id, state);
        QCoreApplication::processEvents();
        // Activities are not recomputed on a status update alone, so each report asks for a
        // refresh.
        List().RefreshActivities();
    }
    QList<int> Selected() const
    {
        QList<int> ids;
        for (const DeviceItemViewModel* d : List().SelectedDevices()) {
            ids.append(d->ClientId());
        }
        return ids;
    }
    // Client numbers the open requests went to.
    QList<int> Opened() const
    {
        QList<int> clients;
        for (const auto& sent : hmd.sent) {
            // Close requests are skipped, so only the clients that were actually sent an open
            // request are listed.
            if (std::holds_alternative<OpenLibrary>(sent.request.request->params)) {
                clients.append(sent.clientId);
            }
        }
        return clients;
    }
    void Start() { QCoro::waitFor(Form().StartGame()); }

    FakeHmdDeviceService hmd;
    FakeSettingsService settings;
    FakeProcessLauncherService processes;
    RecordingLogService log;
    LaunchParameterRecordService records{log, [] { return kNow; }};
    FixedIdSource ids;
    RecordingAlertSink alerts;
    ConfirmDialogViewModel dialog;
    // Starts at 10 s, so adding a grace period or a silence gap never goes below zero.
    std::int64_t nowMs = 10'000;
    std::unique_ptr<DevicePanelViewModel> panel;
};

// ---- what each headset is doing ----

TEST_F(DevicePanelTurnaroundTest, AHeadsetGoesFromFreeToStartingToPlayingAndBack)
{
    EXPECT_EQ(Row(1)->GetActivity(), Activity::Free);
    List().ClickRow(Row(1), Qt::NoModifier);
    // A Ctrl click adds 002 to the selection instead of replacing it.
    List().ClickRow(Row(2), Qt::ControlModifier);
    Form().SetTeamId(QStringLiteral("A7"));
    Start();
    ASSERT_EQ(Opened(), (QList<int>{1, 2}));
    // Answered, but the bridge does not report the team yet.
    for (int id : {1, 2}) {
        EXPECT_EQ(Row(id)->GetActivity(), Activity::Starting) << id;
        EXPECT_EQ(Row(id)->TeamId(), QStringLiteral("A7"));
        EXPECT_FALSE(Row(id)->IsFree());
    }
    EXPECT_EQ(Row(3)->GetActivity(), Activity::Free);

    // The running team is matched without regard to case, so a7 makes the A7 headsets Playing.
    List().SetRunningTeams({QStringLiteral("a7")});
    EXPECT_EQ(Row(1)->GetActivity(), Activity::Playing);
    EXPECT_EQ(Row(2)->TeamId(), QStringLiteral("A7"));

    // Closed (or gone from the list): the headsets are free again.
    List().SetRunningTeams({});
    EXPECT_EQ(Row(1)->GetActivity(), Activity::Free);
    EXPECT_EQ(Row(1)->TeamId(), QStringLiteral(""));
}

struct StartingCase
{
    const char* name;
    bool answered;
    std::int64_t laterMs;
    Activity expected;
};

class StartingGraceTest : public DevicePanelTurnaroundTest, public ::testing::WithParamInterface<StartingCase>
{
};

// EndStarting matches the serial without regard to case. An unanswered start frees the headset at
// once. An answered one stays Starting up to and including kStartingGraceMs, and is free one
// millisecond later.
TEST_P(StartingGraceTest, AnAnsweredStartCountsAsStartingForAWhileOnly)
{
    List().MarkStarting({QStringLiteral("SN-1")}, QStringLiteral("A7"));
    EXPECT_EQ(Row(1)->GetActivity(), Activity::Starting);
    List().EndStarting(QStringLiteral("sn-1"), GetParam().answered);
    nowMs += GetParam().laterMs;
    List().RefreshLiveness();
    EXPECT_EQ(Row(1)->GetActivity(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartingGraceTest,
    ::testing::Values(
        StartingCase{"NotAnswered", false, 0, Activity::Free},
        StartingCase{"AnsweredJustNow", true, 0, Activity::Starting},
        StartingCase{"AnsweredAtTheGrace", true, DeviceListViewModel::kStartingGraceMs, Activity::Starting},
        StartingCase{"AnsweredLongAgo", true, DeviceListViewModel::kStartingGraceMs + 1, Activity::Free}),
    [](const ::testing::TestParamInfo<StartingCase>& info) { return std::string(info.param.name); });

TEST_F(DevicePanelTurnaroundTest, ALostHeadsetKeepsItsTeamAndTheTeamCountsIt)
{
    List().MarkStarting({QStringLiteral("SN-2")}, QStringLiteral("A7"));
    List().EndStarting(QStringLiteral("SN-2"), true);
    List().SetRunningTeams({QStringLiteral("A7")});
    // As the fleet alerts do: the departure is alerted while the list hears of it.
    QObject::connect(&List(), &DeviceListViewModel::HeadsetLeft, &List(),
                     [this] { List().SetHeadsetsWithOpenAlerts({QStringLiteral("SN-2")}); });
    int lostChanges = 0;
    QObject::connect(&List(), &DeviceListViewModel::LostHeadsetsChanged, [&lostChanges] { ++lostChanges; });

    // The fake's client list has to lose client 2 before the disconnect signal, so the list finds
    // it gone.
    hmd.clients.removeAt(1);
    Q_EMIT hmd.OnDeviceDisconnected(2);
    QCoreApplication::processEvents();

    ASSERT_TRUE(Row(2)->IsLost());
    EXPECT_EQ(Row(2)->GetActivity(), Activity::Lost);
    EXPECT_EQ(Row(2)->TeamId(), QStringLiteral("A7"));
    EXPECT_EQ(List().LostHeadsetsByTeam(), (QHash<QString, int>{{QStringLiteral("A7"), 1}}));
    EXPECT_GE(lostChanges, 1);

    // Acknowledged: the row goes, and the team counts no lost headset.
    List().SetHeadsetsWithOpenAlerts({});
    EXPECT_TRUE(List().LostHeadsetsByTeam().isEmpty());
}

// ---- choosing the free, charged headsets ----

struct FreeCase
{
    const char* name;
    int threshold;
    QList<int> expected;
};

class ChooseFreeChargedTest : public DevicePanelTurnaroundTest, public ::testing::WithParamInterface<FreeCase>
{
};

// With the default threshold of 30: 001 is playing, 002 at 25 % is below it, and 003 at exactly 30
// % and 004 qualify, giving {3, 4}. At 20, 002 joins; at 90, none qualify. A threshold of -1
// leaves the default in place.
TEST_P(ChooseFreeChargedTest, TakesEveryFreeHeadsetAtOrAboveTheThreshold)
{
    // 001 at 80 % plays in A6, 002 at 25 %, 003 at exactly 30 %, 004 at 80 %.
    Report(2, 0.25f);
    Report(3, 0.30f);
    List().MarkStarting({QStringLiteral("SN-1")}, QStringLiteral("A6"));
    List().EndStarting(QStringLiteral("SN-1"), true);
    List().SetRunningTeams({QStringLiteral("A6")});
    if (GetParam().threshold >= 0) {
        List().SetFreeBatteryThreshold(GetParam().threshold);
    }
    EXPECT_EQ(List().FreeChargedCount(), GetParam().expected.size());
    EXPECT_EQ(List().ChooseFreeCharged(), GetParam().expected.size());
    EXPECT_EQ(Selected(), GetParam().expected);
    EXPECT_EQ(List().IsSelectionChosen(), !GetParam().expected.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ChooseFreeChargedTest,
                         ::testing::Values(FreeCase{"Default30", -1, {3, 4}},
                                           FreeCase{"Twenty", 20, {2, 3, 4}}, FreeCase{"NinetyNone", 90, {}}),
                         [](const ::testing::TestParamInfo<FreeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DevicePanelTurnaroundTest, ASilentHeadsetIsNotChosenAsFree)
{
    // Only 004 reports after the six seconds, and 001 to 003, silent since 10 000 ms, are then not
    // counted as free.
    nowMs += 6'000;
    Report(4, 0.9f); // the others stay silent
    List().RefreshLiveness();
    EXPECT_EQ(List().ChooseFreeCharged(), 1);
    EXPECT_EQ(Selected(), QList<int>{4});
}

// ---- a start asks first ----

struct GuardCase
{
    const char* name;
    // Runs before the start to set the selection and headset state for the case.
    std::function<void(DevicePanelTurnaroundTest&)> arrange;
    // Empty: the start goes out at once.
    QStringList saysAll;
};

class StartGuardTest : public DevicePanelTurnaroundTest, public ::testing::WithParamInterface<GuardCase>
{
public:
    void Click(int id, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        List().ClickRow(Row(id), modifiers);
    }
    void Drop(int id)
    {
        hmd.clients.removeIf([id](const HmdSocketClientInfo& c) { return c.Id == id; });
        Q_EMIT hmd.OnDeviceDisconnected(id);
        QCoreApplication::processEvents();
    }
    void PlaysIn(int id, const QString& team)
    {
        List().MarkStarting({QStringLiteral("SN-%1").arg(id)}, team);
        List().EndStarting(QStringLiteral("SN-%1").arg(id), true);
        List().SetRunningTeams({team});
    }
};

TEST_P(StartGuardTest, AsksNamingTheHeadsetsAndWhy)
{
    GetParam().arrange(*this);
    // If nothing was explicitly selected, the start targets the one current SelectedDevice.
    const QList<int> chosen =
        Selected().isEmpty() ? QList<int>{List().SelectedDevice()->ClientId()} : Selected();
    Start();
    if (GetParam().saysAll.isEmpty()) {
        EXPECT_FALSE(dialog.IsVisible()) << dialog.Message().toStdString();
        EXPECT_EQ(Opened(), chosen);
        return;
    }
    ASSERT_TRUE(dialog.IsVisible());
    for (const QString& part : GetParam().saysAll) {
        EXPECT_TRUE(dialog.Message().contains(part))
            << dialog.Message().toStdString() << " lacks " << part.toStdString();
    }
    EXPECT_EQ(dialog.ConfirmText(), QStringLiteral("仍然启动"));
    EXPECT_TRUE(Opened().isEmpty()) << "nothing goes out before the operator confirms";

    // Cancelled: nothing; asked again and confirmed: the start goes to the headsets named.
    dialog.CancelCommand()->Execute();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Opened().isEmpty());
    Start();
    ASSERT_TRUE(dialog.IsVisible());
    dialog.ConfirmCommand()->Execute();
    // Several event-loop passes let the queued steps of the confirmed start run to completion.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(Opened(), chosen);
}

// Cases with an empty saysAll expect no dialog. The others expect the dialog message to contain
// each listed fragment.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartGuardTest,
    ::testing::Values(
        // 001 was preselected when it connected; nobody chose it.
        GuardCase{"AtStartUp", [](DevicePanelTurnaroundTest&) {}, {"设备 001 不是您选中的", "启动队伍“T-1”"}},
        GuardCase{"ChosenByTheOperator",
                  [](DevicePanelTurnaroundTest& t) { static_cast<StartGuardTest&>(t).Click(2); },
                  {}},
        GuardCase{
            "ChosenFreeAndCharged", [](DevicePanelTurnaroundTest& t) { t.List().ChooseFreeCharged(); }, {}},
        // The operator chose 002 and 003; 002 left, so the start would go to 003 alone.
        GuardCase{"MovedByADisconnect",
                  [](DevicePanelTurnaroundTest& t) {
                      auto& g = static_cast<StartGuardTest&>(t);
                      g.Click(2);
                      g.Click(3, Qt::ControlModifier);
                      // Dropping 002 leaves 003 as the only target, which the guard reports as not
                      // what the operator chose.
                      g.Drop(2);
                  },
                  {"设备 003 不是您选中的"}},
        GuardCase{"PlayingInAnotherTeam",
                  [](DevicePanelTurnaroundTest& t) {
                      auto& g = static_cast<StartGuardTest&>(t);
                      g.PlaysIn(3, QStringLiteral("A6"));
                      g.Click(2);
                      g.Click(3, Qt::ControlModifier);
                  },
                  {"003 正在队伍 A6 中游戏", "在 2 台设备上"}},
        GuardCase{"BelowTwentyPercent",
                  [](DevicePanelTurnaroundTest& t) {
                      // 12 % is below the guard's 20 % limit.
                      t.Report(4, 0.12f);
                      static_cast<StartGuardTest&>(t).Click(4);
                  },
                  {"电量低于 20%", "004 电量仅 12%"}}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

// ---- the next team id ----

struct NextIdCase
{
    const char* id;
    const char* next;
};

class NextTeamIdTest : public ::testing::TestWithParam<NextIdCase>
{
};

TEST_P(NextTeamIdTest, CountsOnTheTrailingNumber)
{
    // The trailing digits are incremented with their width kept where possible, and the input is
    // trimmed. Text with no digits, or empty text, gets 2 appended. A ten-digit tail is not
    // incremented: 2 is appended instead.
    EXPECT_EQ(LaunchFormViewModel::NextTeamId(QString::fromUtf8(GetParam().id)),
              QString::fromUtf8(GetParam().next));
}

INSTANTIATE_TEST_SUITE_P(Ids, NextTeamIdTest,
                         ::testing::Values(NextIdCase{"A6", "A7"}, NextIdCase{"A09", "A10"},
                                           NextIdCase{"9", "10"}, NextIdCase{"T-99", "T-100"},
                                           NextIdCase{" A6 ", "A7"}, NextIdCase{"red", "red2"},
                                           NextIdCase{"", "2"}, NextIdCase{"1234567890", "12345678902"}));

TEST_F(DevicePanelTurnaroundTest, AStartOffersTheNextIdNotRunningAndKeepsTheRest)
{
    List().SetRunningTeams({QStringLiteral("A7")});
    Form().SetTeamId(QStringLiteral("A6"));
    Form().SetRoomName(QStringLiteral("Hall"));
    Form().SetLanguageType(QStringLiteral("en"));
    List().ClickRow(Row(4), Qt::NoModifier);
    Start();
    // A6 would step to A7, but A7 is already running, so the next id not running, A8, is offered.
    // The room and language stay as set.
    EXPECT_EQ(Form().TeamId(), QStringLiteral("A8")) << "A7 already plays";
    EXPECT_EQ(Form().RoomName(), QStringLiteral("Hall"));
    EXPECT_EQ(Form().LanguageType(), QStringLiteral("en"));

    // A start nobody answered offers nothing new.
    hmd.mode = FakeHmdDeviceService::AnswerMode::NeverAnswer;
    List().ClickRow(Row(3), Qt::NoModifier);
    Start();
    EXPECT_EQ(Form().TeamId(), QStringLiteral("A8"));
}

} // namespace

namespace {

// While "结束" closes the content on a headset, a start there could be
// closed in turn: the headset is not free, and a start on it asks first.
TEST_F(DevicePanelTurnaroundTest, AHeadsetBeingClosedIsNeitherFreeNorStartedWithoutAsking)
{
    // Closing is marked by client id. While it is marked, 001 and 002 are neither free nor
    // choosable, and a start on them opens the dialog.
    List().MarkClosing({1, 2}, true);
    EXPECT_EQ(Row(1)->GetActivity(), Activity::Closing);
    EXPECT_FALSE(Row(2)->IsFree());
    EXPECT_EQ(List().ChooseFreeCharged(), 2);
    EXPECT_EQ(Selected(), (QList<int>{3, 4}));

    List().ClickRow(Row(1), Qt::NoModifier);
    Start();
    ASSERT_TRUE(dialog.IsVisible());
    EXPECT_TRUE(dialog.Message().contains(QStringLiteral("001 正在关闭内容")))
        << dialog.Message().toStdString();
    EXPECT_TRUE(Opened().isEmpty());
    dialog.CancelCommand()->Execute();

    // Clearing the closing mark frees both, so all four are chosen again.
    List().MarkClosing({1, 2}, false);
    EXPECT_EQ(Row(1)->GetActivity(), Activity::Free);
    EXPECT_EQ(List().ChooseFreeCharged(), 4);
}

} // namespace
