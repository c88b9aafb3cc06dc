#include "viewmodels/TipsViewModel.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// ShowNextTip posts its change to the UI thread; this runs what was posted.
void RunPosted()
{
    QCoreApplication::sendPostedEvents();
}

TEST(TipsViewModelTest, StartsHidden)
{
    TipsViewModel tips;
    EXPECT_FALSE(tips.IsVisible());
    EXPECT_EQ(tips.TipsText(), QString());
}

TEST(TipsViewModelTest, TheFirstTipOfAnIdleStripIsShownOnTheUiThread)
{
    TipsViewModel tips;
    tips.ShowTip(QStringLiteral("设备已连接"), false);
    EXPECT_FALSE(tips.IsVisible()) << "posted, not shown synchronously";
    RunPosted();
    EXPECT_TRUE(tips.IsVisible());
    EXPECT_EQ(tips.TipsText(), QStringLiteral("设备已连接"));
    EXPECT_EQ(tips.QueuedCount(), 0);
}

TEST(TipsViewModelTest, NextWalksTheQueueInOrderThenCloses)
{
    TipsViewModel tips;
    tips.ShowTip(QStringLiteral("a"), true);
    tips.ShowTip(QStringLiteral("b"), true);
    tips.ShowTip(QStringLiteral("c"), true);
    RunPosted();
    EXPECT_EQ(tips.TipsText(), QStringLiteral("a"));

    tips.NextCommand()->Execute();
    RunPosted();
    EXPECT_EQ(tips.TipsText(), QStringLiteral("b"));
    tips.NextCommand()->Execute();
    RunPosted();
    EXPECT_EQ(tips.TipsText(), QStringLiteral("c"));

    tips.NextCommand()->Execute();
    RunPosted();
    EXPECT_FALSE(tips.IsVisible());
    EXPECT_EQ(tips.TipsText(), QString());
}

TEST(TipsViewModelTest, TheSameTextWhileStillQueuedIsQueuedOnce)
{
    TipsViewModel tips;
    tips.ShowTip(QStringLiteral("same"), true);
    tips.ShowTip(QStringLiteral("same"), true);
    EXPECT_EQ(tips.QueuedCount(), 1);
}

TEST(TipsViewModelTest, AtMost501TextsAreQueued)
{
    TipsViewModel tips;
    for (int i = 0; i < 502; ++i) {
        tips.ShowTip(QString::number(i), true);
    }
    EXPECT_EQ(tips.QueuedCount(), 501) << "the 502nd text is ignored";
    RunPosted();
    EXPECT_EQ(tips.TipsText(), QStringLiteral("0"));
}

TEST(TipsViewModelTest, WithoutKeepQueuedTheQueueIsReplaced)
{
    TipsViewModel tips;
    tips.ShowTip(QStringLiteral("a"), true);
    tips.ShowTip(QStringLiteral("b"), true);
    tips.ShowTip(QStringLiteral("c"), false);
    EXPECT_EQ(tips.QueuedCount(), 1);
    RunPosted();
    // Both posts (for "a" and for "c") ran; the second found the queue empty.
    EXPECT_EQ(tips.TipsText(), QStringLiteral("c"));
    EXPECT_EQ(tips.QueuedCount(), 0);
}

TEST(TipsViewModelTest, AVisibleStripKeepsItsTipWhenMoreArrive)
{
    TipsViewModel tips;
    tips.ShowTip(QStringLiteral("shown"), true);
    RunPosted();
    tips.ShowTip(QStringLiteral("waiting"), true);
    RunPosted();
    EXPECT_EQ(tips.TipsText(), QStringLiteral("shown"));
    EXPECT_EQ(tips.QueuedCount(), 1);
}

TEST(TipsViewModelTest, CloseEmptiesTheQueueEvenBeforeAPostedTipRuns)
{
    TipsViewModel tips;
    tips.ShowTip(QStringLiteral("a"), true);
    tips.CloseCommand()->Execute();
    RunPosted();
    EXPECT_FALSE(tips.IsVisible());
    EXPECT_EQ(tips.TipsText(), QString());
    EXPECT_EQ(tips.QueuedCount(), 0);
}

} // namespace
