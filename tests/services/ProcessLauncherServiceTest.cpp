/*
 * Tests ProcessLauncherService against FakeProcesses, an IProcessService that records
 * StartProcess's arguments and calling thread and can be told to throw. SetUp creates an empty
 * server.bin so that an existing executable is available. The fixture gives the fake to the
 * service inside a unique_ptr but keeps the raw pointer, so tests can set up and inspect the fake.
 * Each StartProcessAsync call is run to completion with QCoro::waitFor.
 */
#include "services/ProcessLauncherService.h"

#include "support/RecordingLogService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <stdexcept>

#include <qcorotask.h>

namespace {

class FakeProcesses final : public IProcessService
{
public:
    bool IsProcessAlive(const QString& processName) const override { return alive.contains(processName); }
    std::int64_t StartProcess(const QString& path, const QString& arguments,
                              const QString& workingDirectory) override
    {
        startedPath = path;
        startedArguments = arguments;
        startedIn = workingDirectory;
        startThread = QThread::currentThread();
        // The arguments are recorded before the throw, so a failed start still shows what was
        // asked.
        if (failWith) {
            throw std::runtime_error(failWith);
        }
        // This fixed id lets the test check that the service passes the platform's id through.
        return 4242;
    }

    QStringList alive;
    const char* failWith = nullptr;
    QString startedPath;
    QString startedArguments;
    QString startedIn;
    QThread* startThread = nullptr;
};

class ProcessLauncherServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        executable = dir.filePath(QStringLiteral("server.bin"));
        QFile file(executable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
    QString executable;
    RecordingLogService log;
    // The service takes ownership of the fake, so this pointer stays valid only while service
    // lives. It is declared before service, so it is set first.
    FakeProcesses* processes = new FakeProcesses;
    ProcessLauncherService service{log, std::unique_ptr<IProcessService>(processes)};
};

TEST_F(ProcessLauncherServiceTest, AsksThePlatformWhetherAProcessRuns)
{
    processes->alive = {QStringLiteral("server")};
    EXPECT_TRUE(service.IsProcessAlive(QStringLiteral("server")));
    EXPECT_FALSE(service.IsProcessAlive(QStringLiteral("other")));
}

TEST_F(ProcessLauncherServiceTest, StartsOnAWorkerThreadInTheExecutablesFolder)
{
    // waitFor blocks this thread until the task finishes, which lets the start run on another
    // thread.
    const auto started = QCoro::waitFor(service.StartProcessAsync(executable, QStringLiteral("-port 7000")));
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->ProcessId, 4242);
    EXPECT_EQ(processes->startedArguments, QStringLiteral("-port 7000"));
    // The working directory is the folder holding the executable, not the current directory.
    EXPECT_EQ(processes->startedIn, dir.path());
    // The start must run on a thread other than the test's own.
    EXPECT_NE(processes->startThread, QThread::currentThread());
    EXPECT_TRUE(log.Contains(QStringLiteral("[INFO] Started process: ") + executable));
}

TEST_F(ProcessLauncherServiceTest, MissingExecutableYieldsNothing)
{
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    const auto started = QCoro::waitFor(service.StartProcessAsync(missing, QStringLiteral("")));
    EXPECT_FALSE(started.has_value());
    // An empty startedPath shows StartProcess was never called for the missing file.
    EXPECT_TRUE(processes->startedPath.isEmpty());
    EXPECT_TRUE(log.Contains(QStringLiteral("[ERROR] Executable not found: ") + missing));
}

TEST_F(ProcessLauncherServiceTest, FailedStartIsLoggedAndYieldsNothing)
{
    processes->failWith = "permission denied";
    const auto started = QCoro::waitFor(service.StartProcessAsync(executable, QStringLiteral("")));
    EXPECT_FALSE(started.has_value());
    // The error line carries the text of the exception thrown by the start.
    EXPECT_TRUE(log.Contains(QStringLiteral("[ERROR] Failed to start process: permission denied")));
}

} // namespace
