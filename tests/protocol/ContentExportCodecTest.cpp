/*
 * Checks how ContentExportCodec::Decode turns a JSON export into a ContentExportData of stages and
 * their areas: what it takes over, what stays at its default, and which inputs throw
 * JsonReading::JsonReadError. A document that is just null gives an empty optional, not an error.
 * A wrong type, an out-of-range integer, a trailing comma, a comment or a root that is not an
 * object all throw. Member names match with case, unknown members are skipped, and a repeated
 * member keeps its last value.
 */
#include "protocol/ContentExportCodec.h"
#include "protocol/JsonReading.h"

#include <gtest/gtest.h>

namespace {

QByteArray Utf8(const char* text)
{
    return QByteArray(text);
}

TEST(ContentExportCodecTest, ReadsStagesAndAreas)
{
    // The "Unknown" member and the string inside CenterPos both decode without error, so extra
    // members are skipped and a vector object's own members are never read.
    const auto data = ContentExportCodec::Decode(Utf8(R"({
      "ContentName": "DemoQuest", "Unknown": [1, 2],
      "StageList": [
        {"StageName": "Lobby", "Order": -3, "PositionOffset": {"x": 1, "y": 2, "z": 3},
         "RotationOffset": null, "CenterPos": {"x": "not read"},
         "AreaList": [
           {"AreaName": "Gate", "Order": 255, "AreaType": 2, "MaxStayTime": 120, "MinStayTime": -1,
            "OrangeBoundary": [{"x": 5}, {}], "BlueBoundary": []}
         ]},
        {"StageName": "Hall"}
      ]})"));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->ContentName, QStringLiteral("DemoQuest"));
    ASSERT_EQ(data->StageList.size(), 2);
    const StageExportData& lobby = data->StageList[0];
    EXPECT_EQ(lobby.StageName, QStringLiteral("Lobby"));
    EXPECT_EQ(lobby.Order, -3);
    // Vectors are present or absent, but their numbers are not taken over.
    EXPECT_EQ(lobby.PositionOffset, std::optional<LBEFVector3>(LBEFVector3{}));
    EXPECT_FALSE(lobby.RotationOffset.has_value());
    EXPECT_EQ(lobby.CenterPos, std::optional<LBEFVector3>(LBEFVector3{}));
    ASSERT_EQ(lobby.AreaList.size(), 1);
    const StageAreaExportData& gate = lobby.AreaList[0];
    EXPECT_EQ(gate.AreaName, QStringLiteral("Gate"));
    EXPECT_EQ(gate.Order, 255);
    EXPECT_EQ(gate.AreaType, 2);
    EXPECT_EQ(gate.MaxStayTime, 120);
    EXPECT_EQ(gate.MinStayTime, -1);
    // Both points become default vectors, one with an x member and one empty, so only the number
    // of points in a boundary survives decoding.
    EXPECT_EQ(gate.OrangeBoundary, (QList<LBEFVector3>{{}, {}}));
    EXPECT_TRUE(gate.BlueBoundary.isEmpty());
    const StageExportData& hall = data->StageList[1];
    // A stage with only a name equals a default StageExportData holding that name, so every member
    // left out keeps its default.
    EXPECT_EQ(hall, (StageExportData{QStringLiteral("Hall")}));
}

TEST(ContentExportCodecTest, MissingMembersKeepDefaultsAndCaseMatters)
{
    // "contentName" and "stageList" do not match the expected names, so nothing is taken over and
    // the result equals a default ContentExportData.
    const auto data = ContentExportCodec::Decode(Utf8(R"({"contentName": "x", "stageList": [{}]})"));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data, ContentExportData{});
    // The default name is empty but not null; only an explicit JSON null, as in the test below,
    // leaves it null.
    EXPECT_FALSE(data->ContentName.isNull());
}

TEST(ContentExportCodecTest, NullDocumentIsNothing)
{
    EXPECT_FALSE(ContentExportCodec::Decode(Utf8("null")).has_value());
    // Leading bytes and blanks around null still give a null document rather than a read error.
    EXPECT_FALSE(ContentExportCodec::Decode(Utf8("\xEF\xBB\xBF null ")).has_value());
}

TEST(ContentExportCodecTest, NullStringsAndNullInnerListsAreAccepted)
{
    const auto data = ContentExportCodec::Decode(Utf8(
        R"({"ContentName": null, "StageList": [{"StageName": null, "AreaList": null},
            {"AreaList": [{"AreaName": "A", "OrangeBoundary": null, "BlueBoundary": [null]}]}]})"));
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->ContentName.isNull());
    // A null AreaList reads as an empty list, whereas a null StageList or a null stage entry
    // throws (see kUnreadable).
    EXPECT_TRUE(data->StageList[0].AreaList.isEmpty());
    EXPECT_TRUE(data->StageList[1].AreaList[0].OrangeBoundary.isEmpty());
    // A null point inside a boundary still counts as one point, unlike a null stage or area entry,
    // which throws.
    EXPECT_EQ(data->StageList[1].AreaList[0].BlueBoundary.size(), 1);
}

TEST(ContentExportCodecTest, DuplicateMemberLastOneCounts)
{
    const auto data = ContentExportCodec::Decode(Utf8(R"({"ContentName": "a", "ContentName": "b"})"));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->ContentName, QStringLiteral("b"));
}

// Every text here must throw: area Order and AreaType reject 300, -1, 256 and 1.5; a stage Order
// rejects a string and 2147483648; and a null or wrongly typed number, list, vector or name is an
// error, never a default.
const char* const kUnreadable[] = {
    R"({"StageList": [{"AreaList": [{"Order": 300}]}]})",
    R"({"StageList": [{"AreaList": [{"Order": -1}]}]})",
    R"({"StageList": [{"AreaList": [{"AreaType": 256}]}]})",
    R"({"StageList": [{"AreaList": [{"AreaType": 1.5}]}]})",
    R"({"StageList": [{"AreaList": [{"Order": null}]}]})",
    R"({"StageList": [{"Order": "3"}]})",
    R"({"StageList": [{"Order": 2147483648}]})",
    R"({"StageList": [{"Order": null}]})",
    R"({"StageList": null})",
    R"({"StageList": {}})",
    R"({"StageList": [null]})",
    R"({"StageList": [{"AreaList": [null]}]})",
    R"({"StageList": [{"PositionOffset": [1, 2, 3]}]})",
    R"({"StageList": [{"CenterPos": 5}]})",
    R"({"StageList": [{"AreaList": [{"OrangeBoundary": [1]}]}]})",
    R"({"StageList": [{"AreaList": [{"MaxStayTime": "10"}]}]})",
    R"({"ContentName": 5})",
    R"({"ContentName": "a",})",
    R"({"ContentName": "a" /* comment */})",
    R"([])",
    R"("text")",
    "",
    "{",
};

TEST(ContentExportCodecTest, UnreadableFilesThrow)
{
    for (const char* text : kUnreadable) {
        // Streaming the text names the input that failed in the test output.
        EXPECT_THROW(ContentExportCodec::Decode(Utf8(text)), JsonReading::JsonReadError) << text;
    }
}

} // namespace
