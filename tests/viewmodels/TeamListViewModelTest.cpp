/*
 * Drives TeamListViewModel with built content snapshots and a hand-set millisecond clock, and
 * checks the cards it keeps in its list model. Each test feeds snapshots through
 * RefreshTeamDataCore and moves time forward through the fixture's nowMs. It then calls
 * CheckTimerTick or OnBeat and reads the cards, the model's row signals and the view model's own
 * properties. Launch checks go through a real LaunchParameterRecordService filled by the Record
 * helper. The bridge status line and the selection are checked through signal counts. The alert
 * markers and the shortened names are checked through card properties.
 */
#include "viewmodels/TeamListViewModel.h"
#include "services/LaunchParameterRecordService.h"
#include "support/QtPrinters.h"
#include "support/RecordingLogService.h"
#include "support/TeamSnapshotBuilder.h"
#include "support/launch/SignalCounter.h"

#include <QAbstractItemModel>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The text a card shows in LaunchParameterWarning while its team and players have no matching
// launch record; once matched the warning is empty.
const QString kWarning = QStringLiteral("队伍及玩家ID与启播参数不匹配，请检查是否正确接入启播参数");

// Fixture owning the service chain and the list under test. The members are built in declaration
// order, so the log must come before the record service that takes it, and the record service
// before the list.
class TeamListViewModelTest : public ::testing::Test
{
protected:
    // Adds a launch record for one content, team and player. CreatedAt uses the real clock rather
    // than nowMs, so these records do not follow the time the tests move by hand.
    void Record(const QString& content, const QString& team, const QString& player)
    {
        LaunchParameterRecord record;
        record.ContentId = content;
        record.TeamId = team;
        record.PlayerId = player;
        record.CreatedAt = QDateTime::currentDateTime();
        records.Record(record);
    }
    // Card at a row of the list model, as the model's At returns it.
    TeamItemViewModel* Card(int row) const { return list.Teams()->At(row); }
    // Card ids in row order, so tests can compare the whole list order in one assertion.
    QStringList Ids() const
    {
        QStringList ids;
        for (const auto* card : list.Teams()->Items()) {
            ids.append(card->Id());
        }
        return ids;
    }

    RecordingLogService log;
    LaunchParameterRecordService records{log};
    // The only time the list sees: the lambda below returns this value, so tests move time by
    // adding to it and nothing depends on the wall clock.
    std::int64_t nowMs = 1'000'000;
    // The lambda captures this, so every call reads the current nowMs at the moment the list asks.
    TeamListViewModel list{records, [this] { return nowMs; }};
};

// ---- merge ----

TEST_F(TeamListViewModelTest, NewTeamBecomesCardWithPlayerCountAndContentName)
{
    ContentSnapshot s = Snapshot("DemoQuest");
    AddTeam(s, "t1", "Alpha", {{"p1"}, {"p2"}, {"p3"}});
    list.RefreshTeamDataCore(s);

    ASSERT_EQ(list.Teams()->Count(), 1);
    EXPECT_EQ(Card(0)->Id(), QStringLiteral("t1"));
    EXPECT_EQ(Card(0)->TeamName(), QStringLiteral("Alpha"));
    EXPECT_EQ(Card(0)->ContentName(), QStringLiteral("DemoQuest"));
    // The player count is shown as text, the number followed by the 人 suffix.
    EXPECT_EQ(Card(0)->PlayerCount(), QStringLiteral("3人"));
    ASSERT_TRUE(Card(0)->TeamData().has_value());
    EXPECT_EQ(Card(0)->TeamData()->Id, "t1");
    // A new card takes the injected clock's value as its last update time.
    EXPECT_EQ(Card(0)->LastUpdateTime(), nowMs);
}

// Cards keep the order in which their teams first appeared, even when a later snapshot lists them
// the other way round. The same card object is reused. Count, data and update time follow each
// report, but team and content names stay as first reported.
TEST_F(TeamListViewModelTest, LaterReportUpdatesCountInPlaceAndKeepsNamesAndOrder)
{
    ContentSnapshot first = Snapshot("DemoQuest");
    AddTeam(first, "t1", "Alpha", {{"p1"}, {"p2"}, {"p3"}});
    AddTeam(first, "t2", "Beta", {{"q1"}});
    list.RefreshTeamDataCore(first);
    TeamItemViewModel* alpha = Card(0);

    ContentSnapshot second = Snapshot("OtherContent");
    AddTeam(second, "t2", "Beta renamed", {{"q1"}});
    AddTeam(second, "t1", "Alpha renamed", {{"p1"}, {"p2"}, {"p3"}, {"p4"}});
    nowMs += 500;
    list.RefreshTeamDataCore(second);

    EXPECT_EQ(Ids(), (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));
    EXPECT_EQ(Card(0), alpha);
    EXPECT_EQ(alpha->PlayerCount(), QStringLiteral("4人"));
    EXPECT_EQ(alpha->TeamName(), QStringLiteral("Alpha"));
    EXPECT_EQ(alpha->ContentName(), QStringLiteral("DemoQuest"));
    // The stored team data is replaced as a whole, so the detail sees all four players, not only
    // the count.
    EXPECT_EQ(alpha->TeamData()->Players.size(), 4);
    EXPECT_EQ(alpha->LastUpdateTime(), nowMs);
}

// A team with no players makes no card. For an existing card, an empty report leaves the count and
// the last update time as they were, so the card's silence timer keeps running.
TEST_F(TeamListViewModelTest, TeamWithoutPlayersIsNeitherAddedNorRefreshed)
{
    ContentSnapshot s = Snapshot();
    AddTeam(s, "empty", "Nobody", {});
    AddTeam(s, "t1", "Alpha", {{"p1"}});
    list.RefreshTeamDataCore(s);
    EXPECT_EQ(Ids(), QStringList{QStringLiteral("t1")});

    nowMs += 3000;
    ContentSnapshot drained = Snapshot();
    AddTeam(drained, "t1", "Alpha", {});
    list.RefreshTeamDataCore(drained);
    EXPECT_EQ(Card(0)->PlayerCount(), QStringLiteral("1人"));
    // 3000 ms passed, but the update time still holds the first report, so the empty report did
    // not count as a refresh.
    EXPECT_EQ(Card(0)->LastUpdateTime(), nowMs - 3000);
}

// Player counts and progress change the card's properties; the list itself
// only ever inserts and removes rows.
TEST_F(TeamListViewModelTest, SnapshotsChangeRowsInPlaceWithoutReset)
{
    // Counters on every structural and data signal of the model, to show that 20 refreshes touch
    // only card properties.
    QAbstractItemModel* model = list.Teams();
    SignalCounter inserted(model, &QAbstractItemModel::rowsInserted);
    SignalCounter removed(model, &QAbstractItemModel::rowsRemoved);
    SignalCounter reset(model, &QAbstractItemModel::modelReset);
    SignalCounter layout(model, &QAbstractItemModel::layoutChanged);
    SignalCounter changed(model, &QAbstractItemModel::dataChanged);
    // Sums the rows across all rowsInserted emissions, so one signal carrying two rows is told
    // apart from two single-row signals.
    int rowsInserted = 0;
    QObject::connect(model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { rowsInserted += last - first + 1; });

    ContentSnapshot s = Snapshot();
    AddTeam(s, "t1", "Alpha", {{"p1"}});
    AddTeam(s, "t2", "Beta", {{"q1"}});
    list.RefreshTeamDataCore(s);
    // The two new cards arrive in one insertion.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(rowsInserted, 2);
    TeamItemViewModel* alpha = Card(0);
    SignalCounter counts(alpha, &TeamItemViewModel::PlayerCountChanged);
    SignalCounter names(alpha, &TeamItemViewModel::TeamNameChanged);

    // Twenty reports that change Alpha's span time and stage each time, and its count only on the
    // first pass.
    for (int i = 0; i < 20; ++i) {
        ContentSnapshot next = Snapshot();
        TeamSnapshot& a = AddTeam(next, "t1", "Alpha", {{"p1"}, {"p2"}});
        a.SpanTime = i * 100;
        a.CurStage = QStringLiteral("S%1").arg(i);
        AddTeam(next, "t2", "Beta", {{"q1"}});
        nowMs += 100;
        list.RefreshTeamDataCore(next);
    }

    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(rowsInserted, 2);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(layout.count(), 0);
    // No dataChanged at all: the card objects notify their own property changes, so the model
    // never reports row data changes.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(Card(0), alpha);
    EXPECT_EQ(counts.count(), 1); // 1人 -> 2人 once, then unchanged
    EXPECT_EQ(names.count(), 0);
}

// ---- launch check ----

TEST_F(TeamListViewModelTest, UnrecordedPlayerShowsWarningUntilRecordExists)
{
    // Snapshot with a display name and a content id; the launch check looks up records under the
    // content id.
    ContentSnapshot s = Snapshot("DemoQuest", "content-1");
    AddTeam(s, "t1", "Alpha", {{"p1"}});
    list.RefreshTeamDataCore(s);
    EXPECT_FALSE(Card(0)->IsLaunchParameterMatched());
    EXPECT_EQ(Card(0)->LaunchParameterWarning(), kWarning);

    Record(QStringLiteral("content-1"), QStringLiteral("t1"), QStringLiteral("p1"));
    // The counter is attached after the record exists but before the refresh that finds it, so it
    // sees only the switch to matched.
    SignalCounter matched(Card(0), &TeamItemViewModel::IsLaunchParameterMatchedChanged);
    list.RefreshTeamDataCore(s);
    EXPECT_TRUE(Card(0)->IsLaunchParameterMatched());
    EXPECT_EQ(Card(0)->LaunchParameterWarning(), QStringLiteral(""));
    list.RefreshTeamDataCore(s);
    // The second refresh with the same outcome emits nothing, so the count stays 1.
    EXPECT_EQ(matched.count(), 1);
}

// A team matches only when each of its players has a record for this content and team; one missing
// player (p2 here) keeps the warning.
TEST_F(TeamListViewModelTest, EveryPlayerMustBeRecorded)
{
    Record(QStringLiteral("c"), QStringLiteral("t1"), QStringLiteral("p1"));
    ContentSnapshot s = Snapshot("DemoQuest", "c");
    AddTeam(s, "t1", "Alpha", {{"p1"}, {"p2"}});
    list.RefreshTeamDataCore(s);
    EXPECT_FALSE(Card(0)->IsLaunchParameterMatched());

    Record(QStringLiteral("c"), QStringLiteral("t1"), QStringLiteral("p2"));
    list.RefreshTeamDataCore(s);
    EXPECT_TRUE(Card(0)->IsLaunchParameterMatched());
}

// The content id for each player's lookup comes from the player first, then the team, then the
// snapshot. Here p1 finds its record under its own content id, and p2, with an empty one, finds
// its record under the team's.
TEST_F(TeamListViewModelTest, LaunchCheckUsesPlayerContentIdBeforeTeamAndSnapshot)
{
    Record(QStringLiteral("from-player"), QStringLiteral("t1"), QStringLiteral("p1"));
    Record(QStringLiteral("from-team"), QStringLiteral("t1"), QStringLiteral("p2"));
    ContentSnapshot s = Snapshot("DemoQuest", "from-snapshot");
    AddTeam(s, "t1", "Alpha", {{"p1", "A", "from-player"}, {"p2", "B", ""}}, "from-team");
    EXPECT_TRUE(list.IsLaunchParameterMatched(s, s.Teams.at(0)));

    ContentSnapshot other = Snapshot("DemoQuest", "from-snapshot");
    // With both player and team content ids empty, p2 falls back to the snapshot's id, which has
    // no record for it, so the check fails.
    AddTeam(other, "t1", "Alpha", {{"p2", "B", ""}}, "");
    EXPECT_FALSE(list.IsLaunchParameterMatched(other, other.Teams.at(0)));
}

// ---- expiry ----

TEST_F(TeamListViewModelTest, SilentTeamLeavesJustAfterTenSeconds)
{
    // Expiry needs strictly more than 10 s of silence. Alpha is reported only at the start, Beta
    // again at 5 s, so only Alpha is due.
    ContentSnapshot s = Snapshot();
    AddTeam(s, "t1", "Alpha", {{"p1"}});
    AddTeam(s, "t2", "Beta", {{"q1"}});
    list.RefreshTeamDataCore(s);

    ContentSnapshot onlyBeta = Snapshot();
    AddTeam(onlyBeta, "t2", "Beta", {{"q1"}});
    nowMs += 5000;
    list.RefreshTeamDataCore(onlyBeta);

    nowMs += 5000; // exactly 10 s since Alpha's last report
    list.CheckTimerTick();
    EXPECT_EQ(Ids(), (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));
    // At 10 250 ms Alpha has gone silent for more than 10 s; Beta, last reported at 5 s, has not.
    nowMs += 250;
    list.CheckTimerTick();
    EXPECT_EQ(Ids(), QStringList{QStringLiteral("t2")});

    // Reported again, the team comes back as a new card.
    ContentSnapshot alphaAgain = Snapshot();
    AddTeam(alphaAgain, "t1", "Alpha again", {{"p1"}});
    AddTeam(alphaAgain, "t2", "Beta", {{"q1"}});
    list.RefreshTeamDataCore(alphaAgain);
    // The returning team is appended after Beta instead of taking its old place, and its name is
    // the new one because it is a new card.
    EXPECT_EQ(Ids(), (QStringList{QStringLiteral("t2"), QStringLiteral("t1")}));
    EXPECT_EQ(Card(1)->TeamName(), QStringLiteral("Alpha again"));
}

// Reports with no players do not refresh a card, so 40 steps of 250 ms bring it to exactly 10 s
// since the last real report, which is not yet past the limit.
TEST_F(TeamListViewModelTest, TeamWhosePlayersLeftExpiresTenSecondsAfterLastRefresh)
{
    ContentSnapshot s = Snapshot();
    AddTeam(s, "t1", "Alpha", {{"p1"}});
    list.RefreshTeamDataCore(s);
    ContentSnapshot drained = Snapshot();
    AddTeam(drained, "t1", "Alpha", {});
    for (int i = 0; i < 40; ++i) {
        nowMs += 250;
        list.RefreshTeamDataCore(drained);
        list.CheckTimerTick();
    }
    EXPECT_EQ(list.Teams()->Count(), 1); // 10 s: not yet
    nowMs += 250;
    list.CheckTimerTick();
    EXPECT_EQ(list.Teams()->Count(), 0);
}

// A team marked closed stays while reports keep coming, then leaves after more than 1 s without
// one. The closed mark is cleared together with the card.
TEST_F(TeamListViewModelTest, ClosedTeamStaysWhileReportedAndLeavesOneSecondAfter)
{
    ContentSnapshot s = Snapshot();
    AddTeam(s, "t1", "Alpha", {{"p1"}});
    list.RefreshTeamDataCore(s);
    list.MarkTeamClosed(QStringLiteral("t1"));
    for (int i = 0; i < 12; ++i) {
        nowMs += 250;
        list.RefreshTeamDataCore(s);
        list.CheckTimerTick();
    }
    ASSERT_EQ(list.Teams()->Count(), 1);

    // Exactly 1 s after the last report the closed card is still there; the removal needs the time
    // to pass the limit.
    nowMs += 1000;
    list.CheckTimerTick();
    EXPECT_EQ(list.Teams()->Count(), 1);
    nowMs += 250;
    list.CheckTimerTick();
    EXPECT_EQ(list.Teams()->Count(), 0);
    EXPECT_FALSE(list.IsTeamClosed(QStringLiteral("t1")));
}

// The console stood still for 30 s (stopped, or the machine under load)
// while the bridge kept reporting: its snapshots wait in the socket. The
// first beats after it resumes must not end the teams before those
// snapshots are read; a team that had really gone still leaves, 10 s later.
TEST_F(TeamListViewModelTest, StallOfTheConsoleEndsNoTeamBeforeTheWaitingSnapshotsAreRead)
{
    // Alpha is closed and keeps being reported, and Beta keeps being reported until the stall.
    // After it, only Alpha is.
    ContentSnapshot both = Snapshot();
    AddTeam(both, "t1", "Alpha", {{"p1"}});
    AddTeam(both, "t2", "Beta", {{"q1"}});
    ContentSnapshot onlyAlpha = Snapshot();
    AddTeam(onlyAlpha, "t1", "Alpha", {{"p1"}});
    list.RefreshTeamDataCore(both);
    list.MarkTeamClosed(QStringLiteral("t1"));
    for (int i = 0; i < 8; ++i) {
        nowMs += 250;
        list.RefreshTeamDataCore(both);
        list.OnBeat();
    }
    ASSERT_EQ(list.Teams()->Count(), 2);

    // A 30 s gap between beats counts as a stall. Neither this beat nor the next one ends Beta or
    // the closed Alpha, even though both have been silent far past their limits.
    nowMs += 30'000; // stopped
    list.OnBeat();
    nowMs += 250;
    list.OnBeat();
    EXPECT_EQ(Ids(), (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));

    // The waiting snapshots name Alpha (closed, still played) only.
    list.RefreshTeamDataCore(onlyAlpha);
    // From the beat that ended the stall, 250 ms plus 39 × 250 ms make exactly 10 s. Beta, counted
    // from the resume rather than its last report, is not yet past its limit.
    for (int i = 0; i < 39; ++i) {
        nowMs += 250;
        list.RefreshTeamDataCore(onlyAlpha);
        list.OnBeat();
    }
    EXPECT_EQ(Ids(), (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));
    // At 10 250 ms after the resume Beta has been silent too long and leaves. Alpha, closed but
    // reported on every step, stays.
    nowMs += 250;
    list.RefreshTeamDataCore(onlyAlpha);
    list.OnBeat(); // 10 s after the console resumed, Beta has had its time
    EXPECT_EQ(Ids(), QStringList{QStringLiteral("t1")});
}

// Beats that come as they should are no stall: silence counts as always.
TEST_F(TeamListViewModelTest, RegularBeatsCountSilenceFromTheLastReport)
{
    // Beats spaced exactly kStallGapMs apart are not treated as stalls, so silence keeps counting
    // from the last report. The test passes only when five such gaps make exactly the 10 s limit.
    ContentSnapshot s = Snapshot();
    AddTeam(s, "t1", "Alpha", {{"p1"}});
    list.RefreshTeamDataCore(s);
    for (int i = 0; i < 5; ++i) {
        nowMs += StallWatch::kStallGapMs; // slow, not stopped
        list.OnBeat();
    }
    EXPECT_EQ(list.Teams()->Count(), 1);
    // One more millisecond passes the limit, so the card leaves on this beat.
    nowMs += 1;
    list.OnBeat();
    EXPECT_EQ(list.Teams()->Count(), 0);
}

// Empty, blank and null team ids are never stored as closed.
TEST_F(TeamListViewModelTest, BlankClosedTeamIdIsIgnored)
{
    list.MarkTeamClosed(QStringLiteral(""));
    list.MarkTeamClosed(QStringLiteral("  "));
    list.MarkTeamClosed(QString());
    EXPECT_FALSE(list.IsTeamClosed(QStringLiteral("")));
    EXPECT_FALSE(list.IsTeamClosed(QStringLiteral("  ")));
}

// Alpha is removed after 10 001 ms of silence. When both teams are reported again, Beta keeps its
// row and Alpha is appended as a new card.
TEST_F(TeamListViewModelTest, TeamComingBackAfterRemovalGetsNewCardAtTheEnd)
{
    ContentSnapshot both = Snapshot();
    AddTeam(both, "t1", "Alpha", {{"p1"}});
    AddTeam(both, "t2", "Beta", {{"q1"}});
    list.RefreshTeamDataCore(both);
    ContentSnapshot onlyBeta = Snapshot();
    AddTeam(onlyBeta, "t2", "Beta", {{"q1"}});
    nowMs += 10'001;
    list.RefreshTeamDataCore(onlyBeta);
    list.CheckTimerTick();
    list.RefreshTeamDataCore(both);
    EXPECT_EQ(Ids(), (QStringList{QStringLiteral("t2"), QStringLiteral("t1")}));
}

// ---- selection ----

TEST_F(TeamListViewModelTest, PressSelectsThenDeselectsAndAnotherCardSwitches)
{
    // Records each OnTeamSelected argument and counts OnTeamDeselected, to check which transitions
    // emit which signal.
    ContentSnapshot s = Snapshot();
    AddTeam(s, "t1", "Alpha", {{"p1"}});
    AddTeam(s, "t2", "Beta", {{"q1"}});
    list.RefreshTeamDataCore(s);
    std::vector<QObject*> selected;
    int deselected = 0;
    QObject::connect(&list, &TeamListViewModel::OnTeamSelected,
                     [&](TeamItemViewModel* t) { selected.push_back(t); });
    QObject::connect(&list, &TeamListViewModel::OnTeamDeselected, [&] { ++deselected; });
    SignalCounter changed(&list, &TeamListViewModel::SelectedTeamChanged);

    // Pressing a card with nothing selected selects it and sets the card's own IsSelected flag.
    list.ToggleSelection(Card(0));
    EXPECT_EQ(list.SelectedTeam(), Card(0));
    EXPECT_TRUE(Card(0)->IsSelected());
    // Pressing another card switches straight to it and clears the first card's flag, with no
    // deselection signal in between.
    list.ToggleSelection(Card(1));
    EXPECT_EQ(list.SelectedTeam(), Card(1));
    EXPECT_FALSE(Card(0)->IsSelected());
    // Pressing the selected card again clears the selection.
    list.ToggleSelection(Card(1));
    EXPECT_EQ(list.SelectedTeam(), nullptr);
    list.SetSelectedTeam(nullptr); // the same value: nothing

    // Two selections and one deselection; SelectedTeamChanged fired for each of the three real
    // changes and not for the repeated null.
    EXPECT_EQ(selected, (std::vector<QObject*>{Card(0), Card(1)}));
    EXPECT_EQ(deselected, 1);
    EXPECT_EQ(changed.count(), 3);
}

// Expiry that removes the selected card also clears the selection and emits OnTeamDeselected once.
TEST_F(TeamListViewModelTest, RemovingSelectedCardDeselectsIt)
{
    ContentSnapshot s = Snapshot();
    AddTeam(s, "t1", "Alpha", {{"p1"}});
    list.RefreshTeamDataCore(s);
    list.SetSelectedTeam(Card(0));
    int deselected = 0;
    QObject::connect(&list, &TeamListViewModel::OnTeamDeselected, [&] { ++deselected; });
    nowMs += 10'001;
    list.CheckTimerTick();
    EXPECT_EQ(list.SelectedTeam(), nullptr);
    EXPECT_EQ(deselected, 1);
}

// ---- odd and hostile snapshots ----

TEST_F(TeamListViewModelTest, EmptyTeamIdsShareOneCard)
{
    // Teams with an empty id collapse into one card. The first team in the snapshot makes it, so
    // the second team's name and three players are not used.
    ContentSnapshot s = Snapshot();
    AddTeam(s, "", "First", {{"p1"}});
    AddTeam(s, "", "Second", {{"p2"}, {"p3"}});
    list.RefreshTeamDataCore(s);
    ASSERT_EQ(list.Teams()->Count(), 1);
    EXPECT_EQ(Card(0)->TeamName(), QStringLiteral("First"));
    EXPECT_EQ(Card(0)->PlayerCount(), QStringLiteral("1人"));
    // An empty id is also never marked closed, so this shared card can only leave by silence.
    list.MarkTeamClosed(QStringLiteral(""));
    EXPECT_FALSE(list.IsTeamClosed(QStringLiteral("")));
}

// Two teams under one id: in each snapshot the first one is the team, for
// the count and the data alike (the name stays as first reported, as for
// any team); a first team without players refreshes nothing, rather than
// letting the second stand in.
struct DuplicateIdCase
{
    // Case name, also used as the parameterized test's name suffix.
    const char* name;
    // Each pair becomes one team under id t1, in this order, with the given number of players.
    std::vector<std::pair<QString, int>> firstSnapshot; // (team name, players) under id "t1"
    std::vector<std::pair<QString, int>> laterSnapshot;
    // Expected card name and count text after both snapshots.
    QString shownName;
    QString shownCount;
};

// Runs the fixture once for each DuplicateIdCase.
class TeamListDuplicateIdTest : public TeamListViewModelTest,
                                public ::testing::WithParamInterface<DuplicateIdCase>
{
protected:
    // Builds a snapshot with team t0 first, so the t1 card is always row 1, then one t1 team per
    // pair. Player ids are the team name plus an index, so teams sharing an id still have distinct
    // players.
    ContentSnapshot Build(const std::vector<std::pair<QString, int>>& teams)
    {
        ContentSnapshot s = Snapshot();
        AddTeam(s, "t0", "Other", {{"o1"}});
        for (const auto& [name, players] : teams) {
            TeamSnapshot& team = AddTeam(s, "t1", name, {});
            for (int i = 0; i < players; ++i) {
                PlayerSnapshot player;
                player.Id = name + QString::number(i);
                team.Players.append(player);
            }
        }
        return s;
    }
};

// Applies the first snapshot, which creates the t1 card, then the later one, which may only
// refresh it.
TEST_P(TeamListDuplicateIdTest, FirstTeamUnderAnIdIsTheCard)
{
    const DuplicateIdCase& c = GetParam();
    list.RefreshTeamDataCore(Build(c.firstSnapshot));
    list.RefreshTeamDataCore(Build(c.laterSnapshot));
    ASSERT_EQ(Ids(), (QStringList{QStringLiteral("t0"), QStringLiteral("t1")}));
    EXPECT_EQ(Card(1)->TeamName(), c.shownName);
    EXPECT_EQ(Card(1)->PlayerCount(), c.shownCount);
    ASSERT_TRUE(Card(1)->TeamData().has_value());
    // The detail shows the card's data: the same team as the count.
    EXPECT_EQ(QString::number(Card(1)->TeamData()->Players.size()) + QStringLiteral("人"), c.shownCount);
}

// In order_swapped_later, Beta is first under t1 in the later snapshot, so its 3 players set the
// count while the name stays Alpha. In first_without_players, the empty first team refreshes
// nothing, so the 2 players from the first snapshot remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, TeamListDuplicateIdTest,
    ::testing::Values(
        DuplicateIdCase{"same_snapshot",
                        {{"Alpha", 1}, {"Alpha again", 3}},
                        {{"Alpha", 1}, {"Alpha again", 3}},
                        "Alpha",
                        "1人"},
        DuplicateIdCase{"order_swapped_later",
                        {{"Alpha", 1}, {"Beta", 3}},
                        {{"Beta", 3}, {"Alpha", 2}},
                        "Alpha", // the card keeps its first name, as for any team
                        "3人"},
        DuplicateIdCase{
            "first_without_players", {{"Alpha", 2}}, {{"Empty", 0}, {"Beta", 5}}, "Alpha", "2人"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same player id under two teams counts in each. The launch record names t1, so only t1's card
// matches.
TEST_F(TeamListViewModelTest, PlayerUnderTwoTeamsCountsInBoth)
{
    Record(QStringLiteral("c"), QStringLiteral("t1"), QStringLiteral("p1"));
    ContentSnapshot s = Snapshot("DemoQuest", "c");
    AddTeam(s, "t1", "Alpha", {{"p1"}});
    AddTeam(s, "t2", "Beta", {{"p1"}});
    list.RefreshTeamDataCore(s);
    ASSERT_EQ(list.Teams()->Count(), 2);
    EXPECT_EQ(Card(1)->PlayerCount(), QStringLiteral("1人"));
    EXPECT_TRUE(Card(0)->IsLaunchParameterMatched());
    EXPECT_FALSE(Card(1)->IsLaunchParameterMatched()); // launched for t1, not for t2
}

// A thousand new teams join in one insertion and a thousand silent ones
// leave in one removal: each row is inserted once, refreshed in place, and
// the view takes each change in one step.
TEST_F(TeamListViewModelTest, ThousandTeamsAreInsertedOnceAndRefreshedInPlace)
{
    // One rowsInserted for a thousand new teams shows they went in as one batch. One rowsRemoved
    // later shows they left the same way.
    SignalCounter insertions(list.Teams(), &QAbstractItemModel::rowsInserted);
    SignalCounter removals(list.Teams(), &QAbstractItemModel::rowsRemoved);
    SignalCounter reset(list.Teams(), &QAbstractItemModel::modelReset);
    int rowsInserted = 0;
    QObject::connect(list.Teams(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { rowsInserted += last - first + 1; });
    ContentSnapshot s = Snapshot();
    for (int i = 0; i < 1000; ++i) {
        const QString n = QString::number(i);
        AddTeam(s, QStringLiteral("team-%1").arg(i), n, {{n}});
    }
    list.RefreshTeamDataCore(s);
    // Applying the same snapshot again inserts no rows, since every team already has a card.
    list.RefreshTeamDataCore(s);
    EXPECT_EQ(list.Teams()->Count(), 1000);
    EXPECT_EQ(rowsInserted, 1000);
    EXPECT_EQ(insertions.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(Card(999)->Id(), QStringLiteral("team-999"));
    // A snapshot naming only team-500 changes that card in place. The other 999 teams are absent
    // but stay, since only silence removes cards.
    ContentSnapshot grown = Snapshot();
    AddTeam(grown, QStringLiteral("team-500"), QStringLiteral("500"),
            {{QStringLiteral("500")}, {QStringLiteral("x")}, {QStringLiteral("y")}});
    list.RefreshTeamDataCore(grown);
    EXPECT_EQ(Card(500)->PlayerCount(), QStringLiteral("3人")) << "the report reaches its own card";
    EXPECT_EQ(rowsInserted, 1000);

    // All 1000 cards, team-500 included, were last refreshed at the start, so 10 001 ms later they
    // all expire. They form one contiguous run, hence one removal.
    nowMs += 10'001;
    list.CheckTimerTick();
    EXPECT_EQ(list.Teams()->Count(), 0);
    EXPECT_EQ(removals.count(), 1);
    list.RefreshTeamDataCore(grown);
    EXPECT_EQ(Ids(), QStringList{QStringLiteral("team-500")})
        << "a team gone and reported again is a new card";
    EXPECT_EQ(rowsInserted, 1001);
}

// Cards that expire among cards that stay leave run by run; the others keep
// their order, and a removed selected card is deselected.
TEST_F(TeamListViewModelTest, ExpiredCardsLeaveInRunsAndTheRestKeepsItsOrder)
{
    // Eight cards t0 to t7, with t3 selected, to check removals in runs and the clearing of the
    // selection.
    ContentSnapshot all = Snapshot();
    for (int i = 0; i < 8; ++i) {
        AddTeam(all, QStringLiteral("t%1").arg(i), QString::number(i), {{QStringLiteral("p%1").arg(i)}});
    }
    list.RefreshTeamDataCore(all);
    list.SetSelectedTeam(Card(3));
    int deselected = 0;
    QObject::connect(&list, &TeamListViewModel::OnTeamDeselected, [&] { ++deselected; });
    // At 6 s t0, t4, t5 and t7 are reported again. At 10.5 s the rest have been silent past 10 s,
    // and those kept are only 4.5 s silent.
    nowMs += 6'000;
    ContentSnapshot staying = Snapshot();
    for (int i : {0, 4, 5, 7}) {
        AddTeam(staying, QStringLiteral("t%1").arg(i), QString::number(i), {{QStringLiteral("p%1").arg(i)}});
    }
    list.RefreshTeamDataCore(staying);
    SignalCounter removals(list.Teams(), &QAbstractItemModel::rowsRemoved);
    nowMs += 4'500;
    list.CheckTimerTick();
    EXPECT_EQ(Ids(), (QStringList{QStringLiteral("t0"), QStringLiteral("t4"), QStringLiteral("t5"),
                                  QStringLiteral("t7")}));
    // The expired cards are rows 1 to 3 and row 6, two contiguous runs, so two removal signals.
    EXPECT_EQ(removals.count(), 2); // t6, then t1..t3
    EXPECT_EQ(list.SelectedTeam(), nullptr);
    EXPECT_EQ(deselected, 1);

    // Later reports reach the cards where they now stand; a team that left
    // comes back as a new card at the end.
    ContentSnapshot later = Snapshot();
    // After the removals t5 sits at row 2, and its report reaches it there.
    AddTeam(later, "t5", "5", {{"p5"}, {"x"}});
    AddTeam(later, "t2", "2", {{"p2"}});
    list.RefreshTeamDataCore(later);
    EXPECT_EQ(Card(2)->PlayerCount(), QStringLiteral("2人"));
    EXPECT_EQ(Ids(), (QStringList{QStringLiteral("t0"), QStringLiteral("t4"), QStringLiteral("t5"),
                                  QStringLiteral("t7"), QStringLiteral("t2")}));
}

// Ids, team names and content names are stored unchanged, whatever their length or characters.
TEST_F(TeamListViewModelTest, LongAndControlCharacterNamesAreKeptAsGiven)
{
    const QString longName(10'000, QLatin1Char('N'));
    const QString control = QString::fromLatin1("bad\x01\x1b[2J\nname\0tail", 20);
    ContentSnapshot s = Snapshot(longName);
    AddTeam(s, longName, control, {{"p1", control}});
    list.RefreshTeamDataCore(s);
    ASSERT_EQ(list.Teams()->Count(), 1);
    EXPECT_EQ(Card(0)->Id().size(), 10'000);
    EXPECT_EQ(Card(0)->ContentName().size(), 10'000);
    EXPECT_EQ(Card(0)->TeamName(), control);
}

// ---- the column's status line ----

struct ColumnStatusCase
{
    // Name used for the test instance.
    const char* name;
    // Bridge link state, address, whether cards exist and how many days ago the state began, with
    // the expected text.
    BridgeLinkState state;
    QString address;
    bool hasTeams;
    int daysAgo;
    QString expected;
};

// Parameterized over ColumnStatusCase; DescribeColumn is static, so no fixture is needed.
class TeamColumnStatusTest : public ::testing::TestWithParam<ColumnStatusCase>
{
};

TEST_P(TeamColumnStatusTest, SaysWhereTheBridgeStands)
{
    const ColumnStatusCase& c = GetParam();
    // A fixed day keeps the expected texts off the real clock. daysAgo of 1 puts the state's start
    // on the previous day, which makes the text add the date before the time.
    const QDate today(2024, 5, 1);
    const BridgeStatus status{c.state, c.address, QDateTime(today.addDays(-c.daysAgo), QTime(14, 3, 12))};
    EXPECT_EQ(TeamListViewModel::DescribeColumn(status, c.hasTeams, today), c.expected);
}

// Connected with cards gives an empty line. Lost with cards adds a sentence saying the listed
// teams stopped updating. An unknown address gives the short connecting text. An address over 64
// characters is cut to 64 plus an ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Cases, TeamColumnStatusTest,
    ::testing::Values(
        ColumnStatusCase{"connected_no_team", BridgeLinkState::Connected, QStringLiteral("10.0.0.5:7799"),
                         false, 0, QStringLiteral("桥接服务器已连接，当前没有正在运行的队伍。")},
        ColumnStatusCase{"connected_with_teams", BridgeLinkState::Connected, QStringLiteral("10.0.0.5:7799"),
                         true, 0, QString()},
        ColumnStatusCase{
            "lost_no_team", BridgeLinkState::Lost, QStringLiteral("10.0.0.5:7799"), false, 0,
            QStringLiteral("与桥接服务器 10.0.0.5:7799 的连接已断开（自 14:03:12 起），正在重新连接。")},
        ColumnStatusCase{
            "lost_with_stale_teams", BridgeLinkState::Lost, QStringLiteral("10.0.0.5:7799"), true, 0,
            QStringLiteral("与桥接服务器 10.0.0.5:7799 的连接已断开（自 14:03:12 起），正在重新连接。"
                           "下列队伍信息已停止更新。")},
        ColumnStatusCase{
            "lost_since_yesterday", BridgeLinkState::Lost, QStringLiteral("10.0.0.5:7799"), false, 1,
            QStringLiteral(
                "与桥接服务器 10.0.0.5:7799 的连接已断开（自 2024-04-30 14:03:12 起），正在重新连接。")},
        ColumnStatusCase{
            "connecting", BridgeLinkState::Connecting, QStringLiteral("10.0.0.5:7799"), false, 0,
            QStringLiteral("正在连接桥接服务器 10.0.0.5:7799，自 14:03:12 起尚未连上，将自动重试。")},
        ColumnStatusCase{"connecting_address_unknown", BridgeLinkState::Connecting, QString(), false, 0,
                         QStringLiteral("正在连接桥接服务器…")},
        ColumnStatusCase{"long_address_is_cut", BridgeLinkState::Lost, QString(5000, QLatin1Char('9')), false,
                         0,
                         QStringLiteral("与桥接服务器 ") + QString(64, QLatin1Char('9')) +
                             QStringLiteral("… 的连接已断开（自 14:03:12 起），正在重新连接。")}),
    [](const auto& info) { return std::string(info.param.name); });

// The line follows the bridge and the cards: it appears when the last card
// goes while the bridge is up, and changes with every new bridge state.
TEST_F(TeamListViewModelTest, StatusLineFollowsBridgeAndCards)
{
    // Counts change signals to show each is emitted only when its value really changes.
    SignalCounter textChanges(&list, &TeamListViewModel::StatusTextChanged);
    SignalCounter downChanges(&list, &TeamListViewModel::IsBridgeDownChanged);
    // Before any status is set the list counts the bridge as down and shows the connecting text
    // without an address.
    EXPECT_TRUE(list.IsBridgeDown());
    EXPECT_EQ(list.StatusText(), QStringLiteral("正在连接桥接服务器…"));

    const QDateTime since = QDateTime::currentDateTime();
    list.SetBridgeStatus({BridgeLinkState::Connected, QStringLiteral("10.0.0.5:7799"), since});
    EXPECT_FALSE(list.IsBridgeDown());
    EXPECT_EQ(list.StatusText(), QStringLiteral("桥接服务器已连接，当前没有正在运行的队伍。"));
    // The same status again changes nothing, so both counters stay at 1.
    list.SetBridgeStatus({BridgeLinkState::Connected, QStringLiteral("10.0.0.5:7799"), since});
    EXPECT_EQ(textChanges.count(), 1);
    EXPECT_EQ(downChanges.count(), 1);

    ContentSnapshot s = Snapshot();
    AddTeam(s, "t1", "Alpha", {{"p1"}});
    list.RefreshTeamDataCore(s);
    // With a card present and the bridge connected the line is empty. Removing the last card by
    // expiry brings the text back, which is the third text change.
    EXPECT_EQ(list.StatusText(), QString());
    nowMs += 10'001;
    list.CheckTimerTick();
    EXPECT_EQ(list.StatusText(), QStringLiteral("桥接服务器已连接，当前没有正在运行的队伍。"));

    list.SetBridgeStatus({BridgeLinkState::Lost, QStringLiteral("10.0.0.5:7799"), since});
    EXPECT_TRUE(list.IsBridgeDown());
    EXPECT_TRUE(list.StatusText().startsWith(QStringLiteral("与桥接服务器 10.0.0.5:7799 的连接已断开")));
    // Four text changes: connected, hidden by a card, shown after expiry, then lost. Two changes
    // of the down flag: up on connect, down on loss.
    EXPECT_EQ(textChanges.count(), 4);
    EXPECT_EQ(downChanges.count(), 2);
}

// ---- alert markers ----

TEST_F(TeamListViewModelTest, OpenAlertsMarkTheirCardsAndCardsMadeLater)
{
    // Counts Alpha's marker signals to show repeated and unchanged sets emit nothing.
    ContentSnapshot s = Snapshot();
    AddTeam(s, "t1", "Alpha", {{"p1"}});
    AddTeam(s, "t2", "Beta", {{"p2"}});
    list.RefreshTeamDataCore(s);
    SignalCounter markerChanges(Card(0), &TeamItemViewModel::HasOpenAlertChanged);

    // An id without a card (t3) is kept, so a card made for it later starts marked.
    list.SetTeamsWithOpenAlerts({QStringLiteral("t1"), QStringLiteral("t3")});
    EXPECT_TRUE(Card(0)->HasOpenAlert());
    EXPECT_FALSE(Card(1)->HasOpenAlert());
    // The same set again changes no card, so the count stays 1.
    list.SetTeamsWithOpenAlerts({QStringLiteral("t1"), QStringLiteral("t3")});
    EXPECT_EQ(markerChanges.count(), 1);

    // Gamma is added to the same snapshot; refreshing it creates the t3 card, which takes the
    // marker kept from the earlier set.
    AddTeam(s, "t3", "Gamma", {{"p3"}});
    list.RefreshTeamDataCore(s);
    ASSERT_EQ(list.Teams()->Count(), 3);
    EXPECT_TRUE(Card(2)->HasOpenAlert());

    // An empty set clears every card's marker; Alpha's second change brings its count to 2.
    list.SetTeamsWithOpenAlerts({});
    for (int row = 0; row < 3; ++row) {
        EXPECT_FALSE(Card(row)->HasOpenAlert()) << row;
    }
    EXPECT_EQ(markerChanges.count(), 2);
}

// The card keeps the names as reported and shows their start: a text item
// lays out all of its text, so a 10,000-character name is cut before it.
TEST_F(TeamListViewModelTest, CardShowsTheStartOfLongNames)
{
    // The shown names are cut to 64 characters plus an ellipsis, while TeamName and ContentName
    // keep the full text.
    const QString longName = QString(10'000, QLatin1Char('N'));
    // 63 characters then an emoji that takes two UTF-16 units, at positions 63 and 64, so a cut at
    // 64 would split it.
    const QString emoji = QString(63, QLatin1Char('e')) + QStringLiteral("😀") + QStringLiteral("tail");
    ContentSnapshot s = Snapshot(longName);
    AddTeam(s, "t1", longName, {{"p1"}});
    AddTeam(s, "t2", emoji, {{"p2"}});
    AddTeam(s, "t3", "Short", {{"p3"}});
    list.RefreshTeamDataCore(s);
    EXPECT_EQ(Card(0)->TeamName(), longName);
    // The content name gets the same cut as the team name.
    EXPECT_EQ(Card(0)->ShownTeamName(), QString(64, QLatin1Char('N')) + QStringLiteral("…"));
    EXPECT_EQ(Card(0)->ShownContentName(), QString(64, QLatin1Char('N')) + QStringLiteral("…"));
    // A character outside the basic plane is not cut in two.
    EXPECT_EQ(Card(1)->ShownTeamName(), QString(63, QLatin1Char('e')) + QStringLiteral("…"));
    EXPECT_EQ(Card(2)->ShownTeamName(), QStringLiteral("Short"));
}

// ---- the list model ----

TEST_F(TeamListViewModelTest, ModelExposesCardsUnderItemRole)
{
    // The model gives each card as a QObject under ItemRole, named item for the view. It gives
    // nothing for the display role, and null for a row that does not exist.
    ContentSnapshot s = Snapshot();
    AddTeam(s, "t1", "Alpha", {{"p1"}});
    list.RefreshTeamDataCore(s);
    TeamListModel* model = list.Teams();
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->roleNames().value(TeamListModel::ItemRole), QByteArrayLiteral("item"));
    EXPECT_EQ(model->data(model->index(0), TeamListModel::ItemRole).value<QObject*>(), Card(0));
    EXPECT_FALSE(model->data(model->index(0), Qt::DisplayRole).isValid());
    // Row 5 does not exist in a one-row model, so item returns null instead of failing.
    EXPECT_EQ(model->item(5), nullptr);
}

} // namespace
