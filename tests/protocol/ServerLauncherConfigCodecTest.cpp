/*
 * Checks ServerLauncherConfigCodec::Decode, which reads a JSON object's ServerItems array into
 * ServerItemConfig entries sorted by Index. A null document yields no value, a wrong shape or
 * member type throws JsonReading::JsonReadError, and absent members keep their defaults. A
 * parameterized suite covers the ordering, and OrderServerItems is checked on its own for
 * stability.
 */
#include "protocol/ServerLauncherConfigCodec.h"

#include "protocol/JsonReading.h"

#include <gtest/gtest.h>

namespace {

// One ordering case; PrintTo makes gtest show the case name instead of the raw bytes.
struct OrderCase
{
    const char* name;
    const char* json;
    std::vector<int> indexes; // expected entries in order, by Index
    friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
};

class ServerLauncherConfigOrderTest : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(ServerLauncherConfigOrderTest, DecodesAndOrdersByIndex)
{
    const auto config = ServerLauncherConfigCodec::Decode(QByteArray(GetParam().json));
    ASSERT_TRUE(config.has_value());
    std::vector<int> indexes;
    for (const auto& item : config->ServerItems) {
        indexes.push_back(item.Index);
    }
    EXPECT_EQ(indexes, GetParam().indexes);
}

// The lambda names each instance after its case, such as
// Files/ServerLauncherConfigOrderTest.DecodesAndOrdersByIndex/Unordered. In MissingIndexIsZero the
// item without Index reads as 0 and so sorts before 2, and in Indented a negative Index sorts
// first.
INSTANTIATE_TEST_SUITE_P(
    Files, ServerLauncherConfigOrderTest,
    ::testing::Values(
        OrderCase{"EmptyObject", "{}", {}}, OrderCase{"EmptyList", R"({"ServerItems":[]})", {}},
        OrderCase{"Unordered", R"({"ServerItems":[{"Index":3},{"Index":1},{"Index":2}]})", {1, 2, 3}},
        OrderCase{"MissingIndexIsZero", R"({"ServerItems":[{"Index":2},{"Name":"a"}]})", {0, 2}},
        OrderCase{"Indented",
                  "{\r\n  \"ServerItems\": [\r\n    { \"Index\": 5 },\r\n    { \"Index\": -1 }\r\n  ]\r\n}",
                  {-1, 5}},
        OrderCase{"UnknownMembersIgnored", R"({"Other":1,"ServerItems":[{"Index":1,"Extra":[1,2]}]})", {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerLauncherConfigCodecTest, ReadsEveryMember)
{
    const auto config = ServerLauncherConfigCodec::Decode(QByteArray(
        R"({"ServerItems":[{"Index":4,"IsFrozen":true,"Path":"C:\\srv\\game.exe","Name":"游戏","IP":"10.0.0.2",)"
        R"("Port":7000,"IsRunning":true,"Arguments":"-batchmode -port 7000"}]})"));
    ASSERT_TRUE(config && config->ServerItems.size() == 1);
    const ServerItemConfig& item = config->ServerItems.front();
    EXPECT_EQ(item.Index, 4);
    EXPECT_TRUE(item.IsFrozen);
    EXPECT_EQ(item.Path, QStringLiteral("C:\\srv\\game.exe"));
    EXPECT_EQ(item.Name, QString::fromUtf8("游戏"));
    EXPECT_EQ(item.IP, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(item.Port, 7000);
    EXPECT_TRUE(item.IsRunning);
    EXPECT_EQ(item.Arguments, QStringLiteral("-batchmode -port 7000"));
}

TEST(ServerLauncherConfigCodecTest, MissingMembersKeepDefaults)
{
    const auto config = ServerLauncherConfigCodec::Decode(QByteArray(R"({"ServerItems":[{}]})"));
    ASSERT_TRUE(config && config->ServerItems.size() == 1);
    // Comparing against a value-initialized ServerItemConfig checks every member at once, not just
    // Index.
    EXPECT_EQ(config->ServerItems.front(), ServerItemConfig{});
}

TEST(ServerLauncherConfigCodecTest, MemberNamesAreCaseSensitive)
{
    const auto config = ServerLauncherConfigCodec::Decode(QByteArray(R"({"serveritems":[{"Index":1}]})"));
    ASSERT_TRUE(config.has_value());
    // The lowercase key counts as an unknown member and is ignored, which leaves the list empty
    // rather than causing an error.
    EXPECT_TRUE(config->ServerItems.isEmpty());
}

TEST(ServerLauncherConfigCodecTest, NullLiteralIsNoConfiguration)
{
    EXPECT_FALSE(ServerLauncherConfigCodec::Decode(QByteArray("null")).has_value());
}

TEST(ServerLauncherConfigCodecTest, UnusableFilesThrow)
{
    // Each of these throws: ServerItems null, a null item, an object in place of the array, Index
    // as a string, a top-level array, truncated JSON and a trailing comma.
    for (const char* json : {R"({"ServerItems":null})", R"({"ServerItems":[null]})", R"({"ServerItems":{}})",
                             R"({"ServerItems":[{"Index":"1"}]})", "[]", "{", R"({"ServerItems":[],})"}) {
        EXPECT_THROW(ServerLauncherConfigCodec::Decode(QByteArray(json)), JsonReading::JsonReadError) << json;
    }
}

TEST(ServerLauncherConfigCodecTest, EqualIndexesKeepFileOrder)
{
    // Two items share Index 2. The first listed, a, must stay ahead of c after sorting, which
    // shows the sort is stable.
    QList<ServerItemConfig> items{{.Index = 2, .Name = QStringLiteral("a")},
                                  {.Index = 1, .Name = QStringLiteral("b")},
                                  {.Index = 2, .Name = QStringLiteral("c")}};
    ServerLauncherConfigCodec::OrderServerItems(items);
    EXPECT_EQ(items[0].Name, QStringLiteral("b"));
    EXPECT_EQ(items[1].Name, QStringLiteral("a"));
    EXPECT_EQ(items[2].Name, QStringLiteral("c"));
}

} // namespace
