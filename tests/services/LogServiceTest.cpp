/*
 * Tests the LogService writer through an injected clock read from an atomic millisecond count.
 * Each Log, LogWarning or LogError call only queues a line stamped with level and local time. The
 * writer thread then echoes the line to standard output with LF, emits OnLogReceived and appends
 * it with CR LF to a BOM-started UTF-8 file under logs/ named after the start second. Further
 * tests cover cutting long messages, sharing the file between runs of the same second, and order
 * across threads. Other tests cover lines after Dispose, the export after kAutoExportLineCount + 1
 * lines, and ExportLog replacing or keeping a same-second export.
 */
#include "services/LogService.h"

#include "support/StdoutCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <qcorotask.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Every log file must start with these UTF-8 byte order mark bytes, while export files are
// expected without them.
constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr auto kWaitLimit = std::chrono::seconds(5);

// Polls until the condition holds or the limit passes; the writer runs on its
// own thread, so its results show up after a short while.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

// A missing or unreadable file gives an empty array, which fails any content comparison.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// All stamps use one local date, so the expected text holds in any time zone.
QDateTime LocalTime(int h, int m, int s, int ms)
{
    return QDateTime(QDate(2024, 5, 1), QTime(h, m, s, ms));
}

class LogServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The start time must be set before Create, because the file name is taken from the clock
        // when the service starts.
        SetTime(LocalTime(14, 3, 59, 517));
    }

    // The lambda loads m_now on every call, so SetTime after Create changes the stamps of later
    // lines but not the file name.
    std::unique_ptr<LogService> Create()
    {
        return std::make_unique<LogService>(m_dir.path(),
                                            [this] { return QDateTime::fromMSecsSinceEpoch(m_now.load()); });
    }
    void SetTime(const QDateTime& time) { m_now = time.toMSecsSinceEpoch(); }
    QString PathOf(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }
    QByteArray LogFile(const LogService& log) const { return ReadFile(PathOf(log.LogFilePath())); }

    QTemporaryDir m_dir;
    std::atomic<qint64> m_now{0};
};

// How each level is stamped.
struct LineCase
{
    const char* name;
    // A pointer to member lets each case choose which level method is called.
    void (LogService::*log)(const QString&);
    QString message;
    QString line;
};

// Prints only the case name, so test output shows it instead of the struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogLineTest : public LogServiceTest, public ::testing::WithParamInterface<LineCase>
{
};

TEST_P(LogLineTest, StampsEchoesAnnouncesAndWritesTheLine)
{
    auto log = Create();
    // The time moves after creation, so the expected 14:04:02.517 shows the stamp is taken when
    // the line is logged.
    SetTime(LocalTime(14, 4, 2, 517));
    QStringList announced;
    std::thread::id announcingThread;
    QObject::connect(
        log.get(), &ILogService::OnLogReceived, log.get(),
        [&](const QString& line) {
            announced.append(line);
            announcingThread = std::this_thread::get_id();
        },
        Qt::DirectConnection);

    StdoutCapture capture;
    ((*log).*GetParam().log)(GetParam().message);
    log->Dispose(); // the writer echoes and announces what was queued before it stops
    const QString out = capture.Stop();

    // The echo ends with a bare LF, while the file copy below ends with CR LF.
    EXPECT_EQ(out, GetParam().line + QStringLiteral("\n"));
    EXPECT_EQ(announced, QStringList{GetParam().line});
    // The announcement arrives on the writer's thread, because the DirectConnection slot records
    // the thread that emitted.
    EXPECT_NE(announcingThread, std::this_thread::get_id()) << "the caller only queues";
    EXPECT_EQ(LogFile(*log), kBom + GetParam().line.toUtf8() + "\r\n");
}

// A null message still gives the full prefix with its trailing space, and a message with a line
// break is written as it is, without escaping.
INSTANTIATE_TEST_SUITE_P(
    Levels, LogLineTest,
    ::testing::Values(
        LineCase{"Info", &LogService::Log, QStringLiteral("Server started"),
                 QStringLiteral("[INFO] 2024-05-01 14:04:02.517 Server started")},
        LineCase{"Warning", &LogService::LogWarning, QStringLiteral("Retrying connection in 5 seconds..."),
                 QStringLiteral("[WARNING] 2024-05-01 14:04:02.517 Retrying connection in 5 seconds...")},
        LineCase{"Error", &LogService::LogError, QStringLiteral("设备 3 disconnected"),
                 QStringLiteral("[ERROR] 2024-05-01 14:04:02.517 设备 3 disconnected")},
        LineCase{"NullMessage", &LogService::Log, QString(),
                 QStringLiteral("[INFO] 2024-05-01 14:04:02.517 ")},
        LineCase{"MultiLineMessageUnchanged", &LogService::LogError, QStringLiteral("first\nsecond"),
                 QStringLiteral("[ERROR] 2024-05-01 14:04:02.517 first\nsecond")}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// kept is the part of message expected before the size note, and the whole message when nothing is
// cut.
struct LongMessageCase
{
    const char* name;
    QString message;
    QString kept;
};

class LogLongMessageTest : public LogServiceTest, public ::testing::WithParamInterface<LongMessageCase>
{
};

TEST_P(LogLongMessageTest, KeepsTheBeginningAndNamesTheWholeSize)
{
    const LongMessageCase& c = GetParam();
    auto log = Create();
    QStringList announced;
    QObject::connect(
        log.get(), &ILogService::OnLogReceived, log.get(),
        [&](const QString& line) { announced.append(line); }, Qt::DirectConnection);
    StdoutCapture capture;
    log->LogWarning(c.message);
    log->Dispose();
    const QString out = capture.Stop();

    // A cut line ends with "…" and the UTF-8 byte size of the whole message; for example, OneOver,
    // kMax + 1 letters, keeps kMax letters followed by "… (kMax + 1 bytes)".
    const QString tail = c.kept.size() == c.message.size()
                             ? QString()
                             : QStringLiteral("\u2026 (") + QString::number(c.message.toUtf8().size()) +
                                   QStringLiteral(" bytes)");
    // No SetTime here, so the stamp is the start time 14:03:59.517 from SetUp.
    const QString line = QStringLiteral("[WARNING] 2024-05-01 14:03:59.517 ") + c.kept + tail;
    EXPECT_EQ(announced, QStringList{line});
    EXPECT_EQ(out, line + QStringLiteral("\n"));
    EXPECT_EQ(LogFile(*log), kBom + line.toUtf8() + "\r\n");
}

constexpr qsizetype kMax = LogService::kMaxMessageChars;

// In PairAcrossTheBound the emoji is a UTF-16 surrogate pair at indexes kMax - 1 and kMax; keeping
// kMax units would split it, so only the kMax - 1 letters stay. The size note counts kMax - 1 + 4
// bytes. FiftyMebibytePath sends 50 << 20 = 52428800 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogLongMessageTest,
    ::testing::Values(
        LongMessageCase{"AtTheBound", QString(kMax, QLatin1Char('m')), QString(kMax, QLatin1Char('m'))},
        LongMessageCase{"OneOver", QString(kMax + 1, QLatin1Char('m')), QString(kMax, QLatin1Char('m'))},
        LongMessageCase{"FiftyMebibytePath", QString(50 << 20, QLatin1Char('p')),
                        QString(kMax, QLatin1Char('p'))},
        LongMessageCase{"PairAcrossTheBound",
                        QString(kMax - 1, QLatin1Char('m')) + QStringLiteral("\U0001F600"),
                        QString(kMax - 1, QLatin1Char('m'))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogServiceTest, FileIsNamedAfterTheStartTime)
{
    auto log = Create();
    // The name drops the milliseconds of the start time, 14:03:59.517, so it is named after the
    // second only.
    EXPECT_EQ(log->LogFilePath(), QStringLiteral("logs/2024-05-01_14-03-59.txt"));
    // The file appears even before any line is logged.
    EXPECT_TRUE(WaitFor([&] { return QFile::exists(PathOf(log->LogFilePath())); }));
}

TEST_F(LogServiceTest, LastLineOfABurstReachesTheDiskWithoutWaitingForMore)
{
    auto log = Create();
    StdoutCapture capture;
    log->Log(QStringLiteral("one"));
    capture.Stop();
    // A single line with nothing after it must still reach the disk within the wait limit.
    EXPECT_TRUE(WaitFor([&] { return LogFile(*log).endsWith("one\r\n"); }));
}

// The first two runs start at .517 and .900 of the same second and append to one file, the second
// after the first. The run at 14:04:00.100 gets a new file. Each reset destroys a run before the
// next one starts.
TEST_F(LogServiceTest, RunsStartedInTheSameSecondShareTheFileAndLaterRunsGetTheirOwn)
{
    StdoutCapture capture;
    auto first = Create();
    first->Log(QStringLiteral("first run"));
    first.reset();
    SetTime(LocalTime(14, 3, 59, 900));
    auto second = Create();
    second->Log(QStringLiteral("second run"));
    second.reset();
    SetTime(LocalTime(14, 4, 0, 100));
    auto third = Create();
    third->Log(QStringLiteral("third run"));
    third.reset();
    capture.Stop();

    EXPECT_EQ(ReadFile(PathOf(QStringLiteral("logs/2024-05-01_14-03-59.txt"))),
              QByteArray(kBom) + "[INFO] 2024-05-01 14:03:59.517 first run\r\n" +
                  "[INFO] 2024-05-01 14:03:59.900 second run\r\n");
    EXPECT_EQ(ReadFile(PathOf(QStringLiteral("logs/2024-05-01_14-04-00.txt"))),
              QByteArray(kBom) + "[INFO] 2024-05-01 14:04:00.100 third run\r\n");
}

TEST_F(LogServiceTest, LinesFromManyThreadsAllReachTheFileInTheirOrder)
{
    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 100;
    auto log = Create();
    StdoutCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLinesPerThread; ++i) {
                log->Log(QStringLiteral("t%1 %2").arg(t).arg(i));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    log->Dispose();
    capture.Stop();

    // mid(3) drops the byte order mark; splitting 400 CR LF lines on '\n' gives 401 pieces, the
    // last one empty.
    const QList<QByteArray> lines = LogFile(*log).mid(3).split('\n');
    ASSERT_EQ(lines.size(), kThreads * kLinesPerThread + 1); // the text ends with a line break
    std::vector<int> next(kThreads, 0);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].endsWith('\r'));
        const QList<QByteArray> words = lines[i].chopped(1).split(' ');
        // The second last word is "tN", so mid(1) gives the thread number; each thread's indexes
        // must rise by one, whatever the interleaving.
        const int t = words[words.size() - 2].mid(1).toInt();
        EXPECT_EQ(words.last().toInt(), next[static_cast<size_t>(t)]++);
    }
}

TEST_F(LogServiceTest, LinesAfterDisposeAreAnnouncedButNotWritten)
{
    auto log = Create();
    StdoutCapture capture;
    log->Log(QStringLiteral("kept"));
    log->Dispose();
    // The slot is connected after Dispose, so a count of 1 shows that only "after" was announced,
    // and it was also echoed.
    int announced = 0;
    QObject::connect(
        log.get(), &ILogService::OnLogReceived, log.get(), [&](const QString&) { ++announced; },
        Qt::DirectConnection);
    log->Log(QStringLiteral("after"));
    const QString out = capture.Stop();
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(out.endsWith(QStringLiteral("after\n")));
    // The file holds only the line queued before Dispose.
    EXPECT_EQ(LogFile(*log), QByteArray(kBom) + "[INFO] 2024-05-01 14:03:59.517 kept\r\n");
}

TEST_F(LogServiceTest, SixHundredAndOneLinesAreExportedTogetherAndTheNextLineStartsAfresh)
{
    auto log = Create();
    StdoutCapture capture;
    QByteArray expected;
    // kAutoExportLineCount + 1 lines, 601 here, trigger an export named after the current clock
    // second. The export holds exactly these lines, with no byte order mark.
    for (int i = 1; i <= LogService::kAutoExportLineCount + 1; ++i) {
        const QString message = QStringLiteral("line %1").arg(i);
        log->Log(message);
        expected += "[INFO] 2024-05-01 14:03:59.517 " + message.toUtf8() + "\r\n";
    }
    const QString exportPath = PathOf(QStringLiteral("logs/log_14时03分59秒.txt"));
    ASSERT_TRUE(WaitFor([&] { return ReadFile(exportPath) == expected; })) << ReadFile(exportPath).size();

    // This line follows the automatic export, so the manual export at 14:05:07 holds only it.
    log->Log(QStringLiteral("line 602"));
    ASSERT_TRUE(WaitFor([&] { return LogFile(*log).endsWith("line 602\r\n"); }));
    SetTime(LocalTime(14, 5, 7, 0));
    // QCoro::waitFor runs the export coroutine to completion on this thread.
    QCoro::waitFor(log->ExportLog());
    const QString out = capture.Stop();

    EXPECT_EQ(ReadFile(PathOf(QStringLiteral("logs/log_14时05分07秒.txt"))),
              QByteArray("[INFO] 2024-05-01 14:03:59.517 line 602\r\n"));
    EXPECT_EQ(ReadFile(exportPath), expected);
    // Standard output reports each export by its path relative to the service folder.
    EXPECT_TRUE(out.contains(QStringLiteral("Export log to: logs/log_14时03分59秒.txt\n")));
    EXPECT_TRUE(out.endsWith(QStringLiteral("Export log to: logs/log_14时05分07秒.txt\n")));
}

TEST_F(LogServiceTest, ExportInTheSameSecondReplacesTheEarlierFile)
{
    auto log = Create();
    const QString exportPath = PathOf(QStringLiteral("logs/log_14时03分59秒.txt"));
    {
        QFile stale(exportPath);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        // The stale 4096-byte file must be replaced, not appended to, as the first export compared
        // below shows.
        stale.write(QByteArray(4096, 'z'));
    }
    StdoutCapture capture;
    log->Log(QStringLiteral("a"));
    ASSERT_TRUE(WaitFor([&] { return LogFile(*log).endsWith("a\r\n"); }));
    QCoro::waitFor(log->ExportLog());
    const QByteArray firstExport = ReadFile(exportPath);
    log->Log(QStringLiteral("b"));
    ASSERT_TRUE(WaitFor([&] { return LogFile(*log).endsWith("b\r\n"); }));
    QCoro::waitFor(log->ExportLog());
    capture.Stop();

    EXPECT_EQ(firstExport, QByteArray("[INFO] 2024-05-01 14:03:59.517 a\r\n"));
    // A second export in the same second overwrites the same name and holds both lines logged so
    // far.
    EXPECT_EQ(ReadFile(exportPath), QByteArray("[INFO] 2024-05-01 14:03:59.517 a\r\n"
                                               "[INFO] 2024-05-01 14:03:59.517 b\r\n"));
}

// A disk that fills up during an export must not cost the operator the
// complete export of the same second that is already there.
TEST_F(LogServiceTest, ExportThatFailsHalfWayLeavesTheEarlierExportComplete)
{
    auto log = Create();
    const QString exportPath = PathOf(QStringLiteral("logs/log_14时03分59秒.txt"));
    StdoutCapture capture;
    log->Log(QStringLiteral("a"));
    ASSERT_TRUE(WaitFor([&] { return LogFile(*log).endsWith("a\r\n"); }));
    const LogExport first = QCoro::waitFor(log->ExportLog());
    EXPECT_TRUE(first.Written);
    EXPECT_EQ(first.Path, QStringLiteral("logs/log_14时03分59秒.txt"));
    const QByteArray firstExport = ReadFile(exportPath);
    ASSERT_EQ(firstExport, QByteArray("[INFO] 2024-05-01 14:03:59.517 a\r\n"));
    // The 4096-character line makes the next export far larger than the 64-byte limit set below.
    log->Log(QString(4096, QLatin1Char('x')));
    ASSERT_TRUE(WaitFor([&] { return LogFile(*log).endsWith("x\r\n"); }));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64;
    // With SIGXFSZ ignored, exceeding RLIMIT_FSIZE makes the write fail with an error instead of
    // ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const LogExport failed = QCoro::waitFor(log->ExportLog());
    // The limit and the signal handler are restored before any check, so later file writes in this
    // process are not capped.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    capture.Stop();

    // The operator is told: the export says it was not written.
    EXPECT_FALSE(failed.Written);
    // Both exports fall in the same second, so the failed one reports the same path.
    EXPECT_EQ(failed.Path, first.Path);
    EXPECT_EQ(ReadFile(exportPath), firstExport);
    // Nothing half-written is left beside it either.
    EXPECT_FALSE(QFile::exists(exportPath + QStringLiteral(".part")));
}

TEST_F(LogServiceTest, LogFileThatCannotBeOpenedStillLeavesEchoAndAnnouncement)
{
    // A folder where the log file should be makes opening it fail.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("logs/2024-05-01_14-03-59.txt")));
    auto log = Create();
    int announced = 0;
    QObject::connect(
        log.get(), &ILogService::OnLogReceived, log.get(), [&](const QString&) { ++announced; },
        Qt::DirectConnection);
    StdoutCapture capture;
    for (int i = 0; i < 3; ++i) {
        log->LogWarning(QStringLiteral("still here"));
    }
    log->Dispose();
    const QString out = capture.Stop();
    EXPECT_EQ(announced, 3);
    EXPECT_EQ(out.count(QStringLiteral("still here")), 3);
}

} // namespace
