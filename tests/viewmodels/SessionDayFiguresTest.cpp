/*
 * Checks SessionDayFigures::Of, which turns one day's session records into per-hour session
 * counts, idle gaps between sessions, their median and longest, the span the day was open, and the
 * share of that span with a game running. The second test encodes the same rows to CSV and decodes
 * them again. It then checks that SessionHistoryViewModel's chart values equal figures computed
 * from those decoded rows.
 */
#include "viewmodels/SessionDayFigures.h"

#include "protocol/TeamSessionCsvCodec.h"
#include "services/LaunchParameterRecordService.h"
#include "support/EventLoopWait.h"
#include "support/FakeSessionHistoryStore.h"
#include "support/RecordingLogService.h"
#include "viewmodels/SessionHistoryViewModel.h"
#include "viewmodels/TeamSessionTracker.h"

#include <gtest/gtest.h>

namespace {

const QDate kDay(2024, 5, 3);

// Builds a closed session on kDay that ends the given number of seconds after start.
TeamSessionRecord Row(const QString& team, QTime start, std::int64_t seconds)
{
    TeamSessionRecord r;
    r.Date = kDay;
    r.StartTime = start;
    r.EndTime = start.addSecs(static_cast<int>(seconds));
    r.DurationSeconds = seconds;
    r.ContentName = QStringLiteral("DemoQuest");
    r.TeamId = team;
    r.PlayerCount = 4;
    r.End = TeamSessionEnd::Closed;
    return r;
}

// 10:00-10:20, 10:30-10:50 (overlapping 10:40-11:00), 12:00-12:10.
QList<TeamSessionRecord> Day()
{
    return {Row(QStringLiteral("a"), QTime(10, 0), 1200), Row(QStringLiteral("b"), QTime(10, 30), 1200),
            Row(QStringLiteral("c"), QTime(10, 40), 1200), Row(QStringLiteral("d"), QTime(12, 0), 600)};
}

TEST(SessionDayFiguresTest, FiguresOfADay)
{
    const SessionDayFigures f = SessionDayFigures::Of(Day());
    // Sessions a, b and c all start in hour 10; d starts in hour 12.
    EXPECT_EQ(f.SessionsPerHour[10], 3);
    EXPECT_EQ(f.SessionsPerHour[12], 1);
    // Gaps are 10:20→10:30 (600 s) and 11:00→12:00 (3600 s). b and c overlap, so no gap falls
    // between them.
    EXPECT_EQ(f.GapsSeconds, (QList<std::int64_t>{600, 3600}));
    // With two gaps, the median is their mean: (600 + 3600) / 2 = 2100.
    EXPECT_EQ(f.MedianGapSeconds, 2100);
    EXPECT_EQ(f.LongestGapSeconds, 3600);
    // The day is open from 10:00 to 12:10, which is 7800 s.
    EXPECT_EQ(f.OpeningSeconds, 2 * 3600 + 600);
    // Busy time merges the overlap: 1200 for a, 1800 for b and c together (10:30-11:00), and 600
    // for d, giving 3600 of 7800.
    EXPECT_NEAR(f.ShareWithGame, (1200 + 1800 + 600) / 7800.0, 1e-9);
    // With no rows, the share is 0 rather than a division by a zero span, and there are no gaps.
    const SessionDayFigures none = SessionDayFigures::Of({});
    EXPECT_EQ(none.ShareWithGame, 0);
    EXPECT_TRUE(none.GapsSeconds.isEmpty());
}

// The panel's charts are drawn from the rows the CSV of the same day holds.
TEST(SessionDayFiguresTest, ChartsMatchTheCsvRowsOfTheDay)
{
    const TeamSessionCsvCodec::DecodedDay csv =
        TeamSessionCsvCodec::Decode(TeamSessionCsvCodec::EncodeFile(Day()));
    ASSERT_EQ(csv.Rows.size(), 4);

    FakeSessionHistoryStore store;
    store.days[kDay] = Day();
    RecordingLogService log;
    LaunchParameterRecordService records{log};
    TeamSessionTracker tracker{store, records, log};
    SessionHistoryViewModel vm(store, tracker, [] { return kDay; });
    ASSERT_TRUE(WaitUntil([&] { return !vm.IsLoading(); }));

    const SessionDayFigures fromCsv = SessionDayFigures::Of(csv.Rows);
    QVariantList hours;
    // Every hour slot is copied, so HourCounts must list empty hours too, not only busy ones.
    for (const int count : fromCsv.SessionsPerHour) {
        hours.append(count);
    }
    EXPECT_EQ(vm.HourCounts(), hours);
    EXPECT_EQ(vm.MaxHourCount(), 3);
    QVariantList gaps;
    for (const std::int64_t seconds : fromCsv.GapsSeconds) {
        // Gaps reach the chart as minutes in doubles: 600 s becomes 10.0 and 3600 s becomes 60.0.
        gaps.append(static_cast<double>(seconds) / 60.0);
    }
    EXPECT_EQ(vm.GapMinutes(), gaps);
    EXPECT_EQ(vm.MedianGapText(), TeamSessionCsvCodec::FormatDuration(fromCsv.MedianGapSeconds));
    EXPECT_EQ(vm.LongestGapText(), QStringLiteral("1:00:00"));
    // The percentage is rounded half up: 3600 / 7800 · 100 = 46.15, plus 0.5 gives 46.
    EXPECT_EQ(vm.BusySharePercent(), static_cast<int>(fromCsv.ShareWithGame * 100 + 0.5));
}

} // namespace
