/*
 * Tests the queue of tip texts behind TipsViewModel. ShowTip only queues a text and posts the
 * change to the UI thread, so each test runs the posted events before it checks what is visible.
 * Next moves through the queue in order and Close empties it. The tests also fix the rules for a
 * repeated text that is still queued, the cap on queued texts, and a second argument of false,
 * which replaces the queue instead of adding to it.
 */
#include "viewmodels/TipsViewModel.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// ShowNextTip posts its change to the UI thread; this runs what was posted.
void RunPosted()
{
    QCoreApplication::sendPostedEvents();
}

// Walks the strip with "next" until it closes: every tip it shows, in turn,
// the one on screen first.
QStringList ShownInTurn(TipsViewModel& tips)
{
    QStringList shown;
    RunPosted();
    // The size bound ends the walk at kMaxQueuedBeforeReject + 2 tips, so a strip that never
    // closes fails the comparison instead of hanging the test.
    while (tips.IsVisible() && shown.size() <= TipsViewModel::kMaxQueuedBeforeReject + 1) {
        shown.append(tips.TipsText());
        // Next posts its change as well, so the posted events must run before the next tip is
        // read.
        tips.NextCommand()->Execute();
        RunPosted();
    }
    return shown;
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
    EXPECT_EQ(ShownInTurn(tips), QStringList{QStringLiteral("设备已连接")}) << "nothing waits behind it";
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
    // The second "same" is dropped because the first is still waiting; it would not be dropped
    // once the first had been shown and closed.
    tips.ShowTip(QStringLiteral("same"), true);
    tips.ShowTip(QStringLiteral("same"), true);
    EXPECT_EQ(ShownInTurn(tips), QStringList{QStringLiteral("same")});
}

TEST(TipsViewModelTest, AtMost501TextsAreQueued)
{
    TipsViewModel tips;
    // Texts 0 to 501 are offered and only 0 to 500 come back, so the text past the cap is refused
    // and the oldest are kept.
    for (int i = 0; i < 502; ++i) {
        tips.ShowTip(QString::number(i), true);
    }
    QStringList expected;
    for (int i = 0; i < 501; ++i) {
        expected.append(QString::number(i));
    }
    EXPECT_EQ(ShownInTurn(tips), expected) << "the 502nd text is ignored";
}

TEST(TipsViewModelTest, WithoutKeepQueuedTheQueueIsReplaced)
{
    TipsViewModel tips;
    tips.ShowTip(QStringLiteral("a"), true);
    tips.ShowTip(QStringLiteral("b"), true);
    // With false, "a" and "b" are cleared from the queue and "c" takes their place.
    tips.ShowTip(QStringLiteral("c"), false);
    RunPosted();
    // Both posts (for "a" and for "c") ran; the second found the queue empty.
    EXPECT_EQ(tips.TipsText(), QStringLiteral("c"));
    EXPECT_EQ(ShownInTurn(tips), QStringList{QStringLiteral("c")});
}

TEST(TipsViewModelTest, AVisibleStripKeepsItsTipWhenMoreArrive)
{
    TipsViewModel tips;
    tips.ShowTip(QStringLiteral("shown"), true);
    RunPosted();
    // With true and a tip already on screen, the new text waits behind it instead of replacing it.
    tips.ShowTip(QStringLiteral("waiting"), true);
    RunPosted();
    EXPECT_EQ(tips.TipsText(), QStringLiteral("shown"));
    EXPECT_EQ(ShownInTurn(tips), (QStringList{QStringLiteral("shown"), QStringLiteral("waiting")}));
}

TEST(TipsViewModelTest, CloseEmptiesTheQueueEvenBeforeAPostedTipRuns)
{
    TipsViewModel tips;
    tips.ShowTip(QStringLiteral("a"), true);
    // Close runs while the post from ShowTip is still pending, so that post must find an empty
    // queue and show nothing.
    tips.CloseCommand()->Execute();
    RunPosted();
    EXPECT_FALSE(tips.IsVisible());
    EXPECT_EQ(tips.TipsText(), QString());
    tips.ShowTip(QStringLiteral("b"), true);
    EXPECT_EQ(ShownInTurn(tips), QStringList{QStringLiteral("b")}) << "nothing of before the close is left";
}

} // namespace
