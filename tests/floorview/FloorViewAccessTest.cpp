/*
 * Tests FloorViewAccess, which checks a key and a metrics token per client address, counts wrong
 * secrets per address, refuses an address for a while after too many, and keeps a capped set of
 * cookie sessions. The fixture gives the object a clock that reads the member now through this, so
 * a test moves time by adding to now instead of sleeping. SetUp installs a fresh key and token
 * before every test.
 */
#include "floorview/FloorViewAccess.h"

#include <gtest/gtest.h>

namespace {

using Verdict = FloorViewAccess::Verdict;

class FloorViewAccessTest : public testing::Test
{
protected:
    std::int64_t now = 1'000'000;
    FloorViewAccess access{[this] { return now; }};
    const QByteArray key = FloorViewAccess::NewSecret();
    const QByteArray token = FloorViewAccess::NewSecret();
    const QString tablet = QStringLiteral("10.0.0.7");

    void SetUp() override { access.SetSecrets(key, token); }
};

TEST_F(FloorViewAccessTest, SecretsAreAtLeast128BitsOfHexAndDiffer)
{
    // NewSecret yields 32 hex digits, and at 4 bits a digit that is 128 bits.
    EXPECT_EQ(key.size(), 32);
    EXPECT_NE(key, token);
    EXPECT_NE(FloorViewAccess::NewSecret(), FloorViewAccess::NewSecret());
    for (const char c : key) {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << c;
    }
}

TEST_F(FloorViewAccessTest, SameSecretComparesWholeSecrets)
{
    // The rows cover equal values, a one-byte difference at the end, a prefix in either order and
    // two empty values; a shorter prefix never counts as the same secret.
    const struct
    {
        QByteArray a;
        QByteArray b;
        bool same;
    } cases[] = {
        {"abcd", "abcd", true}, {"abcd", "abce", false}, {"abcd", "abc", false},
        {"abc", "abcd", false}, {"", "", true},          {"abcd", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloorViewAccess::SameSecret(c.a, c.b), c.same)
            << c.a.constData() << " / " << c.b.constData();
    }
}

TEST_F(FloorViewAccessTest, TheKeyAndTheTokenEachOpenOnlyTheirDoor)
{
    EXPECT_EQ(access.CheckKey(tablet, key), Verdict::Granted);
    EXPECT_EQ(access.CheckMetricsToken(tablet, token), Verdict::Granted);
    EXPECT_EQ(access.CheckKey(tablet, token), Verdict::Wrong);
    EXPECT_EQ(access.CheckMetricsToken(tablet, key), Verdict::Wrong);
    EXPECT_EQ(access.CheckKey(tablet, ""), Verdict::Wrong);
}

TEST_F(FloorViewAccessTest, NothingOpensBeforeTheSecretsAreSet)
{
    // Built without SetSecrets, so not even an empty guess may match.
    FloorViewAccess fresh{[this] { return now; }};
    EXPECT_EQ(fresh.CheckKey(tablet, ""), Verdict::Wrong);
    EXPECT_EQ(fresh.CheckMetricsToken(tablet, ""), Verdict::Wrong);
}

TEST_F(FloorViewAccessTest, TenWrongKeysInAMinuteRefuseTheAddressForAMinute)
{
    // The loop gives kMaxWrongSecrets - 1 wrong keys 1000 ms apart, and each answers Wrong; the
    // next one inside the window is Refused. With a limit of 10, that is nine Wrong answers over
    // 9000 ms and then the refusal.
    for (int i = 1; i < FloorViewAccess::kMaxWrongSecrets; ++i) {
        EXPECT_EQ(access.CheckKey(tablet, "guess"), Verdict::Wrong) << i;
        now += 1000;
    }
    EXPECT_EQ(access.CheckKey(tablet, "guess"), Verdict::Refused);
    // Refused even with the right key, and only that address.
    EXPECT_EQ(access.CheckKey(tablet, key), Verdict::Refused);
    EXPECT_TRUE(access.IsRefused(tablet));
    EXPECT_EQ(access.CheckKey(QStringLiteral("10.0.0.8"), key), Verdict::Granted);
    // The refusal runs exactly kRefusalMs from the refusing guess: one millisecond before its end
    // the address is still refused, and at its end it is not.
    now += FloorViewAccess::kRefusalMs - 1;
    EXPECT_TRUE(access.IsRefused(tablet));
    now += 1;
    EXPECT_FALSE(access.IsRefused(tablet));
    EXPECT_EQ(access.CheckKey(tablet, key), Verdict::Granted);
}

TEST_F(FloorViewAccessTest, WrongKeysSpreadOverMoreThanAMinuteAreNotRefused)
{
    for (int i = 0; i < 3 * FloorViewAccess::kMaxWrongSecrets; ++i) {
        EXPECT_EQ(access.CheckKey(tablet, "typo"), Verdict::Wrong) << i;
        // Guesses kWindowMs / (kMaxWrongSecrets - 2) apart put at most kMaxWrongSecrets - 1 in any
        // window. With 10 and a 60000 ms window, that is 7500 ms apart and nine guesses per
        // window.
        now += FloorViewAccess::kWindowMs / (FloorViewAccess::kMaxWrongSecrets - 2);
    }
}

TEST_F(FloorViewAccessTest, WrongTokensCountTowardsTheRefusalToo)
{
    // Time stays still, so all the wrong tokens fall into one window and share the count that
    // wrong keys use.
    for (int i = 0; i < FloorViewAccess::kMaxWrongSecrets; ++i) {
        access.CheckMetricsToken(tablet, "guess");
    }
    EXPECT_EQ(access.CheckMetricsToken(tablet, token), Verdict::Refused);
}

TEST_F(FloorViewAccessTest, SessionsOpenWithTheirCookieAndEndWithANewKey)
{
    const QByteArray cookie = access.OpenSession();
    EXPECT_TRUE(access.HasSession(cookie));
    EXPECT_FALSE(access.HasSession(""));
    // A cookie cut to its first 31 bytes does not match, and neither does the key itself.
    EXPECT_FALSE(access.HasSession(cookie.left(31)));
    EXPECT_FALSE(access.HasSession(key));
    // The same key again (a token change) keeps the sessions.
    access.SetSecrets(key, FloorViewAccess::NewSecret());
    EXPECT_TRUE(access.HasSession(cookie));
    access.SetSecrets(FloorViewAccess::NewSecret(), token);
    EXPECT_FALSE(access.HasSession(cookie));
    EXPECT_EQ(access.SessionCount(), 0);
}

TEST_F(FloorViewAccessTest, TheOldestSessionMakesWayBeyondTheCap)
{
    const QByteArray first = access.OpenSession();
    const QByteArray second = access.OpenSession();
    // Together with first and second, this fills the store to kMaxSessions. The next OpenSession
    // drops the oldest, first, while second and the newest stay.
    for (int i = 2; i < FloorViewAccess::kMaxSessions; ++i) {
        access.OpenSession();
    }
    EXPECT_TRUE(access.HasSession(first));
    const QByteArray newest = access.OpenSession();
    EXPECT_EQ(access.SessionCount(), FloorViewAccess::kMaxSessions);
    EXPECT_FALSE(access.HasSession(first));
    EXPECT_TRUE(access.HasSession(second));
    EXPECT_TRUE(access.HasSession(newest));
}

} // namespace
