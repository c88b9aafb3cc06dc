/*
 * Records ten seconds of one team with ReplayRecorderWorker into a temporary folder, then drives
 * ReplayTimelineViewModel against that file. The tests open a session, read its marks, jump and
 * seek to moments, change speed, return to live, report why a file did not open, and export a
 * session that opens again. The view model answers asynchronously, so each check first waits on
 * the event loop with WaitUntil. The last test checks that SessionHistoryViewModel's CSV export
 * asks before replacing an existing file.
 */
#include "viewmodels/ReplayTimelineViewModel.h"

#include "services/LaunchParameterRecordService.h"
#include "services/ReplayDayFile.h"
#include "services/ReplayRecorderWorker.h"
#include "support/EventLoopWait.h"
#include "support/FakeSessionHistoryStore.h"
#include "support/RecordingLogService.h"
#include "viewmodels/SessionHistoryViewModel.h"
#include "viewmodels/TeamSessionTracker.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds the snapshot for one step: team T-A7 with three players, in Stage1 before step 50 and
// Stage2 from then on. This makes both positions and the stage change traceable in the replay.
std::shared_ptr<const ContentSnapshot> Team(std::int64_t step)
{
    auto snapshot = std::make_shared<ContentSnapshot>();
    snapshot->ContentName = QStringLiteral("DemoQuest");
    TeamSnapshot team;
    team.Id = QStringLiteral("T-A7");
    team.TeamName = QStringLiteral("Alpha");
    team.CurStage = step < 50 ? QStringLiteral("Stage1") : QStringLiteral("Stage2");
    for (int p = 0; p < 3; ++p) {
        PlayerSnapshot player;
        player.Id = QStringLiteral("P-%1").arg(p);
        player.PlayerNick = QStringLiteral("Nick %1").arg(p);
        player.HasPosition = true;
        // Player p at step s sits at X = p + 0.01·s. For example, player 1 at step 30 is at 1.30,
        // the value checked after jumping to the command mark.
        player.X = static_cast<float>(p) + 0.01f * static_cast<float>(step);
        player.Z = 2.0f;
        team.Players.append(player);
    }
    snapshot->Teams.append(team);
    return snapshot;
}

// Ten seconds of one team recorded into the replays folder, with a command.
struct RecordedDay
{
    // Runs 100 steps, 100 ms apart, on a clock that starts at 11:00:00 today. It samples on even
    // steps, flushes every tenth step and sends one pause command, then finishes and keeps the
    // file path.
    RecordedDay()
    {
        start = QDateTime(QDate::currentDate(), QTime(11, 0, 0));
        std::int64_t now = start.toMSecsSinceEpoch();
        ReplayRecorderWorker::Options options;
        options.Folder = dir.path();
        // The worker reads time through this lambda, so advancing now by hand makes the timestamps
        // exact. The lambda holds now by reference, and both live only inside this constructor.
        options.Now = [&now] { return now; };
        ReplayRecorderWorker worker(log, options);
        for (int step = 0; step < 100; ++step) {
            worker.OnSnapshot(Team(step), QString());
            if (step % 2 == 0) {
                worker.Sample();
            }
            // At step 30 the clock reads start + 3000 ms, so the command lands at 11:00:03. That
            // is the moment JumpToMark(1) shows later.
            if (step == 30) {
                worker.OnCommand(QStringLiteral("T-A7"), 1, QStringLiteral("pause"),
                                 QStringLiteral("console"));
            }
            if (step % 10 == 9) {
                worker.Flush();
            }
            // 100 steps of 100 ms give the ten seconds of recording.
            now += 100;
        }
        worker.Finish(2);
        path = worker.FilePath();
    }

    // QTemporaryDir removes its folder when destroyed, so the replay file exists only as long as
    // this RecordedDay.
    QTemporaryDir dir;
    RecordingLogService log;
    QDateTime start;
    QString path;
};

TEST(ReplayTimelineViewModelTest, OpensASessionShowsItsMarksAndFeedsMomentsUntilBackToLive)
{
    RecordedDay day;
    ReplayTimelineViewModel vm(nullptr);
    int started = 0;
    int ended = 0;
    QObject::connect(&vm, &ReplayTimelineViewModel::ReplayStarted, [&started] { ++started; });
    QObject::connect(&vm, &ReplayTimelineViewModel::ReplayEnded, [&ended] { ++ended; });
    QList<ContentSnapshot> frames;
    QObject::connect(&vm, &ReplayTimelineViewModel::FrameReady,
                     [&frames](const ContentSnapshot& frame) { frames.append(frame); });

    // Opens two seconds in. The marks expected are a first stage mark, the command at 3 s, and the
    // switch to Stage2 at step 50.
    vm.OpenSession(day.path, QStringLiteral("T-A7"), day.start.addSecs(2));
    ASSERT_TRUE(WaitUntil([&] { return vm.IsActive() && !frames.isEmpty(); }));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(vm.TeamName(), QStringLiteral("Alpha"));
    // StartText is the session's start, 11:00:00, not the two-second opening moment.
    EXPECT_EQ(vm.StartText(), QStringLiteral("11:00:00"));
    QStringList kinds;
    for (const QVariant& mark : vm.Marks()) {
        kinds.append(mark.toMap().value(QStringLiteral("kind")).toString());
    }
    EXPECT_EQ(kinds,
              (QStringList{QStringLiteral("stage"), QStringLiteral("command"), QStringLiteral("stage")}));

    // The command's mark leads to the moment it was sent.
    frames.clear();
    // Index 1 is the command mark, following the kinds listed above.
    vm.JumpToMark(1);
    ASSERT_TRUE(WaitUntil([&] { return !frames.isEmpty(); }));
    EXPECT_EQ(vm.MomentText(), QStringLiteral("11:00:03"));
    const TeamSnapshot& team = frames.constLast().Teams.constFirst();
    ASSERT_EQ(team.Players.size(), 3);
    // Player 1 at step 30 is at 1 + 0.30. The 0.011 tolerance admits a frame one step (0.01) away.
    EXPECT_NEAR(team.Players.at(1).X, 1.30, 0.011);

    // Dragged to the end, the stage is the last one.
    frames.clear();
    // Position 1.0 is the end of the session, which is past step 50, so the frame's stage must be
    // Stage2.
    vm.SeekToPosition(1.0);
    ASSERT_TRUE(WaitUntil([&] { return !frames.isEmpty(); }));
    EXPECT_EQ(frames.constLast().Teams.constFirst().CurStage, QStringLiteral("Stage2"));

    vm.SetSpeed(16);
    EXPECT_EQ(vm.Speed(), 16);
    // Speed 3 is refused and leaves the earlier 16 in place, with no error.
    vm.SetSpeed(3);
    EXPECT_EQ(vm.Speed(), 16);

    // Leaving the replay takes effect without waiting: IsActive and the ended count change at
    // once.
    vm.BackToLive();
    EXPECT_FALSE(vm.IsActive());
    EXPECT_EQ(ended, 1);
}

TEST(ReplayTimelineViewModelTest, SaysWhyAReplayDidNotOpen)
{
    RecordedDay day;
    QTemporaryDir dir;
    // A file holding only a CSV header line, which the replay reader rejects with "not a replay
    // file" as the third case expects.
    const QString notReplay = dir.filePath(QStringLiteral("day.csv"));
    QFile csv(notReplay);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("Date,Start time\r\n");
    csv.close();
    struct Case
    {
        QString path;
        QString teamId;
        const char* status;
    };
    // The cases are a path that does not exist, a real replay that lacks the requested team, and a
    // file that is not a replay.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing.qvr")), QStringLiteral("T-A7"), "找不到这一场的回放文件"},
        {day.path, QStringLiteral("someone-else"), "回放文件中没有这一场的记录"},
        {notReplay, QStringLiteral("T-A7"), "无法打开回放文件：not a replay file"},
    };
    for (const Case& c : cases) {
        // A fresh view model per case, so a status left by one case cannot satisfy the next wait.
        ReplayTimelineViewModel vm(nullptr);
        vm.OpenSession(c.path, c.teamId, day.start);
        // The streamed expected text names the failing case if the wait times out.
        ASSERT_TRUE(WaitUntil([&] { return !vm.Status().isEmpty(); })) << c.status;
        EXPECT_EQ(vm.Status(), QString::fromUtf8(c.status));
        EXPECT_FALSE(vm.IsActive());
    }
}

TEST(ReplayTimelineViewModelTest, ExportedSessionOpensAgain)
{
    RecordedDay day;
    ReplayTimelineViewModel vm(nullptr);
    vm.OpenSession(day.path, QStringLiteral("T-A7"), day.start);
    ASSERT_TRUE(WaitUntil([&] { return vm.IsActive(); }));
    const QString out = day.dir.filePath(QStringLiteral("alpha.qvr"));
    // Exports the open session to a new file. OpenFile must then recover the team name and all
    // three marks from it.
    vm.ExportTo(QUrl::fromLocalFile(out));
    ASSERT_TRUE(WaitUntil([&] { return vm.ExportStatus().startsWith(QStringLiteral("回放已导出到")); }));
    // The status ends with the path in native separators, not the form passed in.
    EXPECT_TRUE(vm.ExportStatus().endsWith(QDir::toNativeSeparators(out)));

    ReplayTimelineViewModel other(nullptr);
    other.OpenFile(QUrl::fromLocalFile(out));
    ASSERT_TRUE(WaitUntil([&] { return other.IsActive(); }));
    EXPECT_EQ(other.TeamName(), QStringLiteral("Alpha"));
    EXPECT_EQ(other.Marks().size(), 3);
}

// The CSV export asks before it replaces a file, and names the whole path.
TEST(SessionHistoryOverwriteTest, AnExistingFileIsReplacedOnlyOnceConfirmed)
{
    FakeSessionHistoryStore store;
    RecordingLogService log;
    LaunchParameterRecordService records{log};
    TeamSessionTracker tracker{store, records, log};
    // The date lambda pins "today" to 2024-05-03, the day the fake store is asked for.
    SessionHistoryViewModel vm(store, tracker, [] { return QDate(2024, 5, 3); });
    ASSERT_TRUE(WaitUntil([&] { return !vm.IsLoading(); }));
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("sessions.csv"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // With the file already present, ExportTo only sets OverwritePath; nothing is written until
    // the operator confirms.
    vm.ExportTo(QUrl::fromLocalFile(existing));
    EXPECT_EQ(vm.OverwritePath(), QDir::toNativeSeparators(existing));
    // Settle lets queued work run, so the empty exports below show nothing was written at all, not
    // merely not yet.
    Settle();
    EXPECT_TRUE(store.exports.isEmpty());
    vm.CancelOverwriteCommand()->Execute();
    EXPECT_TRUE(vm.OverwritePath().isEmpty());
    EXPECT_TRUE(store.exports.isEmpty());

    // A new ExportTo is needed after the cancel, since cancelling cleared the pending path.
    vm.ExportTo(QUrl::fromLocalFile(existing));
    vm.ConfirmOverwriteCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return store.exports.size() == 1; }));
    // The store receives the path as given, while OverwritePath and the status use native
    // separators.
    EXPECT_EQ(store.exports[0].second, existing);
    ASSERT_TRUE(WaitUntil([&] { return vm.ExportSucceeded(); }));
    EXPECT_TRUE(vm.ExportStatus().endsWith(QDir::toNativeSeparators(existing)));
}

} // namespace
