/*
 * Checks how ContentControlSettingCodec writes and reads the ReplayDays and ReplayMaxMB limits,
 * and that it rejects a badly typed limit.
 */
#include "protocol/ContentControlSettingCodec.h"

#include <gtest/gtest.h>

namespace {

// The replay limits stay out of the file until the operator changes them,
// and come back as written.
TEST(ReplaySettingsCodecTest, ReplayLimitsAreWrittenOnlyWhenChanged)
{
    struct Case
    {
        std::int32_t days;
        std::int32_t megabytes;
        const char* present;
        const char* absent;
    };
    // 14 days and 2048 MB leave both keys out. The last row also checks the exact layout:
    // two-space indent, CRLF line ends, and ReplayDays before ReplayMaxMB.
    const Case cases[] = {
        {14, 2048, nullptr, "Replay"},
        {30, 2048, "\"ReplayDays\": 30", "ReplayMaxMB"},
        {14, 500, "\"ReplayMaxMB\": 500", "ReplayDays"},
        {7, 100, "\"ReplayDays\": 7,\r\n  \"ReplayMaxMB\": 100\r\n}", nullptr},
    };
    for (const Case& c : cases) {
        ContentControlSetting s;
        s.ReplayDays = c.days;
        s.ReplayMaxMB = c.megabytes;
        const std::string text = ContentControlSettingCodec::Encode(s);
        if (c.present) {
            EXPECT_NE(text.find(c.present), std::string::npos) << text;
        }
        if (c.absent) {
            EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
        }
        const auto decoded = ContentControlSettingCodec::Decode(QByteArray::fromStdString(text));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->ReplayDays, c.days);
        EXPECT_EQ(decoded->ReplayMaxMB, c.megabytes);
    }
}

TEST(ReplaySettingsCodecTest, ReplayLimitInQuotesIsAnError)
{
    // A limit written as a JSON string makes Decode throw rather than convert it.
    EXPECT_ANY_THROW(ContentControlSettingCodec::Decode(QByteArray(R"({"ReplayDays": "7"})")));
}

} // namespace
