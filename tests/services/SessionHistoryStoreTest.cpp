/*
 * Exercises SessionHistoryStore, which appends team session rows to one CSV file per day under a
 * logs folder and reads, lists and exports those days through coroutine tasks. The fixture waits
 * on each task with QCoro::waitFor, or with Start lets an append run and keeps its result in a
 * shared optional, so a test can see it still pending. File contents are compared byte for byte
 * with TeamSessionCsvCodec's encodings. Full disks come from FileSizeLimit, refusals from
 * permissions or a read-only mount, and the tests check that rows then wait in memory, are retried
 * through RetryNow and reach the file whole and in order.
 */
#include "services/SessionHistoryStore.h"

#include "protocol/TeamSessionCsvCodec.h"
#include "support/EventLoopWait.h"
#include "support/FileSizeLimit.h"
#include "support/ReadOnlyFolder.h"
#include "support/RecordingLogService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <qcorotask.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace {

namespace Codec = TeamSessionCsvCodec;
using namespace std::chrono_literals;

const QDate kDay(2024, 5, 1);

// The team name holds a comma and quotes so every row needs CSV quoting; 17·60 + 8 = 1028 seconds
// matches the span from start to end time and appears in the log as 0:17:08.
TeamSessionRecord Session(const QString& teamId, QDate day = kDay)
{
    TeamSessionRecord r;
    r.Date = day;
    r.StartTime = QTime(14, 3, 59);
    r.EndTime = QTime(14, 21, 7);
    r.DurationSeconds = 17 * 60 + 8;
    r.ContentName = QStringLiteral("DemoQuest");
    r.TeamId = teamId;
    r.TeamName = QStringLiteral("红队, \"A\"");
    r.PlayerCount = 2;
    r.PlayerNames = {QStringLiteral("小明"), QStringLiteral("Bo")};
    r.StagesReached = {QStringLiteral("Stage1")};
    r.End = TeamSessionEnd::Closed;
    r.LaunchParametersMatched = true;
    return r;
}

// A failed open returns an empty array, the same as an empty file; where the difference matters
// the tests check existence separately.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

class SessionHistoryStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A subfolder not yet made, so the first append has to create it.
    QString Folder() const { return QDir(m_dir.path()).filePath(QStringLiteral("logs")); }
    QString DayFile(QDate day = kDay) const { return store.DayFilePath(day); }
    // Blocks until the append's task finishes, running the event loop meanwhile.
    bool Append(const TeamSessionRecord& record) { return QCoro::waitFor(store.Append(record)); }
    // Starts an append and leaves its result, once it comes, in the answer.
    std::shared_ptr<std::optional<bool>> Start(const TeamSessionRecord& record)
    {
        auto result = std::make_shared<std::optional<bool>>();
        // The callback is tied to m_context, so nothing is stored once that object is gone; until
        // the callback fires the optional stays empty.
        QCoro::connect(store.Append(record), &m_context, [result](bool written) { *result = written; });
        return result;
    }
    SessionHistoryDay Read(QDate day = kDay) { return QCoro::waitFor(store.ReadDay(day)); }

    // Declared before the store, like m_context and log, so all are built before it and destroyed
    // after it.
    QTemporaryDir m_dir;
    QObject m_context;
    RecordingLogService log;
    SessionHistoryStore store{log, Folder()};
};

TEST_F(SessionHistoryStoreTest, FirstAppendCreatesTheFolderAndAFileWithHeader)
{
    // The day file takes its name from the record's date, inside the not-yet-existing logs folder.
    EXPECT_EQ(DayFile(), QDir(Folder()).filePath(QStringLiteral("sessions_2024-05-01.csv")));
    ASSERT_TRUE(Append(Session(QStringLiteral("t1"))));
    ASSERT_TRUE(Append(Session(QStringLiteral("t2"))));
    // Two appends give one header and two rows, exactly the codec's encoding of both records.
    EXPECT_EQ(ReadFile(DayFile()),
              Codec::EncodeFile({Session(QStringLiteral("t1")), Session(QStringLiteral("t2"))}));

    const SessionHistoryDay day = Read();
    EXPECT_EQ(day.Day, kDay);
    EXPECT_EQ(day.Rows,
              (QList<TeamSessionRecord>{Session(QStringLiteral("t1")), Session(QStringLiteral("t2"))}));
    EXPECT_FALSE(day.ReadFailed);
    EXPECT_EQ(day.SkippedLines, 0);
    // One info line per append.
    EXPECT_EQ(log.CountStartingWith(QStringLiteral("[INFO] Session recorded in ")), 2);
}

TEST_F(SessionHistoryStoreTest, SessionGoesToTheFileOfItsOwnDay)
{
    const QDate next = kDay.addDays(1);
    ASSERT_TRUE(Append(Session(QStringLiteral("t1"))));
    ASSERT_TRUE(Append(Session(QStringLiteral("t2"), next)));
    // The first day's file holds only t1; the next day's only t2.
    EXPECT_EQ(Read(kDay).Rows.size(), 1);
    EXPECT_EQ(Read(next).Rows, QList<TeamSessionRecord>{Session(QStringLiteral("t2"), next)});
}

TEST_F(SessionHistoryStoreTest, DayWithoutFileIsEmptyAndNotAFailure)
{
    const SessionHistoryDay day = Read();
    EXPECT_TRUE(day.Rows.isEmpty());
    EXPECT_FALSE(day.ReadFailed);
    // A missing file is neither a failure nor worth a log line.
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(SessionHistoryStoreTest, ListsTheDaysThatHaveAFileNewestFirst)
{
    ASSERT_TRUE(Append(Session(QStringLiteral("t1"), QDate(2024, 5, 1))));
    ASSERT_TRUE(Append(Session(QStringLiteral("t2"), QDate(2024, 5, 3))));
    ASSERT_TRUE(Append(Session(QStringLiteral("t3"), QDate(2023, 12, 31))));
    // What else lives beside the run logs is not a day.
    for (const char* other : {"2024-05-01_14-03-59.txt", "sessions_notadate.csv", "sessions_2024-13-45.csv",
                              "sessions_2024-05-02.csv.part", "log_14时05分07秒.txt"}) {
        // Run logs, a non-date name, an impossible month, a partial-copy suffix and a non-ASCII
        // log name sit beside the day files, and none may be listed.
        ASSERT_TRUE(WriteFile(QDir(Folder()).filePath(QString::fromUtf8(other)), "x"));
    }
    // A folder bearing a day file's name is not a day either.
    ASSERT_TRUE(QDir(Folder()).mkpath(QStringLiteral("sessions_2024-06-01.csv")));
    const QList<QDate> days = QCoro::waitFor(store.ListDays());
    // Newest first, also across a year boundary.
    EXPECT_EQ(days, (QList<QDate>{QDate(2024, 5, 3), QDate(2024, 5, 1), QDate(2023, 12, 31)}));
}

TEST_F(SessionHistoryStoreTest, ListingAFolderThatDoesNotExistGivesNoDays)
{
    // Only ListDays ran, so the logs folder was never created.
    EXPECT_TRUE(QCoro::waitFor(store.ListDays()).isEmpty());
}

TEST_F(SessionHistoryStoreTest, DamagedLinesAreSkippedLoggedAndTheRestRead)
{
    ASSERT_TRUE(Append(Session(QStringLiteral("t1"))));
    {
        QFile file(DayFile());
        ASSERT_TRUE(file.open(QIODevice::Append));
        // The first bytes open a quote and are cut off; the second line holds no commas at all.
        file.write("2024-05-01,14:00:00,\"broken\r\ngarbage line\r\n");
    }
    ASSERT_TRUE(Append(Session(QStringLiteral("t2"))));

    const SessionHistoryDay day = Read();
    EXPECT_EQ(day.Rows,
              (QList<TeamSessionRecord>{Session(QStringLiteral("t1")), Session(QStringLiteral("t2"))}));
    EXPECT_EQ(day.SkippedLines, 2);
    const QString prefix = QStringLiteral("[WARNING] Session history ") + QDir::toNativeSeparators(DayFile());
    // The open quote runs on until the next quote, in the row after.
    EXPECT_TRUE(log.Contains(prefix + QStringLiteral(": line 3 skipped (text after a closing quote): "
                                                     "2024-05-01,14:00:00,\"broken")))
        << log.Lines().join(QLatin1Char('\n')).toStdString();
    // The warning gives the expected count of 12 fields per row.
    EXPECT_TRUE(
        log.Contains(prefix + QStringLiteral(": line 4 skipped (1 fields instead of 12): garbage line")));
}

// A line left without its line end (a copy cut short, another program) must
// not swallow the next row: the row starts on a line of its own.
TEST_F(SessionHistoryStoreTest, RowAfterATornLineStartsOnItsOwnLine)
{
    ASSERT_TRUE(Append(Session(QStringLiteral("t1"))));
    {
        QFile file(DayFile());
        ASSERT_TRUE(file.open(QIODevice::Append));
        // No line end, so t2's row must start with one of its own or merge into this text.
        file.write("2024-05-01,14:00:00,14:0");
    }
    ASSERT_TRUE(Append(Session(QStringLiteral("t2"))));
    const SessionHistoryDay day = Read();
    EXPECT_EQ(day.Rows,
              (QList<TeamSessionRecord>{Session(QStringLiteral("t1")), Session(QStringLiteral("t2"))}));
    // Only the torn line is lost.
    EXPECT_EQ(day.SkippedLines, 1);
}

// The file size limit stands in for a full disk: the system takes part of
// the row, or none of it. The row waits in memory, nothing half of it stays
// in the file, and it is written once there is room again.
class SessionHistoryFullDiskTest : public SessionHistoryStoreTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(SessionHistoryFullDiskTest, LeavesNoHalfRowAndWritesTheRowWhenThereIsRoom)
{
    ASSERT_TRUE(Append(Session(QStringLiteral("t1"))));
    const QByteArray before = ReadFile(DayFile());
    // Room is how many bytes the file may still grow; every value is below one row's size, so the
    // row can never fit whole.
    const int room = GetParam();
    ASSERT_LT(room, Codec::EncodeRow(Session(QStringLiteral("t2"))).size());

    std::shared_ptr<std::optional<bool>> written;
    {
        // The limit sits at the current size plus room and is lifted when this scope ends.
        FileSizeLimit full(static_cast<rlim_t>(before.size() + room));
        ASSERT_TRUE(full.Holds());
        written = Start(Session(QStringLiteral("t2")));
        ASSERT_TRUE(WaitUntil([&] { return store.WaitingRows() == 1; }));
        // The append has not failed; its task stays unfinished while the row waits.
        EXPECT_FALSE(written->has_value()) << "the row waits";
        // Whatever part of the row the system took must be gone again.
        EXPECT_EQ(ReadFile(DayFile()), before);
    }
    // One error line names the team, its name, the start and the 1028-second duration as 0:17:08.
    EXPECT_EQ(
        log.CountStartingWith(QStringLiteral("[ERROR] Session history: could not record the session of "
                                             "team t2 (红队, \"A\"), started 2024-05-01 14:03:59, closed "
                                             "after 0:17:08 in ")),
        1)
        << log.Lines().join(QLatin1Char('\n')).toStdString();

    // Asks for the waiting row to be written now that the limit is gone.
    store.RetryNow();
    ASSERT_TRUE(WaitUntil([&] { return written->has_value(); }));
    EXPECT_TRUE(**written);
    ASSERT_TRUE(Append(Session(QStringLiteral("t3"))));
    const SessionHistoryDay day = Read();
    EXPECT_EQ(day.Rows,
              (QList<TeamSessionRecord>{Session(QStringLiteral("t1")), Session(QStringLiteral("t2")),
                                        Session(QStringLiteral("t3"))}));
    // No fragment of the failed attempt remains between rows.
    EXPECT_EQ(day.SkippedLines, 0);
}

// 0 admits nothing, 1 a single byte, 40 and 90 part of a row.
INSTANTIATE_TEST_SUITE_P(Room, SessionHistoryFullDiskTest, ::testing::Values(0, 1, 40, 90));

// However many sessions end while the disk is full, the operator hears of it
// once, every session is kept in memory and in order, and all are written
// when space returns; the log says when they stopped and when they are in.
TEST_F(SessionHistoryStoreTest, AFullDiskIsOneStopAndEveryWaitingRowIsWrittenLater)
{
    ASSERT_TRUE(Append(Session(QStringLiteral("t0"))));
    std::vector<SessionHistoryStore::Waiting> announced;
    // Each change in the waiting count is reported here together with the folder.
    store.SetWaitingListener([&](const SessionHistoryStore::Waiting& w) { announced.push_back(w); });
    std::vector<std::shared_ptr<std::optional<bool>>> written;
    {
        // Zero room: the file may not grow at all.
        FileSizeLimit full(static_cast<rlim_t>(ReadFile(DayFile()).size()));
        ASSERT_TRUE(full.Holds());
        for (int i = 1; i <= 30; ++i) {
            written.push_back(Start(Session(QStringLiteral("t%1").arg(i))));
        }
        ASSERT_TRUE(WaitUntil([&] { return store.WaitingRows() == 30; }));
        // Retrying under the same limit must keep all 30 rows waiting and log no second stop.
        store.RetryNow(); // still full: the rows stay
        ASSERT_TRUE(WaitUntil([&] { return !announced.empty() && announced.back().Rows == 30; }));
    }
    EXPECT_EQ(log.CountStartingWith(QStringLiteral("[ERROR] Session history: could not record")), 1)
        << "one line for the stop, not one per session";
    ASSERT_FALSE(announced.empty());
    // The first announcement comes with the first waiting row and names the folder with native
    // separators.
    EXPECT_EQ(announced.front().Rows, 1);
    EXPECT_EQ(announced.front().Folder, QDir::toNativeSeparators(Folder()));

    store.RetryNow();
    // With the limit lifted, one retry writes all thirty waiting rows.
    ASSERT_TRUE(WaitUntil([&] { return store.WaitingRows() == 0 && written.back()->has_value(); }));
    for (const auto& result : written) {
        ASSERT_TRUE(result->has_value());
        EXPECT_TRUE(**result);
    }
    // A last announcement with zero rows tells the listener the wait is over.
    EXPECT_EQ(announced.back().Rows, 0);
    const SessionHistoryDay day = Read();
    // t0 plus the 30 that waited, in the order they were started.
    ASSERT_EQ(day.Rows.size(), 31);
    for (int i = 0; i <= 30; ++i) {
        EXPECT_EQ(day.Rows[i].TeamId, QStringLiteral("t%1").arg(i));
    }
    EXPECT_EQ(
        log.CountStartingWith(QStringLiteral("[INFO] Session history: the 30 sessions that waited for space "
                                             "are recorded in ")),
        1);
}

TEST_F(SessionHistoryStoreTest, FullDiskBeforeTheFirstRowLeavesNoFile)
{
    FileSizeLimit full(10); // not even the header fits
    ASSERT_TRUE(full.Holds());
    const auto written = Start(Session(QStringLiteral("t1")));
    ASSERT_TRUE(WaitUntil([&] { return store.WaitingRows() == 1; }));
    // The limit is gone but no retry is asked for, so the row still waits.
    full.Lift();

    EXPECT_FALSE(written->has_value());
    // The failed first attempt must leave no file, not even a header, or ListDays would report the
    // day.
    EXPECT_FALSE(QFile::exists(DayFile()));
    EXPECT_TRUE(QCoro::waitFor(store.ListDays()).isEmpty());
}

TEST_F(SessionHistoryStoreTest, FolderThatCannotBeCreatedFailsAndSaysSo)
{
    // A plain file at the folder's path makes the folder impossible to create.
    ASSERT_TRUE(WriteFile(Folder(), "a file where the folder should be"));
    const auto written = Start(Session(QStringLiteral("t1")));
    ASSERT_TRUE(WaitUntil([&] { return store.WaitingRows() == 1; }));
    EXPECT_EQ(log.CountStartingWith(QStringLiteral("[ERROR] Session history: could not record the session of "
                                                   "team t1")),
              1);
    // At exit the waiting session is tried first, then the running one.
    EXPECT_EQ(store.AppendBeforeExit({Session(QStringLiteral("t2"))}, 5s), 0);
    // The second error line is the waiting t1 tried again at exit; nothing could be written, so
    // the call returned 0.
    EXPECT_EQ(log.CountStartingWith(QStringLiteral("[ERROR] Session history: could not record the session of "
                                                   "team t1")),
              2);
}

TEST_F(SessionHistoryStoreTest, ReadOnlyFolderLeavesTheDayFileAsItWas)
{
    ASSERT_TRUE(Append(Session(QStringLiteral("t1"))));
    const QByteArray before = ReadFile(DayFile());
    const QString folder = Folder();
    const QString dayFile = DayFile();
    // Checked with a store of its own: one made before a fork has no thread after it.
    const auto refused = [&] {
        RecordingLogService childLog;
        SessionHistoryStore childStore(childLog, folder);
        // Two rows for two days: each must be refused, giving two error lines and no file for the
        // second day.
        const int written = childStore.AppendBeforeExit(
            {Session(QStringLiteral("t2")), Session(QStringLiteral("t3"), kDay.addDays(1))}, 5s);
        return written == 0 && ReadFile(dayFile) == before &&
               !QFile::exists(childStore.DayFilePath(kDay.addDays(1))) &&
               childLog.CountStartingWith(QStringLiteral("[ERROR] Session history: could not record")) == 2;
    };
    // Root ignores permission bits, so it needs the read-only mount in a child process; the test
    // expects the helper to return 0 when the check passes there.
    if (geteuid() == 0) {
        // Root writes through permissions; a read-only mount stops it.
        EXPECT_EQ(InChildWithReadOnlyFolder(folder, refused), 0);
    } else {
        ASSERT_TRUE(QFile::setPermissions(dayFile, QFile::ReadOwner));
        // Read and execute without write: the folder can be entered and listed, but no file can be
        // created or renamed in it.
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_TRUE(refused());
        // Write permission is restored so the temporary folder can be removed afterwards.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Checked again in this process, whichever branch ran.
    EXPECT_EQ(ReadFile(dayFile), before);
}

// At exit the rows must be in the file when the call returns, after every
// append still under way, in the order they were asked for; nothing here
// runs the event loop before the check.
TEST_F(SessionHistoryStoreTest, AppendBeforeExitWritesBeforeItReturnsAfterPendingAppends)
{
    std::vector<QCoro::Task<bool>> pending;
    QList<TeamSessionRecord> expected;
    for (int i = 0; i < 30; ++i) {
        expected.append(Session(QStringLiteral("t%1").arg(i)));
        // The 30 tasks are started but not awaited before the exit call.
        pending.push_back(store.Append(expected.constLast()));
    }
    const QList<TeamSessionRecord> atExit = {Session(QStringLiteral("exit-1")),
                                             Session(QStringLiteral("exit-2"))};
    expected += atExit;

    // It returns 2, the rows it was given; the 30 pending rows are written first and reported by
    // their own tasks.
    EXPECT_EQ(store.AppendBeforeExit(atExit, 10s), 2);
    EXPECT_EQ(ReadFile(DayFile()), Codec::EncodeFile(expected));
    // Only the two exit rows have logged so far; the pending appends' lines are not in the log
    // yet.
    EXPECT_EQ(log.CountStartingWith(QStringLiteral("[INFO] Session recorded in ")), 2);

    // The earlier appends report their success once the loop runs again.
    for (QCoro::Task<bool>& task : pending) {
        // Each earlier task now finishes with true.
        EXPECT_TRUE(QCoro::waitFor(task));
    }
}

TEST_F(SessionHistoryStoreTest, ExportWritesTheDaysReadableRowsAndReplacesTheTarget)
{
    ASSERT_TRUE(Append(Session(QStringLiteral("t1"))));
    {
        QFile file(DayFile());
        ASSERT_TRUE(file.open(QIODevice::Append));
        // A damaged line between the rows, which the export must leave out.
        file.write("damaged\r\n");
    }
    ASSERT_TRUE(Append(Session(QStringLiteral("t2"))));
    const QString target = QDir(m_dir.path()).filePath(QStringLiteral("export/五月一日.csv"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    // An earlier export in place, which must be replaced.
    ASSERT_TRUE(WriteFile(target, "old export"));

    EXPECT_TRUE(QCoro::waitFor(store.ExportDay(kDay, target)));
    EXPECT_EQ(ReadFile(target),
              Codec::EncodeFile({Session(QStringLiteral("t1")), Session(QStringLiteral("t2"))}));
    // Nothing half-written is left beside it.
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("五月一日.csv")});
}

TEST_F(SessionHistoryStoreTest, ExportOfADayWithoutSessionsHoldsTheHeader)
{
    const QString target = QDir(m_dir.path()).filePath(QStringLiteral("empty.csv"));
    EXPECT_TRUE(QCoro::waitFor(store.ExportDay(kDay, target)));
    // A day without a file still exports the header.
    EXPECT_EQ(ReadFile(target), Codec::FileStart());
}

TEST_F(SessionHistoryStoreTest, ExportIntoAMissingFolderFailsAndLeavesNothing)
{
    ASSERT_TRUE(Append(Session(QStringLiteral("t1"))));
    const QString target = QDir(m_dir.path()).filePath(QStringLiteral("missing/day.csv"));
    EXPECT_FALSE(QCoro::waitFor(store.ExportDay(kDay, target)));
    // The export must not create the missing folder.
    EXPECT_FALSE(QDir(QFileInfo(target).absolutePath()).exists());
    EXPECT_EQ(
        log.CountStartingWith(QStringLiteral("[ERROR] Session history: could not export 2024-05-01 to ")), 1);
}

TEST_F(SessionHistoryStoreTest, ExportThatFailsHalfWayKeepsTheEarlierExport)
{
    ASSERT_TRUE(Append(Session(QStringLiteral("t1"))));
    ASSERT_TRUE(Append(Session(QStringLiteral("t2"))));
    const QString target = QDir(m_dir.path()).filePath(QStringLiteral("day.csv"));
    ASSERT_TRUE(WriteFile(target, "earlier export"));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // 100 bytes is less than the header and two rows need, so the export fails part way through.
    small.rlim_cur = 100;
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool exported = QCoro::waitFor(store.ExportDay(kDay, target));
    // Limit and handler are restored before any assertion can return early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(exported);
    EXPECT_EQ(ReadFile(target), QByteArray("earlier export"));
    // Only the old target remains and no temporary file is left; the logs folder is a directory,
    // which Files leaves out.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("day.csv")});
}

TEST_F(SessionHistoryStoreTest, UnreadableDayFileIsAFailureNotAnEmptyDay)
{
    ASSERT_TRUE(QDir().mkpath(DayFile())); // a folder cannot be read as a file
    const SessionHistoryDay day = Read();
    // Unlike a missing file, a path that cannot be read is a failure and is logged once.
    EXPECT_TRUE(day.ReadFailed);
    EXPECT_EQ(log.CountStartingWith(QStringLiteral("[ERROR] Session history: could not read ")), 1);
}

} // namespace
