/*
 * Checks that PrometheusText builds the Prometheus text exposition format. Family emits the HELP
 * and TYPE lines, Sample appends one "name value" line, optionally with a single label, and Text
 * returns everything written so far.
 */
#include "protocol/PrometheusText.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(PrometheusTextTest, WritesFamiliesWithTheirHelpTypeAndSamples)
{
    PrometheusText out;
    out.Family("quvan_players", PrometheusText::Type::Gauge, "Players in the running teams.");
    out.Sample("quvan_players", 12);
    out.Family("quvan_sessions_total", PrometheusText::Type::Counter, "Sessions.");
    out.Sample("quvan_sessions_total", 0.5);
    EXPECT_EQ(out.Text(), "# HELP quvan_players Players in the running teams.\n"
                          "# TYPE quvan_players gauge\n"
                          "quvan_players 12\n"
                          "# HELP quvan_sessions_total Sessions.\n"
                          "# TYPE quvan_sessions_total counter\n"
                          "quvan_sessions_total 0.5\n");
}

TEST(PrometheusTextTest, LabelValuesAreEscapedSoNoSerialAddsALine)
{
    const struct
    {
        QString value;
        QByteArray written;
    } cases[] = {
        {QStringLiteral("QV001"), "QV001"},
        {QStringLiteral("a\"b"), "a\\\"b"},
        {QStringLiteral("a\\b"), "a\\\\b"},
        {QStringLiteral("a\nquvan_players 999"), "a\\nquvan_players 999"},
        {QStringLiteral("设备"), QStringLiteral("设备").toUtf8()},
    };
    // Quote, backslash and newline in a label value are escaped with a backslash, and other text
    // goes out as UTF-8 bytes. Counting newlines checks that a serial containing a line break
    // cannot inject a second sample line.
    for (const auto& c : cases) {
        PrometheusText out;
        out.Sample("quvan_headset_charging", "serial", c.value, 1);
        EXPECT_EQ(out.Text(), "quvan_headset_charging{serial=\"" + c.written + "\"} 1\n");
        EXPECT_EQ(out.Text().count('\n'), 1);
    }
}

TEST(PrometheusTextTest, SpecialValuesAreSpelledAsTheFormatSays)
{
    // Non-finite values must use the format's own spellings NaN, +Inf and -Inf, and 0.1 must come
    // out as the short text 0.1.
    PrometheusText out;
    out.Sample("a", std::numeric_limits<double>::quiet_NaN());
    out.Sample("b", std::numeric_limits<double>::infinity());
    out.Sample("c", -std::numeric_limits<double>::infinity());
    out.Sample("d", 0.1);
    EXPECT_EQ(out.Text(), "a NaN\nb +Inf\nc -Inf\nd 0.1\n");
}

} // namespace
