/*
 * Checks SettingsService against an IAppFolders whose folders all sit under one temporary root,
 * laid out like an installed console with separate program, settings and data folders. Each test
 * gets the service from the fixture, which passes it the same folders object and an adapter
 * provider set up with a single eth0 adapter. The tests then look at the files on disk and at what
 * the service prints. They cover where setting.json is created, seeded and saved, and the order
 * and bounds of the data folders searched for ContentConfig stage exports.
 */
#include "services/SettingsService.h"

#include "services/StartupError.h"
#include "support/FakeNetworkAdapterProvider.h"
#include "support/StdoutCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An installed console's folders: the program folder is read-only and the
// files live in the user's configuration and data folders, with the installed
// data after the user's.
class InstalledFolders final : public IAppFolders
{
public:
    // Every folder is the root plus a fixed relative path, so each test's whole tree stays inside
    // its own temporary folder.
    explicit InstalledFolders(const QString& root) : m_root(root) {}
    QString ProgramFolder() const override { return m_root + QStringLiteral("/usr/bin"); }
    QString LocalAppDataFolder() const override { return m_root + QStringLiteral("/user/.local/share"); }
    QString SettingsFolder() const override { return m_root + QStringLiteral("/user/.config/quvan-console"); }
    QString LogBaseFolder() const override
    {
        return m_root + QStringLiteral("/user/.local/state/quvan-console");
    }
    // The user's data folder is listed first, so a file there hides an installed file of the same
    // name, as UsersStageExportComesBeforeTheInstalledOne expects.
    QStringList DataFolders() const override { return {UserData(), InstalledData()}; }
    // The seed folder is the program folder itself, which is where
    // FirstStartTakesTheSettingsBesideTheProgram puts the venue's setting.json.
    QString SettingsSeedFolder() const override { return ProgramFolder(); }

    // These helpers are not part of IAppFolders; tests use them to place files in each of the two
    // DataFolders entries.
    QString UserData() const { return m_root + QStringLiteral("/user/.local/share/quvan-console"); }
    QString InstalledData() const { return m_root + QStringLiteral("/usr/share/quvan-console"); }

private:
    QString m_root;
};

// The parent folders are created first. A failing ASSERT_TRUE here returns only from this helper,
// so the calling test carries on and fails later.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Builds the smallest stage export the loader accepts: a content name and an empty stage list,
// which the service reports as stage count 0.
QByteArray StageExport(const char* contentName)
{
    return QByteArray(R"({"ContentName":")") + contentName + R"(","StageList":[]})";
}

class SettingsServiceFoldersTest : public ::testing::Test
{
protected:
    // Only the program folder is made here; the settings folder is left for the service to create,
    // which the first test checks.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folders = std::make_shared<InstalledFolders>(m_dir.path());
        ASSERT_TRUE(QDir().mkpath(m_folders->ProgramFolder()));
        m_adapters->Set({FakeNetworkAdapterProvider::Adapter(QStringLiteral("eth0"), true,
                                                             {QStringLiteral("10.0.0.7")})});
    }

    // Swallows the constructor's output, so tests that compare captured text see only what their
    // own calls print.
    std::unique_ptr<SettingsService> Create()
    {
        StdoutCapture capture; // the store's progress lines are not under test here
        auto service = std::make_unique<SettingsService>(m_adapters, m_folders);
        // Stopping before returning ends this capture before a test opens its own.
        capture.Stop();
        return service;
    }

    // Members are destroyed in reverse order, so the temporary folder outlives the service's
    // folders and adapters objects.
    QTemporaryDir m_dir;
    std::shared_ptr<InstalledFolders> m_folders;
    // Initialised in-class because SetUp already calls Set on it.
    std::shared_ptr<FakeNetworkAdapterProvider> m_adapters = std::make_shared<FakeNetworkAdapterProvider>();
};

// The program folder is writable in this fixture, so its staying empty shows the service chose not
// to write there.
TEST_F(SettingsServiceFoldersTest, FirstStartCreatesTheSettingsFolderAndKeepsOutOfTheProgramFolder)
{
    auto service = Create();
    const QString path = m_folders->SettingsFolder() + QStringLiteral("/setting.json");
    EXPECT_EQ(service->SettingFilePath(), path);
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_TRUE(QDir(m_folders->ProgramFolder()).isEmpty());
}

TEST_F(SettingsServiceFoldersTest, SettingsSurviveARestart)
{
    // The service is a temporary that dies at the end of this statement, so the unsaved 7000 is
    // dropped.
    Create()->Setting()->BridgeServerPort = 7000; // not saved: a restart forgets it
    {
        auto service = Create();
        // 7799 is the value the first start wrote to the new file.
        EXPECT_EQ(service->Setting()->BridgeServerPort, 7799);
        service->Setting()->BridgeServerPort = 7001;
        EXPECT_TRUE(service->SaveSetting().Saved);
    }
    // A third service reads back only what the second one saved.
    EXPECT_EQ(Create()->Setting()->BridgeServerPort, 7001);
}

// A copy of the console prepared for the venue in a read-only folder brings
// its setting.json: the first start takes it over as it stands.
TEST_F(SettingsServiceFoldersTest, FirstStartTakesTheSettingsBesideTheProgram)
{
    const QByteArray venue = QByteArrayLiteral(
        "{\"ContentName\":\"\\u661F\\u9645\",\"BridgeServerIP\":\"10.20.0.5\",\"BridgeServerPort\":7801}");
    const QString besideProgram = m_folders->ProgramFolder() + QStringLiteral("/setting.json");
    WriteFile(besideProgram, venue);

    StdoutCapture capture;
    // The service is built here rather than through Create, so that this capture receives the
    // seeding line.
    auto service = std::make_unique<SettingsService>(m_adapters, m_folders);
    const QString out = capture.Stop();

    ASSERT_NE(service->Setting(), nullptr);
    EXPECT_EQ(service->Setting()->BridgeServerIP, QStringLiteral("10.20.0.5"));
    EXPECT_EQ(service->Setting()->BridgeServerPort, 7801);
    EXPECT_EQ(service->Setting()->ContentName, QStringLiteral("星际"));
    QFile copy(service->SettingFilePath());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), venue) << "byte for byte";
    // The printed path uses native separators, so the expectation converts it the same way.
    EXPECT_TRUE(
        out.contains(QStringLiteral("seeding setting.json from: ") + QDir::toNativeSeparators(besideProgram)))
        << out.toStdString();

    // From then on the user's own file counts; the venue's stays untouched.
    service->Setting()->BridgeServerPort = 7802;
    // This save goes to the user's settings file; the next check shows that a fresh start reads it
    // instead of re-seeding.
    EXPECT_TRUE(service->SaveSetting().Saved);
    EXPECT_EQ(Create()->Setting()->BridgeServerPort, 7802);
    QFile original(besideProgram);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The seed file is compared byte for byte after the save, so any write to it would show.
    EXPECT_EQ(original.readAll(), venue);
}

TEST_F(SettingsServiceFoldersTest, AMalformedSettingBesideTheProgramStopsTheStart)
{
    WriteFile(m_folders->ProgramFolder() + QStringLiteral("/setting.json"),
              QByteArrayLiteral("{\"GameLength\":}"));
    StdoutCapture capture;
    // The service is built as a temporary inside EXPECT_THROW. A malformed seed must raise
    // StartupError rather than fall back to defaults.
    EXPECT_THROW(SettingsService(m_adapters, m_folders), StartupError);
    capture.Stop();
}

TEST_F(SettingsServiceFoldersTest, UsersStageExportComesBeforeTheInstalledOne)
{
    // The exports are written after the service exists, so the test also shows that lookups search
    // the folders at call time.
    auto service = Create();
    WriteFile(m_folders->InstalledData() + QStringLiteral("/ContentConfig/Demo.json"),
              StageExport("Installed"));
    WriteFile(m_folders->InstalledData() + QStringLiteral("/ContentConfig/Sample.json"),
              StageExport("Sample"));
    WriteFile(m_folders->UserData() + QStringLiteral("/ContentConfig/Demo.json"), StageExport("Own"));

    StdoutCapture capture;
    const auto own = service->LoadContentConfig(QStringLiteral("Demo"));
    const auto sample = service->LoadContentConfig(QStringLiteral("Sample"));
    // A name found in neither folder gives nothing and adds no line to the output compared below.
    const auto missing = service->LoadContentConfig(QStringLiteral("Missing"));
    const QString out = capture.Stop();

    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->ContentName, QStringLiteral("Own"));
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->ContentName, QStringLiteral("Sample"));
    EXPECT_FALSE(missing.has_value());
    // Only the two found exports print a line, and Demo's shows the user's copy.
    EXPECT_EQ(out, QStringLiteral("load content config: Own, stage count: 0\n"
                                  "load content config: Sample, stage count: 0\n"));
}

// No user copy exists, so the message must name the installed file, the one actually read.
TEST_F(SettingsServiceFoldersTest, BrokenStageExportNamesTheFileThatWasRead)
{
    auto service = Create();
    WriteFile(m_folders->InstalledData() + QStringLiteral("/ContentConfig/Broken.json"),
              QByteArrayLiteral("null"));
    StdoutCapture capture;
    EXPECT_FALSE(service->LoadContentConfig(QStringLiteral("Broken")).has_value());
    EXPECT_EQ(capture.Stop(), QStringLiteral("Error parsing config: ") +
                                  QDir::toNativeSeparators(m_folders->InstalledData() +
                                                           QStringLiteral("/ContentConfig/Broken.json")) +
                                  QStringLiteral(", data is null\n"));
}

TEST_F(SettingsServiceFoldersTest, ContentNameCannotLeaveAnyDataFolder)
{
    auto service = Create();
    // Outside.json lies one level above the installed ContentConfig, which is where "../Outside"
    // would lead.
    WriteFile(m_folders->InstalledData() + QStringLiteral("/Outside.json"), StageExport("Outside"));
    WriteFile(m_folders->UserData() + QStringLiteral("/ContentConfig/Inside.json"), StageExport("Inside"));
    StdoutCapture capture;
    for (const QString& name :
         {QStringLiteral("../Outside"), QStringLiteral("../../../usr/share/quvan-console/Outside")}) {
        // Each name tries to climb out of ContentConfig, and none of them may produce a loaded
        // export.
        EXPECT_FALSE(service->LoadContentConfig(name).has_value()) << name.toStdString();
    }
    capture.Stop();
}

} // namespace
