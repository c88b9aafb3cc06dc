/*
 * Feeds MapFileCodec::Decode small map documents and checks which members land in MapFileData,
 * which inputs yield no value and which throw JsonReading::JsonReadError. Accepted cases show
 * member names matched exactly, missing coordinates and members left at their defaults, and
 * unknown members skipped. The rejected table covers wrong types, nulls where lists or points are
 * needed, out-of-range numbers and text that is not strict JSON.
 */
#include "protocol/MapFileCodec.h"
#include "protocol/JsonReading.h"

#include <gtest/gtest.h>

namespace {

QByteArray Utf8(const char* text)
{
    return QByteArray(text);
}

TEST(MapFileCodecTest, ReadsEveryMember)
{
    const auto data = MapFileCodec::Decode(Utf8(R"({
      "venue": "Hall A", "room": "1", "StartPoint": {"x": 1, "y": 2}, "StartForward": {"x": 0, "y": 1},
      "EndPoint": {"x": 3}, "LocatePoint": {"x": 4.5, "y": -2}, "LocateForward": {"y": 1.5},
      "ArcadePoly": [{"x": 0, "y": 0}, {"x": 10, "y": 0}, {"x": 10, "y": 8}],
      "Obstacles": [[], [{"x": 1, "y": 1}]], "Extra": {"x": "ignored"}})"));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->venue, QStringLiteral("Hall A"));
    EXPECT_EQ(data->room, QStringLiteral("1"));
    EXPECT_EQ(data->StartPoint, (MapFilePoint{1, 2}));
    EXPECT_EQ(data->StartForward, (MapFilePoint{0, 1}));
    // A point given only x keeps 0 for y.
    EXPECT_EQ(data->EndPoint, (MapFilePoint{3, 0}));
    EXPECT_EQ(data->LocatePoint, (MapFilePoint{4.5f, -2}));
    EXPECT_EQ(data->LocateForward, (MapFilePoint{0, 1.5f}));
    EXPECT_EQ(data->ArcadePoly, (QList<MapFilePoint>{{0, 0}, {10, 0}, {10, 8}}));
    ASSERT_EQ(data->Obstacles.size(), 2);
    // An empty obstacle list is kept as an empty entry, not dropped.
    EXPECT_TRUE(data->Obstacles[0].isEmpty());
    EXPECT_EQ(data->Obstacles[1], (QList<MapFilePoint>{{1, 1}}));
}

TEST(MapFileCodecTest, MissingAndMiscasedMembersKeepDefaults)
{
    const auto data =
        MapFileCodec::Decode(Utf8(R"({"arcadepoly": [{"x": 1, "y": 1}], "LOCATEPOINT": {"x": 1}})"));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data, MapFileData{});
}

TEST(MapFileCodecTest, NullDocumentIsNothingAndNullStringsAreNull)
{
    // A top-level null yields no value at all. A null string member still gives an object, with
    // that field as a null QString.
    EXPECT_FALSE(MapFileCodec::Decode(Utf8("null")).has_value());
    const auto data = MapFileCodec::Decode(Utf8(R"({"venue": null})"));
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->venue.isNull());
}

// Besides wrong types and nulls, the table holds 1e39, beyond float range. It also has a trailing
// comma, a comment, an unclosed object, a leading zero and NaN, none allowed in strict JSON, plus
// a top-level array, a bare number and empty text.
const char* const kUnreadable[] = {
    R"({"ArcadePoly": null})",
    R"({"Obstacles": null})",
    R"({"Obstacles": [null]})",
    R"({"Obstacles": [[null]]})",
    R"({"ArcadePoly": [null]})",
    R"({"ArcadePoly": {}})",
    R"({"ArcadePoly": [[1, 2]]})",
    R"({"ArcadePoly": [{"x": "1", "y": 2}]})",
    R"({"ArcadePoly": [{"x": null}]})",
    R"({"ArcadePoly": [{"x": true}]})",
    R"({"ArcadePoly": [{"x": 1e39}]})",
    R"({"LocatePoint": null})",
    R"({"LocateForward": [0, 1]})",
    R"({"venue": 5})",
    R"({"room": {}})",
    R"({"ArcadePoly": [],})",
    R"(// comment
       {})",
    R"({"ArcadePoly": [{"x": 1, "y": 2}])",
    R"({"ArcadePoly": [{"x": 01}]})",
    R"({"ArcadePoly": [{"x": NaN}]})",
    R"([{"x": 1}])",
    "42",
    "",
    "\xFF\xFE{}",
};

TEST(MapFileCodecTest, UnreadableFilesThrow)
{
    for (const char* text : kUnreadable) {
        EXPECT_THROW(MapFileCodec::Decode(Utf8(text)), JsonReading::JsonReadError) << text;
    }
}

TEST(MapFileCodecTest, DeepNestingIsRefused)
{
    // The nesting runs far past JsonReading's depth limit, so it is refused with the same
    // exception.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_THROW(MapFileCodec::Decode(deep), JsonReading::JsonReadError);
}

} // namespace
