/*
 * Tests how IDGenerate picks a worker id from the host's addresses and builds ids from it. It
 * checks string ids made from a Snowflake generator with injected clocks, and integer ids counted
 * in tenths of a millisecond since midnight. The Shared instance is checked for plausible values
 * only.
 */
#include "services/IDGenerate.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// One address list and the worker id it must yield.
struct WorkIdCase
{
    QStringList addresses;
    std::int64_t workerId;
};

class IDGenerateWorkIdTest : public ::testing::TestWithParam<WorkIdCase>
{
};

TEST_P(IDGenerateWorkIdTest, UsesTheLastIPv4Address)
{
    QList<QHostAddress> addresses;
    for (const QString& a : GetParam().addresses) {
        addresses.append(QHostAddress(a));
    }
    EXPECT_EQ(IDGenerate::GetWorkId(addresses), GetParam().workerId);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, IDGenerateWorkIdTest,
    ::testing::Values(WorkIdCase{{QStringLiteral("192.168.1.23")}, 279},
                      WorkIdCase{{QStringLiteral("10.0.5.200")}, 456},
                      WorkIdCase{{QStringLiteral("10.0.0.1"), QStringLiteral("192.168.1.23")}, 279},
                      WorkIdCase{{QStringLiteral("192.168.1.23"), QStringLiteral("fe80::1")}, 279},
                      WorkIdCase{{QStringLiteral("fe80::1"), QStringLiteral("::1")}, 0}, WorkIdCase{{}, 0}));

TEST(IDGenerateTest, FormatsStringIdsAsLowerCaseHexWithTwoDigitsAtLeast)
{
    EXPECT_EQ(IDGenerate::FormatStringId(0), QStringLiteral("00"));
    EXPECT_EQ(IDGenerate::FormatStringId(10), QStringLiteral("0a"));
    // Values wider than two hex digits are not cut down, so 0xABCDEF keeps all six digits.
    EXPECT_EQ(IDGenerate::FormatStringId(0xABCDEF), QStringLiteral("abcdef"));
}

// The clock is held still, so two ids in a row differ by one. The worker id 456 must sit in bits
// 12 to 21, and the pattern also rules out a leading zero digit.
TEST(IDGenerateTest, StringIdsCarryTheWorkerIdAndNeverStartWithZero)
{
    std::int64_t now = 1700000000000;
    IDGenerate ids([] { return QList<QHostAddress>{QHostAddress(QStringLiteral("10.0.5.200"))}; },
                   [&now] { return now; }, [] { return std::chrono::nanoseconds(0); });
    EXPECT_EQ(ids.Generator().WorkerId(), 456);
    const QString first = ids.NextStringId();
    const QString second = ids.NextStringId();
    const QRegularExpression lowerHex(QStringLiteral("^[1-9a-f][0-9a-f]+$"));
    EXPECT_TRUE(lowerHex.match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(first.toLongLong(nullptr, 16) + 1, second.toLongLong(nullptr, 16));
    EXPECT_EQ((first.toLongLong(nullptr, 16) >> 12) & 0x3FF, 456);
}

TEST(IDGenerateTest, IntIdIsTenthsOfAMillisecondSinceMidnight)
{
    using namespace std::chrono;
    EXPECT_EQ(IDGenerate::IntIdFromTimeOfDay(seconds(1)), 10000);
    // 199,999 ns is 1.99999 tenths of a millisecond and is cut down to 1, not rounded.
    EXPECT_EQ(IDGenerate::IntIdFromTimeOfDay(nanoseconds(199'999)), 1);
    EXPECT_EQ(IDGenerate::IntIdFromTimeOfDay(hours(24) - nanoseconds(1)), 863'999'999);
    // Times past a full day are clamped to the last tenth of the day, 863,999,999.
    EXPECT_EQ(IDGenerate::IntIdFromTimeOfDay(hours(24) + seconds(1)), 863'999'999);

    IDGenerate ids([] { return QList<QHostAddress>{}; }, Snowflake::SystemClock(),
                   [] { return hours(13) + milliseconds(5); });
    // 13 hours is 13*3600*10000 tenths and 5 ms adds 50 more.
    EXPECT_EQ(ids.NextIntId(), 13 * 3600 * 10000LL + 50);
}

TEST(IDGenerateTest, SharedFacadeWorks)
{
    const std::int64_t id = IDGenerate::Shared().NextIntId();
    EXPECT_GE(id, 0);
    EXPECT_LE(id, 863'999'999);
    // Two calls in a row on the one shared instance must still give distinct string ids.
    EXPECT_NE(IDGenerate::Shared().NextStringId(), IDGenerate::Shared().NextStringId());
}

} // namespace
