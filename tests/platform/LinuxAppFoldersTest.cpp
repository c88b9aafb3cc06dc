/*
 * Tests LinuxAppFolders, which derives the program, settings, log and data folders from the
 * executable's folder, HOME and the XDG variables. ScopedEnvironment sets one variable for a
 * test's lifetime and restores it afterwards, so each case controls its own environment. The
 * layout tests build a fake install under a temporary folder. Whether a share folder exists beside
 * bin and whether bin is writable decide between keeping files beside the program and using the
 * user's folders. Root still writes through permissions, so the read-only cases run through
 * InChildWithReadOnlyFolder when running as root.
 */
#include "platform/linux/LinuxAppFolders.h"
#include "platform/PlatformAppFolders.h"
#include "support/ReadOnlyFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment
{
public:
    // Saves the old value only if the variable was set, so the destructor can tell unset from
    // empty; a nullopt value unsets the variable.
    ScopedEnvironment(const char* name, std::optional<QByteArray> value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name)) {
            m_saved = qgetenv(name);
        }
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        if (m_saved) {
            qputenv(m_name, *m_saved);
        } else {
            qunsetenv(m_name);
        }
    }
    // Copying is deleted so the old value is put back exactly once.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* m_name;
    std::optional<QByteArray> m_saved;
};

TEST(LinuxAppFoldersTest, ProgramFolderIsTheExecutablesFolder)
{
    EXPECT_EQ(CreatePlatformAppFolders()->ProgramFolder(), QCoreApplication::applicationDirPath());
}

struct DataHomeCase
{
    const char* name;
    std::optional<QByteArray> xdgDataHome;
    QString expected;
};

void PrintTo(const DataHomeCase& c, std::ostream* os)
{
    *os << c.name;
}

class LocalAppDataTest : public ::testing::TestWithParam<DataHomeCase>
{
};

TEST_P(LocalAppDataTest, FollowsTheXdgRules)
{
    // Fixing HOME makes the fallback data path predictable.
    const ScopedEnvironment home("HOME", QByteArray("/users/operator"));
    const ScopedEnvironment dataHome("XDG_DATA_HOME", GetParam().xdgDataHome);
    EXPECT_EQ(CreatePlatformAppFolders()->LocalAppDataFolder(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    DataHome, LocalAppDataTest,
    ::testing::Values(DataHomeCase{"Set", QByteArray("/srv/data"), QStringLiteral("/srv/data")},
                      DataHomeCase{"Unset", std::nullopt, QStringLiteral("/users/operator/.local/share")},
                      DataHomeCase{"Empty", QByteArray(""), QStringLiteral("/users/operator/.local/share")},
                      DataHomeCase{"RelativeIsIgnored", QByteArray("data"),
                                   QStringLiteral("/users/operator/.local/share")}),
    [](const ::testing::TestParamInfo<DataHomeCase>& info) { return std::string(info.param.name); });

// A console laid out in temporary folders: <root>/prefix/bin holds the
// executable, <root>/prefix/share/quvan-console the installed data, and the
// user's XDG folders lie below <root>.
class LinuxAppFoldersLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Path("prefix/bin")));
    }

    void TearDown() override
    {
        // Let the temporary folder be removed again.
        QFile::setPermissions(Path("prefix/bin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString Path(const char* relative) const { return m_dir.filePath(QString::fromLatin1(relative)); }

    QTemporaryDir m_dir;
    // Declared after m_dir, so the temporary folder exists when HOME is pointed into it. The XDG
    // variables are unset so every default comes from that HOME. Members are destroyed in reverse
    // order, which restores the environment before the folder is removed.
    const ScopedEnvironment m_home{"HOME", m_dir.filePath(QStringLiteral("home")).toUtf8()};
    const ScopedEnvironment m_config{"XDG_CONFIG_HOME", std::nullopt};
    const ScopedEnvironment m_state{"XDG_STATE_HOME", std::nullopt};
    const ScopedEnvironment m_data{"XDG_DATA_HOME", std::nullopt};
};

TEST_F(LinuxAppFoldersLayoutTest, WritableFolderKeepsEverythingBesideTheProgram)
{
    // With no share folder beside bin the tree is not treated as installed, so a writable bin
    // keeps settings and data there and logs in the current folder.
    const LinuxAppFolders folders(Path("prefix/bin"));
    EXPECT_EQ(folders.SettingsFolder(), Path("prefix/bin"));
    EXPECT_EQ(folders.LogBaseFolder(), QDir::currentPath());
    EXPECT_EQ(folders.DataFolders(), QStringList{Path("prefix/bin")});
}

TEST_F(LinuxAppFoldersLayoutTest, InstalledTreeUsesTheUsersFolders)
{
    // A share folder beside bin marks an installed tree: the user's XDG defaults are used, and the
    // installed data is searched after the user's.
    ASSERT_TRUE(QDir().mkpath(Path("prefix/share/quvan-console")));
    const LinuxAppFolders folders(Path("prefix/bin"));
    EXPECT_EQ(folders.SettingsFolder(), Path("home/.config/quvan-console"));
    EXPECT_EQ(folders.LogBaseFolder(), Path("home/.local/state/quvan-console"));
    EXPECT_EQ(folders.DataFolders(),
              (QStringList{Path("home/.local/share/quvan-console"), Path("prefix/share/quvan-console")}));
}

TEST_F(LinuxAppFoldersLayoutTest, RelativeXdgValuesAreIgnored)
{
    ASSERT_TRUE(QDir().mkpath(Path("prefix/share/quvan-console")));
    const ScopedEnvironment config("XDG_CONFIG_HOME", QByteArray("relative/config"));
    const ScopedEnvironment state("XDG_STATE_HOME", QByteArray("relative/state"));
    const LinuxAppFolders folders(Path("prefix/bin"));
    EXPECT_EQ(folders.SettingsFolder(), Path("home/.config/quvan-console"));
    EXPECT_EQ(folders.LogBaseFolder(), Path("home/.local/state/quvan-console"));
}

TEST_F(LinuxAppFoldersLayoutTest, InstalledTreeFollowsTheXdgVariables)
{
    ASSERT_TRUE(QDir().mkpath(Path("prefix/share/quvan-console")));
    const ScopedEnvironment config("XDG_CONFIG_HOME", Path("xdg/config").toUtf8());
    const ScopedEnvironment state("XDG_STATE_HOME", Path("xdg/state").toUtf8());
    // A relative XDG_DATA_HOME is ignored while the absolute config and state values are used.
    const ScopedEnvironment data("XDG_DATA_HOME", QByteArray("relative/is/ignored"));
    const LinuxAppFolders folders(Path("prefix/bin"));
    EXPECT_EQ(folders.SettingsFolder(), Path("xdg/config/quvan-console"));
    EXPECT_EQ(folders.LogBaseFolder(), Path("xdg/state/quvan-console"));
    EXPECT_EQ(folders.DataFolders().value(0), Path("home/.local/share/quvan-console"));
}

// A portable copy on a write-protected stick: no installed share folder, its
// own MapData beside the executable.
TEST_F(LinuxAppFoldersLayoutTest, ReadOnlyCopyFindsItsOwnDataAndSeedsItsSettings)
{
    // A MapData folder in bin marks it as holding the venue's data.
    ASSERT_TRUE(QDir().mkpath(Path("prefix/bin/MapData")));
    const auto keepsTheVenuesFiles = [this] {
        const LinuxAppFolders folders(Path("prefix/bin"));
        return folders.SettingsFolder() == Path("home/.config/quvan-console") &&
               folders.SettingsSeedFolder() == Path("prefix/bin") &&
               folders.DataFolders() ==
                   QStringList{Path("home/.local/share/quvan-console"), Path("prefix/bin")};
    };
    // Permissions would not stop root from writing, so the check runs through
    // InChildWithReadOnlyFolder, which is expected to give 0.
    if (geteuid() == 0) {
        EXPECT_EQ(InChildWithReadOnlyFolder(Path("prefix/bin"), keepsTheVenuesFiles), 0);
        return;
    }
    ASSERT_TRUE(QFile::setPermissions(Path("prefix/bin"), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_TRUE(keepsTheVenuesFiles());
}

TEST_F(LinuxAppFoldersLayoutTest, ReadOnlyFolderUsesTheUsersFolders)
{
    const auto usesTheUsersFolders = [this] {
        const LinuxAppFolders folders(Path("prefix/bin"));
        return folders.SettingsFolder() == Path("home/.config/quvan-console") &&
               folders.LogBaseFolder() == Path("home/.local/state/quvan-console") &&
               folders.DataFolders().value(0) == Path("home/.local/share/quvan-console");
    };
    if (geteuid() == 0) {
        // Root writes through permissions; a read-only mount stops it.
        EXPECT_EQ(InChildWithReadOnlyFolder(Path("prefix/bin"), usesTheUsersFolders), 0);
        return;
    }
    ASSERT_TRUE(QFile::setPermissions(Path("prefix/bin"), QFile::ReadOwner | QFile::ExeOwner));
    // Confirms that the permission change took effect before relying on it.
    ASSERT_FALSE(QFileInfo(Path("prefix/bin")).isWritable());
    EXPECT_TRUE(usesTheUsersFolders());
}

} // namespace
