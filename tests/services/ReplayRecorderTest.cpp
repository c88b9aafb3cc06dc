/*
 * Drives ReplayRecorderWorker by hand with a fake clock and reads what it wrote back through
 * ReplayPlayback, ReplayFileReader, ReplayRetention and ReplaySessionExport. DrivenWorker advances
 * the clock 100 ms per snapshot, calls Sample on every second tick and Flush on every tenth, so
 * each simulated second gives ten snapshots, five samples and one flush. Teams builds the
 * snapshots, switching stage at step 20 and moving each player with the step, so marks and
 * positions can be compared between readers. Most runs end with Finish; one is left unfinished to
 * tear the file's tail.
 */
#include "models/TeamSessionRecord.h"
#include "protocol/ReplayChunkCodec.h"
#include "protocol/ReplayFileReader.h"
#include "protocol/ReplayFormat.h"
#include "services/ReplayDayFile.h"
#include "services/ReplayPlayback.h"
#include "services/ReplayRecorderWorker.h"
#include "services/ReplayRetention.h"
#include "services/ReplaySessionExport.h"
#include "support/RecordingLogService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Step is the clock's offset from t0 in tenths of a second; players start on their own row and
// column and drift with it, e.g. team 0, player 1 at step 30 sits at X = 1 + 0.05·30 = 2.5 and Z =
// 0 − 0.03·30 = −0.9, and every team moves to Stage2 from step 20, two seconds in.
std::shared_ptr<const ContentSnapshot> Teams(int teams, int players, std::int64_t step)
{
    auto snapshot = std::make_shared<ContentSnapshot>();
    snapshot->ContentName = QStringLiteral("DemoQuest");
    for (int t = 0; t < teams; ++t) {
        TeamSnapshot team;
        team.Id = QStringLiteral("team-%1").arg(t);
        team.TeamName = QStringLiteral("Team %1").arg(t);
        team.CurStage = step < 20 ? QStringLiteral("Stage1") : QStringLiteral("Stage2");
        team.CurArea = QStringLiteral("Area1");
        for (int p = 0; p < players; ++p) {
            PlayerSnapshot player;
            player.Id = QStringLiteral("P-%1-%2").arg(t).arg(p);
            player.PlayerNick = QStringLiteral("Nick %1").arg(p);
            player.HasPosition = true;
            player.X = static_cast<float>(p) + 0.05f * static_cast<float>(step);
            player.Y = 1.7f;
            player.Z = static_cast<float>(t) - 0.03f * static_cast<float>(step);
            team.Players.append(player);
        }
        snapshot->Teams.append(team);
    }
    return snapshot;
}

// A worker driven by hand with a fake clock, at midday today.
struct DrivenWorker
{
    // Midday of the current date keeps runs of tens of seconds inside one day file whatever time
    // the tests run.
    explicit DrivenWorker(const QString& folder)
        : t0(QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch()), now(t0)
    {
        ReplayRecorderWorker::Options options;
        options.Folder = folder;
        // The clock reads the member through this, so a DrivenWorker must stay where it was built;
        // moving or copying it would leave the worker reading a stale object.
        options.Now = [this] { return now; };
        worker = std::make_unique<ReplayRecorderWorker>(log, options);
    }

    // Runs the venue for seconds, ten snapshots a second.
    void Run(int seconds, int teams = 2, int players = 4)
    {
        for (int tick = 0; tick < seconds * 10; ++tick) {
            // The clock moves before the snapshot, so the first tick of a fresh worker reports
            // step 1, not 0.
            now += 100;
            worker->OnSnapshot(Teams(teams, players, (now - t0) / 100), QString());
            // Odd ticks only: five samples a second, the rate the five-a-second test counts.
            if (tick % 2 == 1) {
                worker->Sample();
            }
            // The tenth tick of every second flushes, so the file gains a chunk for each simulated
            // second.
            if (tick % 10 == 9) {
                worker->Flush();
            }
        }
    }

    RecordingLogService log;
    std::int64_t t0;
    std::int64_t now;
    std::unique_ptr<ReplayRecorderWorker> worker;
};

TEST(ReplayRecorderTest, SessionsCommandsAndEndsAreIndexed)
{
    QTemporaryDir dir;
    DrivenWorker driven(dir.path());
    // Three seconds reach step 30, past the stage change at step 20, which yields both stage
    // marks.
    driven.Run(3);
    driven.worker->OnCommand(QStringLiteral("team-0"), 3, QStringLiteral("暂停"), QStringLiteral("console"));
    // An empty team id makes this a venue alert; it lands among team-0's marks after the command.
    driven.worker->OnAlert(QString(), QStringLiteral("QV006"), QStringLiteral("设备 006 电量低于 10%"));
    driven.Run(2);
    driven.worker->OnTeamClosed(QStringLiteral("team-1"));
    // With teams = 1 only team-0 is reported from here on.
    driven.Run(3, 1); // team-1 no longer reported
    // The argument 2 is the end code given to sessions still running, as the check on
    // first.EndCode shows.
    driven.worker->Finish(2);

    ReplayPlayback playback(driven.worker->FilePath());
    const ReplayIndex& index = playback.Index();
    ASSERT_TRUE(index.Ok);
    ASSERT_EQ(index.Sessions.size(), 2);
    const ReplaySessionInfo& first = index.Sessions.at(0);
    const ReplaySessionInfo& second = index.Sessions.at(1);
    EXPECT_EQ(first.TeamId, QStringLiteral("team-0"));
    EXPECT_EQ(first.Players.size(), 4);
    EXPECT_EQ(first.EndCode, 2);                                         // running at exit
    EXPECT_EQ(second.EndCode, static_cast<int>(TeamSessionEnd::Closed)); // closed by the operator
    QStringList marks;
    for (const ReplayMark& mark : first.Marks) {
        marks.append(mark.Text);
    }
    EXPECT_EQ(marks, (QStringList{QStringLiteral("Stage1 / Area1"), QStringLiteral("Stage2 / Area1"),
                                  QStringLiteral("暂停"), QStringLiteral("设备 006 电量低于 10%")}));
    // No skipped bytes means every chunk of the finished file read back whole.
    EXPECT_EQ(index.SkippedBytes, 0);
}

// A team's alert (a headset of it lost, its battery low) marks that team's
// session only; the venue's marks every session running.
TEST(ReplayRecorderTest, ATeamsAlertMarksOnlyItsSession)
{
    QTemporaryDir dir;
    DrivenWorker driven(dir.path());
    driven.Run(2);
    // This team alert lands only in team-1's session; the venue alert below, with no team, lands
    // in both.
    driven.worker->OnAlert(QStringLiteral("team-1"), QStringLiteral("QV006"),
                           QStringLiteral("头显 QV006 电量低"));
    driven.worker->OnAlert(QString(), QString(), QStringLiteral("与服务器的连接已断开"));
    driven.Run(2);
    driven.worker->Finish(2);

    ReplayPlayback playback(driven.worker->FilePath());
    ASSERT_EQ(playback.Index().Sessions.size(), 2);
    QMap<QString, QStringList> alerts;
    for (const ReplaySessionInfo& session : playback.Index().Sessions) {
        for (const ReplayMark& mark : session.Marks) {
            if (mark.Kind == ReplayEventKind::Alert) {
                alerts[session.TeamId].append(mark.Text);
            }
        }
    }
    // value() gives an empty list for a team without alerts, so a missing session fails the
    // comparison rather than the lookup.
    EXPECT_EQ(alerts.value(QStringLiteral("team-0")), QStringList{QStringLiteral("与服务器的连接已断开")});
    EXPECT_EQ(alerts.value(QStringLiteral("team-1")),
              (QStringList{QStringLiteral("头显 QV006 电量低"), QStringLiteral("与服务器的连接已断开")}));
}

// Opening one session reads only its own chunks, yet shows it as the whole
// day's index does: the same players, marks, end and positions.
TEST(ReplayRecorderTest, OneSessionOpensAsTheWholeDayShowsIt)
{
    QTemporaryDir dir;
    DrivenWorker driven(dir.path());
    driven.Run(4);
    driven.worker->OnCommand(QStringLiteral("team-1"), 3, QStringLiteral("暂停"), QStringLiteral("console"));
    driven.Run(3);
    driven.worker->OnTeamClosed(QStringLiteral("team-1"));
    // Twenty more seconds with team-0 alone put many chunks outside team-1's session, which a
    // focused read must skip while still indexing them.
    driven.Run(20, 1); // the day goes on without team-1
    driven.worker->Finish(2);

    ReplayPlayback day(driven.worker->FilePath());
    ASSERT_TRUE(day.Index().Ok);
    ASSERT_EQ(day.Index().Sessions.size(), 2);
    for (const ReplaySessionInfo& whole : day.Index().Sessions) {
        for (const bool firstSession : {false, true}) {
            // The first-session form of the focus is tried only for the day's first session, the
            // one it must then find as its own first.
            if (firstSession && whole.Number != day.Index().Sessions.constFirst().Number) {
                continue;
            }
            SCOPED_TRACE(whole.TeamId.toStdString() + (firstSession ? " first" : ""));
            ReplayPlayback one(driven.worker->FilePath(),
                               ReplayFocus{whole.TeamId, whole.StartMs + 2000, 15'000, firstSession});
            ASSERT_TRUE(one.Index().Ok);
            // The focused index still lists every chunk of the day; only what gets read is
            // narrowed.
            EXPECT_EQ(one.Index().Chunks.size(), day.Index().Chunks.size());
            const ReplaySessionInfo* found =
                firstSession ? &one.Index().Sessions.constFirst()
                             : one.Index().FindSession(whole.TeamId, whole.StartMs, 15'000);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->StartMs, whole.StartMs);
            EXPECT_EQ(found->EndMs, whole.EndMs);
            EXPECT_EQ(found->EndCode, whole.EndCode);
            EXPECT_EQ(found->Players.size(), whole.Players.size());
            ASSERT_EQ(found->Marks.size(), whole.Marks.size());
            for (qsizetype i = 0; i < whole.Marks.size(); ++i) {
                EXPECT_EQ(found->Marks.at(i).Text, whole.Marks.at(i).Text);
            }
            // Three moments, half a second in, the midpoint and the end, are compared player by
            // player between the day's state and the focused one.
            for (const std::int64_t moment :
                 {whole.StartMs + 500, (whole.StartMs + whole.EndMs) / 2, whole.EndMs}) {
                const TeamSnapshot a = day.StateAt(whole, moment).Teams.constFirst();
                const TeamSnapshot b = one.StateAt(*found, moment).Teams.constFirst();
                ASSERT_EQ(a.Players.size(), b.Players.size());
                EXPECT_EQ(a.CurStage, b.CurStage);
                for (qsizetype p = 0; p < a.Players.size(); ++p) {
                    EXPECT_EQ(a.Players.at(p).Id, b.Players.at(p).Id);
                    EXPECT_EQ(a.Players.at(p).X, b.Players.at(p).X);
                    EXPECT_EQ(a.Players.at(p).Z, b.Players.at(p).Z);
                }
            }
        }
    }
}

TEST(ReplayRecorderTest, EachPlayerIsWrittenAtMostFiveTimesASecond)
{
    QTemporaryDir dir;
    DrivenWorker driven(dir.path());
    // Ten seconds, one team of one player: 100 snapshots but only 50 samples, so 50 position
    // entries in all.
    driven.Run(10, 1, 1);
    driven.worker->Finish(2);
    QFile file(driven.worker->FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ReplayFileReader reader(file);
    ASSERT_TRUE(reader.ReadHeader());
    QList<ReplayEvent> events;
    int positions = 0;
    int chunks = 0;
    // Reads the file raw, header first, counting position entries over chunks until Next stops
    // yielding chunks.
    while (reader.Next(events) == ReplayFileReader::Step::Chunk) {
        ++chunks;
        for (const ReplayEvent& event : std::as_const(events)) {
            positions +=
                event.Kind == ReplayEventKind::Positions ? static_cast<int>(event.Positions.size()) : 0;
        }
    }
    EXPECT_EQ(positions, 50);
    // One Flush per simulated second, ten in all.
    EXPECT_GE(chunks, 10); // a chunk every second
}

TEST(ReplayRecorderTest, TornTailIsCutBeforeTheNextRunAppends)
{
    QTemporaryDir dir;
    QString path;
    {
        // Built in a scope of its own so it is destroyed without Finish, as an interrupted run
        // would leave it.
        DrivenWorker driven(dir.path());
        driven.Run(3);
        path = driven.worker->FilePath();
    }
    // A power cut in the middle of the last chunk.
    QFile file(path);
    const qint64 size = file.size();
    // Cutting 5 bytes leaves the last chunk incomplete.
    ASSERT_TRUE(file.resize(size - 5));

    DrivenWorker again(dir.path());
    // Ten seconds past the first run's three keep the second run's times after everything already
    // in the file.
    again.now += 10'000;
    again.Run(2);
    again.worker->Finish(2);
    // The second worker must notice and drop the incomplete chunk before it appends; this log line
    // shows it did.
    EXPECT_TRUE(!again.log.Lines().filter(QStringLiteral("torn last chunk cut")).isEmpty());
    ReplayPlayback playback(path);
    ASSERT_TRUE(playback.Index().Ok);
    EXPECT_EQ(playback.Index().SkippedBytes, 0);
    // The second run's sessions are numbered after the first run's.
    ASSERT_EQ(playback.Index().Sessions.size(), 4);
    // Two teams per run: the first run's sessions are 1 and 2, so index 2 is the second run's
    // first.
    EXPECT_EQ(playback.Index().Sessions.at(2).Number, 3u);
}

TEST(ReplayRecorderTest, RetentionRemovesTheOldestDaysFirst)
{
    QTemporaryDir dir;
    // A fixed date: retention goes by the date in each file's name, not by the clock.
    const QDate today(2026, 12, 17);
    const auto make = [&](int daysAgo, int kilobytes) {
        QFile file(QDir(dir.path()).filePath(ReplayDayFile::FileName(today.addDays(-daysAgo))));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(kilobytes * 1024, 'x'));
    };
    // 21 day files, today and the 20 days before it, 10 KB each.
    for (int daysAgo = 0; daysAgo <= 20; ++daysAgo) {
        make(daysAgo, 10);
    }
    // A file whose name is not a day file's must survive every pass.
    QFile other(QDir(dir.path()).filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    // By days: the 14 newest days stay.
    QStringList removed = ReplayRetention::Apply(dir.path(), today, 14, std::int64_t{1} << 30);
    // Keeping 14 days under a 1 GiB cap removes the files 14 to 20 days old, seven of them, listed
    // oldest first.
    ASSERT_EQ(removed.size(), 7);
    EXPECT_EQ(removed.first(), ReplayDayFile::FileName(today.addDays(-20)));
    EXPECT_EQ(removed.last(), ReplayDayFile::FileName(today.addDays(-14)));

    // By size: 14 days of 10 KB under 95 KB leaves the 9 newest, oldest going first.
    removed = ReplayRetention::Apply(dir.path(), today, 14, 95 * 1024);
    // Fourteen files of 10 KB make 140 KB; dropping the five oldest leaves 90 KB, within 95 KB,
    // while dropping four would leave 100 KB.
    ASSERT_EQ(removed.size(), 5);
    EXPECT_EQ(removed.first(), ReplayDayFile::FileName(today.addDays(-13)));
    EXPECT_EQ(removed.last(), ReplayDayFile::FileName(today.addDays(-9)));

    // Today's file stays even when it alone is over the size.
    removed = ReplayRetention::Apply(dir.path(), today, 14, 1);
    // A one-byte cap removes the eight files from 8 days ago to yesterday; today's file is kept
    // regardless.
    EXPECT_EQ(removed.size(), 8);
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(ReplayDayFile::FileName(today))));
    EXPECT_TRUE(other.exists());
}

TEST(ReplayRecorderTest, ExportedSessionOpensAsAFileOfItsOwn)
{
    QTemporaryDir dir;
    DrivenWorker driven(dir.path());
    driven.Run(4, 3, 2);
    driven.worker->Finish(2);
    ReplayPlayback day(driven.worker->FilePath());
    ASSERT_EQ(day.Index().Sessions.size(), 3);
    // A copy of the middle session of three, not a reference into the day's index.
    const ReplaySessionInfo second = day.Index().Sessions.at(1);

    const QString out = dir.filePath(QStringLiteral("export/session.qvr"));
    // Made first so the export has a folder to write into.
    QDir().mkpath(dir.filePath(QStringLiteral("export")));
    // An empty message means success; asking below for session 99, which does not exist, must
    // return a non-empty message.
    EXPECT_EQ(ReplaySessionExport::Export(driven.worker->FilePath(), second.Number, out), QString());
    ReplayPlayback exported(out);
    ASSERT_TRUE(exported.Index().Ok);
    ASSERT_EQ(exported.Index().Sessions.size(), 1);
    const ReplaySessionInfo& only = exported.Index().Sessions.first();
    EXPECT_EQ(only.TeamId, second.TeamId);
    const std::int64_t moment = second.StartMs + 2'000;
    const ContentSnapshot a = day.StateAt(second, moment);
    const ContentSnapshot b = exported.StateAt(only, moment);
    // Run(4, 3, 2) gives each team two players.
    ASSERT_EQ(a.Teams.first().Players.size(), 2);
    EXPECT_EQ(b.Teams.first().Players.size(), 2);
    EXPECT_EQ(a.Teams.first().Players.first().X, b.Teams.first().Players.first().X);

    EXPECT_FALSE(ReplaySessionExport::Export(driven.worker->FilePath(), 99, out).isEmpty());
}

// In a child process with its own small file system for the replays: the
// disk fills, recording pauses with one signal, the file stays readable, and
// recording resumes once space returns.
TEST(ReplayRecorderTest, FullDiskPausesOnceAndResumesWhenSpaceReturns)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    // The child gets the tmpfs mount; the parent only waits for its exit code, so the child
    // reports through that code and stderr, not through gtest assertions.
    const pid_t child = fork();
    if (child == 0) {
        // A new mount namespace, with / made private recursively so the mount cannot reach the
        // parent, then a 256 KiB tmpfs over the replay folder; any failure exits with 2, which the
        // parent turns into a skip.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.constData(), "tmpfs", 0, "size=256k") != 0) {
            _exit(2);
        }
        DrivenWorker driven(dir.path());
        int paused = 0;
        int resumed = 0;
        QObject::connect(driven.worker.get(), &ReplayRecorderWorker::RecordingPaused, [&] { ++paused; });
        QObject::connect(driven.worker.get(), &ReplayRecorderWorker::RecordingResumed, [&] { ++resumed; });
        driven.Run(2);
        // Something else fills the disk.
        QFile filler(dir.filePath(QStringLiteral("filler")));
        filler.open(QIODevice::WriteOnly);
        const QByteArray block(4096, 'f');
        // Writes 4096-byte blocks until one is short or a flush fails, that is, until the tmpfs is
        // full.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        // Longer than the room left in the file's last page.
        driven.Run(30);
        // One RecordingPaused signal, though the flushes of thirty seconds all met a full disk.
        const bool pausedOnce = paused == 1 && driven.worker->IsPaused();
        // Removing the filler frees the space, and the following two seconds must resume recording
        // exactly once.
        filler.remove();
        driven.Run(2);
        driven.worker->Finish(2);
        ReplayPlayback playback(driven.worker->FilePath());
        // Still two sessions: the pause must neither split a team's session nor leave bytes the
        // reader skips.
        const bool readable = playback.Index().Ok && playback.Index().SkippedBytes == 0 &&
                              playback.Index().Sessions.size() == 2;
        const bool logged = !driven.log.Lines().filter(QStringLiteral("recording paused")).isEmpty();
        if (!(pausedOnce && resumed == 1 && readable && logged)) {
            // Printed only on failure so the parent's output shows which check broke; exit 1 marks
            // the failure.
            std::fprintf(stderr, "paused %d resumed %d readable %d logged %d sessions %d skipped %lld\n",
                         paused, resumed, readable, logged, int(playback.Index().Sessions.size()),
                         static_cast<long long>(playback.Index().SkippedBytes));
            _exit(1);
        }
        // _exit skips exit handlers and static destructors, so the forked child ends without
        // running the test program's shutdown work a second time.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal is not WIFEXITED and fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "no private mount namespace here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
