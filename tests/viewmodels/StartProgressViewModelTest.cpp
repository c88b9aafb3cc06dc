/*
 * Drives StartProgressViewModel through whole starts on a clock the fixture owns. Begin returns a
 * run number that every later call (BeginSending, ObserverFor, Finish, Abort) must carry, and each
 * headset row is moved on through the observer for its index. Tick brings the row countdowns up to
 * the current clock. The tests check each row's state, the summary countdown, and how Finish and
 * Abort settle rows still waiting. They also check that calls carrying an older run number leave a
 * newer run untouched.
 */
#include "viewmodels/StartProgressViewModel.h"

#include "support/QtPrinters.h"
#include "support/launch/SignalCounter.h"

#include <gtest/gtest.h>

namespace {

// Rows follow this order. The second field comes back as a row's DeviceId, and mid() slices of
// this list give one- and two-headset starts.
const QList<StartTarget> kTargets = {{1, QStringLiteral("SN-1"), QStringLiteral("001")},
                                     {2, QStringLiteral("SN-2"), QStringLiteral("002")},
                                     {3, QStringLiteral("SN-3"), QStringLiteral("003")}};

// The progress of a start on three headsets, on a clock the test moves;
// the headset server waits 10 s for each answer.
class StartProgressViewModelTest : public ::testing::Test
{
protected:
    // Row index matches the target index given to Begin and to ObserverFor.
    HeadsetStartViewModel* Row(int index) const { return progress.Headsets()->At(index); }
    QStringList States() const
    {
        QStringList states;
        for (const HeadsetStartViewModel* row : progress.Headsets()->Items()) {
            states.append(row->StateText());
        }
        return states;
    }

    // Every expected countdown depends only on how far nowMs has moved since a step, not on this
    // starting value.
    std::int64_t nowMs = 100'000;
    // The clock is a callback reading nowMs, so advancing nowMs advances the view model's time;
    // 10'000 is the wait per answer in milliseconds.
    StartProgressViewModel progress{StartProgressViewModel::Options{[this] { return nowMs; }, 10'000}};
};

TEST_F(StartProgressViewModelTest, ShowsEachHeadsetsStateAndTheLongestTimeLeft)
{
    EXPECT_FALSE(progress.IsShown());
    const int run = progress.Begin(kTargets);
    EXPECT_TRUE(progress.IsRunning());
    EXPECT_TRUE(progress.IsShown());
    EXPECT_EQ(progress.SummaryText(), QStringLiteral("正在检查内容服务器，随后向 3 台设备发送启动"));
    EXPECT_EQ(States(), (QStringList{QStringLiteral("等待发送"), QStringLiteral("等待发送"),
                                     QStringLiteral("等待发送")}));
    EXPECT_EQ(progress.RemainingSeconds(), 0) << "nothing sent, nothing to count down";

    progress.BeginSending(run);
    auto first = progress.ObserverFor(run, 0);
    auto second = progress.ObserverFor(run, 1);
    auto third = progress.ObserverFor(run, 2);
    first(HeadsetStartStep::CloseSent);
    second(HeadsetStartStep::CloseSent);
    third(HeadsetStartStep::CloseSent);
    // At most a close and an open of 10 s each.
    EXPECT_EQ(progress.RemainingSeconds(), 20);
    EXPECT_EQ(Row(0)->RemainingSeconds(), 20);

    // Trace: all three rows sent their close at 100 000 with 20 s ahead. At 104 000 the first row
    // moves to its open, which restarts its budget at 10 s. At 104 500 that row has 10 000 − 500 =
    // 9 500 ms left, and the other two have 20 000 − 4 500 = 15 500 ms.
    nowMs += 4'000;
    first(HeadsetStartStep::OpenSent); // its close was answered after 4 s
    nowMs += 500;
    progress.Tick();
    EXPECT_EQ(Row(0)->RemainingSeconds(), 10); // 9.5 s, rounded up
    EXPECT_EQ(Row(1)->RemainingSeconds(), 16); // 15.5 s
    // The summary shows the largest row countdown, not a sum: 16, not 10 + 16 + 16.
    EXPECT_EQ(progress.RemainingSeconds(), 16);
    EXPECT_EQ(progress.SummaryText(), QStringLiteral("正在启动 3 台设备：已应答 0 台，最多还需 16 秒"));

    first(HeadsetStartStep::Answered);
    // NotSent makes the row a failure at once, while the third row stays on its close step.
    second(HeadsetStartStep::NotSent);
    EXPECT_EQ(States(), (QStringList{QStringLiteral("已应答"), QStringLiteral("发送失败：设备未连接"),
                                     QStringLiteral("已发送：关闭旧内容")}));
    EXPECT_TRUE(Row(0)->IsAnswered());
    EXPECT_TRUE(Row(1)->IsFailed());
    // An answered row no longer counts down.
    EXPECT_EQ(Row(0)->RemainingSeconds(), 0);
    EXPECT_EQ(progress.RemainingSeconds(), 16) << "the third headset may still take that long";

    // The third headset uses its whole close wait and then its whole open wait before timing out.
    // The outcome counts one answered and two failed, the not-sent row among them.
    nowMs += 16'000;
    third(HeadsetStartStep::OpenSent);
    nowMs += 10'000;
    third(HeadsetStartStep::TimedOut);
    progress.Finish(run);
    EXPECT_FALSE(progress.IsRunning());
    EXPECT_TRUE(progress.IsShown()) << "the result stays until dismissed";
    EXPECT_TRUE(progress.HasFailures());
    EXPECT_EQ(progress.RemainingSeconds(), 0);
    EXPECT_EQ(progress.SummaryText(), QStringLiteral("启动结束：1 台已应答，2 台失败"));
    EXPECT_EQ(Row(2)->StateText(), QStringLiteral("超时未应答"));

    // Dismissing empties the row list as well as hiding the panel.
    progress.DismissCommand()->Execute();
    EXPECT_FALSE(progress.IsShown());
    EXPECT_EQ(progress.Headsets()->Count(), 0);
}

TEST_F(StartProgressViewModelTest, AStartThatEndsLeavesNoHeadsetWaiting)
{
    const int run = progress.Begin(kTargets);
    progress.BeginSending(run);
    progress.ObserverFor(run, 0)(HeadsetStartStep::CloseSent);
    progress.ObserverFor(run, 1)(HeadsetStartStep::Answered);
    // Finish marks a row mid-send (row 0) and a row never sent (row 2) as failed, and leaves the
    // answered row alone.
    progress.Finish(run); // an unexpected failure ended it
    EXPECT_TRUE(Row(0)->IsFailed());
    EXPECT_TRUE(Row(1)->IsAnswered());
    EXPECT_TRUE(Row(2)->IsFailed());
    EXPECT_FALSE(progress.IsRunning());
}

TEST_F(StartProgressViewModelTest, AllAnsweredIsASuccess)
{
    // Two of the three targets, both answered, give the all-answered summary and no failure.
    const int run = progress.Begin(kTargets.mid(0, 2));
    progress.BeginSending(run);
    progress.ObserverFor(run, 0)(HeadsetStartStep::Answered);
    progress.ObserverFor(run, 1)(HeadsetStartStep::Answered);
    progress.Finish(run);
    EXPECT_FALSE(progress.HasFailures());
    EXPECT_EQ(progress.SummaryText(), QStringLiteral("启动完成：2 台设备均已应答"));
}

TEST_F(StartProgressViewModelTest, AnAbortedStartSaysWhyAndCannotBeDismissedWhileRunning)
{
    const int run = progress.Begin(kTargets);
    progress.Dismiss();
    EXPECT_TRUE(progress.IsShown()) << "a running start is never hidden";
    // Abort takes a reason that the summary shows, and it counts as a failure even though nothing
    // was sent.
    progress.Abort(run, QStringLiteral("内容服务器未就绪"));
    EXPECT_FALSE(progress.IsRunning());
    EXPECT_TRUE(progress.HasFailures());
    EXPECT_EQ(progress.SummaryText(), QStringLiteral("启动未进行：内容服务器未就绪"));
    // Rows keep the waiting state Abort left them in; Finish does not turn them into failures.
    progress.Finish(run); // ended already: nothing changes
    EXPECT_EQ(Row(0)->StateText(), QStringLiteral("等待发送"));
}

TEST_F(StartProgressViewModelTest, AnOlderStartEndingChangesNothingOfTheNewer)
{
    const int older = progress.Begin(kTargets.mid(0, 1));
    auto olderObserver = progress.ObserverFor(older, 0);
    // A new Begin replaces the older run's rows, while the older run's number and observer stay
    // callable.
    const int newer = progress.Begin(kTargets.mid(1, 1));
    // Counting starts after the newer Begin, so any signal here would come from calls made with
    // the older run's number.
    SignalCounter running(&progress, &StartProgressViewModel::IsRunningChanged);
    olderObserver(HeadsetStartStep::Answered);
    progress.Finish(older);
    progress.Abort(older, QStringLiteral("x"));
    EXPECT_TRUE(progress.IsRunning());
    EXPECT_EQ(running.count(), 0);
    ASSERT_EQ(progress.Headsets()->Count(), 1);
    EXPECT_EQ(Row(0)->DeviceId(), QStringLiteral("SN-2"));
    EXPECT_EQ(Row(0)->StateText(), QStringLiteral("等待发送"));
    progress.Finish(newer);
    EXPECT_FALSE(progress.IsRunning());
}

} // namespace
