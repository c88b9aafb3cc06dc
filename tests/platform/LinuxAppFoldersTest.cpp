#include "platform/PlatformAppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment
{
public:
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
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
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

void PrintTo(const DataHomeCase& c, std::ostream* os) { *os << c.name; }

class LocalAppDataTest : public ::testing::TestWithParam<DataHomeCase>
{
};

TEST_P(LocalAppDataTest, FollowsTheXdgRules)
{
    const ScopedEnvironment home("HOME", QByteArray("/home/operator"));
    const ScopedEnvironment dataHome("XDG_DATA_HOME", GetParam().xdgDataHome);
    EXPECT_EQ(CreatePlatformAppFolders()->LocalAppDataFolder(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    DataHome, LocalAppDataTest,
    ::testing::Values(DataHomeCase{"Set", QByteArray("/srv/data"), QStringLiteral("/srv/data")},
                      DataHomeCase{"Unset", std::nullopt, QStringLiteral("/home/operator/.local/share")},
                      DataHomeCase{"Empty", QByteArray(""), QStringLiteral("/home/operator/.local/share")},
                      DataHomeCase{"RelativeIsIgnored", QByteArray("data"), QStringLiteral("/home/operator/.local/share")}),
    [](const ::testing::TestParamInfo<DataHomeCase>& info) { return std::string(info.param.name); });

} // namespace
