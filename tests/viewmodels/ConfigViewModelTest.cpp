#include "viewmodels/ConfigViewModel.h"
#include "QtPrinters.h"
#include "viewmodels/MainViewModel.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <optional>

namespace {

// The live record and what was asked of the store.
class FakeSettings final : public ISettingsService
{
public:
    FakeSettings() : setting(std::make_unique<ContentControlSetting>()) {}
    ContentControlSetting* Setting() override { return setting.get(); }
    void LoadSetting() override {}
    void SaveSetting() override
    {
        ++saves;
        if (setting) {
            saved = *setting;
        }
    }
    QString GetLocalIPAddress() override { return localIp; }
    bool IsVirtualAdapter(const NetworkAdapter&) const override { return false; }
    std::optional<ContentExportData> LoadContentConfig(const QString&) override { return std::nullopt; }
    ServerLauncherConfig GetServerLauncherConfig() override { return {}; }

    std::unique_ptr<ContentControlSetting> setting;
    std::optional<ContentControlSetting> saved;
    QString localIp = QStringLiteral("192.168.50.7");
    int saves = 0;
};

// Answers each dialog with the next scripted choice and records what it was given.
class FakeFilePicker final : public IFilePickerService
{
public:
    QCoro::Task<std::optional<QString>> PickMapFileAsync(QString currentPath) override
    {
        mapRequests.append(currentPath);
        co_return Next();
    }
    QCoro::Task<std::optional<QString>> PickExecutableFileAsync(QString currentPath) override
    {
        executableRequests.append(currentPath);
        co_return Next();
    }
    std::optional<QString> Next()
    {
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::optional<QString>> answers;
    QStringList mapRequests;
    QStringList executableRequests;
};

ContentControlSetting StoredSetting()
{
    ContentControlSetting s;
    s.ContentName = QStringLiteral("星际探险");
    s.LogicServerIP = QStringLiteral("10.0.0.2");
    s.LogicServerPort = 9300;
    s.BridgeServerIP = QStringLiteral("10.0.0.3");
    s.BridgeServerPort = 7800;
    s.ContentExecutablePath = QStringLiteral("D:\\Server\\GameServer.exe");
    s.ProcessName = QStringLiteral("GameServer");
    s.PackageName = QStringLiteral("com.venue.game");
    s.OriginX = 1.5f;
    s.OriginY = -2.25f;
    s.OriginRotation = 90.0f;
    s.GameLength = 12.0f;
    s.GameWidth = 8.5f;
    s.MapFilePath = QStringLiteral("MapData/hall.map");
    s.AvatarResourceName = QStringLiteral("avatar_a");
    s.AvatarSkinResourceName = QStringLiteral("skin_b");
    return s;
}

class ConfigViewModelTest : public ::testing::Test
{
protected:
    ConfigViewModelTest() { *m_settings.setting = StoredSetting(); }

    ConfigViewModel& ViewModel()
    {
        if (!m_viewModel) {
            m_viewModel = std::make_unique<ConfigViewModel>(m_settings, m_picker, [this] { ++m_mapReloads; });
        }
        return *m_viewModel;
    }
    void SaveWithPackage(const QString& name)
    {
        ViewModel().SetPackageName(name);
        ViewModel().Save();
    }

    FakeSettings m_settings;
    FakeFilePicker m_picker;
    int m_mapReloads = 0;
    std::unique_ptr<ConfigViewModel> m_viewModel;
};

TEST_F(ConfigViewModelTest, ConstructionLoadsEveryEditedSetting)
{
    const ConfigViewModel& vm = ViewModel();
    EXPECT_FALSE(vm.IsVisible());
    EXPECT_EQ(vm.ContentName(), QStringLiteral("星际探险"));
    EXPECT_EQ(vm.BridgeServerIP(), QStringLiteral("10.0.0.3"));
    EXPECT_EQ(vm.BridgeServerPort(), 7800);
    EXPECT_EQ(vm.LogicServerIP(), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(vm.LogicServerPort(), 9300);
    EXPECT_EQ(vm.GameLength(), 12.0f);
    EXPECT_EQ(vm.GameWidth(), 8.5f);
    EXPECT_EQ(vm.OriginX(), 1.5f);
    EXPECT_EQ(vm.OriginY(), -2.25f);
    EXPECT_EQ(vm.OriginRotation(), 90.0f);
    EXPECT_EQ(vm.MapFilePath(), QStringLiteral("MapData/hall.map"));
    EXPECT_EQ(vm.ContentPath(), QStringLiteral("D:\\Server\\GameServer.exe"));
    EXPECT_EQ(vm.ProcessName(), QStringLiteral("GameServer"));
    EXPECT_EQ(vm.PackageName(), QStringLiteral("com.venue.game"));
    EXPECT_FALSE(vm.IsPackageNameLocked());
    EXPECT_EQ(vm.AvatarResourceName(), QStringLiteral("avatar_a"));
    EXPECT_EQ(vm.AvatarSkinResourceName(), QStringLiteral("skin_b"));
    EXPECT_EQ(vm.PackageNameChangeCount(), 0);
}

TEST_F(ConfigViewModelTest, AbsentSettingsLeaveEmptyFieldsAndSaveOnlyCloses)
{
    m_settings.setting.reset();
    ConfigViewModel& vm = ViewModel();
    EXPECT_EQ(vm.BridgeServerIP(), QStringLiteral(""));
    EXPECT_FALSE(vm.BridgeServerIP().isNull());
    EXPECT_EQ(vm.BridgeServerPort(), 0);
    EXPECT_EQ(vm.GameLength(), 0.0f);
    vm.SetIsVisible(true);
    vm.SetBridgeServerIP(QStringLiteral("10.9.9.9"));
    vm.ResetIP();
    vm.Save();
    EXPECT_FALSE(vm.IsVisible());
    EXPECT_EQ(m_settings.saves, 0);
    EXPECT_EQ(m_mapReloads, 0);
}

// Every editable property: a new value is stored and notified once; the same
// value again notifies nothing. Written by name, as the view writes it.
struct PropertyCase
{
    const char* name;
    QVariant value;
    void (ConfigViewModel::*changed)();
};

class ConfigViewModelPropertyTest : public ConfigViewModelTest,
                                    public ::testing::WithParamInterface<PropertyCase>
{
};

TEST_P(ConfigViewModelPropertyTest, NotifiesOnlyOnARealChange)
{
    const PropertyCase& c = GetParam();
    ConfigViewModel& vm = ViewModel();
    int notifications = 0;
    QObject::connect(&vm, c.changed, &vm, [&] { ++notifications; });
    ASSERT_TRUE(vm.setProperty(c.name, c.value));
    EXPECT_EQ(vm.property(c.name), c.value);
    EXPECT_EQ(notifications, 1);
    ASSERT_TRUE(vm.setProperty(c.name, c.value));
    EXPECT_EQ(notifications, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Properties, ConfigViewModelPropertyTest,
    ::testing::Values(
        PropertyCase{"IsVisible", true, &ConfigViewModel::IsVisibleChanged},
        PropertyCase{"ContentName", QStringLiteral("新内容"), &ConfigViewModel::ContentNameChanged},
        PropertyCase{"BridgeServerIP", QStringLiteral("10.1.1.1"), &ConfigViewModel::BridgeServerIPChanged},
        PropertyCase{"BridgeServerPort", 65535, &ConfigViewModel::BridgeServerPortChanged},
        PropertyCase{"LogicServerIP", QStringLiteral("10.1.1.2"), &ConfigViewModel::LogicServerIPChanged},
        PropertyCase{"LogicServerPort", 1, &ConfigViewModel::LogicServerPortChanged},
        PropertyCase{"GameLength", 20.5f, &ConfigViewModel::GameLengthChanged},
        PropertyCase{"GameWidth", 0.25f, &ConfigViewModel::GameWidthChanged},
        PropertyCase{"OriginX", -3.5f, &ConfigViewModel::OriginXChanged},
        PropertyCase{"OriginY", 4.75f, &ConfigViewModel::OriginYChanged},
        PropertyCase{"OriginRotation", 359.5f, &ConfigViewModel::OriginRotationChanged},
        PropertyCase{"MapFilePath", QStringLiteral("C:\\maps\\a.obj"), &ConfigViewModel::MapFilePathChanged},
        PropertyCase{"ContentPath", QStringLiteral("server.exe"), &ConfigViewModel::ContentPathChanged},
        PropertyCase{"ProcessName", QStringLiteral("Server"), &ConfigViewModel::ProcessNameChanged},
        PropertyCase{"PackageName", QStringLiteral("com.venue.other"), &ConfigViewModel::PackageNameChanged},
        PropertyCase{"AvatarResourceName", QStringLiteral("hero"),
                     &ConfigViewModel::AvatarResourceNameChanged},
        PropertyCase{"AvatarSkinResourceName", QStringLiteral("red"),
                     &ConfigViewModel::AvatarSkinResourceNameChanged}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigViewModelTest, ANullTextBecomesAnEmptyText)
{
    m_settings.setting->ProcessName = QString(); // JSON null in the file
    ConfigViewModel& vm = ViewModel();
    vm.SetPackageName(QString());
    EXPECT_FALSE(vm.ProcessName().isNull());
    EXPECT_FALSE(vm.PackageName().isNull());
    EXPECT_EQ(vm.PackageName(), QStringLiteral(""));
}

TEST_F(ConfigViewModelTest, NaNCountsAsEqualToNaN)
{
    ConfigViewModel& vm = ViewModel();
    int notifications = 0;
    QObject::connect(&vm, &ConfigViewModel::OriginXChanged, &vm, [&] { ++notifications; });
    vm.SetOriginX(std::numeric_limits<float>::quiet_NaN());
    vm.SetOriginX(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(vm.OriginX()));
    EXPECT_EQ(notifications, 1);
}

struct PortCase
{
    int value;
    bool taken;
};

class ConfigViewModelPortTest : public ConfigViewModelTest, public ::testing::WithParamInterface<PortCase>
{
};

TEST_P(ConfigViewModelPortTest, OnlyPortsThatCanConnectAreTaken)
{
    ConfigViewModel& vm = ViewModel();
    const auto [value, taken] = GetParam();
    vm.SetBridgeServerPort(value);
    vm.SetLogicServerPort(value);
    EXPECT_EQ(vm.BridgeServerPort(), taken ? value : 7800);
    EXPECT_EQ(vm.LogicServerPort(), taken ? value : 9300);
}

INSTANTIATE_TEST_SUITE_P(Ports, ConfigViewModelPortTest,
                         ::testing::Values(PortCase{1, true}, PortCase{8080, true}, PortCase{65535, true},
                                           PortCase{0, false}, PortCase{-1, false}, PortCase{65536, false},
                                           PortCase{std::numeric_limits<int>::min(), false}));

TEST_F(ConfigViewModelTest, PortsOutsideTheRangeInTheFileAreStillShown)
{
    m_settings.setting->BridgeServerPort = 0;
    m_settings.setting->LogicServerPort = 70000;
    EXPECT_EQ(ViewModel().BridgeServerPort(), 0);
    EXPECT_EQ(ViewModel().LogicServerPort(), 70000);
}

TEST_F(ConfigViewModelTest, SaveCopiesTheEditsWritesTheFileRedrawsTheMapAndCloses)
{
    ConfigViewModel& vm = ViewModel();
    vm.SetIsVisible(true);
    vm.SetContentName(QStringLiteral("not saved"));
    vm.SetBridgeServerIP(QStringLiteral("192.168.1.9"));
    vm.SetBridgeServerPort(7900);
    vm.SetLogicServerIP(QStringLiteral("192.168.1.10"));
    vm.SetLogicServerPort(9400);
    vm.SetGameLength(15.5f);
    vm.SetGameWidth(7.0f);
    vm.SetOriginX(-1.25f);
    vm.SetOriginY(0.5f);
    vm.SetOriginRotation(359.5f);
    vm.SetMapFilePath(QStringLiteral("MapData/new.obj"));
    vm.SetContentPath(QStringLiteral("/opt/server/GameServer"));
    vm.SetProcessName(QStringLiteral("GameServer2"));
    vm.SetPackageName(QStringLiteral("com.venue.next"));
    vm.SetAvatarResourceName(QStringLiteral("avatar_c"));
    vm.SetAvatarSkinResourceName(QStringLiteral("skin_d"));

    vm.SaveCommand()->Execute();

    ContentControlSetting expected = StoredSetting();
    expected.BridgeServerIP = QStringLiteral("192.168.1.9");
    expected.BridgeServerPort = 7900;
    expected.LogicServerIP = QStringLiteral("192.168.1.10");
    expected.LogicServerPort = 9400;
    expected.GameLength = 15.5f;
    expected.GameWidth = 7.0f;
    expected.OriginX = -1.25f;
    expected.OriginY = 0.5f;
    expected.OriginRotation = 359.5f;
    expected.MapFilePath = QStringLiteral("MapData/new.obj");
    expected.ContentExecutablePath = QStringLiteral("/opt/server/GameServer");
    expected.ProcessName = QStringLiteral("GameServer2");
    expected.PackageName = QStringLiteral("com.venue.next");
    expected.AvatarResourceName = QStringLiteral("avatar_c");
    expected.AvatarSkinResourceName = QStringLiteral("skin_d");
    EXPECT_TRUE(*m_settings.setting == expected);
    ASSERT_EQ(m_settings.saves, 1);
    EXPECT_TRUE(*m_settings.saved == expected);
    EXPECT_EQ(m_mapReloads, 1);
    EXPECT_FALSE(vm.IsVisible());
}

TEST_F(ConfigViewModelTest, SaveWithoutALiveMapStillSaves)
{
    ConfigViewModel vm(m_settings, m_picker, {});
    vm.Save();
    EXPECT_EQ(m_settings.saves, 1);
}

TEST_F(ConfigViewModelTest, CloseKeepsUnsavedEditsAndLeavesTheSettingsAlone)
{
    ConfigViewModel& vm = ViewModel();
    vm.SetIsVisible(true);
    vm.SetBridgeServerPort(7999);
    vm.SetPackageName(QStringLiteral("com.unsaved"));
    vm.CloseCommand()->Execute();
    EXPECT_FALSE(vm.IsVisible());
    EXPECT_EQ(vm.BridgeServerPort(), 7999);
    EXPECT_EQ(vm.PackageName(), QStringLiteral("com.unsaved"));
    EXPECT_TRUE(*m_settings.setting == StoredSetting());
    EXPECT_EQ(m_settings.saves, 0);
    EXPECT_EQ(m_mapReloads, 0);
}

TEST_F(ConfigViewModelTest, ResetIPAppliesTheLocalAddressToTheLiveSettingsOnly)
{
    ConfigViewModel& vm = ViewModel();
    vm.SetIsVisible(true);
    vm.SetBridgeServerPort(7999);
    vm.ResetIPCommand()->Execute();
    vm.CloseCommand()->Execute();
    EXPECT_EQ(vm.BridgeServerIP(), QStringLiteral("192.168.50.7"));
    EXPECT_EQ(vm.LogicServerIP(), QStringLiteral("192.168.50.7"));
    EXPECT_EQ(m_settings.setting->BridgeServerIP, QStringLiteral("192.168.50.7"));
    EXPECT_EQ(m_settings.setting->LogicServerIP, QStringLiteral("192.168.50.7"));
    EXPECT_EQ(m_settings.setting->BridgeServerPort, 7800);
    EXPECT_EQ(m_settings.saves, 0);
}

TEST_F(ConfigViewModelTest, ApplyRuntimeServerIpCopiesBothAddresses)
{
    ConfigViewModel& vm = ViewModel();
    vm.SetBridgeServerIP(QStringLiteral("172.16.0.1"));
    vm.SetLogicServerIP(QStringLiteral("172.16.0.2"));
    vm.ApplyRuntimeServerIp();
    EXPECT_EQ(m_settings.setting->BridgeServerIP, QStringLiteral("172.16.0.1"));
    EXPECT_EQ(m_settings.setting->LogicServerIP, QStringLiteral("172.16.0.2"));
    EXPECT_EQ(m_settings.saves, 0);
}

TEST_F(ConfigViewModelTest, SavingTheSamePackageNameDoesNotCountButALetterCaseChangeDoes)
{
    SaveWithPackage(QStringLiteral("com.venue.game"));
    SaveWithPackage(QStringLiteral("com.venue.game"));
    EXPECT_EQ(ViewModel().PackageNameChangeCount(), 0);
    SaveWithPackage(QStringLiteral("com.Venue.game"));
    EXPECT_EQ(ViewModel().PackageNameChangeCount(), 1);
    SaveWithPackage(QStringLiteral("com.Venue.game"));
    EXPECT_EQ(ViewModel().PackageNameChangeCount(), 1);
}

TEST_F(ConfigViewModelTest, TheTenthChangeLocksThePackageNameAtTheNextRefreshNotAtSave)
{
    ConfigViewModel& vm = ViewModel();
    for (int i = 1; i <= 9; ++i) {
        SaveWithPackage(QStringLiteral("com.venue.v%1").arg(i));
        vm.RefreshPackageNameLock();
        EXPECT_FALSE(vm.IsPackageNameLocked()) << "after change " << i;
    }
    int lockNotifications = 0;
    QObject::connect(&vm, &ConfigViewModel::IsPackageNameLockedChanged, &vm, [&] { ++lockNotifications; });
    SaveWithPackage(QStringLiteral("com.venue.v10"));
    EXPECT_EQ(vm.PackageNameChangeCount(), 10);
    EXPECT_FALSE(vm.IsPackageNameLocked());
    vm.RefreshPackageNameLock();
    EXPECT_TRUE(vm.IsPackageNameLocked());
    EXPECT_EQ(lockNotifications, 1);
    SaveWithPackage(QStringLiteral("com.venue.v11"));
    SaveWithPackage(QStringLiteral("com.venue.v12"));
    EXPECT_EQ(vm.PackageNameChangeCount(), 10);
    EXPECT_EQ(m_settings.setting->PackageName, QStringLiteral("com.venue.v12"));
    vm.RefreshPackageNameLock();
    EXPECT_TRUE(vm.IsPackageNameLocked());
}

TEST_F(ConfigViewModelTest, TheShellRefreshesTheLockAfterASuccessfulStart)
{
    ConfigViewModel& vm = ViewModel();
    for (int i = 1; i <= 10; ++i) {
        SaveWithPackage(QStringLiteral("com.venue.v%1").arg(i));
    }
    MainViewModel::Panels panels;
    panels.config = &vm;
    MainViewModel shell(panels);
    shell.OnGameStartedSuccessfully();
    EXPECT_FALSE(vm.IsPackageNameLocked()); // posted to the UI thread, not run inline
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(vm.IsPackageNameLocked());

    // A new console run starts counting afresh.
    ConfigViewModel restarted(m_settings, m_picker, {});
    EXPECT_FALSE(restarted.IsPackageNameLocked());
    EXPECT_EQ(restarted.PackageNameChangeCount(), 0);
}

struct BrowseCase
{
    const char* name;
    std::optional<QString> answer;
    bool taken;
};

class ConfigViewModelBrowseTest : public ConfigViewModelTest, public ::testing::WithParamInterface<BrowseCase>
{
};

TEST_P(ConfigViewModelBrowseTest, MapFileTakesOnlyAChosenPath)
{
    const BrowseCase& c = GetParam();
    ConfigViewModel& vm = ViewModel();
    m_picker.answers = {c.answer};
    vm.BrowseMapFileCommand()->Execute();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_picker.mapRequests, QStringList{QStringLiteral("MapData/hall.map")});
    EXPECT_EQ(vm.MapFilePath(), c.taken ? *c.answer : QStringLiteral("MapData/hall.map"));
    EXPECT_TRUE(vm.BrowseMapFileCommand()->CanExecute());
}

TEST_P(ConfigViewModelBrowseTest, ContentPathTakesOnlyAChosenPath)
{
    const BrowseCase& c = GetParam();
    ConfigViewModel& vm = ViewModel();
    m_picker.answers = {c.answer};
    vm.BrowseContentPathCommand()->Execute();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_picker.executableRequests, QStringList{QStringLiteral("D:\\Server\\GameServer.exe")});
    EXPECT_EQ(vm.ContentPath(), c.taken ? *c.answer : QStringLiteral("D:\\Server\\GameServer.exe"));
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfigViewModelBrowseTest,
                         ::testing::Values(BrowseCase{"Chosen", QStringLiteral("/venue/maps/hall 2.obj"),
                                                      true},
                                           BrowseCase{"Cancelled", std::nullopt, false},
                                           BrowseCase{"Empty", QStringLiteral(""), false},
                                           BrowseCase{"Blank", QStringLiteral("  \t"), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigViewModelTest, CommandsAreCreatedOnceAndKept)
{
    ConfigViewModel& vm = ViewModel();
    EXPECT_EQ(vm.ResetIPCommand(), vm.ResetIPCommand());
    EXPECT_EQ(vm.BrowseMapFileCommand(), vm.BrowseMapFileCommand());
    EXPECT_EQ(vm.BrowseContentPathCommand(), vm.BrowseContentPathCommand());
    EXPECT_EQ(vm.SaveCommand(), vm.SaveCommand());
    EXPECT_EQ(vm.CloseCommand(), vm.CloseCommand());
    EXPECT_NE(vm.SaveCommand(), vm.CloseCommand());
}

} // namespace
