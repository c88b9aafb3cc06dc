/*
 * Tests AlertListViewModel against a clock the test sets and a toast scheduler that only queues
 * actions, so each test decides when time moves and when toasts fire. Helpers build headset, team
 * and subjectless alerts, and the fixture records every toast text and every requested delay. The
 * cases cover newest-first ordering, acknowledgement, the listing cap with an exact count,
 * gathering a burst into one toast, the per-subject sets and their signals, and visibility.
 */
#include "viewmodels/AlertListViewModel.h"

#include "support/QtPrinters.h"
#include "support/launch/SignalCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

Alert HeadsetLost(int number, const QString& serial)
{
    // The number is zero-padded to three digits, so 3 becomes 003, the form the expected messages
    // use.
    return Alert{AlertKind::HeadsetLost, AlertSubject::Headset, serial,
                 QStringLiteral("设备 %1 在游戏中断开连接").arg(number, 3, 10, QLatin1Char('0'))};
}

Alert TeamCommandNotSent(const QString& team)
{
    return Alert{AlertKind::CommandNotSent, AlertSubject::Team, team, QStringLiteral("命令未发送")};
}

Alert BridgeLost()
{
    // A subjectless alert with an empty id; the tests expect it to mark no headset and no team.
    return Alert{AlertKind::BridgeLost, AlertSubject::None, QString(),
                 QStringLiteral("桥接服务器连接已断开")};
}

// The alert list with a clock and toast timer the test drives.
class AlertListViewModelTest : public ::testing::Test
{
protected:
    AlertListViewModelTest()
    {
        // Every toast must report failure; only the text is kept for comparison.
        QObject::connect(&list, &AlertListViewModel::OnToastRequested,
                         [this](const QString& text, bool success) {
                             toasts.append(text);
                             EXPECT_FALSE(success) << "an alert is a failure";
                         });
    }

    // Runs the toast timers that are due, as the event loop would.
    void ElapseToastTime()
    {
        // Takes the queue first, so an action that schedules another toast lands in a fresh queue
        // that only the next call runs.
        const auto due = std::exchange(pending, {});
        for (const auto& action : due) {
            action();
        }
    }

    QStringList Messages() const
    {
        QStringList messages;
        for (const AlertItemViewModel* item : list.Alerts()->Items()) {
            messages.append(item->Message());
        }
        return messages;
    }

    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(14, 3, 7));
    std::vector<std::function<void()>> pending;
    std::vector<int> delays;
    // The scheduler only records the delay and queues the action; nothing runs until
    // ElapseToastTime.
    AlertListViewModel list{AlertListViewModel::Options{[this] { return now; },
                                                        [this](int delayMs, std::function<void()> action) {
                                                            delays.push_back(delayMs);
                                                            pending.push_back(std::move(action));
                                                        }}};
    QStringList toasts;
};

TEST_F(AlertListViewModelTest, KeepsEveryAlertNewestFirstWithWhatItConcerns)
{
    list.Raise(HeadsetLost(3, QStringLiteral("QVSIM0003")));
    // The team and bridge alerts are stamped 14:03:12, five seconds after the headset alert at
    // 14:03:07.
    now = now.addSecs(5);
    list.Raise(TeamCommandNotSent(QStringLiteral("team-1")));
    list.Raise(BridgeLost());

    EXPECT_EQ(list.OpenCount(), 3);
    // Newest first: the last alert raised is at index 0.
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("桥接服务器连接已断开"), QStringLiteral("命令未发送"),
                                       QStringLiteral("设备 003 在游戏中断开连接")}));
    const auto items = list.Alerts()->Items();
    // A subjectless alert shows an empty subject text.
    EXPECT_EQ(items[0]->SubjectText(), QStringLiteral(""));
    EXPECT_EQ(items[0]->KindText(), QStringLiteral("桥接断开"));
    EXPECT_EQ(items[1]->SubjectText(), QStringLiteral("队伍 team-1"));
    EXPECT_EQ(items[1]->TimeText(), QStringLiteral("14:03:12"));
    EXPECT_EQ(items[2]->SubjectText(), QStringLiteral("设备 QVSIM0003"));
    EXPECT_EQ(items[2]->KindText(), QStringLiteral("设备断开"));
    EXPECT_EQ(items[2]->TimeText(), QStringLiteral("14:03:07"));
    EXPECT_EQ(list.OpenHeadsets(), QSet<QString>{QStringLiteral("QVSIM0003")});
    EXPECT_EQ(list.OpenTeams(), QSet<QString>{QStringLiteral("team-1")});
}

TEST_F(AlertListViewModelTest, AcknowledgingOneRemovesItAndAllRemovesEvery)
{
    list.Raise(HeadsetLost(3, QStringLiteral("QVSIM0003")));
    list.Raise(HeadsetLost(4, QStringLiteral("QVSIM0004")));
    list.Raise(BridgeLost());
    // Counts only changes made after the three raises.
    SignalCounter count(&list, &AlertListViewModel::OpenCountChanged);

    // Newest first the order is bridge, 004, 003, so index 1 is headset 004.
    list.Acknowledge(list.Alerts()->At(1)); // 004
    EXPECT_EQ(list.OpenCount(), 2);
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("桥接服务器连接已断开"),
                                       QStringLiteral("设备 003 在游戏中断开连接")}));
    EXPECT_EQ(list.OpenHeadsets(), QSet<QString>{QStringLiteral("QVSIM0003")});
    list.Acknowledge(nullptr); // nothing
    // Only the real removal announced a change; acknowledging null did not.
    EXPECT_EQ(count.count(), 1);

    list.AcknowledgeAllCommand()->Execute();
    EXPECT_EQ(list.OpenCount(), 0);
    EXPECT_EQ(list.Alerts()->Count(), 0);
    EXPECT_TRUE(list.OpenHeadsets().isEmpty());
    EXPECT_EQ(count.count(), 2);
    list.AcknowledgeAll(); // nothing open: nothing announced
    EXPECT_EQ(count.count(), 2);
}

TEST_F(AlertListViewModelTest, ListsTheNewest200WhileTheCountStaysExact)
{
    // Raises 50 more than the list shows, so the oldest 50 stay counted but unlisted.
    constexpr int kRaised = AlertListViewModel::kListed + 50;
    for (int i = 1; i <= kRaised; ++i) {
        list.Raise(HeadsetLost(i, QStringLiteral("QVSIM%1").arg(i)));
    }
    EXPECT_EQ(list.OpenCount(), kRaised);
    EXPECT_EQ(list.Alerts()->Count(), AlertListViewModel::kListed);
    EXPECT_EQ(list.UnlistedCount(), 50);
    // Newest is 250 at the top and the oldest listed is 051, since 001 to 050 fell off the end.
    EXPECT_EQ(list.Alerts()->At(0)->Message(), QStringLiteral("设备 250 在游戏中断开连接"));
    EXPECT_EQ(list.Alerts()->At(AlertListViewModel::kListed - 1)->Message(),
              QStringLiteral("设备 051 在游戏中断开连接"));
    // An alert that left the list still marks its headset until all are acknowledged.
    EXPECT_TRUE(list.OpenHeadsets().contains(QStringLiteral("QVSIM1")));
    EXPECT_EQ(list.OpenHeadsets().size(), kRaised);

    // Removing the top entry does not pull an unlisted alert back in, as the unchanged count of 50
    // shows.
    list.Acknowledge(list.Alerts()->At(0));
    EXPECT_EQ(list.OpenCount(), kRaised - 1);
    EXPECT_EQ(list.UnlistedCount(), 50);
    list.AcknowledgeAll();
    EXPECT_EQ(list.OpenCount(), 0);
    EXPECT_EQ(list.UnlistedCount(), 0);
    EXPECT_TRUE(list.OpenHeadsets().isEmpty());
}

TEST_F(AlertListViewModelTest, TwentyHeadsetsDroppingAtOnceShareOneToastThatCountsThem)
{
    for (int i = 1; i <= 20; ++i) {
        list.Raise(HeadsetLost(i, QStringLiteral("QVSIM%1").arg(i)));
    }
    EXPECT_TRUE(toasts.isEmpty()) << "the toast waits for the rest of the burst";
    // Twenty raises before any timer runs schedule a single gather timer, not one per alert.
    EXPECT_EQ(delays, std::vector<int>{AlertListViewModel::kToastGatherMs});
    ElapseToastTime();
    // The toast shows the first alert of the burst and counts the other 19.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("设备 001 在游戏中断开连接（另有 19 条新提醒，见“提醒”）")});
    EXPECT_EQ(list.OpenCount(), 20) << "every one of them is kept";

    // A later single alert has a toast of its own, without a count.
    list.Raise(BridgeLost());
    // The burst's timer has already run, so this alert schedules and shows its own.
    ElapseToastTime();
    EXPECT_EQ(toasts.back(), QStringLiteral("桥接服务器连接已断开"));
    EXPECT_EQ(toasts.size(), 2);
}

TEST_F(AlertListViewModelTest, SubjectSetsAnnounceOnlyTheirOwnRealChanges)
{
    SignalCounter headsets(&list, &AlertListViewModel::OpenHeadsetsChanged);
    SignalCounter teams(&list, &AlertListViewModel::OpenTeamsChanged);

    list.Raise(HeadsetLost(3, QStringLiteral("QVSIM0003")));
    // The padded serial must not add a second headset to the set.
    list.Raise(Alert{AlertKind::LowBattery, AlertSubject::Headset, QStringLiteral(" QVSIM0003 "),
                     QStringLiteral("设备 003 电量低于 10%")});
    list.Raise(BridgeLost());
    // A headset alert with an empty serial must not add an entry either.
    list.Raise(Alert{AlertKind::StartFailed, AlertSubject::Headset, QStringLiteral(""), QStringLiteral("x")});
    EXPECT_EQ(headsets.count(), 1) << "a second alert on the same headset changes no set";
    EXPECT_EQ(teams.count(), 0);

    // Newest first the order is the empty-serial alert, the bridge, the low battery, the drop, so
    // index 2 is the low battery.
    list.Acknowledge(list.Alerts()->At(2)); // the low battery: the drop still concerns it
    EXPECT_EQ(headsets.count(), 1);
    EXPECT_EQ(list.OpenHeadsets(), QSet<QString>{QStringLiteral("QVSIM0003")});
    // After the removal above, the drop has moved up to index 2.
    list.Acknowledge(list.Alerts()->At(2)); // the drop
    EXPECT_EQ(headsets.count(), 2);
    EXPECT_TRUE(list.OpenHeadsets().isEmpty());

    list.Raise(TeamCommandNotSent(QStringLiteral("team-1")));
    EXPECT_EQ(teams.count(), 1);
    EXPECT_EQ(headsets.count(), 2);
}

TEST_F(AlertListViewModelTest, TheListOpensAndClosesAndNotifiesOnlyOnChange)
{
    SignalCounter visible(&list, &AlertListViewModel::IsVisibleChanged);
    EXPECT_FALSE(list.IsVisible());
    // Toggling from hidden opens the list, the first notification.
    list.ToggleCommand()->Execute();
    EXPECT_TRUE(list.IsVisible());
    // Already visible, so this changes nothing and must not notify.
    list.SetIsVisible(true);
    EXPECT_EQ(visible.count(), 1);
    list.CloseCommand()->Execute();
    // The second close finds the list already closed and must not notify.
    list.CloseCommand()->Execute();
    EXPECT_FALSE(list.IsVisible());
    EXPECT_EQ(visible.count(), 2);
    // Compares pointers, so each getter must hand back the same command object.
    EXPECT_EQ(list.ToggleCommand(), list.ToggleCommand()) << "commands are made once";
}

} // namespace
