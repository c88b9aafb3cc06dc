/*
 * Tests the cutter that splits a byte stream into lines ending in CR LF and keeps the unfinished
 * tail between Append calls. Each Append pushes the completed lines, without their CR LF, onto the
 * caller's vector and reports Ok or Overflow. The constructor's argument caps how long one
 * unfinished line may grow.
 */
#include "protocol/HmdLineCutter.h"

#include <gtest/gtest.h>

namespace {

struct CutCase
{
    const char* name;
    std::vector<QByteArray> chunks;
    std::vector<QByteArray> lines;
    // Bytes of the unfinished line that are still held after the last chunk.
    qsizetype pendingBytes;
};

class HmdLineCutterCases : public testing::TestWithParam<CutCase>
{
};

TEST_P(HmdLineCutterCases, CutsCompleteLinesAcrossReads)
{
    const CutCase& c = GetParam();
    HmdLineCutter cutter(1024);
    std::vector<QByteArray> lines;
    for (const QByteArray& chunk : c.chunks) {
        ASSERT_EQ(cutter.Append(chunk, lines), HmdLineCutter::Result::Ok);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(cutter.PendingBytes(), c.pendingBytes);
}

// Only the pair CR LF ends a line: a lone CR or LF stays inside the line, empty lines are dropped,
// and in CR CR LF the first CR is kept as content. A CR LF split across two reads still ends the
// line.
INSTANTIATE_TEST_SUITE_P(
    Streams, HmdLineCutterCases,
    testing::Values(CutCase{"one_line", {"{\"a\":1}\r\n"}, {"{\"a\":1}"}, 0},
                    CutCase{"two_lines_one_read", {"a\r\nb\r\n"}, {"a", "b"}, 0},
                    CutCase{"partial_line_kept", {"a\r\nbc"}, {"a"}, 2},
                    CutCase{"line_end_split_between_reads", {"abc\r", "\ndef\r\n"}, {"abc", "def"}, 0},
                    CutCase{"line_split_over_many_reads", {"a", "b", "c", "\r", "\n"}, {"abc"}, 0},
                    // "中" is E4 B8 AD: the character arrives in two reads.
                    CutCase{"character_split_between_reads", {"\xE4\xB8", "\xAD\r\n"}, {"\xE4\xB8\xAD"}, 0},
                    CutCase{"empty_lines_skipped", {"\r\n\r\nx\r\n\r\n"}, {"x"}, 0},
                    CutCase{"lone_cr_and_lf_stay_in_line", {"a\rb\nc\r\n"}, {"a\rb\nc"}, 0},
                    CutCase{"cr_cr_lf", {"a\r", "\r\n"}, {"a\r"}, 0}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST(HmdLineCutter, OverflowDropsThePartialLineAndKeepsCompletedOnes)
{
    HmdLineCutter cutter(8);
    std::vector<QByteArray> lines;
    // The 9-byte tail is over the cap of 8, so it is dropped and Overflow is reported, while "ok",
    // finished before it, is still delivered.
    EXPECT_EQ(cutter.Append("ok\r\n123456789", lines), HmdLineCutter::Result::Overflow);
    EXPECT_EQ(lines, std::vector<QByteArray>{"ok"});
    EXPECT_EQ(cutter.PendingBytes(), 0);
    // The cap is on one line, not on the bytes of a read.
    lines.clear();
    EXPECT_EQ(cutter.Append("1234567\r\n12345678", lines), HmdLineCutter::Result::Ok);
    EXPECT_EQ(lines, std::vector<QByteArray>{"1234567"});
    // An unfinished line of exactly 8 bytes stays pending with Ok, so a line equal to the cap
    // still fits.
    EXPECT_EQ(cutter.PendingBytes(), 8);
}

TEST(HmdLineCutter, TrickledLongLineIsCutOnceComplete)
{
    HmdLineCutter cutter(1 << 20);
    std::vector<QByteArray> lines;
    const QByteArray body(100'000, 'x');
    // One hundred thousand one-byte reads check that a long line trickling in is neither cut early
    // nor lost; the cap of 1 << 20 lies far above it.
    for (char byte : body) {
        ASSERT_EQ(cutter.Append(QByteArrayView(&byte, 1), lines), HmdLineCutter::Result::Ok);
    }
    ASSERT_TRUE(lines.empty());
    cutter.Append("\r", lines);
    cutter.Append("\n", lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front(), body);
}

} // namespace
