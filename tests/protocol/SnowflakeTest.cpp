/*
 * Checks the Snowflake id generator using injected clocks. Ids pack elapsed milliseconds, worker
 * id and a per-millisecond sequence, and the generator throws when the clock goes back.
 */
#include "protocol/Snowflake.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kT = Snowflake::kEpochMs + 123456;

// Expected layout: sequence in the low 12 bits, worker in the next 10, elapsed milliseconds from
// bit 22 up. For example, Compose(kT, 279, 1) = (123456 << 22) | (279 << 12) | 1.
std::int64_t Compose(std::int64_t ms, std::int64_t worker, std::int64_t sequence)
{
    return ((ms - Snowflake::kEpochMs) << 22) | (worker << 12) | sequence;
}

TEST(SnowflakeTest, SequenceRestartsEachMillisecond)
{
    std::int64_t now = kT;
    Snowflake snowflake(279, 0, [&now] { return now; });
    EXPECT_EQ(snowflake.NextId(), Compose(kT, 279, 0));
    EXPECT_EQ(snowflake.NextId(), Compose(kT, 279, 1));
    now = kT + 3;
    EXPECT_EQ(snowflake.NextId(), Compose(kT + 3, 279, 0));
}

TEST(SnowflakeTest, SpinsIntoTheNextMillisecondAfter4096Ids)
{
    int reads = 0;
    // The 4097th identifier reads kT once more, then spins until the clock moves on.
    Snowflake snowflake(1, 0, [&reads] { return reads++ < 4097 ? kT : kT + 1; });
    std::int64_t last = -1;
    for (int i = 0; i < 4096; ++i) {
        const std::int64_t id = snowflake.NextId();
        EXPECT_GT(id, last);
        last = id;
    }
    EXPECT_EQ(last, Compose(kT, 1, 4095));
    EXPECT_EQ(snowflake.NextId(), Compose(kT + 1, 1, 0));
}

TEST(SnowflakeTest, RefusesWhenTheClockMovesBackAndKeepsItsState)
{
    std::int64_t now = kT;
    Snowflake snowflake(2, 0, [&now] { return now; });
    snowflake.NextId();
    // Moving 5 ms back makes NextId throw with a tick count of 5. Once the clock returns to kT the
    // sequence continues at 1, so the failed call changed nothing.
    now = kT - 5;
    try {
        snowflake.NextId();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Clock moved backwards or wrapped around. Refusing to generate id for 5 ticks");
    }
    now = kT;
    EXPECT_EQ(snowflake.NextId(), Compose(kT, 2, 1));
}

TEST(SnowflakeTest, RejectsWorkerIdsOutOfRange)
{
    // Worker ids must fit the 10 bits, 0 to 1023; both 1024 and -1 throw invalid_argument.
    for (const std::int64_t bad : {std::int64_t{1024}, std::int64_t{-1}}) {
        try {
            Snowflake snowflake(bad);
            FAIL() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "worker Id can't be greater than 1023 or less than 0");
        }
    }
    EXPECT_NO_THROW(Snowflake(0));
    EXPECT_NO_THROW(Snowflake(1023));
}

TEST(SnowflakeTest, SystemClockIsUnixMilliseconds)
{
    Snowflake snowflake(0);
    EXPECT_GT(snowflake.GetUnixTimeStamp(), Snowflake::kEpochMs);
    EXPECT_GT(snowflake.NextId(), 0);
}

} // namespace
