/*
 * Checks how LogService behaves when its log file cannot grow: a per-process file size limit set
 * to the file's current size makes every further write fail. While that limit holds, lines keep
 * reaching OnLinesLogged listeners, and the file stays byte for byte as it was. Once the limit is
 * lifted and the clock moves forward by kRetryInterval, one more line brings one resume signal.
 * The file then holds one stop note, one resume note and all 100 waiting lines in order. The
 * fixture's clock reads an atomic millisecond count, so the test thread can move time while the
 * writer thread reads it.
 */
#include "services/LogService.h"

#include "support/FileSizeLimit.h"
#include "support/StdoutCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>

namespace {

// Polls for at most 10 seconds, running the Qt event loop and sleeping 1 ms between tries, because
// the writer works on its own thread; returns false on timeout so the ASSERT fails instead of
// hanging.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file yields an empty array, which compares unequal to any expected
    // content rather than failing here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LogFileStopTest : public ::testing::Test
{
protected:
    // The clock lambda captures this and loads m_now on each call, so later changes to m_now move
    // the stamps of later lines.
    std::unique_ptr<LogService> Create()
    {
        return std::make_unique<LogService>(m_dir.path(),
                                            [this] { return QDateTime::fromMSecsSinceEpoch(m_now.load()); });
    }
    // LogFilePath is relative to the folder given to the service, so it is joined with the
    // temporary directory.
    QString PathOf(const LogService& log) const { return QDir(m_dir.path()).filePath(log.LogFilePath()); }

    QTemporaryDir m_dir;
    // 2024-05-01 14:03:59.517 is never moved before the stop, so both the stop note and the resume
    // note must quote this exact stamp.
    std::atomic<qint64> m_now{QDateTime(QDate(2024, 5, 1), QTime(14, 3, 59, 517)).toMSecsSinceEpoch()};
};

// A full disk loses no line that fits in memory: the lines wait, the file
// says where writing stopped and that it resumed, and every line is there in
// its order once space returns.
TEST_F(LogFileStopTest, LinesWaitWhileTheFileCannotGrowAndAreWrittenWhenItCan)
{
    auto log = Create();
    // The counters are atomic because the DirectConnection slots run on whichever thread emits,
    // which may be the writer thread.
    std::atomic<int> stops = 0;
    std::atomic<int> resumes = 0;
    QString stoppedFolder;
    QObject::connect(
        log.get(), &ILogService::OnLogFileStopped, log.get(),
        [&](const QString& folder, const QString&) {
            stoppedFolder = folder;
            ++stops;
        },
        Qt::DirectConnection);
    QObject::connect(
        log.get(), &ILogService::OnLogFileResumed, log.get(), [&](const QString&) { ++resumes; },
        Qt::DirectConnection);
    std::atomic<int> announced = 0;
    QObject::connect(
        log.get(), &ILogService::OnLinesLogged, log.get(),
        [&](const QStringList& lines) { announced += static_cast<int>(lines.size()); }, Qt::DirectConnection);
    StdoutCapture capture;
    log->Log(QStringLiteral("before"));
    // The first line must be on disk before its size is taken as the limit, or the limit would
    // block that line too.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(PathOf(*log)).endsWith("before\r\n"); }));
    const QByteArray before = ReadFile(PathOf(*log));

    {
        // The limit equals the current size, so the first byte of any later line exceeds it; the
        // test stops if Holds reports false.
        FileSizeLimit full(static_cast<rlim_t>(QFileInfo(PathOf(*log)).size()));
        ASSERT_TRUE(full.Holds());
        for (int i = 0; i < 50; ++i) {
            log->Log(QStringLiteral("during %1").arg(i));
        }
        // Exactly one stop is awaited before the second 50 lines, so those are logged while the
        // service already treats the file as stopped.
        ASSERT_TRUE(WaitFor([&] { return stops.load() == 1; }));
        for (int i = 50; i < 100; ++i) {
            log->Log(QStringLiteral("during %1").arg(i));
        }
        // Lines go on reaching the listeners while the file stands still.
        ASSERT_TRUE(WaitFor([&] { return announced.load() >= 101; }));
        EXPECT_EQ(ReadFile(PathOf(*log)), before);
    }
    // Space has returned; the next try comes a retry interval after the last.
    m_now += LogService::kRetryInterval.count();
    // After the clock moves, this line is what makes the writer try the file again; the test then
    // waits for the single resume.
    log->Log(QStringLiteral("after"));
    ASSERT_TRUE(WaitFor([&] { return resumes.load() == 1; }));
    log->Dispose();
    capture.Stop();

    EXPECT_EQ(stops.load(), 1) << "one stop, however many lines waited";
    EXPECT_EQ(stoppedFolder, QDir::toNativeSeparators(QFileInfo(PathOf(*log)).absolutePath()));
    // Splitting on '\n' leaves the '\r' of each CR LF at the end of every piece, which the
    // endsWith checks below include.
    const QList<QByteArray> lines = ReadFile(PathOf(*log)).split('\n');
    int next = 0;
    int stopLines = 0;
    int resumeLines = 0;
    bool afterSeen = false;
    for (const QByteArray& line : lines) {
        if (line.contains("cannot be written from 2024-05-01 14:03:59.517 on")) {
            ++stopLines;
        } else if (line.contains("is written again: the lines logged since 2024-05-01 14:03:59.517")) {
            ++resumeLines;
        } else if (line.contains(" during ")) {
            EXPECT_TRUE(line.endsWith(QByteArray(QByteArray(" during ") + QByteArray::number(next) + "\r")))
                << line.data();
            ++next;
        } else if (line.endsWith(" after\r")) {
            afterSeen = true;
        }
    }
    EXPECT_EQ(next, 100) << "every line that waited, in order";
    EXPECT_TRUE(afterSeen);
    EXPECT_EQ(stopLines, 1);
    EXPECT_EQ(resumeLines, 1);
}

} // namespace
