/*
 * Tests ServerLauncherViewModel built from the server entries in settings, using fake settings and
 * process services, plus one check on RobotPanelViewModel. Each configured entry becomes a
 * ServerItemViewModel that starts stopped, whatever running flag was stored. RunningCount follows
 * the items' running state and notifies on each change. LoadConfig rebuilds the list from the
 * current settings.
 */
#include "viewmodels/ServerLauncherViewModel.h"
#include "viewmodels/RobotPanelViewModel.h"

#include "support/RecordingLogService.h"
#include "support/launch/FakeHmdDeviceService.h"
#include "support/launch/FakeProcessLauncherService.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/FixedIdSource.h"
#include "support/launch/SignalCounter.h"

#include <gtest/gtest.h>

namespace {

// Builds a settings entry whose path and arguments derive from index and name. For example,
// Entry(1, "Logic") gives C:/servers/Logic.exe and "-port 7001".
ServerItemConfig Entry(int index, const char* name)
{
    ServerItemConfig entry;
    entry.Index = index;
    entry.Name = QString::fromLatin1(name);
    entry.Path = QStringLiteral("C:/servers/") + entry.Name + QStringLiteral(".exe");
    entry.Arguments = QStringLiteral("-port 700") + QString::number(index);
    entry.IsRunning = true; // the stored flag is not taken over
    return entry;
}

TEST(ServerLauncherViewModelTest, ListsTheConfiguredServersAsStopped)
{
    FakeSettingsService settings;
    FakeProcessLauncherService processes;
    settings.serverLauncherConfig.ServerItems = {Entry(1, "Logic"), Entry(2, "Bridge")};
    ServerLauncherViewModel launcher(settings, processes);

    ASSERT_EQ(launcher.Servers().size(), 2);
    const ServerItemViewModel* first = launcher.Servers().front();
    EXPECT_EQ(first->Name(), QStringLiteral("Logic"));
    EXPECT_EQ(first->Path(), QStringLiteral("C:/servers/Logic.exe"));
    EXPECT_EQ(first->Arguments(), QStringLiteral("-port 7001"));
    EXPECT_FALSE(first->IsRunning());
    EXPECT_EQ(first->StatusText(), QString::fromUtf8("未运行"));
    // A stopped item shows grey (128, 128, 128) on a fully transparent background.
    EXPECT_EQ(first->StatusColor(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(first->StatusBackground().alpha(), 0);
    EXPECT_EQ(first->ProcessInfo(), QStringLiteral(""));
    EXPECT_TRUE(first->CanStart());
    EXPECT_FALSE(first->CanStop());
    // Loading the list selects no server.
    EXPECT_EQ(launcher.SelectedServer(), nullptr);
    EXPECT_EQ(launcher.RunningCount(), 0);
}

TEST(ServerLauncherViewModelTest, RunningCountFollowsTheItems)
{
    FakeSettingsService settings;
    FakeProcessLauncherService processes;
    settings.serverLauncherConfig.ServerItems = {Entry(1, "A"), Entry(2, "B"), Entry(3, "C")};
    ServerLauncherViewModel launcher(settings, processes);
    // Counts RunningCountChanged emissions over the calls below.
    SignalCounter changed(&launcher, &ServerLauncherViewModel::RunningCountChanged);

    launcher.Servers()[0]->SetIsRunning(true);
    launcher.Servers()[2]->SetIsRunning(true);
    EXPECT_EQ(launcher.RunningCount(), 2);
    launcher.Servers()[2]->SetIsRunning(true); // no change, no notification
    launcher.Servers()[0]->SetIsRunning(false);
    EXPECT_EQ(launcher.RunningCount(), 1);
    // Three notifications: 0→1, 1→2 and 2→1. Setting item 2 to true again adds none.
    EXPECT_EQ(changed.count(), 3);
}

TEST(ServerLauncherViewModelTest, ReloadReplacesTheList)
{
    FakeSettingsService settings;
    FakeProcessLauncherService processes;
    settings.serverLauncherConfig.ServerItems = {Entry(1, "A")};
    ServerLauncherViewModel launcher(settings, processes);
    // A running item is dropped by the reload, and the count returns to 0 rather than keeping that
    // item.
    launcher.Servers()[0]->SetIsRunning(true);
    settings.serverLauncherConfig.ServerItems = {};
    launcher.LoadConfig();
    EXPECT_TRUE(launcher.Servers().isEmpty());
    EXPECT_EQ(launcher.RunningCount(), 0);
}

TEST(RobotPanelViewModelTest, DrawsOneIdWhenCreated)
{
    FakeHmdDeviceService hmd;
    FakeSettingsService settings;
    RecordingLogService log;
    FixedIdSource ids;
    RobotPanelViewModel robots(hmd, settings, log, ids);
    // The panel holds 501 and the source's next id is 502, so constructing the panel drew exactly
    // one id.
    EXPECT_EQ(robots.Id(), 501);
    EXPECT_EQ(ids.NextIntId(), 502);
}

} // namespace
