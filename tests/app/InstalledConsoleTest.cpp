/*
 * Copies the built console into a temporary install layout and runs it through the runner as a
 * user whose home is an empty folder. It then checks where the console writes its settings and
 * logs. It checks that the install and working folders stay untouched, and that the first log line
 * names each folder in lookup order.
 */
#include "support/BuiltConsole.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

// One limit serves for starting, for waiting for the files, and for waiting after a kill.
constexpr int kStartLimitMs = 15000;

// The console as `cmake --install` lays it out (<prefix>/bin/quvan-console
// beside <prefix>/share/quvan-console), started for a user whose home is an
// empty folder, from a working folder of its own.
class InstalledConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the runner the console cannot start safely: a broken tree, not a skip.
        ASSERT_TRUE(QFileInfo(NetnsRunner()).isExecutable()) << NetnsRunner().toStdString();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QFile::exists(BuiltConsole())) << BuiltConsole().toStdString();
        for (const char* folder : {"prefix/bin", "prefix/share/quvan-console/MapData", "home", "work"}) {
            ASSERT_TRUE(QDir().mkpath(Path(folder)));
        }
        // The binary goes into prefix/bin so that prefix/share/quvan-console sits beside it as in
        // a real install.
        ASSERT_TRUE(QFile::copy(BuiltConsole(), Path("prefix/bin/quvan-console")));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Offscreen needs no display; removing the XDG variables makes the user folders resolve
        // under the fake HOME, where the test looks for them.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), Path("home"));
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"}) {
            env.remove(QString::fromLatin1(name));
        }
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(Path("work"));
        // The runner is the program and the console's path its only argument.
        m_process.setProgram(NetnsRunner());
        m_process.setArguments({Path("prefix/bin/quvan-console")});
    }

    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kStartLimitMs);
        }
    }

    QString Path(const char* relative) const { return m_dir.filePath(QString::fromLatin1(relative)); }

    QTemporaryDir m_dir;
    QProcess m_process;
};

TEST_F(InstalledConsoleTest, KeepsItsFilesInTheUsersFoldersAndNamesThemInTheLog)
{
    const QString settings = Path("home/.config/quvan-console/setting.json");
    const QDir logs(Path("home/.local/state/quvan-console/logs"));
    // The folder line is the log's first; wait until the writer has put it down.
    const auto logText = [&] {
        const QStringList files = logs.entryList(QDir::Files);
        return files.size() == 1 ? ReadFile(logs.filePath(files.constFirst())) : QByteArray();
    };
    m_process.start();
    ASSERT_TRUE(m_process.waitForStarted(kStartLimitMs));
    const bool appeared =
        WaitUntil([&] { return QFile::exists(settings) && logText().contains("Folders: "); }, kStartLimitMs);
    // The console is killed before asserting so it never outlives a failed check; its stderr
    // explains a timeout.
    m_process.kill();
    m_process.waitForFinished(kStartLimitMs);
    ASSERT_TRUE(appeared) << m_process.readAllStandardError().toStdString();

    // Counts the key-value separators in the written settings, so a key added or dropped changes
    // the count.
    EXPECT_EQ(ReadFile(settings).count("\": "), 22);
    // Nothing may be written beside the installed binary.
    EXPECT_EQ(QDir(Path("prefix/bin")).entryList(QDir::Files), QStringList{QStringLiteral("quvan-console")});
    // Nothing may be written into the working folder either.
    EXPECT_TRUE(QDir(Path("work")).isEmpty());
    // The expected line lists the user data folder before the install's share folder, in that
    // order.
    const QString expected = QStringLiteral("Folders: setting.json in ") +
                             Path("home/.config/quvan-console") + QStringLiteral(", logs in ") + logs.path() +
                             QStringLiteral(", MapData and ContentConfig from ") +
                             Path("home/.local/share/quvan-console") + QStringLiteral(", then ") +
                             Path("prefix/share/quvan-console");
    EXPECT_TRUE(QString::fromUtf8(logText()).contains(expected)) << logText().toStdString();
}

} // namespace
