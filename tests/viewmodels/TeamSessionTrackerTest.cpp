/*
 * Checks TeamSessionTracker, which opens a session the first time a team with players is reported
 * and collects its players, stages and launch-parameter match from each snapshot. On the timer
 * beat it ends the session as expired or closed, and each ended session becomes one record in the
 * history store. RecordRunningAtExit writes whatever is still open. The fixture drives both
 * injected clocks from the single counter mono: the monotonic clock returns it, and the wall clock
 * is wallAtStart plus the time elapsed. Advance moves mono and runs the beat, and Report hands
 * over a snapshot. A fake store collects records, except in the last check, which reads back the
 * file a real store writes.
 */
#include "viewmodels/TeamSessionTracker.h"

#include "protocol/TeamSessionCsvCodec.h"
#include "services/LaunchParameterRecordService.h"
#include "services/SessionHistoryStore.h"
#include "support/EventLoopWait.h"
#include "support/FakeSessionHistoryStore.h"
#include "support/QtPrinters.h"
#include "support/RecordingLogService.h"
#include "support/TeamSnapshotBuilder.h"
#include "support/launch/SignalCounter.h"
#include "viewmodels/TeamListViewModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The wall time at the monotonic start, so sessions that begin at once start at 14:00:00.
const QDateTime kStart(QDate(2024, 5, 1), QTime(14, 0, 0));
// A nonzero monotonic start; only differences from it reach the wall clock.
constexpr std::int64_t kMonoStart = 5'000'000;

class TeamSessionTrackerTest : public ::testing::Test
{
protected:
    TeamSessionTracker::Clocks Clocks()
    {
        // wallAtStart is read on every call, so changing it jumps the wall clock alone while mono,
        // and so every duration, goes on undisturbed.
        return {[this] { return mono; }, [this] { return wallAtStart.addMSecs(mono - kMonoStart); }};
    }
    // Moves both clocks on and runs the beat, as the timer would.
    void Advance(std::int64_t ms)
    {
        mono += ms;
        tracker.CheckTimerTick();
    }
    void Report(const ContentSnapshot& snapshot) { tracker.OnSnapshot(snapshot); }
    // One team named "Team " plus its id, with the given players and current stage, which is S1 by
    // default.
    static ContentSnapshot OneTeam(const QString& id, std::initializer_list<PlayerSpec> players,
                                   const QString& stage = QStringLiteral("S1"))
    {
        ContentSnapshot s = Snapshot(QStringLiteral("DemoQuest"));
        AddTeam(s, id, QStringLiteral("Team ") + id, players).CurStage = stage;
        return s;
    }
    // Stores a launch record so the tracker can match the team's players against launches made
    // here. CreatedAt comes from the real clock, not the fake ones.
    void Launch(const QString& content, const QString& team, const QString& player)
    {
        LaunchParameterRecord record;
        record.ContentId = content;
        record.TeamId = team;
        record.PlayerId = player;
        record.CreatedAt = QDateTime::currentDateTime();
        records.Record(record);
    }

    std::int64_t mono = kMonoStart;
    QDateTime wallAtStart = kStart;
    FakeSessionHistoryStore store;
    RecordingLogService log;
    LaunchParameterRecordService records{log};
    // Declared last, so the store, records and log it takes, and the mono and wallAtStart its
    // clocks read, are built before it.
    TeamSessionTracker tracker{store, records, log, Clocks()};
};

// ---- how sessions end ----

// A console that stood still for 30 s while the bridge kept reporting a
// group records that group once: one session, one row, not "expired" at the
// resumption and a second session when the waiting snapshots are read.
TEST_F(TeamSessionTrackerTest, StallOfTheConsoleKeepsOneGroupOneSession)
{
    const ContentSnapshot s = OneTeam(QStringLiteral("t1"), {{QStringLiteral("p1"), QStringLiteral("Ann")}});
    const ContentSnapshot other =
        OneTeam(QStringLiteral("t2"), {{QStringLiteral("q1"), QStringLiteral("Bo")}});
    // Both teams are first reported at the monotonic start, so both sessions start at 14:00:00.
    Report(s);
    Report(other);
    for (int i = 0; i < 4; ++i) {
        mono += 250;
        tracker.OnBeat();
    }
    mono += 30'000; // stopped; the bridge goes on reporting t1 only
    // The first beat after 30 s without any report comes before t1 is reported again. t1 must
    // survive it, while t2, silent since the start, ends.
    tracker.OnBeat();
    mono += 50;
    Report(s);
    for (int i = 0; i < 40; ++i) {
        mono += 250;
        Report(s);
        tracker.OnBeat();
    }
    // t2 stopped before the stall: it ends, at its own last report.
    ASSERT_EQ(store.appended.size(), 1);
    EXPECT_EQ(store.appended[0].TeamId, QStringLiteral("t2"));
    EXPECT_EQ(store.appended[0].End, TeamSessionEnd::Expired);
    // t2's end time is its only report, not the time the beat noticed the silence.
    EXPECT_EQ(store.appended[0].EndTime, QTime(14, 0, 0));
    EXPECT_EQ(tracker.OpenSessionCount(), 1);

    tracker.RecordRunningAtExit();
    EXPECT_EQ(store.appended.size(), 1);
    ASSERT_EQ(store.exitRecords.size(), 1);
    EXPECT_EQ(store.exitRecords[0].TeamId, QStringLiteral("t1"));
    EXPECT_EQ(store.exitRecords[0].StartTime, QTime(14, 0, 0));
    // 1000 + 30000 + 50 + 40 × 250 = 41050 ms from the first report, rounded to 41 s.
    EXPECT_EQ(store.exitRecords[0].DurationSeconds, 41);
}

TEST_F(TeamSessionTrackerTest, SilentTeamExpiresJustAfterTenSecondsEndingAtItsLastReport)
{
    const ContentSnapshot s = OneTeam(QStringLiteral("t1"), {{QStringLiteral("p1"), QStringLiteral("Ann")}});
    Report(s);
    for (int i = 0; i < 42; ++i) { // reports for 42 s
        Advance(1000);
        Report(s);
    }
    // Silence of exactly the lifetime keeps the session open; one more millisecond ends it.
    Advance(TeamListViewModel::kSilentTeamLifetimeMs);
    EXPECT_TRUE(store.appended.isEmpty());
    EXPECT_EQ(tracker.OpenSessionCount(), 1);
    Advance(1);
    ASSERT_EQ(store.appended.size(), 1);
    const TeamSessionRecord& r = store.appended[0];
    EXPECT_EQ(r.End, TeamSessionEnd::Expired);
    EXPECT_EQ(r.Date, QDate(2024, 5, 1));
    EXPECT_EQ(r.StartTime, QTime(14, 0, 0));
    // The end time and the 42 s duration are taken from the last report, not from the beat that
    // expired the session.
    EXPECT_EQ(r.EndTime, QTime(14, 0, 42));
    EXPECT_EQ(r.DurationSeconds, 42);
    EXPECT_EQ(r.TeamId, QStringLiteral("t1"));
    EXPECT_EQ(r.TeamName, QStringLiteral("Team t1"));
    EXPECT_EQ(r.ContentName, QStringLiteral("DemoQuest"));
    EXPECT_EQ(tracker.OpenSessionCount(), 0);
}

// One closing scenario. The expected duration runs from the first report to the last sign of life.
struct CloseCase
{
    const char* name;
    std::int64_t closeAfterMs;      // after the first report
    std::int64_t reportsAfterClose; // ms for which reports go on, every 250 ms
    std::int64_t expectedDurationMs;
};

class TeamSessionCloseTest : public TeamSessionTrackerTest, public ::testing::WithParamInterface<CloseCase>
{
};

// A closed team ends 1 s after its last sign of life (the last report or
// the close, whichever came later), as its card leaves the team list.
TEST_P(TeamSessionCloseTest, EndsOneSecondAfterItStopsBeingReported)
{
    const CloseCase& c = GetParam();
    const ContentSnapshot s = OneTeam(QStringLiteral("t1"), {{QStringLiteral("p1")}});
    Report(s);
    // Reports every 250 ms up to closeAfterMs. For 30100 the last of them falls at 30000.
    for (std::int64_t t = 250; t <= c.closeAfterMs; t += 250) {
        Advance(250);
        Report(s);
    }
    // Set without a beat, so the close lands exactly at closeAfterMs, between two reports when
    // that is not a multiple of 250.
    mono = kMonoStart + c.closeAfterMs;
    tracker.OnTeamClosed(QStringLiteral("t1"));
    for (std::int64_t t = 250; t <= c.reportsAfterClose; t += 250) {
        Advance(250);
        Report(s);
    }
    // The clock after the last report, or at the close when no report follows it.
    const std::int64_t lastSign = mono;
    Advance(TeamListViewModel::kClosedTeamLifetimeMs);
    EXPECT_TRUE(store.appended.isEmpty());
    Advance(1);
    ASSERT_EQ(store.appended.size(), 1);
    EXPECT_EQ(store.appended[0].End, TeamSessionEnd::Closed);
    // Rounded to the nearest second, so 30100 ms gives 30 and 34000 ms gives 34.
    EXPECT_EQ(store.appended[0].DurationSeconds, (c.expectedDurationMs + 500) / 1000);
    // The end time drops the milliseconds of the last sign of life.
    const QTime lastSignTime = kStart.addMSecs(lastSign - kMonoStart).time();
    EXPECT_EQ(store.appended[0].EndTime,
              QTime(lastSignTime.hour(), lastSignTime.minute(), lastSignTime.second()));
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Cases, TeamSessionCloseTest,
                         ::testing::Values(CloseCase{"ClosedAndGoneAtOnce", 30'000, 0, 30'000},
                                           CloseCase{"ClosedBetweenReports", 30'100, 0, 30'100},
                                           CloseCase{"ReportedForAWhileAfterTheClose", 30'000, 4'000, 34'000},
                                           CloseCase{"ReportedLongAfterTheClose", 5'000, 60'000, 65'000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The session ends exactly when the team list drops the card: the same
// snapshots, the same clock and the same beat.
TEST_F(TeamSessionTrackerTest, EndsOnTheSameBeatAsTheTeamListDropsTheCard)
{
    // The list shares mono with the tracker, so both see the same times.
    TeamListViewModel list(records, [this] { return mono; });
    const ContentSnapshot a = OneTeam(QStringLiteral("a"), {{QStringLiteral("p1")}});
    const ContentSnapshot b = OneTeam(QStringLiteral("b"), {{QStringLiteral("q1")}});
    // Each step moves the clock by one check interval, feeds the snapshot to both in the same
    // order, then ticks both.
    auto step = [&](const ContentSnapshot* snapshot) {
        mono += TeamListViewModel::kCheckIntervalMs;
        if (snapshot) {
            list.RefreshTeamDataCore(*snapshot);
            tracker.OnSnapshot(*snapshot);
        }
        list.CheckTimerTick();
        tracker.CheckTimerTick();
    };
    int mismatches = 0;
    for (int i = 0; i < 400; ++i) { // 500 ms per round
        // a: reported for 40 s, closed at 35 s; b: reported with a gap of
        // 8.5 s (kept) and one of 12.5 s (ended), then once more for 6 s.
        const bool aReported = i < 80;
        // b is reported in rounds 0–39, 56–99 and 124–135. At 500 ms a round that gives gaps of 8
        // s and 12 s.
        const bool bReported = (i < 40) || (i >= 56 && i < 100) || (i >= 124 && i < 136);
        if (i == 70) {
            list.MarkTeamClosed(QStringLiteral("a"));
            tracker.OnTeamClosed(QStringLiteral("a"));
        }
        step(aReported ? &a : nullptr);
        step(bReported ? &b : nullptr);
        // Counts every round in which the list's cards and the tracker's open sessions disagree.
        mismatches += list.Teams()->Count() != tracker.OpenSessionCount();
    }
    EXPECT_EQ(mismatches, 0);
    // b's gap of 8 s kept its session; its gap of 12 s ended it.
    ASSERT_EQ(store.appended.size(), 3);
    EXPECT_EQ(store.appended[0].TeamId, QStringLiteral("a"));
    EXPECT_EQ(store.appended[0].End, TeamSessionEnd::Closed);
    // a was last reported in round 79: 79 × 500 = 39500 ms, rounded to 40.
    EXPECT_EQ(store.appended[0].DurationSeconds, 40);
    EXPECT_EQ(store.appended[1].TeamId, QStringLiteral("b"));
    EXPECT_EQ(store.appended[1].End, TeamSessionEnd::Expired);
    // Rounds 0 to 99 give 49500 ms, rounded to 50; rounds 124 to 135 give 5500 ms, rounded to 6.
    EXPECT_EQ(store.appended[1].DurationSeconds, 50);
    EXPECT_EQ(store.appended[2].TeamId, QStringLiteral("b"));
    EXPECT_EQ(store.appended[2].DurationSeconds, 6);
}

TEST_F(TeamSessionTrackerTest, TeamWithoutPlayersStartsNothingAndAnEmptiedTeamExpires)
{
    // A team reported without players opens no session.
    Report(OneTeam(QStringLiteral("t1"), {}));
    EXPECT_EQ(tracker.OpenSessionCount(), 0);

    Report(OneTeam(QStringLiteral("t1"), {{QStringLiteral("p1")}}));
    Advance(3000);
    for (int i = 0; i < 40; ++i) { // reports without players are no sign of life
        Report(OneTeam(QStringLiteral("t1"), {}));
        Advance(250);
    }
    ASSERT_EQ(store.appended.size(), 1);
    EXPECT_EQ(store.appended[0].End, TeamSessionEnd::Expired);
    // The one report with a player is the only sign of life, so the session lasts 0 s. It expires
    // once 10 s pass after that report, within the 13 s of empty reports.
    EXPECT_EQ(store.appended[0].DurationSeconds, 0);
}

TEST_F(TeamSessionTrackerTest, TeamThatComesBackAfterItsSessionEndedStartsANewOne)
{
    const ContentSnapshot s = OneTeam(QStringLiteral("t1"), {{QStringLiteral("p1")}});
    Report(s);
    // The first session expires 10001 ms after its only report.
    Advance(TeamListViewModel::kSilentTeamLifetimeMs + 1);
    ASSERT_EQ(store.appended.size(), 1);
    Advance(60'000);
    Report(s);
    Advance(5000);
    Report(s);
    Advance(TeamListViewModel::kSilentTeamLifetimeMs + 1);
    ASSERT_EQ(store.appended.size(), 2);
    // The second session starts at 10001 + 60000 = 70001 ms, shown without milliseconds as
    // 14:01:10.
    EXPECT_EQ(store.appended[1].StartTime, QTime(14, 1, 10));
    EXPECT_EQ(store.appended[1].DurationSeconds, 5);
}

TEST_F(TeamSessionTrackerTest, CloseOfATeamWithoutSessionChangesNothing)
{
    // Closing an unknown id or an empty one creates nothing, and the later session is not treated
    // as closed.
    tracker.OnTeamClosed(QStringLiteral("unknown"));
    tracker.OnTeamClosed(QString());
    const ContentSnapshot s = OneTeam(QStringLiteral("t1"), {{QStringLiteral("p1")}});
    Report(s);
    Advance(5000);
    EXPECT_EQ(tracker.OpenSessionCount(), 1);
}

// ---- what a session collects ----

TEST_F(TeamSessionTrackerTest, PlayersAreCountedOnceEachWithTheirNamesInOrderOfArrival)
{
    Report(OneTeam(QStringLiteral("t1"), {{QStringLiteral("p1"), QStringLiteral("Ann")}}));
    Advance(250);
    // A later nickname for the same id does not replace the first one.
    Report(OneTeam(QStringLiteral("t1"), {{QStringLiteral("p2"), QStringLiteral("Bo")},
                                          {QStringLiteral("p1"), QStringLiteral("Ann renamed")}}));
    Advance(250);
    // p2 leaves and comes back; a player without id counts by nickname;
    // one without nickname shows its id.
    Report(OneTeam(QStringLiteral("t1"), {{QStringLiteral("p1"), QStringLiteral("Ann")},
                                          {QString(), QStringLiteral("Cy")},
                                          {QStringLiteral("p9"), QString()}}));
    Advance(250);
    Report(OneTeam(QStringLiteral("t1"), {{QStringLiteral("p2"), QStringLiteral("Bo")},
                                          {QString(), QStringLiteral("Cy")},
                                          {QStringLiteral(" "), QStringLiteral("Di;\nx")}}));
    Advance(TeamListViewModel::kSilentTeamLifetimeMs + 1);
    ASSERT_EQ(store.appended.size(), 1);
    const TeamSessionRecord& r = store.appended[0];
    // p1, p2, Cy, p9 and the blank-id player, each counted once however often reported.
    EXPECT_EQ(r.PlayerCount, 5);
    EXPECT_EQ(r.PlayerNames, (QStringList{QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("Cy"),
                                          QStringLiteral("p9"), QStringLiteral("Di,\\nx")}));
    EXPECT_EQ(r.MorePlayerNames, 0);
}

// A team of ten thousand is counted exactly, in the record and in its row.
TEST_F(TeamSessionTrackerTest, ManyPlayersKeepTheFirstNamesAndCountEveryOne)
{
    ContentSnapshot s = Snapshot(QStringLiteral("DemoQuest"));
    TeamSnapshot& team = AddTeam(s, QStringLiteral("t1"), QStringLiteral("Big"), {});
    for (int i = 0; i < 10'000; ++i) {
        PlayerSnapshot player;
        player.Id = QStringLiteral("p%1").arg(i);
        player.PlayerNick = QStringLiteral("N%1").arg(i);
        team.Players.append(player);
    }
    Report(s);
    // The same players again, and one more that has no id but a nickname.
    team.Players.append(PlayerSnapshot{});
    // This nickname equals an existing player's id. Because it still adds a player, a nickname key
    // never collides with an id key.
    team.Players.last().PlayerNick = QStringLiteral("p9999");
    Report(s);
    Advance(TeamListViewModel::kSilentTeamLifetimeMs + 1);
    ASSERT_EQ(store.appended.size(), 1);
    const TeamSessionRecord& r = store.appended[0];
    EXPECT_EQ(r.PlayerCount, 10'001);
    // Only the first kMaxListItems names are kept; MorePlayerNames counts the rest.
    ASSERT_EQ(r.PlayerNames.size(), TeamSessionCsvCodec::kMaxListItems);
    EXPECT_EQ(r.PlayerNames.constLast(), QStringLiteral("N%1").arg(TeamSessionCsvCodec::kMaxListItems - 1));
    EXPECT_EQ(r.MorePlayerNames, 10'001 - TeamSessionCsvCodec::kMaxListItems);
    // The encoded row carries the exact count after the team name, not a capped one.
    EXPECT_TRUE(TeamSessionCsvCodec::EncodeRow(r).contains(",Big,10001,"))
        << TeamSessionCsvCodec::EncodeRow(r).left(120).toStdString();
}

// Beyond what a session counts, the count stops there and the log says so once.
TEST_F(TeamSessionTrackerTest, CountBeyondItsBoundSaysSoOnce)
{
    ContentSnapshot s = Snapshot(QStringLiteral("DemoQuest"));
    TeamSnapshot& team = AddTeam(s, QStringLiteral("t1"), QStringLiteral("Huge"), {});
    for (int i = 0; i < TeamSessionTracker::kMaxPlayersCounted + 5; ++i) {
        PlayerSnapshot player;
        player.Id = QString::number(i);
        team.Players.append(player);
    }
    Report(s);
    // Reported twice, so the check can show the log line is written only once.
    Report(s);
    Advance(TeamListViewModel::kSilentTeamLifetimeMs + 1);
    ASSERT_EQ(store.appended.size(), 1);
    EXPECT_EQ(store.appended[0].PlayerCount, TeamSessionTracker::kMaxPlayersCounted);
    EXPECT_EQ(log.Lines().filter(QStringLiteral("player count stops there")).size(), 1);
}

TEST_F(TeamSessionTrackerTest, StagesReachedInOrderOfFirstArrival)
{
    // The empty stage is skipped, and "  S2 " is trimmed and counted as the S2 already seen.
    for (const char* stage : {"S1", "S1", "", "S2", "S1", "S3", "S3", "  S2 "}) {
        Report(OneTeam(QStringLiteral("t1"), {{QStringLiteral("p1")}}, QString::fromLatin1(stage)));
        Advance(250);
    }
    Advance(TeamListViewModel::kSilentTeamLifetimeMs + 1);
    ASSERT_EQ(store.appended.size(), 1);
    EXPECT_EQ(store.appended[0].StagesReached,
              (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}));
    EXPECT_EQ(store.appended[0].MoreStages, 0);
}

TEST_F(TeamSessionTrackerTest, ManyStagesKeepTheFirstAndCountTheRestOnce)
{
    const int stages = TeamSessionCsvCodec::kMaxListItems + 8;
    // Every stage is visited twice, yet MoreStages counts each unkept stage once: 8, not 16.
    for (int round = 0; round < 2; ++round) { // the second round revisits them all
        for (int i = 0; i < stages; ++i) {
            Report(OneTeam(QStringLiteral("t1"), {{QStringLiteral("p1")}}, QStringLiteral("S%1").arg(i)));
            Advance(250);
        }
    }
    Advance(TeamListViewModel::kSilentTeamLifetimeMs + 1);
    ASSERT_EQ(store.appended.size(), 1);
    EXPECT_EQ(store.appended[0].StagesReached.size(), TeamSessionCsvCodec::kMaxListItems);
    EXPECT_EQ(store.appended[0].MoreStages, 8);
}

struct MatchCase
{
    const char* name;
    bool launchedFirst; // p1 and p2 launched before the first report
    bool foreignJoins;  // a player not launched from here joins for one report
    bool expected;
};

class TeamSessionMatchTest : public TeamSessionTrackerTest, public ::testing::WithParamInterface<MatchCase>
{
};

// p1 and p2 are launched for content c1 and team t1. The snapshots report that same team and
// content, so the match holds only while every report lists launched players alone.
TEST_P(TeamSessionMatchTest, MatchedOnlyWhenEveryReportMatched)
{
    const MatchCase& c = GetParam();
    if (c.launchedFirst) {
        Launch(QStringLiteral("c1"), QStringLiteral("t1"), QStringLiteral("p1"));
        Launch(QStringLiteral("c1"), QStringLiteral("t1"), QStringLiteral("p2"));
    }
    const auto report = [&](bool withForeign) {
        ContentSnapshot s = Snapshot(QStringLiteral("DemoQuest"));
        TeamSnapshot& team = AddTeam(s, QStringLiteral("t1"), QStringLiteral("A"),
                                     {{QStringLiteral("p1")}, {QStringLiteral("p2")}}, QStringLiteral("c1"));
        if (withForeign) {
            team.Players.append(PlayerSnapshot{QStringLiteral("stranger"), QStringLiteral("X")});
        }
        Report(s);
        Advance(250);
    };
    report(false);
    report(c.foreignJoins);
    report(false);
    Advance(TeamListViewModel::kSilentTeamLifetimeMs + 1);
    ASSERT_EQ(store.appended.size(), 1);
    EXPECT_EQ(store.appended[0].LaunchParametersMatched, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TeamSessionMatchTest,
                         ::testing::Values(MatchCase{"AllLaunchedHere", true, false, true},
                                           MatchCase{"NoneLaunchedHere", false, false, false},
                                           MatchCase{"AStrangerJoinedOnce", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TeamSessionTrackerTest, TextsFromTheBridgeAreBounded)
{
    // Every text is 5000 characters. The close is given the full, untruncated id and still finds
    // the session.
    ContentSnapshot s = Snapshot(QString(5000, QLatin1Char('c')));
    AddTeam(s, QString(5000, QLatin1Char('i')), QString(5000, QLatin1Char('n')),
            {{QStringLiteral("p1"), QString(5000, QLatin1Char('a'))}})
        .CurStage = QString(5000, QLatin1Char('s'));
    Report(s);
    tracker.OnTeamClosed(QString(5000, QLatin1Char('i')));
    Advance(TeamListViewModel::kClosedTeamLifetimeMs + 1);
    ASSERT_EQ(store.appended.size(), 1);
    const TeamSessionRecord& r = store.appended[0];
    EXPECT_EQ(r.End, TeamSessionEnd::Closed);
    // Content, team id and team name are cut to kMaxTextChars; player names and stages are cut to
    // kMaxItemChars.
    EXPECT_EQ(r.ContentName.size(), TeamSessionTracker::kMaxTextChars);
    EXPECT_EQ(r.TeamId.size(), TeamSessionTracker::kMaxTextChars);
    EXPECT_EQ(r.TeamName.size(), TeamSessionTracker::kMaxTextChars);
    EXPECT_EQ(r.PlayerNames.value(0).size(), TeamSessionCsvCodec::kMaxItemChars);
    EXPECT_EQ(r.StagesReached.value(0).size(), TeamSessionCsvCodec::kMaxItemChars);
}

TEST_F(TeamSessionTrackerTest, TeamsBeyondTheLimitAreNotFollowedAndSaidOnce)
{
    ContentSnapshot s = Snapshot(QStringLiteral("DemoQuest"));
    for (int i = 0; i < TeamSessionTracker::kMaxOpenSessions + 5; ++i) {
        AddTeam(s, QStringLiteral("t%1").arg(i), QStringLiteral("T"), {{QStringLiteral("p")}});
    }
    Report(s);
    // The second report of the same teams must not add sessions or log the warning again.
    Report(s);
    EXPECT_EQ(tracker.OpenSessionCount(), TeamSessionTracker::kMaxOpenSessions);
    EXPECT_EQ(log.CountStartingWith(QStringLiteral("[WARNING] Session history: more than 512 teams at once")),
              1);
}

// ---- times ----

TEST_F(TeamSessionTrackerTest, SessionOverMidnightBelongsToTheDayItStarted)
{
    // Ten seconds before midnight.
    wallAtStart = QDateTime(QDate(2024, 5, 1), QTime(23, 59, 50));
    const ContentSnapshot s = OneTeam(QStringLiteral("t1"), {{QStringLiteral("p1")}});
    Report(s);
    for (int i = 0; i < 30; ++i) {
        Advance(1000);
        Report(s);
    }
    Advance(TeamListViewModel::kSilentTeamLifetimeMs + 1);
    ASSERT_EQ(store.appended.size(), 1);
    // The record's date is the day the session started, even though it ended after midnight.
    EXPECT_EQ(store.appended[0].Date, QDate(2024, 5, 1));
    EXPECT_EQ(store.appended[0].StartTime, QTime(23, 59, 50));
    EXPECT_EQ(store.appended[0].EndTime, QTime(0, 0, 20));
    EXPECT_EQ(store.appended[0].DurationSeconds, 30);
}

TEST_F(TeamSessionTrackerTest, DurationFollowsTheMonotonicClockWhenTheWallClockJumps)
{
    const ContentSnapshot s = OneTeam(QStringLiteral("t1"), {{QStringLiteral("p1")}});
    Report(s);
    for (int i = 0; i < 20; ++i) {
        Advance(1000);
        if (i == 10) {
            // After the eleventh advance, so later wall times run an hour behind while mono does
            // not.
            wallAtStart = wallAtStart.addSecs(-3600); // the PC's clock is set back an hour
        }
        Report(s);
    }
    Advance(TeamListViewModel::kSilentTeamLifetimeMs + 1);
    ASSERT_EQ(store.appended.size(), 1);
    // The start time stays as it was read at the start, and the duration comes from mono alone.
    EXPECT_EQ(store.appended[0].StartTime, QTime(14, 0, 0));
    EXPECT_EQ(store.appended[0].DurationSeconds, 20);
}

// ---- results and exit ----

TEST_F(TeamSessionTrackerTest, AnnouncesEachSessionOnceItsRowIsWrittenOrNot)
{
    SignalCounter recorded(&tracker, &TeamSessionTracker::OnSessionRecorded);
    SignalCounter failed(&tracker, &TeamSessionTracker::OnSessionRecordFailed);
    Report(OneTeam(QStringLiteral("t1"), {{QStringLiteral("p1")}}));
    Advance(TeamListViewModel::kSilentTeamLifetimeMs + 1);
    // The announcement arrives asynchronously once the row is written.
    ASSERT_TRUE(WaitUntil([&] { return recorded.count() == 1; }));
    // From here the fake store fails every append, so the next session is announced as failed and
    // not as recorded.
    store.failAppends = true;
    Report(OneTeam(QStringLiteral("t2"), {{QStringLiteral("p1")}}));
    Advance(TeamListViewModel::kSilentTeamLifetimeMs + 1);
    ASSERT_TRUE(WaitUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(recorded.count(), 1);
}

TEST_F(TeamSessionTrackerTest, RunningSessionsAreWrittenAtExitInTheOrderTheyBegan)
{
    Report(OneTeam(QStringLiteral("late"), {{QStringLiteral("p1")}}));
    Advance(2000);
    Report(OneTeam(QStringLiteral("second"), {{QStringLiteral("q1")}}));
    Advance(3000);
    // Both teams are last reported at 5000 ms and exit comes at 9000 ms. late began at 0 and
    // second at 2000.
    Report(OneTeam(QStringLiteral("late"), {{QStringLiteral("p1")}}));
    Report(OneTeam(QStringLiteral("second"), {{QStringLiteral("q1")}}));
    Advance(4000);

    tracker.RecordRunningAtExit();
    ASSERT_EQ(store.exitRecords.size(), 2);
    EXPECT_TRUE(store.appended.isEmpty());
    // The store gets the tracker's exit timeout along with the rows.
    EXPECT_EQ(store.exitTimeout, TeamSessionTracker::kExitWriteTimeout);
    EXPECT_EQ(store.exitRecords[0].TeamId, QStringLiteral("late"));
    EXPECT_EQ(store.exitRecords[0].End, TeamSessionEnd::RunningAtExit);
    EXPECT_EQ(store.exitRecords[0].DurationSeconds, 5);
    // Durations and end times come from each team's last report, not from the moment of exit.
    EXPECT_EQ(store.exitRecords[0].EndTime, QTime(14, 0, 5));
    EXPECT_EQ(store.exitRecords[1].TeamId, QStringLiteral("second"));
    EXPECT_EQ(store.exitRecords[1].DurationSeconds, 3);

    // Nothing follows the exit: no second row, no new session.
    Report(OneTeam(QStringLiteral("late"), {{QStringLiteral("p1")}}));
    Advance(TeamListViewModel::kSilentTeamLifetimeMs + 1);
    EXPECT_EQ(tracker.OpenSessionCount(), 0);
    EXPECT_TRUE(store.appended.isEmpty());
    // A second exit writes nothing more.
    tracker.RecordRunningAtExit();
    EXPECT_EQ(store.exitRecords.size(), 2);
}

// The console wires the exit to QCoreApplication::aboutToQuit; the rows are
// in the day's file by the time the event loop has returned, with no event
// processed after it.
TEST(TeamSessionTrackerExitTest, RowsAreInTheFileWhenTheEventLoopReturns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RecordingLogService log;
    LaunchParameterRecordService records(log);
    SessionHistoryStore store(log, dir.path());
    std::int64_t mono = kMonoStart;
    TeamSessionTracker tracker(store, records, log,
                               {[&] { return mono; }, [&] { return kStart.addMSecs(mono - kMonoStart); }});
    ContentSnapshot s = Snapshot(QStringLiteral("DemoQuest"));
    AddTeam(s, QStringLiteral("t1"), QStringLiteral("红队"),
            {{QStringLiteral("p1"), QStringLiteral("小明")}});
    AddTeam(s, QStringLiteral("t2"), QStringLiteral("Blue"), {{QStringLiteral("q1"), QStringLiteral("Bo")}});
    tracker.OnSnapshot(s);
    mono += 65'000;
    // 65 s after the first report, so both sessions last 65 s.
    tracker.OnSnapshot(s);

    // Connected only for this run and disconnected after it, so no later quit reaches this tracker
    // once it is destroyed.
    const auto connection = QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                                             &tracker, &TeamSessionTracker::RecordRunningAtExit);
    // Posts the quit, so exec starts the loop and returns after aboutToQuit has fired.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    QObject::disconnect(connection);

    QFile file(store.DayFilePath(QDate(2024, 5, 1)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TeamSessionCsvCodec::DecodedDay day = TeamSessionCsvCodec::Decode(file.readAll());
    // The teams' rows appear in the order the teams were added, with none skipped when decoded.
    ASSERT_EQ(day.Rows.size(), 2);
    EXPECT_EQ(day.SkippedCount, 0);
    EXPECT_EQ(day.Rows[0].TeamName, QStringLiteral("红队"));
    EXPECT_EQ(day.Rows[0].End, TeamSessionEnd::RunningAtExit);
    EXPECT_EQ(day.Rows[0].DurationSeconds, 65);
    // The end time is the last report, 65 s after 14:00:00.
    EXPECT_EQ(day.Rows[0].EndTime, QTime(14, 1, 5));
    EXPECT_EQ(day.Rows[1].TeamName, QStringLiteral("Blue"));
}

} // namespace
