/*
 * Tests PeerLogLimiter, which lets a fixed share of lines per peer through in each time window and
 * counts the rest, and PeerBoundedLog, which writes admitted lines to a log service and later
 * reports the counts. Each is built with three settings: the share, the window length and the
 * table size. Each also gets a clock lambda that reads a local time point, so tests move time by
 * assigning to it. The case test replays bursts and collects ended counts before each burst and
 * once more an hour after the last one.
 */
#include "services/PeerLogLimiter.h"
#include "services/PeerBoundedLog.h"
#include "support/RecordingLogService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

// One step of a peer's traffic: at `at` (from the start), `lines` lines about `peer`.
struct Burst
{
    std::chrono::milliseconds at;
    QString peer;
    int lines;
};

struct LimiterCase
{
    std::string name;
    std::vector<Burst> bursts;
    // Lines let through in all, and the counts handed out afterwards, in peer order.
    int admitted;
    std::vector<std::pair<QString, qint64>> leftOut;
};

class PeerLogLimiterCases : public ::testing::TestWithParam<LimiterCase>
{
};

const QString kA = QStringLiteral("10.0.0.1");
const QString kB = QStringLiteral("10.0.0.2");

TEST_P(PeerLogLimiterCases, LetsTheFirstLinesOfAWindowThroughAndCountsTheRest)
{
    // The zero time point is the start, and each burst's offset is measured from it.
    TimePoint now{};
    PeerLogLimiter limiter({20, 10s, 1024}, [&] { return now; });
    int admitted = 0;
    std::vector<std::pair<QString, qint64>> leftOut;
    const auto collect = [&] {
        // Counts are appended in the order TakeEnded returns them, which the expected lists rely
        // on.
        for (const auto& ended : limiter.TakeEnded()) {
            leftOut.emplace_back(ended.Peer, ended.Count);
        }
    };
    for (const Burst& burst : GetParam().bursts) {
        now = TimePoint{} + burst.at;
        collect();
        for (int i = 0; i < burst.lines; ++i) {
            admitted += limiter.Admit(burst.peer) ? 1 : 0;
        }
    }
    // An hour later every window has closed, so the final collect picks up every remaining count.
    now += 1h;
    collect();
    EXPECT_EQ(admitted, GetParam().admitted);
    EXPECT_EQ(leftOut, GetParam().leftOut);
    // Once every count has been taken, NextEnd must report nothing.
    EXPECT_FALSE(limiter.NextEnd().has_value()) << "every count was handed out";
}

// With a share of 20 per 10 s: 25 lines at 0 ms give 20 admitted and 5 counted. At exactly 10 s
// that window has ended, and 25 more give another 20 and 5, so 40 in all. At 9999 ms the window is
// still open, so 15 + 15 yield only 20. A peer that stays within its share leaves no count to
// report.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeerLogLimiterCases,
    ::testing::Values(
        LimiterCase{"AFewLinesAllPass", {{0ms, kA, 5}}, 5, {}},
        LimiterCase{"ExactlyTheShare", {{0ms, kA, 20}}, 20, {}},
        LimiterCase{"AFloodKeepsTheShareAndCountsTheRest", {{0ms, kA, 10'000}}, 20, {{kA, 9'980}}},
        LimiterCase{"EachPeerHasItsOwnShare", {{0ms, kA, 30}, {1ms, kB, 25}}, 40, {{kA, 10}, {kB, 5}}},
        LimiterCase{"ANewWindowGivesANewShare", {{0ms, kA, 25}, {10s, kA, 25}}, 40, {{kA, 5}, {kA, 5}}},
        LimiterCase{"LinesWithinTheWindowShareIt", {{0ms, kA, 15}, {9'999ms, kA, 15}}, 20, {{kA, 10}}},
        LimiterCase{"AQuietPeerStartsAfresh", {{0ms, kA, 20}, {30s, kA, 20}}, 40, {}}),
    [](const ::testing::TestParamInfo<LimiterCase>& info) { return info.param.name; });

TEST(PeerLogLimiterTest, NoCountIsDueBeforeTheWindowEnds)
{
    TimePoint now{};
    PeerLogLimiter limiter({2, 10s, 1024}, [&] { return now; });
    for (int i = 0; i < 5; ++i) {
        limiter.Admit(kA);
    }
    ASSERT_TRUE(limiter.NextEnd().has_value());
    // With a share of 2, five lines leave 3 counted. The count is not due at 9 s but is due at
    // exactly 10 s.
    EXPECT_EQ(*limiter.NextEnd(), TimePoint{} + 10s);
    now += 9s;
    EXPECT_TRUE(limiter.TakeEnded().empty());
    now += 1s;
    const auto ended = limiter.TakeEnded();
    ASSERT_EQ(ended.size(), 1U);
    EXPECT_EQ(ended[0].Count, 3);
    EXPECT_TRUE(limiter.TakeEnded().empty()) << "each count is handed out once";
}

TEST(PeerLogLimiterTest, ManyPeersShareOneShareBeyondTheTable)
{
    TimePoint now{};
    // The table holds three peers, each with its own share of one line. All later peers share
    // kOtherPeers and its single line. So 100 peers give 3 + 1 = 4 admitted lines, and the 97
    // others leave 96 counted. Only kOtherPeers has a count, since each table peer stayed within
    // its share.
    PeerLogLimiter limiter({1, 10s, 3}, [&] { return now; });
    int admitted = 0;
    for (int peer = 0; peer < 100; ++peer) {
        admitted += limiter.Admit(QStringLiteral("10.0.1.%1").arg(peer)) ? 1 : 0;
    }
    // Three peers in the table, one line for all the others together.
    EXPECT_EQ(admitted, 4);
    now += 10s;
    const auto ended = limiter.TakeEnded();
    ASSERT_EQ(ended.size(), 1U);
    EXPECT_EQ(ended[0].Peer, PeerLogLimiter::kOtherPeers);
    EXPECT_EQ(ended[0].Count, 96);
}

TEST(PeerBoundedLogTest, WritesTheShareThenOneLineWithTheCount)
{
    RecordingLogService log;
    QObject context;
    TimePoint now{};
    PeerBoundedLog bounded(log, &context, {20, 10s, 1024}, [&] { return now; });
    for (int i = 0; i < 1000; ++i) {
        bounded.Log(PeerBoundedLog::Level::Error, kA,
                    QStringLiteral("Error processing message: bad %1").arg(i));
    }
    // Of 1000 error lines, 20 are written and 980 are counted for the peer.
    EXPECT_EQ(log.CountStartingWith(QStringLiteral("[ERROR] Error processing message: ")), 20);
    EXPECT_EQ(log.Lines().size(), 20);
    now += 10s;
    // After the window ends, LogEnded writes one warning with the peer, the count, the share and
    // the window length.
    bounded.LogEnded();
    EXPECT_EQ(log.Lines().size(), 21);
    EXPECT_EQ(log.Lines().constLast(),
              QStringLiteral(
                  "[WARNING] 980 more lines about 10.0.0.1 left out of the log (at most 20 every 10 s)"));
    bounded.LogEnded();
    // A second call finds no count left, so nothing more is written.
    EXPECT_EQ(log.Lines().size(), 21) << "the count is written once";
}

} // namespace
