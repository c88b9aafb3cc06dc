/*
 * Tests ChooseAppFolderLayout, which turns one machine's candidate folders into places for
 * settings, logs and data, along with FindInDataFolders and DescribeAppFolders. Files stay beside
 * the program only when its folder is writable and outside an installed tree. Otherwise the user's
 * folders are used, with the program folder as the fallback when those are unknown. Data folders
 * are searched in order, with duplicates and empty entries left out, and the program folder is
 * added when it holds the venue's data.
 */
#include "platform/AppFolderLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixed candidate paths; each case varies only whether the program folder is writable and whether
// it sits in an installed tree.
AppFolderCandidates Candidates(bool writable, bool installedTree)
{
    AppFolderCandidates c;
    c.ProgramFolder = QStringLiteral("/opt/q/bin");
    c.WorkingFolder = QStringLiteral("/users/operator/work");
    c.ProgramFolderWritable = writable;
    c.InstalledTree = installedTree;
    c.InstalledDataFolder = QStringLiteral("/opt/q/share/quvan-console");
    c.UserConfigFolder = QStringLiteral("/users/operator/.config/quvan-console");
    c.UserStateFolder = QStringLiteral("/users/operator/.local/state/quvan-console");
    c.UserDataFolder = QStringLiteral("/users/operator/.local/share/quvan-console");
    return c;
}

// Expected layout with everything beside the program: settings in the program folder, logs in the
// working folder, data from the program folder only. The members are positional, so their order
// must match AppFolderLayout.
const AppFolderLayout kBesideTheProgram{false,
                                        QStringLiteral("/opt/q/bin"),
                                        QStringLiteral("/users/operator/work"),
                                        {QStringLiteral("/opt/q/bin")}};
// Expected per-user layout: the user's config and state folders, data from the user's folder
// before the installed one, and the program folder as the final member.
const AppFolderLayout kPerUser{true,
                               QStringLiteral("/users/operator/.config/quvan-console"),
                               QStringLiteral("/users/operator/.local/state/quvan-console"),
                               {QStringLiteral("/users/operator/.local/share/quvan-console"),
                                QStringLiteral("/opt/q/share/quvan-console")},
                               QStringLiteral("/opt/q/bin")};

struct LayoutCase
{
    const char* name;
    bool writable;
    bool installedTree;
    AppFolderLayout expected;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChooseAppFolderLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(ChooseAppFolderLayoutTest, PicksBesideTheProgramOrPerUser)
{
    EXPECT_EQ(ChooseAppFolderLayout(Candidates(GetParam().writable, GetParam().installedTree)),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ChooseAppFolderLayoutTest,
    ::testing::Values(LayoutCase{"WritableFolder", true, false, kBesideTheProgram},
                      LayoutCase{"ReadOnlyFolder", false, false, kPerUser},
                      // root may write to /usr/bin; an installed console still keeps out of it.
                      LayoutCase{"WritableInstalledTree", true, true, kPerUser},
                      LayoutCase{"ReadOnlyInstalledTree", false, true, kPerUser}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(ChooseAppFolderLayoutTest, UnknownUserFoldersFallBackBesideTheProgram)
{
    AppFolderCandidates c = Candidates(false, true);
    c.UserConfigFolder.clear();
    c.UserStateFolder.clear();
    c.UserDataFolder.clear();
    c.InstalledDataFolder.clear();
    // With no user or installed folders known, settings fall back to the program folder, logs to
    // the working folder, and data to the program folder alone.
    EXPECT_EQ(ChooseAppFolderLayout(c), (AppFolderLayout{true,
                                                         QStringLiteral("/opt/q/bin"),
                                                         QStringLiteral("/users/operator/work"),
                                                         {QStringLiteral("/opt/q/bin")}}));
}

// A copy prepared for the venue on a write-protected stick: its setting.json
// seeds the user's, and its MapData and ContentConfig are found after the
// user's own and before any installed samples.
TEST(ChooseAppFolderLayoutTest, AReadOnlyCopyKeepsTheVenuesFilesBesideTheProgram)
{
    AppFolderCandidates c = Candidates(false, false);
    c.ProgramFolderHasData = true;
    // ProgramFolderHasData makes a read-only program folder both the seed for the user's settings
    // and a data folder placed between the user's folder and the installed one.
    const AppFolderLayout layout = ChooseAppFolderLayout(c);
    EXPECT_EQ(layout.SettingsFolder, c.UserConfigFolder);
    EXPECT_EQ(layout.SettingsSeedFolder, c.ProgramFolder);
    EXPECT_EQ(layout.DataFolders, (QStringList{c.UserDataFolder, c.ProgramFolder, c.InstalledDataFolder}));

    // An empty installed folder is left out of the list rather than kept as an empty entry.
    c.InstalledDataFolder.clear();
    EXPECT_EQ(ChooseAppFolderLayout(c).DataFolders, (QStringList{c.UserDataFolder, c.ProgramFolder}));
}

TEST(ChooseAppFolderLayoutTest, SettingsBesideTheProgramNeedNoSeed)
{
    // A writable program folder holds the settings itself, so nothing seeds them.
    EXPECT_TRUE(ChooseAppFolderLayout(Candidates(true, false)).SettingsSeedFolder.isEmpty());
    AppFolderCandidates c = Candidates(false, false);
    c.UserConfigFolder.clear();
    EXPECT_TRUE(ChooseAppFolderLayout(c).SettingsSeedFolder.isEmpty())
        << "the fallback is the program folder";
}

// On Windows the user's folder serves for everything and the installed data
// lies beside the program.
TEST(ChooseAppFolderLayoutTest, SameFolderIsSearchedOnce)
{
    AppFolderCandidates c = Candidates(false, false);
    c.InstalledDataFolder = c.UserDataFolder;
    // An installed folder equal to the user's folder collapses into one entry.
    EXPECT_EQ(ChooseAppFolderLayout(c).DataFolders, QStringList{c.UserDataFolder});
}

// Builds a temporary user tree and installed tree: own.map exists in both, and sample.map only in
// the installed one.
class FindInDataFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_user = m_dir.filePath(QStringLiteral("user"));
        m_installed = m_dir.filePath(QStringLiteral("installed"));
        Touch(m_user + QStringLiteral("/MapData/own.map"));
        Touch(m_installed + QStringLiteral("/MapData/own.map"));
        Touch(m_installed + QStringLiteral("/MapData/sample.map"));
    }

    // Creates the parent folders and an empty file. A failed ASSERT here returns only from this
    // helper, not from the test.
    static void Touch(const QString& path)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_dir;
    QString m_user;
    QString m_installed;
};

TEST_F(FindInDataFoldersTest, FirstFolderHoldingThePathWins)
{
    const QStringList folders{m_user, m_installed};
    EXPECT_EQ(FindInDataFolders(folders, QStringLiteral("MapData/own.map")),
              m_user + QStringLiteral("/MapData/own.map"));
    EXPECT_EQ(FindInDataFolders(folders, QStringLiteral("MapData/sample.map")),
              m_installed + QStringLiteral("/MapData/sample.map"));
}

TEST_F(FindInDataFoldersTest, MissingPathNamesTheFirstFolder)
{
    // A path found in no folder still resolves under the first folder; with no folders at all, the
    // result is an empty string.
    EXPECT_EQ(FindInDataFolders({m_user, m_installed}, QStringLiteral("MapData/none.map")),
              m_user + QStringLiteral("/MapData/none.map"));
    EXPECT_EQ(FindInDataFolders({}, QStringLiteral("MapData/none.map")), QString());
}

// Fixed IAppFolders answers, so the description can be matched word for word.
class TwoDataFolders final : public IAppFolders
{
public:
    QString ProgramFolder() const override { return QStringLiteral("/usr/bin"); }
    QString LocalAppDataFolder() const override { return QStringLiteral("/users/operator/.local/share"); }
    QString SettingsFolder() const override
    {
        return QStringLiteral("/users/operator/.config/quvan-console");
    }
    QString LogBaseFolder() const override
    {
        return QStringLiteral("/users/operator/.local/state/quvan-console");
    }
    QStringList DataFolders() const override
    {
        return {QStringLiteral("/users/operator/.local/share/quvan-console"),
                QStringLiteral("/usr/share/quvan-console")};
    }
};

TEST(DescribeAppFoldersTest, NamesEveryFolderInOneLine)
{
    // The logs entry is LogBaseFolder with "/logs" appended, and the data folders are listed in
    // order, joined by ", then ".
    EXPECT_EQ(
        DescribeAppFolders(TwoDataFolders()),
        QStringLiteral("Folders: setting.json in /users/operator/.config/quvan-console, logs in "
                       "/users/operator/.local/state/quvan-console/logs, MapData and ContentConfig from "
                       "/users/operator/.local/share/quvan-console, then /usr/share/quvan-console"));
}

} // namespace
