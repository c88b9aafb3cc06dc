/*
 * Tests ConfigViewModel against FakeSettings, an in-memory settings service that holds the live
 * record, counts SaveSetting calls and keeps a copy only when the set result reports success. The
 * fixture fills that record from StoredSetting and builds the view model lazily in ViewModel(), so
 * a test can first change the record, the program folder or the alert sink. The cases cover
 * loading, change notifications, port and number checks through the field view models, Save and
 * Close, the package-name change lock the shell refreshes, dialog start folders, and how a failed
 * save is reported.
 */
#include "viewmodels/ConfigViewModel.h"
#include "flows/IAlertSink.h"
#include "support/QtPrinters.h"
#include "viewmodels/MainViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

// The live record and what was asked of the store.
class FakeSettings final : public ISettingsService
{
public:
    // Starts with a default record, which the fixture overwrites; a test may reset it to null to
    // model absent settings.
    FakeSettings() : setting(std::make_unique<ContentControlSetting>()) {}
    ContentControlSetting* Setting() override { return setting.get(); }
    void LoadSetting() override {}
    // Counts every call. It copies the record only when saveResult reports success and a record
    // exists, so saved shows what a successful write would have held at the moment of the call.
    SettingSaveResult SaveSetting() override
    {
        ++saves;
        if (saveResult.Saved && setting) {
            saved = *setting;
        }
        return saveResult;
    }
    // The address ResetIP is expected to copy into both address fields.
    QString GetLocalIPAddress() override { return localIp; }
    bool IsVirtualAdapter(const NetworkAdapter&) const override { return false; }
    std::optional<ContentExportData> LoadContentConfig(const QString&) override { return std::nullopt; }
    ServerLauncherConfig GetServerLauncherConfig() override { return {}; }

    std::unique_ptr<ContentControlSetting> setting;
    // Empty until a save succeeds; afterwards it holds the record as it stood at that call.
    std::optional<ContentControlSetting> saved;
    QString localIp = QStringLiteral("192.168.50.7");
    int saves = 0;
    // The default-constructed result counts as success, as the failure test relies on when it
    // assigns SettingSaveResult{} back.
    SettingSaveResult saveResult;
};

class RecordingAlertSink final : public IAlertSink
{
public:
    // Keeps every alert in order, so tests can count them and inspect the first.
    void Raise(const Alert& alert) override { alerts.push_back(alert); }
    std::vector<Alert> alerts;
};

// The displayed fields get values that differ from a default-constructed record, so a field that
// was never loaded or never copied shows up in an equality check.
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
    // Fills the fake's record before any view model exists; ViewModel() reads it only on first
    // use.
    ConfigViewModelTest() { *m_settings.setting = StoredSetting(); }

    // Built on first call, so a test can first change m_settings, m_programFolder or m_alertSink.
    // Later calls return the same object, and the callback counts map reloads.
    ConfigViewModel& ViewModel()
    {
        if (!m_viewModel) {
            m_viewModel = std::make_unique<ConfigViewModel>(
                m_settings, m_programFolder, [this] { ++m_mapReloads; }, m_alertSink);
        }
        return *m_viewModel;
    }
    // One change attempt towards the package-name lock. Whether it counts depends on the name
    // differing from the one stored when it is saved.
    void SaveWithPackage(const QString& name)
    {
        ViewModel().SetPackageName(name);
        ViewModel().Save();
    }

    FakeSettings m_settings;
    QString m_programFolder;
    // Null means the view model gets no sink; the failure test points it at m_alerts before the
    // first ViewModel() call.
    IAlertSink* m_alertSink = nullptr;
    RecordingAlertSink m_alerts;
    int m_mapReloads = 0;
    // Declared last, so it is destroyed first, before the fake settings and sink it holds
    // references to.
    std::unique_ptr<ConfigViewModel> m_viewModel;
};

TEST_F(ConfigViewModelTest, ConstructionLoadsEveryEditedSetting)
{
    ConfigViewModel& vm = ViewModel();
    // The panel starts hidden whatever was loaded.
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
    vm.RefreshPackageNameLock();
    EXPECT_FALSE(vm.IsPackageNameLocked()) << "loading the settings is no change";
}

TEST_F(ConfigViewModelTest, AbsentSettingsLeaveEmptyFieldsAndSaveOnlyCloses)
{
    // With no record, the fields show empty non-null text and zeros. Edits, ResetIP and Save must
    // not reach the store; Save still hides the panel but triggers no write and no map reload.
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
    // The notify signal as a member-function pointer, so QObject::connect counts emissions for
    // this one property.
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
    // Written by name through the Qt property system; ASSERT stops the case if the name is not a
    // writable declared property.
    ASSERT_TRUE(vm.setProperty(c.name, c.value));
    EXPECT_EQ(vm.property(c.name), c.value);
    EXPECT_EQ(notifications, 1);
    // Writing the equal value again must emit nothing.
    ASSERT_TRUE(vm.setProperty(c.name, c.value));
    EXPECT_EQ(notifications, 1);
}

// Each value differs from what StoredSetting loads, so the first write is a real change; for
// example, BridgeServerPort goes from 7800 to 65535 and IsVisible from false to true.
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
    // A null QString in the record, as a JSON null would load, and a null passed to a setter must
    // both come out as empty but non-null text.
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
    // Plain float comparison treats NaN as unequal to itself and would notify twice. The view
    // model must treat two NaNs as equal, so only the first write emits.
    vm.SetOriginX(std::numeric_limits<float>::quiet_NaN());
    vm.SetOriginX(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(vm.OriginX()));
    EXPECT_EQ(notifications, 1);
}

struct PortCase
{
    int value;
    // Whether both port setters accept the value.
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
    // A refused value leaves the loaded ports 7800 and 9300 in place.
    EXPECT_EQ(vm.BridgeServerPort(), taken ? value : 7800);
    EXPECT_EQ(vm.LogicServerPort(), taken ? value : 9300);
}

// Both edges of the accepted range 1..65535: 1 and 65535 are accepted, 0 and 65536 refused, plus
// -1 and the lowest int.
INSTANTIATE_TEST_SUITE_P(Ports, ConfigViewModelPortTest,
                         ::testing::Values(PortCase{1, true}, PortCase{8080, true}, PortCase{65535, true},
                                           PortCase{0, false}, PortCase{-1, false}, PortCase{65536, false},
                                           PortCase{std::numeric_limits<int>::min(), false}));

TEST_F(ConfigViewModelTest, PortsOutsideTheRangeInTheFileAreStillShown)
{
    // The setters' range check does not apply on load; out-of-range stored ports are shown as they
    // are, and a later test shows they block the save.
    m_settings.setting->BridgeServerPort = 0;
    m_settings.setting->LogicServerPort = 70000;
    EXPECT_EQ(ViewModel().BridgeServerPort(), 0);
    EXPECT_EQ(ViewModel().LogicServerPort(), 70000);
}

TEST_F(ConfigViewModelTest, SaveCopiesTheEditsWritesTheFileRedrawsTheMapAndCloses)
{
    ConfigViewModel& vm = ViewModel();
    vm.SetIsVisible(true);
    // ContentName is edited but left out of expected, so Save must not copy it into the record.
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

    // Going through SaveCommand must behave the same as calling Save.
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
    // The live record is updated in place. The fake's saved copy equals it too, which shows the
    // edits were copied before SaveSetting ran.
    EXPECT_TRUE(*m_settings.setting == expected);
    ASSERT_EQ(m_settings.saves, 1);
    EXPECT_TRUE(*m_settings.saved == expected);
    // Exactly one map reload per successful save, and the panel closes.
    EXPECT_EQ(m_mapReloads, 1);
    EXPECT_FALSE(vm.IsVisible());
}

TEST_F(ConfigViewModelTest, SaveWithoutALiveMapStillSaves)
{
    // Built directly with an empty callback instead of through ViewModel(), so there is no
    // map-reload function; Save must still write once.
    ConfigViewModel vm(m_settings, QString(), {});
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
    // Close neither copies nor saves: the record still equals StoredSetting.
    EXPECT_TRUE(*m_settings.setting == StoredSetting());
    EXPECT_EQ(m_settings.saves, 0);
    EXPECT_EQ(m_mapReloads, 0);
}

TEST_F(ConfigViewModelTest, ResetIPAppliesTheLocalAddressToTheLiveSettingsOnly)
{
    ConfigViewModel& vm = ViewModel();
    vm.SetIsVisible(true);
    vm.SetBridgeServerPort(7999);
    // ResetIP writes the local address both into the view model and straight into the live record,
    // without saving. The unsaved port edit stays out of the record, and the later Close does not
    // undo the addresses.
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
    // Copies the two addresses the view model holds into the live record; nothing is saved.
    vm.ApplyRuntimeServerIp();
    EXPECT_EQ(m_settings.setting->BridgeServerIP, QStringLiteral("172.16.0.1"));
    EXPECT_EQ(m_settings.setting->LogicServerIP, QStringLiteral("172.16.0.2"));
    EXPECT_EQ(m_settings.saves, 0);
}

// Seen through the lock, which the tenth change brings.
TEST_F(ConfigViewModelTest, SavingTheSamePackageNameDoesNotCountButALetterCaseChangeDoes)
{
    ConfigViewModel& vm = ViewModel();
    // The first save repeats the stored name and the second repeats it again; neither counts as a
    // change.
    SaveWithPackage(QStringLiteral("com.venue.game")); // as stored
    SaveWithPackage(QStringLiteral("com.venue.game"));
    // v1 through v8 are eight changes; saving v8 a second time adds none.
    for (int i = 1; i <= 8; ++i) {
        SaveWithPackage(QStringLiteral("com.venue.v%1").arg(i));
    }
    SaveWithPackage(QStringLiteral("com.venue.v8"));
    vm.RefreshPackageNameLock();
    EXPECT_FALSE(vm.IsPackageNameLocked()) << "eight changes; saving the same name twice is none";

    // V8 differs from v8 only in letter case and counts as the ninth change; the repeat right
    // after does not.
    SaveWithPackage(QStringLiteral("com.venue.V8"));
    SaveWithPackage(QStringLiteral("com.venue.V8"));
    vm.RefreshPackageNameLock();
    EXPECT_FALSE(vm.IsPackageNameLocked()) << "nine changes";

    SaveWithPackage(QStringLiteral("com.venue.v8"));
    vm.RefreshPackageNameLock();
    EXPECT_TRUE(vm.IsPackageNameLocked()) << "the letter case change is the tenth";
}

TEST_F(ConfigViewModelTest, TheTenthChangeLocksThePackageNameAtTheNextRefreshNotAtSave)
{
    ConfigViewModel& vm = ViewModel();
    // Nine changes with a refresh after each: the lock stays open throughout.
    for (int i = 1; i <= 9; ++i) {
        SaveWithPackage(QStringLiteral("com.venue.v%1").arg(i));
        vm.RefreshPackageNameLock();
        EXPECT_FALSE(vm.IsPackageNameLocked()) << "after change " << i;
    }
    int lockNotifications = 0;
    QObject::connect(&vm, &ConfigViewModel::IsPackageNameLockedChanged, &vm, [&] { ++lockNotifications; });
    // The tenth change. Save alone does not lock; the next RefreshPackageNameLock does, and it
    // emits the lock signal exactly once.
    SaveWithPackage(QStringLiteral("com.venue.v10"));
    EXPECT_FALSE(vm.IsPackageNameLocked());
    vm.RefreshPackageNameLock();
    EXPECT_TRUE(vm.IsPackageNameLocked());
    EXPECT_EQ(lockNotifications, 1);
    // Saves after the lock still write the new name into the record, and a further refresh keeps
    // it locked.
    SaveWithPackage(QStringLiteral("com.venue.v11"));
    SaveWithPackage(QStringLiteral("com.venue.v12"));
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
    // A shell holding only the config panel. Its start callback posts the refresh, so the lock
    // appears only once posted events are delivered.
    MainViewModel shell(panels);
    shell.OnGameStartedSuccessfully();
    EXPECT_FALSE(vm.IsPackageNameLocked()); // posted to the UI thread, not run inline
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(vm.IsPackageNameLocked());

    // A new console run starts counting afresh.
    ConfigViewModel restarted(m_settings, QString(), {});
    EXPECT_FALSE(restarted.IsPackageNameLocked());
    restarted.RefreshPackageNameLock();
    EXPECT_FALSE(restarted.IsPackageNameLocked());
}

// "选择" asks the view for the dialog, starting beside the current file.
class ConfigViewModelBrowseTest : public ConfigViewModelTest
{
protected:
    // Runs before the test body, and so before ViewModel() reads m_programFolder. It points the
    // program folder at a temporary directory holding hall.obj and MapData/hall.map, so the stored
    // relative map path resolves to a real file.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_programFolder = m_dir.path();
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("MapData")));
        // Each file is created empty and closed when f leaves scope; only its existence matters.
        for (const char* file : {"hall.obj", "MapData/hall.map"}) {
            QFile f(m_dir.filePath(QString::fromLatin1(file)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QTemporaryDir m_dir;
};

TEST_F(ConfigViewModelBrowseTest, TheMapDialogStartsInTheCurrentMapsFolder)
{
    ConfigViewModel& vm = ViewModel();
    QList<QUrl> requested;
    QObject::connect(&vm, &ConfigViewModel::mapFileDialogRequested, &vm,
                     [&](const QUrl& folder) { requested.append(folder); });
    // The stored MapData/hall.map resolves against the program folder, and the dialog is asked to
    // start in its folder, MapData.
    vm.BrowseMapFileCommand()->Execute();
    EXPECT_EQ(requested, QList<QUrl>{QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("MapData")))});
    // The command stays executable after use.
    EXPECT_TRUE(vm.BrowseMapFileCommand()->CanExecute());
}

TEST_F(ConfigViewModelBrowseTest, TheExecutableDialogWithoutAnExistingFolderStartsWhereTheDialogLikes)
{
    ConfigViewModel& vm = ViewModel(); // D:\Server\GameServer.exe exists nowhere here
    QList<QUrl> requested;
    QObject::connect(&vm, &ConfigViewModel::contentPathDialogRequested, &vm,
                     [&](const QUrl& folder) { requested.append(folder); });
    // The first request carries an empty QUrl, because the stored path's folder does not exist;
    // the second resolves the bare name to the program folder.
    vm.BrowseContentPathCommand()->Execute();
    vm.SetContentPath(QStringLiteral("hall.obj")); // a bare file name that exists beside the program
    vm.BrowseContentPathCommand()->Execute();
    EXPECT_EQ(requested, (QList<QUrl>{QUrl(), QUrl::fromLocalFile(m_dir.path())}));
}

TEST_F(ConfigViewModelBrowseTest, TheStartFolderMustBeAnExistingFolder)
{
    ConfigViewModel& vm = ViewModel();
    EXPECT_EQ(vm.StartFolderFor(QStringLiteral("hall.obj")), QUrl::fromLocalFile(m_dir.path()));
    // A missing file resolves to the path itself, which is not an existing folder, so the start
    // folder is empty.
    EXPECT_EQ(vm.StartFolderFor(QStringLiteral("MapData/gone.map")), QUrl());
    EXPECT_EQ(vm.StartFolderFor(QString()), QUrl());
}

struct FolderCase
{
    const char* name;
    // nullopt in expected means no folder may be returned.
    const char* path; // "@" stands for the program folder
    std::optional<const char*> expected;
};

class ResolveFolderPathTest : public ConfigViewModelBrowseTest,
                              public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(ResolveFolderPathTest, ResolvesAgainstTheProgramFolder)
{
    const FolderCase& c = GetParam();
    QString path = QString::fromUtf8(c.path);
    path.replace(QLatin1Char('@'), m_dir.path());
    // Static, with the program folder passed in explicitly, so it needs no view model.
    const std::optional<QString> folder = ConfigViewModel::ResolveFolderPath(path, m_dir.path());
    if (!c.expected) {
        EXPECT_FALSE(folder.has_value());
        return;
    }
    QString expected = QString::fromUtf8(*c.expected);
    expected.replace(QLatin1Char('@'), m_dir.path());
    ASSERT_TRUE(folder.has_value());
    // The expected text goes through cleanPath, so separators and the @ substitution compare in
    // normal form.
    EXPECT_EQ(*folder, QDir::cleanPath(expected));
}

// Empty or blank text gives nothing. A relative path is joined to the program folder; an existing
// file yields its folder and an existing folder itself. A missing path comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveFolderPathTest,
    ::testing::Values(FolderCase{"Empty", "", std::nullopt}, FolderCase{"Blank", "  \t", std::nullopt},
                      FolderCase{"BareFileName", "hall.obj", "@"},
                      FolderCase{"RelativeFile", "MapData/hall.map", "@/MapData"},
                      FolderCase{"RelativeFolder", "MapData", "@/MapData"},
                      FolderCase{"AbsoluteFile", "@/MapData/hall.map", "@/MapData"},
                      FolderCase{"AbsoluteFolder", "@/MapData", "@/MapData"},
                      FolderCase{"MissingFileIsThePathItself", "@/MapData/gone.map", "@/MapData/gone.map"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the dialog hands back: only a chosen local file changes the field.
struct ChoiceCase
{
    const char* name;
    QUrl file;
    // nullopt means the field must keep its loaded value.
    std::optional<QString> taken;
};

class ConfigViewModelChoiceTest : public ConfigViewModelTest, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(ConfigViewModelChoiceTest, MapFileTakesOnlyAChosenPath)
{
    const ChoiceCase& c = GetParam();
    ConfigViewModel& vm = ViewModel();
    vm.ChooseMapFile(c.file);
    // value_or falls back to the loaded map path, so a refused choice must leave the field
    // untouched.
    EXPECT_EQ(vm.MapFilePath(), c.taken.value_or(QStringLiteral("MapData/hall.map")));
}

TEST_P(ConfigViewModelChoiceTest, ContentPathTakesOnlyAChosenPath)
{
    const ChoiceCase& c = GetParam();
    ConfigViewModel& vm = ViewModel();
    vm.ChooseContentPath(c.file);
    EXPECT_EQ(vm.ContentPath(), c.taken.value_or(QStringLiteral("D:\\Server\\GameServer.exe")));
}

// Only a non-blank local file is taken. The space in hall 2.obj must survive the URL-to-path
// conversion, while an empty, blank or web URL is ignored.
INSTANTIATE_TEST_SUITE_P(
    Choices, ConfigViewModelChoiceTest,
    ::testing::Values(ChoiceCase{"Chosen", QUrl::fromLocalFile(QStringLiteral("/venue/maps/hall 2.obj")),
                                 QStringLiteral("/venue/maps/hall 2.obj")},
                      ChoiceCase{"Empty", QUrl(), std::nullopt},
                      ChoiceCase{"Blank", QUrl::fromLocalFile(QStringLiteral("  \t")), std::nullopt},
                      ChoiceCase{"NotALocalFile", QUrl(QStringLiteral("https://maps.example/hall.obj")),
                                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigViewModelTest, FiltersOfferMapsAndExecutables)
{
    // Exact text and order are checked, since the first entry is the filter the dialog starts on.
    EXPECT_EQ(ConfigViewModel::MapFileFilters(),
              (QStringList{QStringLiteral("地图文件 (*.obj *.map)"), QStringLiteral("所有文件 (*)")}));
#if defined(Q_OS_WIN)
    EXPECT_EQ(ConfigViewModel::ExecutableFilters(), QStringList{QStringLiteral("应用程序 (*.exe)")});
#else
    // Linux executables have no extension: the dialog starts on every file
    // (the first filter), and "*.exe" stays offered.
    EXPECT_EQ(ConfigViewModel::ExecutableFilters(),
              (QStringList{QStringLiteral("所有文件 (*)"), QStringLiteral("应用程序 (*.exe)")}));
#endif
}

TEST_F(ConfigViewModelTest, CommandsAreCreatedOnceAndKept)
{
    ConfigViewModel& vm = ViewModel();
    // Each accessor returns the same object on every call; Save and Close are separate objects.
    EXPECT_EQ(vm.ResetIPCommand(), vm.ResetIPCommand());
    EXPECT_EQ(vm.BrowseMapFileCommand(), vm.BrowseMapFileCommand());
    EXPECT_EQ(vm.BrowseContentPathCommand(), vm.BrowseContentPathCommand());
    EXPECT_EQ(vm.SaveCommand(), vm.SaveCommand());
    EXPECT_EQ(vm.CloseCommand(), vm.CloseCommand());
    EXPECT_NE(vm.SaveCommand(), vm.CloseCommand());
}

// A number typed into a box: storable ones reach the property at once; any
// other is marked where it was typed, never reaches the property, and keeps
// the panel from saving.
struct TypedNumberCase
{
    const char* name;
    // A const accessor for one number box, called through the pointer so each case can pick its
    // box.
    NumberFieldViewModel* (ConfigViewModel::*field)() const;
    const char* typed;
    bool storable;
    // Reads the property after typing, widened to double, so int ports and float sizes share one
    // expected column.
    std::function<double(const ConfigViewModel&)> value;
    // The typed number if storable, otherwise the loaded value, for example 7800 for the refused
    // "65536".
    double expected; // the property afterwards
};

class ConfigViewModelTypedNumberTest : public ConfigViewModelTest,
                                       public ::testing::WithParamInterface<TypedNumberCase>
{
};

TEST_P(ConfigViewModelTypedNumberTest, OnlyAStorableNumberReachesThePropertyAndTheFile)
{
    const TypedNumberCase& c = GetParam();
    ConfigViewModel& vm = ViewModel();
    vm.SetIsVisible(true);
    NumberFieldViewModel* field = (vm.*c.field)();
    // Edit stands for typing into the box; a storable result reaches the property at once, before
    // any Save.
    field->Edit(QString::fromUtf8(c.typed));
    EXPECT_EQ(field->Text(), QString::fromUtf8(c.typed)) << "the box keeps what was typed";
    EXPECT_EQ(field->IsValid(), c.storable);
    EXPECT_EQ(field->Error().isEmpty(), c.storable);
    EXPECT_EQ(c.value(vm), c.expected);

    // A storable number saves once, closes the panel and leaves no error.
    vm.Save();
    if (c.storable) {
        EXPECT_FALSE(vm.IsVisible());
        EXPECT_EQ(m_settings.saves, 1);
        EXPECT_TRUE(vm.SaveError().isEmpty());
        return;
    }
    EXPECT_TRUE(vm.IsVisible()) << "the panel stays open";
    EXPECT_EQ(m_settings.saves, 0) << "nothing is written";
    EXPECT_TRUE(*m_settings.setting == StoredSetting()) << "nothing is copied";
    // The refusal shows only in SaveError and on the field, never as an alert.
    EXPECT_FALSE(vm.SaveError().isEmpty());
    EXPECT_TRUE(m_alerts.alerts.empty()) << "a refused number is said where it was typed";

    // Corrected, the refusal is over and the save goes through.
    field->Edit(QStringLiteral("8"));
    EXPECT_TRUE(vm.SaveError().isEmpty());
    vm.Save();
    EXPECT_FALSE(vm.IsVisible());
    EXPECT_EQ(m_settings.saves, 1);
}

// Forty digits of 9, about 1e40, is far beyond the float range, whose limit is about 3.4e38.
const QByteArray kFortyNines(40, '9');

// 3.5e38 lies just above the float limit; "inf" and a lone minus sign are refused; -0.25 shows
// that a negative rotation is storable.
INSTANTIATE_TEST_SUITE_P(
    Typed, ConfigViewModelTypedNumberTest,
    ::testing::Values(TypedNumberCase{"Port", &ConfigViewModel::BridgeServerPortField, "7801", true,
                                      [](const ConfigViewModel& vm) { return vm.BridgeServerPort(); }, 7801},
                      TypedNumberCase{"HighestPort", &ConfigViewModel::LogicServerPortField, "65535", true,
                                      [](const ConfigViewModel& vm) { return vm.LogicServerPort(); }, 65535},
                      TypedNumberCase{"PortAboveTheRange", &ConfigViewModel::BridgeServerPortField, "65536",
                                      false, [](const ConfigViewModel& vm) { return vm.BridgeServerPort(); },
                                      7800},
                      TypedNumberCase{"PortZero", &ConfigViewModel::LogicServerPortField, "0", false,
                                      [](const ConfigViewModel& vm) { return vm.LogicServerPort(); }, 9300},
                      TypedNumberCase{"EmptyPort", &ConfigViewModel::BridgeServerPortField, "", false,
                                      [](const ConfigViewModel& vm) { return vm.BridgeServerPort(); }, 7800},
                      TypedNumberCase{"Length", &ConfigViewModel::GameLengthField, "15.5", true,
                                      [](const ConfigViewModel& vm) { return vm.GameLength(); }, 15.5},
                      TypedNumberCase{"FortyNines", &ConfigViewModel::GameLengthField,
                                      kFortyNines.constData(), false,
                                      [](const ConfigViewModel& vm) { return vm.GameLength(); }, 12.0},
                      TypedNumberCase{"WidthBeyondAFloat", &ConfigViewModel::GameWidthField, "3.5e38", false,
                                      [](const ConfigViewModel& vm) { return vm.GameWidth(); }, 8.5},
                      TypedNumberCase{"Infinity", &ConfigViewModel::OriginXField, "inf", false,
                                      [](const ConfigViewModel& vm) { return vm.OriginX(); }, 1.5},
                      TypedNumberCase{"NotANumber", &ConfigViewModel::OriginYField, "-", false,
                                      [](const ConfigViewModel& vm) { return vm.OriginY(); }, -2.25},
                      TypedNumberCase{"Rotation", &ConfigViewModel::OriginRotationField, "-0.25", true,
                                      [](const ConfigViewModel& vm) { return vm.OriginRotation(); }, -0.25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigViewModelTest, AStoredPortThatCannotConnectIsMarkedAndBlocksTheSave)
{
    // Loaded out of range: the box shows 70000 but is invalid, and that alone keeps Save from
    // writing, while the other port box stays valid.
    m_settings.setting->LogicServerPort = 70000;
    ConfigViewModel& vm = ViewModel();
    vm.SetIsVisible(true);
    EXPECT_EQ(vm.LogicServerPortField()->Text(), QStringLiteral("70000"));
    EXPECT_FALSE(vm.LogicServerPortField()->IsValid());
    EXPECT_TRUE(vm.BridgeServerPortField()->IsValid());
    vm.Save();
    EXPECT_TRUE(vm.IsVisible());
    EXPECT_EQ(m_settings.saves, 0);
}

TEST_F(ConfigViewModelTest, ANumberSetInCodeThatCannotBeStoredIsNeverWritten)
{
    ConfigViewModel& vm = ViewModel();
    // Values set in code are checked like typed ones: an infinite width marks the box invalid, and
    // the record keeps 8.5.
    vm.SetGameWidth(std::numeric_limits<float>::infinity());
    EXPECT_FALSE(vm.GameWidthField()->IsValid());
    vm.Save();
    EXPECT_EQ(m_settings.saves, 0);
    EXPECT_EQ(m_settings.setting->GameWidth, 8.5f);
}

TEST_F(ConfigViewModelTest, TheBoxesShowTheLoadedValuesAndFollowTheProperties)
{
    ConfigViewModel& vm = ViewModel();
    EXPECT_EQ(vm.BridgeServerPortField()->Text(), QStringLiteral("7800"));
    EXPECT_EQ(vm.OriginYField()->Text(), QStringLiteral("-2.25"));
    // Boxes show loaded numbers in shortest form, so 90.0f appears as 90. They follow later setter
    // calls, with 0.1f shown as 0.1.
    EXPECT_EQ(vm.OriginRotationField()->Text(), QStringLiteral("90"));
    vm.SetGameWidth(0.1f);
    EXPECT_EQ(vm.GameWidthField()->Text(), QStringLiteral("0.1"));
    vm.SetLogicServerPort(9400);
    EXPECT_EQ(vm.LogicServerPortField()->Text(), QStringLiteral("9400"));
}

struct SaveFailureCase
{
    const char* name;
    // Whether the view model is given an alert sink.
    bool withSink;
};

class ConfigViewModelSaveFailureTest : public ConfigViewModelTest,
                                       public ::testing::WithParamInterface<SaveFailureCase>
{
};

TEST_P(ConfigViewModelSaveFailureTest, AFailedWriteKeepsThePanelOpenAndSaysWhy)
{
    if (GetParam().withSink) {
        // Set before ViewModel() runs, because the sink is passed at construction.
        m_alertSink = &m_alerts;
    }
    m_settings.saveResult = SettingSaveResult{false, QStringLiteral("/venue/console/setting.json"),
                                              QStringLiteral("Permission denied")};
    ConfigViewModel& vm = ViewModel();
    vm.SetIsVisible(true);
    vm.SetBridgeServerPort(7900);
    vm.SetPackageName(QStringLiteral("com.venue.next"));
    vm.Save();

    EXPECT_TRUE(vm.IsVisible());
    // SaveSetting is called once, yet the record afterwards equals StoredSetting, and the edits
    // remain in the view model for another try.
    EXPECT_EQ(m_settings.saves, 1);
    const QString message = vm.SaveError();
    // The path in the message uses native separators, so on Windows the slashes appear as
    // backslashes.
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(QStringLiteral("/venue/console/setting.json"))))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Permission denied"))) << message.toStdString();
    EXPECT_TRUE(*m_settings.setting == StoredSetting()) << "the live settings stay as stored";
    EXPECT_EQ(vm.BridgeServerPort(), 7900) << "the edits stay for another try";
    EXPECT_EQ(m_mapReloads, 0);
    // With a sink, exactly one SaveFailed alert carries the same text as SaveError; without one,
    // SaveError alone reports the failure.
    if (GetParam().withSink) {
        ASSERT_EQ(m_alerts.alerts.size(), 1u);
        EXPECT_EQ(m_alerts.alerts.front().Kind, AlertKind::SaveFailed);
        EXPECT_EQ(m_alerts.alerts.front().Message, message);
    } else {
        EXPECT_TRUE(m_alerts.alerts.empty());
    }

    // Once the file can be written, the same edits are saved.
    m_settings.saveResult = SettingSaveResult{};
    vm.Save();
    EXPECT_FALSE(vm.IsVisible());
    EXPECT_TRUE(vm.SaveError().isEmpty());
    EXPECT_EQ(m_settings.setting->BridgeServerPort, 7900);
    EXPECT_EQ(m_mapReloads, 1);

    // Only the saved change counted towards the lock: eight more leave it
    // open, the ninth closes it.
    for (int i = 1; i <= 8; ++i) {
        SaveWithPackage(QStringLiteral("com.venue.v%1").arg(i));
    }
    vm.RefreshPackageNameLock();
    EXPECT_FALSE(vm.IsPackageNameLocked());
    // The one successful save plus these nine make ten changes, so the refresh locks; the failed
    // save did not count.
    SaveWithPackage(QStringLiteral("com.venue.v9"));
    vm.RefreshPackageNameLock();
    EXPECT_TRUE(vm.IsPackageNameLocked());
}

INSTANTIATE_TEST_SUITE_P(Sinks, ConfigViewModelSaveFailureTest,
                         ::testing::Values(SaveFailureCase{"WithAlertSink", true},
                                           SaveFailureCase{"InlineOnly", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigViewModelTest, AReasonThatNamesTheFileNamesItOnce)
{
    m_settings.saveResult =
        SettingSaveResult{false, QStringLiteral("/venue/setting.json"),
                          QStringLiteral("Existing file /venue/setting.json is not writable")};
    ConfigViewModel& vm = ViewModel();
    vm.Save();
    // When the reason already contains the path, the message must hold it only once rather than
    // adding it again.
    EXPECT_EQ(vm.SaveError().count(QStringLiteral("/venue/setting.json")), 1) << vm.SaveError().toStdString();
    EXPECT_TRUE(vm.SaveError().contains(QStringLiteral("is not writable")));
}

TEST_F(ConfigViewModelTest, ClosingForgetsTheMessageOfAFailedSave)
{
    m_settings.saveResult =
        SettingSaveResult{false, QStringLiteral("setting.json"), QStringLiteral("Disk full")};
    ConfigViewModel& vm = ViewModel();
    vm.SetIsVisible(true);
    vm.Save();
    ASSERT_FALSE(vm.SaveError().isEmpty());
    int changes = 0;
    QObject::connect(&vm, &ConfigViewModel::SaveErrorChanged, &vm, [&] { ++changes; });
    // Close clears the pending SaveError and notifies exactly once.
    vm.CloseCommand()->Execute();
    EXPECT_TRUE(vm.SaveError().isEmpty());
    EXPECT_EQ(changes, 1);
}

} // namespace
