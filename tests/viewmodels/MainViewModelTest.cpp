/*
 * Tests the main shell view model against a panel set and a virtual clock. Each test builds the
 * view model from the fixture's panels and a scheduler whose delayed actions run only when the
 * test advances time. Toast requests arrive as posted events, so tests flush posted events before
 * checking and then step the clock to the hide deadline. Other tests check the order of the
 * right-hand tab signals, setters that notify only on a real change, the panel toggle commands and
 * the device panel's close request.
 */
#include "viewmodels/MainViewModel.h"
#include "support/PanelSet.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// A virtual clock for delayed actions: Advance runs what falls due, in order.
class FakeScheduler
{
public:
    // Hands the view model a callback that files each action under now plus its delay; nothing
    // runs until Advance is called.
    MainViewModel::DelayScheduler Scheduler()
    {
        return [this](int delayMs, std::function<void()> action) {
            m_due.emplace(m_nowMs + delayMs, std::move(action));
        };
    }
    // Runs every action due at or before now plus ms, earliest first. Actions with the same due
    // time run in the order they were scheduled, because the multimap keeps equal keys in
    // insertion order.
    void Advance(int ms)
    {
        const int target = m_nowMs + ms;
        while (!m_due.empty() && m_due.begin()->first <= target) {
            // The node is extracted before its action runs, so the action can schedule more work
            // without breaking the loop. The clock moves to the due time first, so new delays
            // count from that time and are picked up if they fall inside the window.
            auto node = m_due.extract(m_due.begin());
            m_nowMs = node.key();
            node.mapped()();
        }
        // Time ends at the full target even when nothing was due.
        m_nowMs = target;
    }

private:
    int m_nowMs = 0;
    std::multimap<int, std::function<void()>> m_due;
};

class MainViewModelTest : public ::testing::Test
{
protected:
    MainViewModel::Panels Panels() { return set.Panels(); }
    // Requests a toast and flushes posted events, because the request is not applied at once.
    void Toast(const QString& message, bool isSuccess)
    {
        viewModel.OnToastRequested(message, isSuccess);
        QCoreApplication::sendPostedEvents();
    }

    PanelSet set;
    FakeScheduler clock;
    // Declared after set and clock, so both exist before the view model is built from them.
    MainViewModel viewModel{Panels(), clock.Scheduler()};
};

TEST_F(MainViewModelTest, InitialShellState)
{
    EXPECT_EQ(viewModel.SelectedRightTabIndex(), 0);
    EXPECT_TRUE(viewModel.IsLaunchConfigTabSelected());
    EXPECT_FALSE(viewModel.IsMapTabSelected());
    EXPECT_FALSE(viewModel.IsToastVisible());
    EXPECT_EQ(viewModel.ToastMessage(), QString());
    EXPECT_TRUE(viewModel.IsToastSuccess());
    EXPECT_TRUE(viewModel.IsDevicePanelVisible());
    EXPECT_FALSE(viewModel.IsConnected());
    EXPECT_EQ(viewModel.Log(), &set.logPanel);
    EXPECT_EQ(viewModel.Config(), &set.config);
}

TEST_F(MainViewModelTest, ChangingTheTabAnnouncesAllThreeAfterAssigning)
{
    std::vector<std::string> seen;
    auto record = [&](const char* name) {
        // Each handler records the index and tab it sees. The expected list therefore shows that
        // all three signals fire only after the index is assigned, in index, launch, map order.
        return [&, name] {
            seen.push_back(std::string(name) + "=" + std::to_string(viewModel.SelectedRightTabIndex()) +
                           (viewModel.IsMapTabSelected() ? ",map" : ",launch"));
        };
    };
    QObject::connect(&viewModel, &MainViewModel::SelectedRightTabIndexChanged, record("index"));
    QObject::connect(&viewModel, &MainViewModel::IsLaunchConfigTabSelectedChanged, record("launch"));
    QObject::connect(&viewModel, &MainViewModel::IsMapTabSelectedChanged, record("map"));

    viewModel.ShowMapTabCommand()->Execute();
    EXPECT_EQ(seen, (std::vector<std::string>{"index=1,map", "launch=1,map", "map=1,map"}));
    EXPECT_TRUE(viewModel.IsMapTabSelected());
    EXPECT_FALSE(viewModel.IsLaunchConfigTabSelected());

    seen.clear();
    viewModel.ShowMapTabCommand()->Execute();
    EXPECT_TRUE(seen.empty()) << "the same tab again notifies nothing";

    // Switching back notifies again, one signal of each kind.
    viewModel.ShowLaunchConfigTabCommand()->Execute();
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(viewModel.IsLaunchConfigTabSelected());
}

TEST_F(MainViewModelTest, SettersNotifyOnlyOnARealChange)
{
    int changes = 0;
    for (auto signal : {&MainViewModel::IsToastVisibleChanged, &MainViewModel::ToastMessageChanged,
                        &MainViewModel::IsToastSuccessChanged, &MainViewModel::IsDevicePanelVisibleChanged,
                        &MainViewModel::IsConnectedChanged}) {
        QObject::connect(&viewModel, signal, [&] { ++changes; });
    }

    viewModel.SetIsToastVisible(false);
    viewModel.SetToastMessage(QString());
    viewModel.SetIsToastSuccess(true);
    viewModel.SetIsDevicePanelVisible(true);
    viewModel.SetIsConnected(false);
    EXPECT_EQ(changes, 0);

    // Five changes are expected: visible, "a", "A" (case counts), success and connected. The
    // repeated "a" and the repeated true add none.
    viewModel.SetIsToastVisible(true);
    viewModel.SetToastMessage(QStringLiteral("a"));
    viewModel.SetToastMessage(QStringLiteral("a"));
    viewModel.SetToastMessage(QStringLiteral("A"));
    viewModel.SetIsToastSuccess(false);
    viewModel.SetIsConnected(true);
    viewModel.SetIsConnected(true);
    EXPECT_EQ(changes, 5);
}

TEST_F(MainViewModelTest, AToastIsShownOnTheUiThreadAndHiddenAfterThreeSeconds)
{
    viewModel.OnToastRequested(QStringLiteral("已向设备 3 发送启动游戏"), true);
    EXPECT_FALSE(viewModel.IsToastVisible()) << "posted, not shown synchronously";
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(viewModel.IsToastVisible());
    EXPECT_TRUE(viewModel.IsToastSuccess());
    EXPECT_EQ(viewModel.ToastMessage(), QStringLiteral("已向设备 3 发送启动游戏"));

    // The hide falls due 3000 ms after the toast is shown. At 2999 ms it is still visible, and one
    // more millisecond hides it.
    clock.Advance(2999);
    EXPECT_TRUE(viewModel.IsToastVisible());
    clock.Advance(1);
    EXPECT_FALSE(viewModel.IsToastVisible());
}

TEST_F(MainViewModelTest, ANewerToastStaysItsOwnFullTime)
{
    Toast(QStringLiteral("first"), true);
    clock.Advance(1000);
    Toast(QStringLiteral("second"), false);
    EXPECT_EQ(viewModel.ToastMessage(), QStringLiteral("second"));
    EXPECT_FALSE(viewModel.IsToastSuccess());

    clock.Advance(2000); // the first toast's time is up
    EXPECT_TRUE(viewModel.IsToastVisible());
    // The first toast's hide at 3000 ms leaves the second message up. The second toast's own hide
    // at 1000 + 3000 = 4000 ms takes it down.
    clock.Advance(999);
    EXPECT_TRUE(viewModel.IsToastVisible());
    clock.Advance(1);
    EXPECT_FALSE(viewModel.IsToastVisible());
}

TEST_F(MainViewModelTest, ARepeatedToastIsHiddenByTheFirstTimer)
{
    Toast(QStringLiteral("same"), true);
    clock.Advance(1000);
    Toast(QStringLiteral("same"), true);
    // The repeat has the same message and success, so the first toast's deadline at 3000 ms hides
    // it, not the repeat's deadline at 4000 ms.
    clock.Advance(2000);
    EXPECT_FALSE(viewModel.IsToastVisible());
}

TEST_F(MainViewModelTest, ToggleCommandsFlipThePanelsVisibility)
{
    // The log panel starts hidden, so the first toggle shows it.
    viewModel.ToggleLogCommand()->Execute();
    EXPECT_TRUE(set.logPanel.IsVisible());
    viewModel.ToggleConfigCommand()->Execute();
    EXPECT_TRUE(set.config.IsVisible());
    EXPECT_TRUE(set.logPanel.IsVisible()) << "the configuration overlay opens on top of the log";
    viewModel.ToggleLogCommand()->Execute();
    EXPECT_FALSE(set.logPanel.IsVisible());
    EXPECT_EQ(viewModel.ToggleLogCommand(), viewModel.ToggleLogCommand()) << "created once and kept";
}

TEST_F(MainViewModelTest, TheDevicePanelAskingToCloseClearsItsFlag)
{
    // The device panel's close request only clears the visibility flag that the shell binds to.
    viewModel.OnRequestClose();
    EXPECT_FALSE(viewModel.IsDevicePanelVisible());
}

} // namespace

#include "MainViewModelTest.moc"
