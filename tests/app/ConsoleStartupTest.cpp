#include "models/ContentControlSetting.h"
#include "protocol/ContentControlSettingCodec.h"
#include "support/BuiltConsole.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The console opens the headset port and broadcasts on start, so it only ever
// runs inside a private network namespace that has nothing but loopback: the
// project's runner, scripts/netns-run.sh of this source tree.
constexpr int kStartLimitMs = 15000;
const QString kLogFileNamePattern = QStringLiteral(R"(^\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.txt$)");

// A copy of the console alone in an empty folder: that folder is its program
// folder and, as its working directory, the home of its logs.
class ConsoleStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the runner these tests cannot run safely; that is a broken
        // tree, not a reason to pass.
        ASSERT_TRUE(QFileInfo(NetnsRunner()).isExecutable())
            << "no network namespace runner at " << NetnsRunner().toStdString();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QFile::exists(BuiltConsole())) << BuiltConsole().toStdString();
        m_folder = QDir(m_dir.path()).filePath(QStringLiteral("program"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ASSERT_TRUE(QFile::copy(BuiltConsole(), Path(QStringLiteral("quvan-console"))));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(m_dir.path()).filePath(QStringLiteral("data")));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(m_folder);
        m_process.setProgram(NetnsRunner());
        m_process.setArguments({Path(QStringLiteral("quvan-console"))});
    }

    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kStartLimitMs);
        }
    }

    QString Path(const QString& name) const { return QDir(m_folder).filePath(name); }

    QTemporaryDir m_dir;
    QString m_folder;
    QProcess m_process;
};

TEST_F(ConsoleStartupTest, FirstStartInAnEmptyFolderCreatesTheSettingsAndTheRunLog)
{
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    m_process.start();
    ASSERT_TRUE(m_process.waitForStarted(kStartLimitMs));
    const QDir logs(Path(QStringLiteral("logs")));
    const bool appeared = WaitUntil(
        [&] {
            return QFile::exists(Path(QStringLiteral("setting.json"))) &&
                   !logs.entryList(QDir::Files).isEmpty();
        },
        kStartLimitMs);
    const bool stillRunning = m_process.state() == QProcess::Running;
    const QDateTime after = QDateTime::currentDateTime();
    m_process.kill();
    m_process.waitForFinished(kStartLimitMs);
    ASSERT_TRUE(appeared) << m_process.readAllStandardError().toStdString();
    EXPECT_TRUE(stillRunning) << m_process.readAllStandardError().toStdString();

    // Inside the namespace only loopback exists, so every address is 127.0.0.1.
    const QByteArray settings = ReadFile(Path(QStringLiteral("setting.json")));
    EXPECT_EQ(settings.toStdString(), ContentControlSettingCodec::Encode(ContentControlSetting{}));
    EXPECT_EQ(settings.count("\": "), 22);

    const QStringList logFiles = logs.entryList(QDir::Files);
    ASSERT_EQ(logFiles.size(), 1) << logFiles.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QRegularExpression(kLogFileNamePattern).match(logFiles.first()).hasMatch())
        << logFiles.first().toStdString();
    const QDateTime started =
        QDateTime::fromString(logFiles.first().chopped(4), QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    EXPECT_GE(started, before.addMSecs(-before.time().msec()));
    EXPECT_LE(started, after);

    const QByteArray out = m_process.readAllStandardOutput();
    EXPECT_TRUE(out.contains("cant find setting.json from: ")) << out.toStdString();
}

// A service manager or a terminal ends the console with SIGTERM: it quits
// through its event loop as when its window closes (what runs at exit runs),
// rather than being killed by the signal.
TEST_F(ConsoleStartupTest, AskedToEndItQuitsInOrder)
{
    m_process.start();
    ASSERT_TRUE(m_process.waitForStarted(kStartLimitMs));
    // Running: the bridge loop's first attempt comes from the event loop.
    const QDir logs(Path(QStringLiteral("logs")));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QStringList files = logs.entryList(QDir::Files);
            return !files.isEmpty() &&
                   ReadFile(logs.filePath(files.first())).contains("Connecting to bridge server");
        },
        kStartLimitMs))
        << m_process.readAllStandardError().toStdString();
    m_process.terminate();
    ASSERT_TRUE(m_process.waitForFinished(kStartLimitMs));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0) << m_process.readAllStandardError().toStdString();
}

TEST_F(ConsoleStartupTest, MalformedSettingsStopTheStartAndStayUntouched)
{
    const QByteArray malformed = QByteArrayLiteral("{\r\n  \"GameLength\": 10,\r\n}");
    {
        QFile file(Path(QStringLiteral("setting.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(malformed);
    }
    m_process.start();
    ASSERT_TRUE(m_process.waitForFinished(kStartLimitMs));

    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(m_process.exitCode(), 0);
    const QByteArray err = m_process.readAllStandardError();
    EXPECT_TRUE(err.contains("Start-up failed: setting.json at ")) << err.toStdString();
    EXPECT_TRUE(err.contains("is malformed")) << err.toStdString();
    EXPECT_TRUE(m_process.readAllStandardOutput().contains("Error loading setting: "));
    EXPECT_EQ(ReadFile(Path(QStringLiteral("setting.json"))), malformed);
}

// A named pipe in place of setting.json would hold a reading start-up for
// ever; the console refuses it at once and says why.
TEST_F(ConsoleStartupTest, SettingsThatAreANamedPipeStopTheStartAtOnce)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("setting.json"))).constData(), 0600), 0);
    m_process.start();
    ASSERT_TRUE(m_process.waitForFinished(kStartLimitMs)) << "start-up hangs on the pipe";
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(m_process.exitCode(), 0);
    const QByteArray err = m_process.readAllStandardError();
    EXPECT_TRUE(err.contains("Start-up failed: setting.json at ")) << err.toStdString();
    EXPECT_TRUE(err.contains("not a regular file")) << err.toStdString();
}

// The soft and hard "Max open files" of a running process, from /proc.
std::pair<std::string, std::string> OpenFileLimits(qint64 pid)
{
    const QByteArray limits = ReadFile(QStringLiteral("/proc/%1/limits").arg(pid));
    const QRegularExpression line(QStringLiteral(R"(^Max open files\s+(\S+)\s+(\S+)\s+files)"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(limits));
    if (!match.hasMatch()) {
        return {};
    }
    return {match.captured(1).toStdString(), match.captured(2).toStdString()};
}

TEST_F(ConsoleStartupTest, RaisesItsOpenFileLimitToTheHardLimit)
{
    // Started with the usual default soft limit; the runner and its shell
    // replace themselves by the console, so the process id stays the console's.
    static constexpr rlim_t kDefaultSoftLimit = 1024;
    m_process.setChildProcessModifier([] {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min(kDefaultSoftLimit, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    });
    rlimit own{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
    ASSERT_GT(own.rlim_max, kDefaultSoftLimit) << "this machine's hard limit leaves nothing to raise";

    m_process.start();
    ASSERT_TRUE(m_process.waitForStarted(kStartLimitMs));
    const bool started =
        WaitUntil([&] { return QFile::exists(Path(QStringLiteral("setting.json"))); }, kStartLimitMs);
    const auto [soft, hard] = OpenFileLimits(m_process.processId());
    ASSERT_TRUE(started) << m_process.readAllStandardError().toStdString();

    EXPECT_EQ(hard, std::to_string(own.rlim_max));
    EXPECT_EQ(soft, hard);
}

} // namespace
