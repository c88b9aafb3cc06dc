/*
 * Tests SessionHistoryViewModel, the view of one day's team session records. It loads the selected
 * day from a session history store, lists sessions newest first through TeamSessionListModel,
 * works out the day's totals, lists earlier days that hold records, and exports a day to CSV. Most
 * tests use FakeSessionHistoryStore and a fixture whose today can be moved. New sessions arrive by
 * emitting TeamSessionTracker's signals directly. Loading is asynchronous, so each view model is
 * awaited until IsLoading clears. The last test runs the real SessionHistoryStore on a temporary
 * folder, with the tracker's clock driven by hand.
 */
#include "viewmodels/SessionHistoryViewModel.h"

#include "services/LaunchParameterRecordService.h"
#include "services/SessionHistoryStore.h"
#include "support/EventLoopWait.h"
#include "support/FakeSessionHistoryStore.h"
#include "support/QtPrinters.h"
#include "support/RecordingAlertSink.h"
#include "support/RecordingLogService.h"
#include "support/TeamSnapshotBuilder.h"
#include "support/launch/SignalCounter.h"
#include "viewmodels/TeamListViewModel.h"
#include "viewmodels/TeamSessionTracker.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const QDate kToday(2024, 5, 3);

// Builds a closed, launch-matched record with two player names and two stages. The team name is
// "Team " plus the id.
TeamSessionRecord Session(const QString& teamId, QDate day, QTime start, std::int64_t seconds, int players)
{
    TeamSessionRecord r;
    r.Date = day;
    r.StartTime = start;
    r.EndTime = start.addSecs(static_cast<int>(seconds));
    r.DurationSeconds = seconds;
    r.ContentName = QStringLiteral("DemoQuest");
    r.TeamId = teamId;
    r.TeamName = QStringLiteral("Team ") + teamId;
    r.PlayerCount = players;
    r.PlayerNames = {QStringLiteral("小明"), QStringLiteral("Bo")};
    r.StagesReached = {QStringLiteral("S1"), QStringLiteral("S2")};
    r.End = TeamSessionEnd::Closed;
    r.LaunchParametersMatched = true;
    return r;
}

// Reads the team id role row by row, so the list shows the model's display order.
QStringList TeamIds(const TeamSessionListModel& model)
{
    QStringList ids;
    for (int i = 0; i < model.Count(); ++i) {
        ids.append(model.data(model.index(i), TeamSessionListModel::TeamIdRole).toString());
    }
    return ids;
}

class SessionHistoryViewModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Today holds three sessions, yesterday one, and the day a week back an empty list. That
        // empty day still appears among EarlierDays in the first test.
        store.days[kToday] = {Session(QStringLiteral("a"), kToday, QTime(10, 5, 0), 600, 4),
                              Session(QStringLiteral("b"), kToday, QTime(10, 40, 0), 900, 2),
                              Session(QStringLiteral("c"), kToday, QTime(15, 0, 0), 301, 3)};
        store.days[kToday.addDays(-1)] = {
            Session(QStringLiteral("y"), kToday.addDays(-1), QTime(9, 0, 0), 60, 1)};
        store.days[kToday.addDays(-7)] = {};
    }
    // Creates the view model and blocks until its first load ends. The today lambda reads the
    // member, so a test can move the date after creation. EXPECT is used because gtest's ASSERT
    // macros only work in functions returning void.
    std::unique_ptr<SessionHistoryViewModel> Create()
    {
        auto vm = std::make_unique<SessionHistoryViewModel>(store, tracker, [this] { return today; });
        EXPECT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
        return vm;
    }

    QDate today = kToday;
    FakeSessionHistoryStore store;
    RecordingLogService log;
    // records and tracker take references to log and store, so these members must stay declared
    // after the ones they use.
    LaunchParameterRecordService records{log};
    TeamSessionTracker tracker{store, records, log};
};

TEST_F(SessionHistoryViewModelTest, ShowsTodayNewestFirstWithTotalsAndTheEarlierDays)
{
    auto vm = Create();
    EXPECT_EQ(vm->Today(), QStringLiteral("2024-05-03"));
    EXPECT_EQ(vm->SelectedDay(), QStringLiteral("2024-05-03"));
    EXPECT_TRUE(vm->IsTodaySelected());
    // Newest first by start time: c at 15:00, b at 10:40, a at 10:05.
    EXPECT_EQ(TeamIds(*vm->Sessions()),
              (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(vm->SessionCount(), 3);
    // 4 + 2 + 3 players.
    EXPECT_EQ(vm->PlayerCount(), 9);
    EXPECT_EQ(vm->AverageDuration(), QStringLiteral("0:10:00")); // (600 + 900 + 301) / 3, rounded
    // Hour 10 holds a and b, against one session at 15.
    EXPECT_EQ(vm->BusiestHour(), 10);
    EXPECT_EQ(vm->BusiestHourSessionCount(), 2);
    EXPECT_EQ(vm->BusiestHourText(), QStringLiteral("10:00–11:00"));
    // Earlier days run newest first and leave out today.
    EXPECT_EQ(vm->EarlierDays(), (QStringList{QStringLiteral("2024-05-02"), QStringLiteral("2024-04-26")}));
    EXPECT_EQ(vm->SuggestedExportFileName(), QStringLiteral("sessions_2024-05-03.csv"));
    EXPECT_EQ(vm->DayStatus(), QString());
}

TEST_F(SessionHistoryViewModelTest, RowsCarryTheValuesADelegateShows)
{
    auto vm = Create();
    const TeamSessionListModel& model = *vm->Sessions();
    const QModelIndex top = model.index(0);
    const QHash<int, QByteArray> roles = model.roleNames();
    // Looks each role up by its delegate-facing name through roleNames, so the names themselves
    // are checked too.
    const auto value = [&](const char* role) { return model.data(top, roles.key(role)); };
    EXPECT_EQ(value("date"), QVariant(QStringLiteral("2024-05-03")));
    EXPECT_EQ(value("startTime"), QVariant(QStringLiteral("15:00:00")));
    // 301 s after 15:00:00 gives 15:05:01 and a duration of 0:05:01 in H:MM:SS.
    EXPECT_EQ(value("endTime"), QVariant(QStringLiteral("15:05:01")));
    EXPECT_EQ(value("duration"), QVariant(QStringLiteral("0:05:01")));
    EXPECT_EQ(value("contentName"), QVariant(QStringLiteral("DemoQuest")));
    EXPECT_EQ(value("teamId"), QVariant(QStringLiteral("c")));
    EXPECT_EQ(value("teamName"), QVariant(QStringLiteral("Team c")));
    EXPECT_EQ(value("playerCount"), QVariant(3));
    // Player names are joined with the ideographic enumeration comma, and stages with an arrow.
    EXPECT_EQ(value("playerNames"), QVariant(QStringLiteral("小明、Bo")));
    EXPECT_EQ(value("stagesReached"), QVariant(QStringLiteral("S1 → S2")));
    EXPECT_EQ(value("endReason"), QVariant(QStringLiteral("已结束")));
    EXPECT_EQ(value("endKind"), QVariant(QStringLiteral("closed")));
    EXPECT_EQ(value("launchParametersMatched"), QVariant(true));
    EXPECT_EQ(value("launchMatchText"), QVariant(QStringLiteral("匹配")));
}

// morePlayers and moreStages count names and stages beyond those listed. When nonzero, they add a
// suffix saying how many more there are.
struct EndCase
{
    const char* name;
    TeamSessionEnd end;
    int morePlayers;
    int moreStages;
    const char* reason;
    const char* kind;
    const char* names;
    const char* stages;
};

class SessionRowTextTest : public ::testing::TestWithParam<EndCase>
{
};

TEST_P(SessionRowTextTest, EndAndListsReadAsTheOperatorSeesThem)
{
    const EndCase& c = GetParam();
    // The player count is 2 plus the hidden players, to match the two listed names.
    TeamSessionRecord record = Session(QStringLiteral("t"), kToday, QTime(9, 0, 0), 10, 2 + c.morePlayers);
    record.End = c.end;
    record.MorePlayerNames = c.morePlayers;
    record.MoreStages = c.moreStages;
    TeamSessionListModel model;
    // Prepending into an empty model puts the record at row 0.
    model.Prepend(record);
    const QModelIndex row = model.index(0);
    EXPECT_EQ(model.data(row, TeamSessionListModel::EndReasonRole).toString(), QString::fromUtf8(c.reason));
    EXPECT_EQ(model.data(row, TeamSessionListModel::EndKindRole).toString(), QString::fromUtf8(c.kind));
    EXPECT_EQ(model.data(row, TeamSessionListModel::PlayerNamesRole).toString(), QString::fromUtf8(c.names));
    EXPECT_EQ(model.data(row, TeamSessionListModel::StagesReachedRole).toString(),
              QString::fromUtf8(c.stages));
}

// The name lambda gives each case a readable test name. Only a nonzero extra count adds its
// suffix.
INSTANTIATE_TEST_SUITE_P(Cases, SessionRowTextTest,
                         ::testing::Values(EndCase{"Closed", TeamSessionEnd::Closed, 0, 0, "已结束", "closed",
                                                   "小明、Bo", "S1 → S2"},
                                           EndCase{"Expired", TeamSessionEnd::Expired, 3, 0, "超时消失",
                                                   "expired", "小明、Bo 等另外 3 人", "S1 → S2"},
                                           EndCase{"RunningAtExit", TeamSessionEnd::RunningAtExit, 0, 4,
                                                   "退出时仍在进行", "runningAtExit", "小明、Bo",
                                                   "S1 → S2 等另外 4 关"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One day's rows with the totals and busiest-hour figures expected for them.
struct TotalsCase
{
    const char* name;
    QList<TeamSessionRecord> rows;
    int sessions;
    int players;
    const char* average;
    int busiestHour;
    int busiestCount;
    const char* busiestText;
};

class SessionTotalsTest : public ::testing::TestWithParam<TotalsCase>
{
};

TEST_P(SessionTotalsTest, TotalsOfTheShownDay)
{
    const TotalsCase& c = GetParam();
    FakeSessionHistoryStore store;
    store.days[kToday] = c.rows;
    RecordingLogService log;
    LaunchParameterRecordService records(log);
    TeamSessionTracker tracker(store, records, log);
    // Each case builds its own store and view model, since the rows differ per case.
    SessionHistoryViewModel vm(store, tracker, [] { return kToday; });
    ASSERT_TRUE(WaitUntil([&] { return !vm.IsLoading(); }));
    EXPECT_EQ(vm.SessionCount(), c.sessions);
    EXPECT_EQ(vm.PlayerCount(), c.players);
    EXPECT_EQ(vm.AverageDuration(), QString::fromLatin1(c.average));
    EXPECT_EQ(vm.BusiestHour(), c.busiestHour);
    EXPECT_EQ(vm.BusiestHourSessionCount(), c.busiestCount);
    EXPECT_EQ(vm.BusiestHourText(), QString::fromUtf8(c.busiestText));
}

// A session starting at half past the given hour, so it counts towards that hour.
TeamSessionRecord At(int hour, std::int64_t seconds, int players)
{
    return Session(QStringLiteral("t"), kToday, QTime(hour, 30, 0), seconds, players);
}

// In EqualHoursTakeTheEarliest, (100 + 200 + 300 + 400) / 4 = 250 s gives 0:04:10, and hours 11
// and 16 tie at two, so 11 wins. In LateEvening, (3600 + 7200 + 1) / 3 rounds to 1:00:00, and hour
// 23 reads 23:00–24:00. With no sessions, the busiest hour is -1 with its own text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionTotalsTest,
    ::testing::Values(TotalsCase{"NoSessions", {}, 0, 0, "0:00:00", -1, 0, "无"},
                      TotalsCase{"One", {At(9, 61, 4)}, 1, 4, "0:01:01", 9, 1, "09:00–10:00"},
                      TotalsCase{"EqualHoursTakeTheEarliest",
                                 {At(16, 100, 1), At(11, 200, 2), At(16, 300, 3), At(11, 400, 4)},
                                 4,
                                 10,
                                 "0:04:10",
                                 11,
                                 2,
                                 "11:00–12:00"},
                      TotalsCase{"LateEvening",
                                 {At(23, 3600, 2), At(23, 7200, 2), At(8, 1, 1)},
                                 3,
                                 5,
                                 "1:00:00",
                                 23,
                                 2,
                                 "23:00–24:00"}),
    [](const auto& info) { return std::string(info.param.name); });

// A session recorded for the shown day is inserted as row 0 with a single rowsInserted and no
// model reset.
TEST_F(SessionHistoryViewModelTest, SessionThatEndsTodayIsInsertedOnTopWithoutAReset)
{
    auto vm = Create();
    QList<std::pair<int, int>> inserted;
    QObject::connect(vm->Sessions(), &QAbstractItemModel::rowsInserted, vm.get(),
                     [&](const QModelIndex&, int first, int last) {
                         inserted.append({first, last});
                     });
    SignalCounter reset(vm->Sessions(), &QAbstractItemModel::modelReset);
    SignalCounter count(vm.get(), &SessionHistoryViewModel::SessionCountChanged);
    // Only the signal carries d; the store never gets it, so the view model must add the record
    // itself.
    Q_EMIT tracker.OnSessionRecorded(Session(QStringLiteral("d"), kToday, QTime(16, 0, 0), 1200, 5));

    EXPECT_EQ(TeamIds(*vm->Sessions()), (QStringList{QStringLiteral("d"), QStringLiteral("c"),
                                                     QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(inserted, (QList<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(vm->SessionCount(), 4);
    // 9 + 5 players. The average is (600 + 900 + 301 + 1200) / 4 = 750.25 s, shown as 0:12:30.
    EXPECT_EQ(vm->PlayerCount(), 14);
    EXPECT_EQ(vm->AverageDuration(), QStringLiteral("0:12:30"));
}

// A session dated three days back leaves today's list and totals untouched. Its date, 2024-04-30,
// joins EarlierDays in date order.
TEST_F(SessionHistoryViewModelTest, SessionOfAnotherDayLeavesTheShownListAlone)
{
    auto vm = Create();
    Q_EMIT tracker.OnSessionRecorded(
        Session(QStringLiteral("old"), kToday.addDays(-3), QTime(23, 50, 0), 900, 2));
    EXPECT_EQ(vm->SessionCount(), 3);
    EXPECT_EQ(vm->Sessions()->Count(), 3);
    // Its day now has a record to choose.
    EXPECT_EQ(vm->EarlierDays(), (QStringList{QStringLiteral("2024-05-02"), QStringLiteral("2024-04-30"),
                                              QStringLiteral("2024-04-26")}));
}

TEST_F(SessionHistoryViewModelTest, ChoosingAnEarlierDayShowsItAndTodaysSessionsWaitForToday)
{
    auto vm = Create();
    // Counts SelectedDayChanged, which must fire once for the real change only.
    SignalCounter selected(vm.get(), &SessionHistoryViewModel::SelectedDayChanged);
    vm->SetSelectedDay(QStringLiteral("2024-05-02"));
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
    EXPECT_EQ(selected.count(), 1);
    EXPECT_FALSE(vm->IsTodaySelected());
    EXPECT_EQ(TeamIds(*vm->Sessions()), QStringList{QStringLiteral("y")});
    EXPECT_EQ(vm->SessionCount(), 1);
    EXPECT_EQ(vm->SuggestedExportFileName(), QStringLiteral("sessions_2024-05-02.csv"));

    const TeamSessionRecord ended = Session(QStringLiteral("d"), kToday, QTime(16, 0, 0), 1200, 5);
    // d is stored as well as signalled, because going back to today reads the store again and must
    // find it there.
    store.days[kToday].append(ended);
    Q_EMIT tracker.OnSessionRecorded(ended);
    // While an earlier day is shown, a session of today is not added to the list.
    EXPECT_EQ(vm->Sessions()->Count(), 1);

    // Choosing the same day again, or text that is not a date, changes nothing and emits nothing.
    vm->SetSelectedDay(QStringLiteral("2024-05-02")); // the same day again
    vm->SetSelectedDay(QStringLiteral("not a day"));
    EXPECT_EQ(selected.count(), 1);

    vm->SetSelectedDay(vm->Today());
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
    EXPECT_EQ(TeamIds(*vm->Sessions()), (QStringList{QStringLiteral("d"), QStringLiteral("c"),
                                                     QStringLiteral("b"), QStringLiteral("a")}));
}

// Once the today lambda moves on, a recorded session of the new day makes the view switch to that
// day and load it. 2024-05-03 then becomes the first earlier day.
TEST_F(SessionHistoryViewModelTest, WhenTheDayTurnsTheNewTodayIsShownAndYesterdayJoinsTheEarlierDays)
{
    auto vm = Create();
    today = kToday.addDays(1);
    const TeamSessionRecord first = Session(QStringLiteral("n"), today, QTime(0, 10, 0), 60, 1);
    store.days[today] = {first};
    Q_EMIT tracker.OnSessionRecorded(first);
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
    EXPECT_EQ(vm->Today(), QStringLiteral("2024-05-04"));
    EXPECT_EQ(vm->SelectedDay(), QStringLiteral("2024-05-04"));
    EXPECT_TRUE(vm->IsTodaySelected());
    EXPECT_EQ(TeamIds(*vm->Sessions()), QStringList{QStringLiteral("n")});
    EXPECT_EQ(vm->EarlierDays().value(0), QStringLiteral("2024-05-03"));
}

TEST_F(SessionHistoryViewModelTest, RefreshReadsTheDaysAndTheShownDayAgain)
{
    auto vm = Create();
    store.days[kToday].append(Session(QStringLiteral("x"), kToday, QTime(17, 0, 0), 60, 1));
    store.days[kToday.addDays(-2)] = {};
    const int readsBefore = store.reads;
    // The command is awaited through AsyncCommand with QCoro::waitFor rather than polled, so the
    // checks below see the refreshed state.
    QCoro::waitFor(static_cast<AsyncCommand*>(vm->RefreshCommand())->ExecuteAsync());
    // The store's read counter rises by exactly one during the refresh.
    EXPECT_EQ(store.reads, readsBefore + 1);
    EXPECT_EQ(TeamIds(*vm->Sessions()).value(0), QStringLiteral("x"));
    // The day two back, stored empty, now joins 2024-05-02 and 2024-04-26.
    EXPECT_EQ(vm->EarlierDays().size(), 3);
}

TEST_F(SessionHistoryViewModelTest, DayThatCouldNotBeReadSaysSo)
{
    // Set before Create so that the very first load fails.
    store.failReads = true;
    auto vm = Create();
    EXPECT_EQ(vm->DayStatus(), QStringLiteral("这一天的记录读取失败，详见日志"));
    EXPECT_EQ(vm->SessionCount(), 0);
}

// One export outcome: whether the store refuses the write, and the result and status expected.
struct ExportCase
{
    const char* name;
    bool fail;
    bool expectedSucceeded;
    const char* expectedStatus; // %1 stands for the native path
};

// Joins the fixture with a parameter, so each export case gets the fixture's store and days.
class SessionExportTest : public SessionHistoryViewModelTest, public ::testing::WithParamInterface<ExportCase>
{
};

TEST_P(SessionExportTest, ExportsTheChosenDayToTheChosenFile)
{
    const ExportCase& c = GetParam();
    store.failExports = c.fail;
    auto vm = Create();
    // The export takes the selected day, so the store must receive 2024-05-02.
    vm->SetSelectedDay(QStringLiteral("2024-05-02"));
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsLoading(); }));
    const QString path = QStringLiteral("/somewhere/五月.csv");
    vm->ExportTo(QUrl::fromLocalFile(path));
    // The wait ends when ExportCommand can execute again, which the test treats as the export
    // having finished.
    ASSERT_TRUE(WaitUntil([&] { return vm->ExportCommand()->CanExecute(); }));
    ASSERT_EQ(store.exports.size(), 1);
    EXPECT_EQ(store.exports[0].first, kToday.addDays(-1));
    // The store gets the path as given; the status shows it with native separators.
    EXPECT_EQ(store.exports[0].second, path);
    EXPECT_EQ(vm->ExportPath(), path);
    EXPECT_EQ(vm->ExportSucceeded(), c.expectedSucceeded);
    EXPECT_EQ(vm->ExportStatus(), QString::fromUtf8(c.expectedStatus).arg(QDir::toNativeSeparators(path)));
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionExportTest,
                         ::testing::Values(ExportCase{"Written", false, true,
                                                      "已将 2024-05-02 的场次记录导出到 %1"},
                                           ExportCase{"Refused", true, false, "导出失败，请检查能否写入 %1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionHistoryViewModelTest, ExportWithoutAFileAsksForOne)
{
    auto vm = Create();
    // With no file chosen, running the command writes nothing and asks for a file.
    QCoro::waitFor(static_cast<AsyncCommand*>(vm->ExportCommand())->ExecuteAsync());
    EXPECT_TRUE(store.exports.isEmpty());
    EXPECT_EQ(vm->ExportStatus(), QStringLiteral("请先选择导出文件"));
    EXPECT_FALSE(vm->ExportSucceeded());
}

TEST_F(SessionHistoryViewModelTest, ExportPathNotifiesOnlyOnChange)
{
    auto vm = Create();
    SignalCounter changed(vm.get(), &SessionHistoryViewModel::ExportPathChanged);
    // The second, identical path emits nothing.
    vm->SetExportPath(QStringLiteral("a.csv"));
    vm->SetExportPath(QStringLiteral("a.csv"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(vm->ExportPath(), QStringLiteral("a.csv"));
}

TEST_F(SessionHistoryViewModelTest, FailedWriteStaysUntilAcknowledged)
{
    auto vm = Create();
    SignalCounter changed(vm.get(), &SessionHistoryViewModel::WriteFailureChanged);
    // A failed write shows a message naming the count and the latest team and start time, while
    // the list keeps its three rows.
    Q_EMIT tracker.OnSessionRecordFailed(Session(QStringLiteral("t9"), kToday, QTime(16, 0, 0), 10, 1));
    EXPECT_EQ(vm->WriteFailure(),
              QStringLiteral("有 1 场记录未能写入文件，最近一场：队伍 Team t9（16:00:00 开始）。"
                             "请检查磁盘空间和日志文件夹的写入权限。"));
    EXPECT_EQ(vm->Sessions()->Count(), 3);
    vm->AcknowledgeWriteFailureCommand()->Execute();
    EXPECT_EQ(vm->WriteFailure(), QString());
    // Acknowledging clears the message with one notification. A second acknowledge with nothing
    // pending emits none.
    EXPECT_EQ(changed.count(), 2);
    vm->AcknowledgeWriteFailureCommand()->Execute();
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(SessionHistoryViewModelTest, FailedWriteIsRaisedAsAnAlertOnItsTeam)
{
    RecordingAlertSink alerts;
    // The alert sink is the optional fourth argument. The alert comes straight from the failure
    // signal, so no load has to finish first.
    SessionHistoryViewModel vm(
        store, tracker, [] { return kToday; }, &alerts);
    Q_EMIT tracker.OnSessionRecordFailed(Session(QStringLiteral("t9"), kToday, QTime(16, 0, 0), 10, 1));
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].Kind, AlertKind::SaveFailed);
    EXPECT_EQ(alerts.alerts[0].Subject, AlertSubject::Team);
    EXPECT_EQ(alerts.alerts[0].SubjectId, QStringLiteral("t9"));
    EXPECT_EQ(alerts.alerts[0].Message, QStringLiteral("场次记录未能写入：队伍 Team t9（16:00:00 开始）"));
}

// With the real store: a session that ends while today's file is being read
// shows exactly once, whichever of the two the store's thread did first.
TEST(SessionHistoryLiveTest, SessionsEndingAroundTheFirstReadShowOnceEach)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RecordingLogService log;
    LaunchParameterRecordService records(log);
    SessionHistoryStore store(log, dir.path());
    // The monotonic clock starts at 1,000,000 ms. The wall clock maps it onto 12:00 today plus the
    // time elapsed since then.
    std::int64_t mono = 1'000'000;
    const QDateTime start(kToday, QTime(12, 0, 0));
    TeamSessionTracker tracker(store, records, log,
                               {[&] { return mono; }, [&] { return start.addMSecs(mono - 1'000'000); }});
    // Shows one team in a snapshot and closes it. The clock then moves one millisecond past the
    // closed-team lifetime, so the tick finds the team expired and its session is recorded.
    const auto endSession = [&](const QString& id) {
        ContentSnapshot s = Snapshot(QStringLiteral("DemoQuest"));
        AddTeam(s, id, id, {{QStringLiteral("p")}});
        tracker.OnSnapshot(s);
        tracker.OnTeamClosed(id);
        mono += TeamListViewModel::kClosedTeamLifetimeMs + 1;
        tracker.CheckTimerTick();
    };

    endSession(QStringLiteral("before"));
    // "before" ends ahead of construction, "during" while the first read may still run, and
    // "after" once loading is done.
    SessionHistoryViewModel vm(store, tracker, [] { return kToday; });
    endSession(QStringLiteral("during"));
    ASSERT_TRUE(WaitUntil([&] { return !vm.IsLoading(); }));
    // Both sessions may arrive by the read or by the signal, so the test waits for the count
    // rather than a fixed order.
    ASSERT_TRUE(WaitUntil([&] { return vm.SessionCount() >= 2; }));
    endSession(QStringLiteral("after"));
    ASSERT_TRUE(WaitUntil([&] { return vm.SessionCount() >= 3; }));
    // Settle gives any late duplicate time to appear before the exact list is compared.
    Settle(100);
    EXPECT_EQ(TeamIds(*vm.Sessions()),
              (QStringList{QStringLiteral("after"), QStringLiteral("during"), QStringLiteral("before")}));

    // Reading the file again through Refresh must give the same three sessions, newest first.
    QCoro::waitFor(static_cast<AsyncCommand*>(vm.RefreshCommand())->ExecuteAsync());
    EXPECT_EQ(TeamIds(*vm.Sessions()),
              (QStringList{QStringLiteral("after"), QStringLiteral("during"), QStringLiteral("before")}));
}

} // namespace
