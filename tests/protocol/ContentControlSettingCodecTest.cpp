/*
 * Pins down the text format of the content control settings file and the rules for reading it.
 * Encode must write the default record byte for byte as kDefaultSettingJson. It adds the language,
 * floor view and log retention members only when changed, escapes non-ASCII and HTML-sensitive
 * characters, leaves out null strings and refuses NaN. Decode must round-trip what Encode writes
 * and follow the read cases at the end, each of which either loads a record compared with a built
 * one or throws JsonReading::JsonReadError.
 */
#include "protocol/ContentControlSettingCodec.h"
#include "protocol/JsonReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Uses CRLF line ends, a two-space indent and a space after each colon, with the fixed members in
// this order. The optional members tested below are written after AvatarSkinResourceName.
const std::string kDefaultSettingJson = "{\r\n"
                                        "  \"ContentName\": \"\",\r\n"
                                        "  \"LogicServerIP\": \"127.0.0.1\",\r\n"
                                        "  \"LogicServerPort\": 9258,\r\n"
                                        "  \"BridgeServerIP\": \"127.0.0.1\",\r\n"
                                        "  \"BridgeServerPort\": 7799,\r\n"
                                        "  \"FileUpdateURL\": \"\",\r\n"
                                        "  \"MaxServerIP\": \"127.0.0.1\",\r\n"
                                        "  \"MaxServerPort\": 8000,\r\n"
                                        "  \"MaxConfigUpdateURL\": \"\",\r\n"
                                        "  \"ContentExecutablePath\": \"\",\r\n"
                                        "  \"ProcessName\": \"\",\r\n"
                                        "  \"PackageName\": \"\",\r\n"
                                        "  \"IsCheckData\": false,\r\n"
                                        "  \"OriginX\": 0,\r\n"
                                        "  \"OriginY\": 0,\r\n"
                                        "  \"OriginRotation\": 0,\r\n"
                                        "  \"GameLength\": 10,\r\n"
                                        "  \"GameWidth\": 10,\r\n"
                                        "  \"GameDuration\": 100,\r\n"
                                        "  \"MapFilePath\": \"\",\r\n"
                                        "  \"AvatarResourceName\": \"\",\r\n"
                                        "  \"AvatarSkinResourceName\": \"\"\r\n"
                                        "}";

// Pushes members toward their edges: ports 1 and 65535, a negative MaxServerPort, the largest
// finite float, 1e-6, and strings mixing non-ASCII text, quotes, backslashes and HTML-sensitive
// characters. All of these must come back unchanged after Encode then Decode.
ContentControlSetting EditedSetting()
{
    ContentControlSetting s;
    s.ContentName = QStringLiteral("星际<探险> & 'A+B' `x` \"q\" c:\\games");
    s.LogicServerIP = QStringLiteral("192.168.1.20");
    s.LogicServerPort = 1;
    s.BridgeServerIP = QStringLiteral("192.168.1.21");
    s.BridgeServerPort = 65535;
    s.FileUpdateURL = QStringLiteral("http://host/update?a=1&b=2");
    s.MaxServerPort = -5;
    s.ContentExecutablePath = QStringLiteral("D:\\Content\\Game.exe");
    s.ProcessName = QStringLiteral("Game");
    s.PackageName = QStringLiteral("com.venue.game");
    s.IsCheckData = true;
    s.OriginX = 1.5f;
    s.OriginY = -2.25f;
    s.OriginRotation = 0.1f;
    s.GameLength = 12.75f;
    s.GameWidth = 3.4028235e38f;
    s.GameDuration = 1e-6f;
    s.MapFilePath = QStringLiteral("MapData/场馆.map");
    return s;
}

TEST(ContentControlSettingCodecTest, DefaultRecordGivesTheExactFileText)
{
    // Compares the whole text, so any change in member order, spacing, line ends or number format
    // fails here.
    EXPECT_EQ(ContentControlSettingCodec::Encode(ContentControlSetting{}), kDefaultSettingJson);
}

// An operator who never picks a language keeps a file without the member,
// byte for byte; one who picks English gets it as the last member.
TEST(ContentControlSettingCodecTest, TheLanguageIsWrittenOnlyOnceChosen)
{
    ContentControlSetting s;
    // A default record has a null Language, and a null Language writes no member at all.
    EXPECT_EQ(ContentControlSettingCodec::Encode(s).find("Language"), std::string::npos);
    s.Language = QStringLiteral("en");
    const std::string text = ContentControlSettingCodec::Encode(s);
    EXPECT_NE(text.find("  \"AvatarSkinResourceName\": \"\",\r\n  \"Language\": \"en\"\r\n}"),
              std::string::npos)
        << text;
    const auto decoded = ContentControlSettingCodec::Decode(QByteArray::fromStdString(text));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->Language, QStringLiteral("en"));
    const auto without = ContentControlSettingCodec::Decode(QByteArray::fromStdString(kDefaultSettingJson));
    ASSERT_TRUE(without.has_value());
    // A file without the member reads back as a null string, not an empty one, so saving it again
    // still leaves the member out.
    EXPECT_TRUE(without->Language.isNull());
}

// The floor view's members stay out of the file until changed from their
// defaults, so a console that never uses it keeps its file byte for byte.
TEST(ContentControlSettingCodecTest, TheFloorViewMembersAreWrittenOnlyWhenChanged)
{
    // The defaults are disabled and port 8088. Each case changes neither, one or both, and the
    // expected tail shows which members were written, enabled before port, with the comma moving
    // onto the member before.
    const struct
    {
        bool enabled;
        std::int32_t port;
        const char* tail;
    } cases[] = {
        {false, 8088, "  \"AvatarSkinResourceName\": \"\"\r\n}"},
        {true, 8088, "  \"AvatarSkinResourceName\": \"\",\r\n  \"FloorViewEnabled\": true\r\n}"},
        {false, 9000, "  \"AvatarSkinResourceName\": \"\",\r\n  \"FloorViewPort\": 9000\r\n}"},
        {true, 1, "\"FloorViewEnabled\": true,\r\n  \"FloorViewPort\": 1\r\n}"},
    };
    for (const auto& c : cases) {
        ContentControlSetting s;
        s.FloorViewEnabled = c.enabled;
        s.FloorViewPort = c.port;
        const std::string text = ContentControlSettingCodec::Encode(s);
        EXPECT_NE(text.find(c.tail), std::string::npos) << text;
        const auto decoded = ContentControlSettingCodec::Decode(QByteArray::fromStdString(text));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->FloorViewEnabled, c.enabled);
        EXPECT_EQ(decoded->FloorViewPort, c.port);
    }
}

TEST(ContentControlSettingCodecTest, AFloorViewPortOutsideOneTo65535IsRefused)
{
    // Ports outside 1 to 65535 are refused, and so is a right-looking value in the wrong JSON
    // type; 65535 is the highest port that loads.
    for (const char* text :
         {R"({"FloorViewPort": 0})", R"({"FloorViewPort": 65536})", R"({"FloorViewPort": -1})",
          R"({"FloorViewPort": "8088"})", R"({"FloorViewEnabled": "true"})"}) {
        EXPECT_THROW(ContentControlSettingCodec::Decode(QByteArray(text)), JsonReading::JsonReadError)
            << text;
    }
    const auto read = ContentControlSettingCodec::Decode(QByteArray(R"({"FloorViewPort": 65535})"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->FloorViewPort, 65535);
}

// The log retention is in the file only when someone changed it, so that
// the default file stays as it always was.
TEST(ContentControlSettingCodecTest, TheLogRetentionIsWrittenOnlyWhenChanged)
{
    struct Case
    {
        int keepDays;
        int maxMB;
        const char* expectedTail;
    };
    // The defaults are 30 days and 1024 MB. ends_with shows these members come last in the file,
    // with LogKeepDays before LogMaxMB.
    const Case cases[] = {
        {30, 1024, "  \"AvatarSkinResourceName\": \"\"\r\n}"},
        {7, 1024, "  \"AvatarSkinResourceName\": \"\",\r\n  \"LogKeepDays\": 7\r\n}"},
        {30, 200, "  \"AvatarSkinResourceName\": \"\",\r\n  \"LogMaxMB\": 200\r\n}"},
        {90, 4096, "  \"LogKeepDays\": 90,\r\n  \"LogMaxMB\": 4096\r\n}"},
    };
    for (const Case& c : cases) {
        ContentControlSetting s;
        s.LogKeepDays = c.keepDays;
        s.LogMaxMB = c.maxMB;
        const std::string text = ContentControlSettingCodec::Encode(s);
        EXPECT_TRUE(text.ends_with(c.expectedTail)) << text;
        const auto decoded = ContentControlSettingCodec::Decode(QByteArray::fromStdString(text));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->LogKeepDays, c.keepDays);
        EXPECT_EQ(decoded->LogMaxMB, c.maxMB);
    }
}

TEST(ContentControlSettingCodecTest, EscapesNonAsciiAndHtmlSensitiveCharactersAndLeavesOutNullStrings)
{
    ContentControlSetting s;
    s.ContentName = QStringLiteral("中<&>'+`\"\\");
    s.FileUpdateURL = QString();
    s.AvatarSkinResourceName = QString();
    const std::string text = ContentControlSettingCodec::Encode(s);

    EXPECT_NE(
        text.find("  \"ContentName\": \"\\u4E2D\\u003C\\u0026\\u003E\\u0027\\u002B\\u0060\\u0022\\\\\",\r\n"),
        std::string::npos)
        << text;
    // FileUpdateURL was set to a null string, so its member is left out entirely.
    EXPECT_EQ(text.find("FileUpdateURL"), std::string::npos);
    // The last member written closes the object without a trailing comma.
    EXPECT_NE(text.find("  \"AvatarResourceName\": \"\"\r\n}"), std::string::npos) << text;
    // The writer puts no byte order mark at the start, although the reader accepts one.
    EXPECT_EQ(text.find("\xEF\xBB\xBF"), std::string::npos);
}

TEST(ContentControlSettingCodecTest, EditedRecordSurvivesARoundTrip)
{
    const ContentControlSetting s = EditedSetting();
    const std::string text = ContentControlSettingCodec::Encode(s);
    const auto decoded = ContentControlSettingCodec::Decode(QByteArray::fromStdString(text));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, s);
    // 0.1f is written as 0.1 rather than the longer digits of its double value, and 1e-6 is
    // written as 1E-06.
    EXPECT_NE(text.find("\"OriginRotation\": 0.1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"GameDuration\": 1E-06,"), std::string::npos) << text;
}

TEST(ContentControlSettingCodecTest, NullStringsReadBackAsNullAndStayOutOfTheNextFile)
{
    // An explicit JSON null for a string member reads as a null string, while "" reads as an
    // empty, non-null one.
    const auto decoded =
        ContentControlSettingCodec::Decode(QByteArrayLiteral(R"({"ContentName": null, "MapFilePath": ""})"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->ContentName.isNull());
    EXPECT_FALSE(decoded->MapFilePath.isNull());
    // The null that was read back stays out of the next file, like any null string when encoding.
    EXPECT_EQ(ContentControlSettingCodec::Encode(*decoded).find("ContentName"), std::string::npos);
}

TEST(ContentControlSettingCodecTest, JsonLiteralNullGivesNoRecord)
{
    // A top-level literal null gives an empty optional rather than an error, even behind a byte
    // order mark and surrounded by whitespace.
    EXPECT_FALSE(ContentControlSettingCodec::Decode(QByteArrayLiteral("null")).has_value());
    EXPECT_FALSE(ContentControlSettingCodec::Decode(QByteArrayLiteral("\xEF\xBB\xBF null \r\n")).has_value());
}

TEST(ContentControlSettingCodecTest, FloatThatJsonCannotHoldIsNotWritten)
{
    ContentControlSetting s;
    s.GameLength = std::numeric_limits<float>::quiet_NaN();
    // NaN has no JSON number form, so Encode throws std::invalid_argument instead of writing text.
    EXPECT_THROW(ContentControlSettingCodec::Encode(s), std::invalid_argument);
}

// Reading rules: which texts load, and what they load as.
struct ReadCase
{
    const char* name;
    QByteArray json;
    bool loads;
    // Builds the expected record; it is nullptr for cases that must throw, where it is never
    // called.
    ContentControlSetting (*expected)();
};

ContentControlSetting Defaults()
{
    return {};
}

// Lets GoogleTest print a failing case by its name instead of by the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ContentControlSettingReadTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ContentControlSettingReadTest, FollowsTheReadingRules)
{
    const ReadCase& c = GetParam();
    // Cases that must not load expect JsonReadError; cases that load are compared with the built
    // record through operator==.
    if (!c.loads) {
        EXPECT_THROW(ContentControlSettingCodec::Decode(c.json), JsonReading::JsonReadError);
        return;
    }
    const auto decoded = ContentControlSettingCodec::Decode(c.json);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, c.expected());
}

// Members missing from the file keep their initial values, and names are matched with exact letter
// case, so other casings are skipped like unknown members. A repeated member keeps its last value,
// and an integer may fill a float. Null, quoted numbers or booleans, a number for a string, and a
// fraction for an integer are refused. So are 2147483648, one past the int32 maximum, and 1e39,
// above the largest float. Comments, trailing commas, truncated or empty text and a top-level
// array are refused too.
INSTANTIATE_TEST_SUITE_P(
    Rules, ContentControlSettingReadTest,
    ::testing::Values(
        ReadCase{"EmptyObjectKeepsInitialValues", QByteArrayLiteral("{}"), true, &Defaults},
        ReadCase{
            "PartialFileKeepsTheOtherInitialValues",
            QByteArrayLiteral(R"({"BridgeServerIP":"10.0.0.5","BridgeServerPort":7000,"GameWidth":2.5})"),
            true,
            [] {
                ContentControlSetting s;
                s.BridgeServerIP = QStringLiteral("10.0.0.5");
                s.BridgeServerPort = 7000;
                s.GameWidth = 2.5f;
                return s;
            }},
        ReadCase{
            "OtherLetterCaseIsIgnored",
            QByteArrayLiteral(R"({"bridgeServerIP":"10.0.0.5","BRIDGESERVERPORT":1,"isCheckData":true})"),
            true, &Defaults},
        ReadCase{"UnknownMembersAreIgnored", QByteArrayLiteral(R"({"Extra":{"a":[1,2]},"GameLength":4})"),
                 true,
                 [] {
                     ContentControlSetting s;
                     s.GameLength = 4;
                     return s;
                 }},
        ReadCase{"DuplicateMemberLastWins",
                 QByteArrayLiteral(R"({"GameLength":5,"ProcessName":"a","GameLength":7})"), true,
                 [] {
                     ContentControlSetting s;
                     // The later of the two GameLength values wins, and ProcessName, which appears
                     // once, is kept.
                     s.GameLength = 7;
                     s.ProcessName = QStringLiteral("a");
                     return s;
                 }},
        ReadCase{"ByteOrderMarkIsHonoured",
                 QByteArrayLiteral("\xEF\xBB\xBF{\"ContentName\":\"\xE6\x98\x9F\"}"), true,
                 [] {
                     ContentControlSetting s;
                     // The bytes after the byte order mark are read as UTF-8, giving this single
                     // character.
                     s.ContentName = QStringLiteral("星");
                     return s;
                 }},
        ReadCase{"EscapedTextIsDecoded", QByteArrayLiteral(R"({"ContentName":"\u4E2D\u003C\\"})"), true,
                 [] {
                     ContentControlSetting s;
                     s.ContentName = QStringLiteral("中<\\");
                     return s;
                 }},
        ReadCase{"IntegerForFloatIsAccepted", QByteArrayLiteral(R"({"OriginX":-3})"), true,
                 [] {
                     ContentControlSetting s;
                     // The integer -3 in the file is accepted for the float OriginX.
                     s.OriginX = -3;
                     return s;
                 }},
        ReadCase{"NullForIntegerIsAnError", QByteArrayLiteral(R"({"LogicServerPort":null})"), false, nullptr},
        ReadCase{"NullForFloatIsAnError", QByteArrayLiteral(R"({"GameLength":null})"), false, nullptr},
        ReadCase{"NullForBooleanIsAnError", QByteArrayLiteral(R"({"IsCheckData":null})"), false, nullptr},
        ReadCase{"QuotedIntegerIsAnError", QByteArrayLiteral(R"({"LogicServerPort":"9258"})"), false,
                 nullptr},
        ReadCase{"QuotedFloatIsAnError", QByteArrayLiteral(R"({"GameLength":"10"})"), false, nullptr},
        ReadCase{"QuotedBooleanIsAnError", QByteArrayLiteral(R"({"IsCheckData":"true"})"), false, nullptr},
        ReadCase{"NumberForStringIsAnError", QByteArrayLiteral(R"({"ContentName":5})"), false, nullptr},
        ReadCase{"FractionForIntegerIsAnError", QByteArrayLiteral(R"({"BridgeServerPort":7799.5})"), false,
                 nullptr},
        ReadCase{"IntegerOutOfRangeIsAnError", QByteArrayLiteral(R"({"BridgeServerPort":2147483648})"), false,
                 nullptr},
        ReadCase{"FloatOutOfRangeIsAnError", QByteArrayLiteral(R"({"GameLength":1e39})"), false, nullptr},
        ReadCase{"BlockCommentIsAnError", QByteArrayLiteral("{/* note */\"GameLength\":5}"), false, nullptr},
        ReadCase{"LineCommentIsAnError", QByteArrayLiteral("{\"GameLength\":5 // note\n}"), false, nullptr},
        ReadCase{"TrailingCommaIsAnError", QByteArrayLiteral(R"({"GameLength":5,})"), false, nullptr},
        ReadCase{"TruncatedFileIsAnError", QByteArrayLiteral(R"({"GameLength":5,"Cont)"), false, nullptr},
        ReadCase{"EmptyFileIsAnError", QByteArrayLiteral(""), false, nullptr},
        ReadCase{"ArrayIsAnError", QByteArrayLiteral("[]"), false, nullptr}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

} // namespace
