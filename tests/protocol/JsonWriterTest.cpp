/*
 * Pins JsonWriter's output text. It covers FormatFloat's number spelling, EscapeString's escaping,
 * and the layout that the Begin, Key, Member and End calls produce in both indented and compact
 * styles. Each expected string is compared whole, so any change in spacing or escape spelling
 * shows up.
 */
#include "protocol/JsonWriter.h"

#include <gtest/gtest.h>

namespace {

struct FloatCase
{
    float value;
    const char* text;
};

class JsonWriterFloatTest : public ::testing::TestWithParam<FloatCase>
{
};

TEST_P(JsonWriterFloatTest, WritesShortestRoundTripForm)
{
    EXPECT_EQ(JsonWriter::FormatFloat(GetParam().value), GetParam().text);
}

// Whole values print without a decimal point. 0.0001 stays in fixed form, while 1e-6 switches to
// an exponent with a capital E, a sign and at least two digits. 3.4028235e38 is the largest finite
// float.
INSTANTIATE_TEST_SUITE_P(Floats, JsonWriterFloatTest,
                         ::testing::Values(FloatCase{10.0f, "10"}, FloatCase{1.5f, "1.5"},
                                           FloatCase{0.0f, "0"}, FloatCase{-2.25f, "-2.25"},
                                           FloatCase{0.1f, "0.1"}, FloatCase{100.0f, "100"},
                                           FloatCase{3.4028235e38f, "3.4028235E+38"},
                                           FloatCase{0.0001f, "0.0001"}, FloatCase{1e-6f, "1E-06"},
                                           FloatCase{1234567.0f, "1234567"}));

struct EscapeCase
{
    QString input;
    const char* json;
};

class JsonWriterEscapeTest : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(JsonWriterEscapeTest, EscapesLikeThePeersExpect)
{
    EXPECT_EQ(JsonWriter::EscapeString(GetParam().input), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, JsonWriterEscapeTest,
    ::testing::Values(EscapeCase{QStringLiteral("plain"), "\"plain\""},
                      EscapeCase{QStringLiteral("a\"b"), "\"a\\u0022b\""},
                      EscapeCase{QStringLiteral("<&>'+`"), "\"\\u003C\\u0026\\u003E\\u0027\\u002B\\u0060\""},
                      EscapeCase{QStringLiteral("c:\\x"), "\"c:\\\\x\""},
                      EscapeCase{QStringLiteral("\r\n\t\b\f"), "\"\\r\\n\\t\\b\\f\""},
                      EscapeCase{QString::fromUtf8("房间"), "\"\\u623F\\u95F4\""},
                      EscapeCase{QString(QChar(0x01)), "\"\\u0001\""},
                      EscapeCase{QString::fromUtf8("\xF0\x9F\x98\x80"), "\"\\uD83D\\uDE00\""}));

TEST(JsonWriterTest, IndentedObjectUsesTwoSpacesAndCrLf)
{
    JsonWriter w(JsonWriter::Style::Indented);
    w.BeginObject();
    w.Member("A", QStringLiteral("x"));
    w.Member("B", std::int32_t{7});
    w.Key("C");
    w.BeginArray();
    w.Int(1);
    w.BeginObject();
    w.EndObject();
    w.EndArray();
    w.EndObject();
    // Each level indents two spaces, lines end in CR LF, a colon and a blank follow each key, and
    // an empty object stays "{}" on its line.
    EXPECT_EQ(w.Text(), "{\r\n  \"A\": \"x\",\r\n  \"B\": 7,\r\n  \"C\": [\r\n    1,\r\n    {}\r\n  ]\r\n}");
}

TEST(JsonWriterTest, CompactLeavesOutNullMembers)
{
    JsonWriter w;
    w.BeginObject();
    w.Member("uuid", std::optional<QString>(QStringLiteral("ab")));
    w.Member("code", std::int32_t{0});
    // A null QString is left out just like an empty optional. An empty but non-null string is
    // still written, as the "fileUpdateURL":"" member in the launch tests shows.
    w.Member("message", QString());
    w.Member("data", std::optional<float>());
    w.EndObject();
    EXPECT_EQ(w.Text(), R"({"uuid":"ab","code":0})");
}

} // namespace
