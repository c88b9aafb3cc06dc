#include "platform/ProcessServiceFactory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

constexpr int kStartWaitMs = 5000;

bool WaitForFile(const QString& path)
{
    QDeadlineTimer deadline(kStartWaitMs);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

TEST(ProcessServiceTest, FindsARunningProcessByNameWithoutExtension)
{
    // A uniquely named copy of sleep: parallel test runs must not share the
    // name, because one of them exiting would make the name count as gone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = QStringLiteral("quvan-alive-%1").arg(QCoreApplication::applicationPid());
    const QString path = dir.filePath(name);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
    QProcess sleeper;
    sleeper.start(path, {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());

    const auto processes = CreateProcessService();
    EXPECT_TRUE(processes->IsProcessAlive(name));
    sleeper.kill();
    sleeper.waitForFinished();
    EXPECT_FALSE(processes->IsProcessAlive(name));
    EXPECT_FALSE(processes->IsProcessAlive(QStringLiteral("no-such-process-7f3a")));
    EXPECT_FALSE(processes->IsProcessAlive(QString()));
}

TEST(ProcessServiceTest, StartsWithoutAShellSplittingQuotedArguments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto processes = CreateProcessService();
    // Relative names land in the working directory; the quoted name stays one
    // argument, and shell syntax is passed through as a plain file name.
    const auto pid = processes->StartProcess(QStringLiteral("/usr/bin/touch"),
                                             QStringLiteral("\"a b.txt\" c.txt ;d.txt"), dir.path());
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(WaitForFile(dir.filePath(QStringLiteral("a b.txt"))));
    EXPECT_TRUE(WaitForFile(dir.filePath(QStringLiteral("c.txt"))));
    EXPECT_TRUE(WaitForFile(dir.filePath(QStringLiteral(";d.txt"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a"))));
}

TEST(ProcessServiceTest, UnstartableExecutableThrows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notExecutable = dir.filePath(QStringLiteral("plain.txt"));
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const auto processes = CreateProcessService();
    EXPECT_THROW(processes->StartProcess(notExecutable, QString(), dir.path()), std::runtime_error);
}

} // namespace
