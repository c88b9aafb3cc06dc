/*
 * Exercises JsonReading::Parse on inputs that stress its cost, member ordering and depth limit. It
 * then checks that every codec reading outside JSON rejects anything after the document except
 * white space. ParseCounters lets the tests count member look-ups: a megabyte of empty objects
 * must need none, and many members about one each. The duplicate-member cases cover object sizes
 * on both sides of the point where look-ups change method. The reader table wraps each codec in a
 * std::function so one test body serves them all.
 */
#include "protocol/JsonReading.h"
#include "protocol/ContentControlSettingCodec.h"
#include "protocol/ContentExportCodec.h"
#include "protocol/HmdMessageCodec.h"
#include "protocol/MapFileCodec.h"
#include "protocol/ServerLauncherConfigCodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using JsonReading::Json;
using JsonReading::JsonReadError;
using JsonReading::ParseCounters;

// The worst line a headset could send for the old reader: one array of empty
// objects, each closing object made the library rescan the whole array.
std::string EmptyObjectsLine(std::size_t bytes)
{
    // The length is 6 prefix bytes, plus 3 per "{}," piece, plus the 4-byte tail. The loop stops
    // at the largest such length not above the requested size.
    std::string text = "{\"a\":[";
    while (text.size() + 4 < bytes) {
        text += "{},";
    }
    text += "{}]}";
    return text;
}

TEST(JsonReadingTest, ReadsOneMebibyteHeadsetLineOfEmptyObjects)
{
    const std::string line = EmptyObjectsLine(1 << 20);
    ParseCounters counters;
    const Json root = JsonReading::Parse(line, JsonReading::kMaxDepth, &counters);
    ASSERT_TRUE(root.is_object());
    const Json& a = root.at("a");
    ASSERT_TRUE(a.is_array());
    // For 1 << 20 bytes the loop writes 349522 pieces, making the line exactly 1048576 bytes. That
    // gives (1048576 - 8) / 3 + 1 = 349523 elements: the pieces plus the final "{}".
    EXPECT_EQ(a.size(), (line.size() - 8) / 3 + 1);
    EXPECT_TRUE(a.back().is_object());
    EXPECT_TRUE(a.back().empty());
    // Empty objects have no members to look up, so any count above zero means per-object work
    // beyond reading the object's own bytes.
    EXPECT_EQ(counters.memberLookups, 0u);
}

TEST(JsonReadingTest, ManyMembersCostLookupsInProportionToTheirNumber)
{
    constexpr int kMembers = 80'000;
    std::string text = "{";
    for (int i = 0; i < kMembers; ++i) {
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    // The closing "k7" repeats an earlier name, so the object keeps 80000 members and k7 takes the
    // later value.
    text += "\"k7\":\"last\"}";
    ParseCounters counters;
    const Json root = JsonReading::Parse(text, JsonReading::kMaxDepth, &counters);
    EXPECT_EQ(root.size(), static_cast<std::size_t>(kMembers));
    EXPECT_EQ(root.at("k7"), "last");
    EXPECT_EQ(root.at("k79999"), 79999);
    // A short scan below the index threshold, then one hash look-up per name.
    EXPECT_LE(counters.memberLookups, static_cast<std::size_t>(kMembers) + 16 * 16);
}

struct DuplicateCase
{
    const char* name;
    int members; // distinct members before the repeated one
};

class JsonReadingDuplicateTest : public ::testing::TestWithParam<DuplicateCase>
{
};

TEST_P(JsonReadingDuplicateTest, LastRepeatedMemberCountsAndKeepsFirstPlace)
{
    std::string text = "{";
    for (int i = 0; i < GetParam().members; ++i) {
        text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    // Two more "m0" members follow the distinct ones, first an object and then a string. Each
    // repeat must replace the value without adding a member.
    text += "\"m0\":{\"x\":[1]},\"m0\":\"final\"}";
    const Json root = JsonReading::Parse(text);
    // With members = 2 the text is {"m0":0,"m1":1,"m0":{"x":[1]},"m0":"final"}. The object still
    // holds two members, with m0 first and equal to "final".
    EXPECT_EQ(root.size(), static_cast<std::size_t>(GetParam().members));
    EXPECT_EQ(root.begin().key(), "m0");
    EXPECT_EQ(root.at("m0"), "final");
    EXPECT_EQ(root.at("m" + std::to_string(GetParam().members - 1)), GetParam().members - 1);
}

// The counts 15 and 16 straddle the size the case names mark as where the index starts, and 200
// lies well past it.
INSTANTIATE_TEST_SUITE_P(Cases, JsonReadingDuplicateTest,
                         ::testing::Values(DuplicateCase{"TwoMembers", 2}, DuplicateCase{"BelowIndex", 15},
                                           DuplicateCase{"AtIndex", 16}, DuplicateCase{"Indexed", 200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonReadingTest, KeepsMemberOrderAndNestedValues)
{
    const Json root = JsonReading::Parse(
        std::string_view(R"({"b":[1,-2,3.5,true,null,"s"],"a":{"c":{}},"d":18446744073709551615})"));
    std::string keys;
    for (auto it = root.begin(); it != root.end(); ++it) {
        keys += it.key();
    }
    // Keys come back in document order, b, a, d, not sorted.
    EXPECT_EQ(keys, "bad");
    // The dump must equal the input exactly, including 18446744073709551615, the largest unsigned
    // 64-bit value.
    EXPECT_EQ(root.dump(), R"({"b":[1,-2,3.5,true,null,"s"],"a":{"c":{}},"d":18446744073709551615})");
}

TEST(JsonReadingTest, DepthLimitCountsEveryContainer)
{
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Every array counts toward the depth, so 64 nested arrays is the deepest accepted input and
    // 65 throws.
    EXPECT_NO_THROW(JsonReading::Parse(nested(64)));
    try {
        JsonReading::Parse(nested(65));
        ADD_FAILURE() << "65 levels read";
    } catch (const JsonReadError& e) {
        EXPECT_STREQ(e.what(), "The maximum configured depth of 64 has been exceeded");
    }
    // Unclosed nesting far beyond the limit is also refused with JsonReadError.
    EXPECT_THROW(JsonReading::Parse(std::string(1'000'000, '[')), JsonReadError);
}

TEST(JsonReadingTest, ScalarTopLevelValuesAndByteOrderMark)
{
    // A leading UTF-8 byte-order mark and white space on both sides are skipped, and a top-level
    // value need not be an object or array.
    EXPECT_EQ(JsonReading::Parse(std::string_view("\xEF\xBB\xBF 5 \r\n")), 5);
    EXPECT_TRUE(JsonReading::Parse(std::string_view("null")).is_null());
    EXPECT_EQ(JsonReading::Parse(std::string_view("\"x\"")), "x");
}

// Every reader of outside JSON, given a document it accepts.
struct ReaderCase
{
    const char* name;
    const char* valid;
    // The lambdas discard the decoded value; only whether the call throws matters.
    std::function<void(const QByteArray&)> read;
};

class JsonTrailingBytesTest : public ::testing::TestWithParam<ReaderCase>
{
};

TEST_P(JsonTrailingBytesTest, AcceptsTrailingWhiteSpaceOnly)
{
    const QByteArray valid(GetParam().valid);
    EXPECT_NO_THROW(GetParam().read(valid));
    // Trailing spaces, tabs and line ends must be allowed.
    EXPECT_NO_THROW(GetParam().read(valid + " \t\r\n"));
    const QByteArray nulJunk = valid + QByteArray("\0 not json {{{", 14);
    // The rejected tails are a NUL followed by text, a lone NUL, a word, a second copy of the
    // document, and a closing brace after a line end.
    const QByteArray rejected[] = {nulJunk, valid + QByteArray(1, '\0'), valid + " x", valid + valid,
                                   valid + "\r\n}"};
    for (const QByteArray& text : rejected) {
        EXPECT_THROW(GetParam().read(text), JsonReadError) << text.toStdString();
    }
}

// The view borrows the array's bytes, so the QByteArray must outlive every use of the view; here
// each lambda's argument does.
std::string_view View(const QByteArray& utf8)
{
    return std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Readers, JsonTrailingBytesTest,
    ::testing::Values(ReaderCase{"Setting", R"({"ContentName":"a"})",
                                 [](const QByteArray& t) { ContentControlSettingCodec::Decode(t); }},
                      ReaderCase{"StageExport", R"({"ContentName":"a","StageList":[]})",
                                 [](const QByteArray& t) { ContentExportCodec::Decode(t); }},
                      ReaderCase{"MapFile", R"({"ArcadePoly":[{"x":0,"y":0},{"x":1,"y":0},{"x":1,"y":1}]})",
                                 [](const QByteArray& t) { MapFileCodec::Decode(t); }},
                      ReaderCase{"ServerList", R"({"ServerItems":[]})",
                                 [](const QByteArray& t) { ServerLauncherConfigCodec::Decode(t); }},
                      ReaderCase{"HeadsetResponse", R"({"response":{"uuid":"a","code":0}})",
                                 [](const QByteArray& t) { HmdMessageCodec::DecodeResponse(View(t)); }},
                      ReaderCase{"HeadsetRequest", R"({"request":{"uuid":"a","function":"f"}})",
                                 [](const QByteArray& t) {
                                     // The request decoder takes a callable as its second
                                     // argument, and the test supplies one that returns a fixed
                                     // string.
                                     HmdMessageCodec::DecodeRequest(View(t),
                                                                    [] { return QStringLiteral("x"); });
                                 }},
                      ReaderCase{"HeadsetStateReport", R"({"clientId":1,"request":{"uuid":"a","params":{}}})",
                                 [](const QByteArray& t) { HmdMessageCodec::DecodeStateReport(View(t)); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
