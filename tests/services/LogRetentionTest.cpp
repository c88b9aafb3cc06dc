/*
 * Tests LogRetention::Apply with a table of folders. Each case creates files of given sizes whose
 * modification times are set a number of days before a fixed now, then applies day and byte limits
 * and compares the names that remain. The cases show that files past the day limit go, that over
 * the size limit the oldest go first until the total fits, that the current run's file stays, and
 * that a session CSV and notes.txt are left alone. A last test checks that LogService applies
 * KeepWithin to its logs subfolder and prints how many files it removed.
 */
#include "services/LogRetention.h"
#include "services/LogService.h"

#include "support/StdoutCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Every file age and the retention decision are measured against this fixed instant, so results do
// not depend on the real clock.
const QDateTime kNow(QDate(2026, 6, 30), QTime(12, 0));

struct OldFile
{
    QString name;
    int daysOld;
    qint64 bytes;
};

struct RetentionCase
{
    std::string name;
    std::vector<OldFile> files;
    LogRetention::Limits limits;
    // The expected names are sorted because entryList with QDir::Name returns them in name order.
    QStringList kept; // sorted
};

class LogRetentionCases : public ::testing::TestWithParam<RetentionCase>
{
};

// This run's file in every case: never removed, but counted.
const QString kCurrent = QStringLiteral("2026-06-30_11-59-00.txt");

// The bytes are written and the file closed before the modification time is set, since writing
// updates that time.
void MakeFile(const QDir& folder, const OldFile& file)
{
    QFile out(folder.filePath(file.name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(file.bytes, 'x'));
    out.close();
    // For example, daysOld 29 gives 2026-06-01 12:00, one day inside a 30-day limit.
    const QDateTime modified = kNow.addDays(-file.daysOld);
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    ASSERT_TRUE(out.setFileTime(modified, QFileDevice::FileModificationTime));
}

TEST_P(LogRetentionCases, RemovesTheOldestFilesFirstUntilWithinBoth)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    for (const OldFile& file : GetParam().files) {
        MakeFile(folder, file);
    }
    LogRetention::Apply(dir.path(), kCurrent, GetParam().limits, kNow);
    QStringList kept = folder.entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(kept, GetParam().kept);
}

constexpr qint64 kMB = 1024 * 1024;

// In OverTheSizeTheOldestGoFirst the total is 100 + 3 × 400 = 1300 bytes, over 1000; removing the
// 3-day-old file leaves 900, so the rest stay. In TheCurrentFileStaysEvenAloneOverTheSize the
// current file is 40 days old and 2000 bytes, yet only the 10-byte file goes. A .part export 45
// days old goes like the others.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogRetentionCases,
    ::testing::Values(
        RetentionCase{"WithinBothNothingGoes",
                      {{kCurrent, 0, 10}, {QStringLiteral("2026-06-01_10-00-00.txt"), 29, 10}},
                      {30, kMB},
                      {QStringLiteral("2026-06-01_10-00-00.txt"), kCurrent}},
        RetentionCase{"OlderThanTheDaysGo",
                      {{kCurrent, 0, 10},
                       {QStringLiteral("2026-05-01_10-00-00.txt"), 60, 10},
                       {QStringLiteral("log_10时00分00秒.txt"), 31, 10},
                       {QStringLiteral("2026-06-20_10-00-00.txt"), 10, 10}},
                      {30, kMB},
                      {QStringLiteral("2026-06-20_10-00-00.txt"), kCurrent}},
        RetentionCase{
            "OverTheSizeTheOldestGoFirst",
            {{kCurrent, 0, 100},
             {QStringLiteral("2026-06-27_10-00-00.txt"), 3, 400},
             {QStringLiteral("2026-06-28_10-00-00.txt"), 2, 400},
             {QStringLiteral("log_09时00分00秒.txt"), 1, 400}},
            {30, 1000},
            {QStringLiteral("2026-06-28_10-00-00.txt"), kCurrent, QStringLiteral("log_09时00分00秒.txt")}},
        RetentionCase{"TheCurrentFileStaysEvenAloneOverTheSize",
                      {{kCurrent, 40, 2000}, {QStringLiteral("2026-06-29_10-00-00.txt"), 1, 10}},
                      {30, 1000},
                      {kCurrent}},
        RetentionCase{"SessionHistoryAndOtherFilesAreLeftAlone",
                      {{kCurrent, 0, 10},
                       {QStringLiteral("sessions_2026-01-01.csv"), 180, 5000},
                       {QStringLiteral("notes.txt"), 180, 5000},
                       {QStringLiteral("2026-01-01_10-00-00.txt"), 180, 10}},
                      {30, 100},
                      {kCurrent, QStringLiteral("notes.txt"), QStringLiteral("sessions_2026-01-01.csv")}},
        RetentionCase{"AHalfWrittenExportGoesWithTheOthers",
                      {{kCurrent, 0, 10}, {QStringLiteral("log_08时00分00秒.txt.part"), 45, 10}},
                      {30, kMB},
                      {kCurrent}}),
    [](const ::testing::TestParamInfo<RetentionCase>& info) { return info.param.name; });

// Polls for at most 5 seconds, running the event loop between tries, because removal happens on
// the writer's thread.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

TEST(LogServiceRetentionTest, TheWriterKeepsTheFolderWithinTheRetentionAndSaysWhatWent)
{
    QTemporaryDir dir;
    // LogService keeps its files in a logs subfolder, so the old files are placed there before the
    // service starts.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("logs")));
    const QDir logs(QDir(dir.path()).filePath(QStringLiteral("logs")));
    MakeFile(logs, OldFile{QStringLiteral("2020-01-01_10-00-00.txt"), 40, 100});
    MakeFile(logs, OldFile{QStringLiteral("2020-01-02_10-00-00.txt"), 2, 100});
    StdoutCapture capture;
    LogService log(dir.path(), [] { return kNow; });
    // A 30-day and 1 MiB limit removes only the 40-day-old file; the 2-day-old one is checked
    // afterwards.
    log.KeepWithin({30, kMB});
    ASSERT_TRUE(WaitFor([&] { return !logs.exists(QStringLiteral("2020-01-01_10-00-00.txt")); }));
    log.Dispose();
    // The capture stops only after Dispose, so the writer's retention report is part of the
    // captured output.
    const QString out = capture.Stop();
    EXPECT_TRUE(logs.exists(QStringLiteral("2020-01-02_10-00-00.txt")));
    EXPECT_TRUE(out.contains(QStringLiteral("Log retention: removed 1 old log files"))) << out.toStdString();
}

} // namespace
