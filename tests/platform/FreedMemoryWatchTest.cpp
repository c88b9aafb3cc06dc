/*
 * Tests FreedMemoryWatch, which reads the allocator's free total through one callback and calls a
 * second callback to hand memory back. Check() makes one decision and returns whether it handed
 * back. The hand-back can finish on the global thread pool, so the tests wait for the pool before
 * counting.
 */
#include "platform/FreedMemoryWatch.h"

#include "support/EventLoopWait.h"

#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
// An hour-long interval keeps the timer out of the parameterised cases, so only explicit Check
// calls count.
constexpr std::chrono::milliseconds kNeverOnItsOwn{std::chrono::hours(1)};

struct Step
{
    std::size_t heldMiB; // the allocator's free total at this check
    bool handsBack;
};

struct WatchCase
{
    const char* name;
    std::vector<Step> steps;
};

class FreedMemoryWatchTest : public ::testing::TestWithParam<WatchCase>
{
};

TEST_P(FreedMemoryWatchTest, HandsBackWhatWasFreedSinceTheLowestTotal)
{
    std::size_t held = 0;
    std::atomic<int> handedBack{0};
    FreedMemoryWatch watch({[&] { return held; }, [&] { ++handedBack; }}, kNeverOnItsOwn);
    int expected = 0;
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& step = GetParam().steps[i];
        held = step.heldMiB * kMiB;
        EXPECT_EQ(watch.Check(), step.handsBack) << "check " << i << " at " << step.heldMiB << " MiB";
        expected += step.handsBack ? 1 : 0;
    }
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(handedBack.load(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreedMemoryWatchTest,
    ::testing::Values(WatchCase{"Resting", {{1, false}, {3, false}, {2, false}, {15, false}}},
                      WatchCase{"BurstEnds", {{2, false}, {60, true}, {60, false}, {61, false}}},
                      WatchCase{"JustBelowAndAtTheStep", {{4, false}, {15, false}, {16, true}}},
                      WatchCase{"SteadyStreamReusesWhatItFrees",
                                {{50, true}, {45, false}, {52, false}, {47, false}, {50, false}}},
                      WatchCase{"ReusedThenFreedAgain", {{60, true}, {10, false}, {20, false}, {60, true}}},
                      WatchCase{"FreedInSmallSteps",
                                {{6, false}, {12, false}, {16, true}, {30, false}, {32, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FreedMemoryWatchTimerTest, ChecksOnItsOwnEveryInterval)
{
    std::atomic<int> handedBack{0};
    std::size_t held = 0;
    int checks = 0;
    FreedMemoryWatch watch({[&] {
                                ++checks;
                                return held;
                            },
                            [&] { ++handedBack; }},
                           std::chrono::milliseconds(1));
    ASSERT_TRUE(WaitUntil([&] { return checks >= 2; }));
    EXPECT_EQ(handedBack.load(), 0);
    held = 64 * kMiB;
    ASSERT_TRUE(WaitUntil([&] { return handedBack.load() == 1; }));
    // Waiting keeps a queued hand-back from touching these locals after they go out of scope.
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
