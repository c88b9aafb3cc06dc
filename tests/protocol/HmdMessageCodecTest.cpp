#include "protocol/HmdMessageCodec.h"

#include "protocol/HmdRequestBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The identifier source handed to DecodeRequest. It returns "fresh", so a test can see when a
// request without a uuid was given one.
QString NoFreshId()
{
    return QStringLiteral("fresh");
}

TEST(HmdMessageCodecTest, WritesOpenRequestWithParamsFirstAndNoTypeTag)
{
    const RPCRequest request = HmdRequestBuilder::Open(
        QStringLiteral("1a2b"),
        OpenLibrary{QStringLiteral("apk"), QStringLiteral("com.quvan.game"), QStringLiteral(""),
                    QStringLiteral("{\"venueID\":1,\"name\":\"\u4E2D\"}")});
    EXPECT_EQ(HmdMessageCodec::Encode(request),
              "{\"request\":{\"params\":{\"type\":\"apk\",\"name\":\"com.quvan.game\",\"className\":\"\","
              "\"extra\":\"{\\u0022venueID\\u0022:1,\\u0022name\\u0022:\\u0022\\u4E2D\\u0022}\"},"
              "\"id\":0,\"uuid\":\"1a2b\",\"timeout\":10,\"function\":\"module/openLibrary\"}}");
}

TEST(HmdMessageCodecTest, WritesCloseRequest)
{
    const RPCRequest request = HmdRequestBuilder::Close(
        QStringLiteral("ff"), CloseLibrary{QStringLiteral("apk"), QStringLiteral("com.quvan.game")});
    EXPECT_EQ(HmdMessageCodec::Encode(request),
              "{\"request\":{\"params\":{\"type\":\"apk\",\"name\":\"com.quvan.game\"},"
              "\"id\":0,\"uuid\":\"ff\",\"timeout\":10,\"function\":\"module/closeLibrary\"}}");
}

TEST(HmdMessageCodecTest, WritesAcknowledgementWithoutNullMembers)
{
    EXPECT_EQ(HmdMessageCodec::Encode(HmdMessageCodec::MakeAcknowledgement(QStringLiteral("5e"))),
              "{\"response\":{\"uuid\":\"5e\",\"code\":0}}");
    // A missing uuid leaves the member out instead of writing null.
    EXPECT_EQ(HmdMessageCodec::Encode(HmdMessageCodec::MakeAcknowledgement(std::nullopt)),
              "{\"response\":{\"code\":0}}");
}

TEST(HmdMessageCodecTest, WritesResponseDetailInOrder)
{
    RPCResponseBase body;
    body.uuid = QStringLiteral("a");
    body.code = 3;
    body.message = QStringLiteral("busy");
    body.data = ResponseData{7, QStringLiteral("x<y")};
    EXPECT_EQ(HmdMessageCodec::Encode(RPCResponse{body}),
              "{\"response\":{\"uuid\":\"a\",\"code\":3,\"message\":\"busy\","
              "\"data\":{\"status\":7,\"message\":\"x\\u003Cy\"}}}");
}

TEST(HmdMessageCodecTest, LeavesOutFunctionOfAnUnregisteredKind)
{
    RPCRequestBase body;
    body.uuid = QStringLiteral("ab");
    // A bare RPCRequestBase has no function name to write, so the member is left out rather than
    // written empty; params is left out too, while id and timeout keep 0 and 10.
    EXPECT_EQ(HmdMessageCodec::Encode(RPCRequest{body}),
              "{\"request\":{\"id\":0,\"uuid\":\"ab\",\"timeout\":10}}");
}

TEST(HmdMessageCodecTest, WritesSeekData)
{
    EXPECT_EQ(HmdMessageCodec::Encode(SeekData{QStringLiteral("Stage 1"), QStringLiteral("A&B")}),
              "{\"stageName\":\"Stage 1\",\"areaName\":\"A\\u0026B\"}");
}

struct UuidCase
{
    const char* token; // the JSON token of "uuid" as a headset sends it
    std::optional<QString> read;
    const char* written; // the token written back, nullptr when left out
};

class HmdUuidTest : public ::testing::TestWithParam<UuidCase>
{
};

TEST_P(HmdUuidTest, ReadsAndWritesBack)
{
    const UuidCase& c = GetParam();
    // The token is spliced raw into the response text, so numbers, booleans and null arrive
    // unquoted.
    const RPCResponse response =
        HmdMessageCodec::DecodeResponse(std::string("{\"response\":{\"uuid\":") + c.token + ",\"code\":0}}");
    ASSERT_TRUE(response.response);
    EXPECT_EQ(response.response->uuid, c.read);
    const std::string expected = c.written
                                     ? std::string("{\"response\":{\"uuid\":") + c.written + ",\"code\":0}}"
                                     : std::string("{\"response\":{\"code\":0}}");
    EXPECT_EQ(HmdMessageCodec::Encode(response), expected);
}

// Every non-null token here is read as text, with booleans read as True and False and 1e20 read as
// 1E+20. On writing, text that is a plain integer within the signed 64-bit range, after trimming
// spaces and dropping a leading + or zeros, becomes a bare number; anything else, including larger
// integers, booleans and floats, stays a string.
INSTANTIATE_TEST_SUITE_P(
    Tokens, HmdUuidTest,
    ::testing::Values(
        UuidCase{"42", QStringLiteral("42"), "42"}, UuidCase{"\"0042\"", QStringLiteral("0042"), "42"},
        UuidCase{"-7", QStringLiteral("-7"), "-7"}, UuidCase{"\" +12 \"", QStringLiteral(" +12 "), "12"},
        UuidCase{"\"-9223372036854775808\"", QStringLiteral("-9223372036854775808"), "-9223372036854775808"},
        UuidCase{"9223372036854775808", QStringLiteral("9223372036854775808"), "\"9223372036854775808\""},
        UuidCase{"18446744073709551615", QStringLiteral("18446744073709551615"), "\"18446744073709551615\""},
        UuidCase{"true", QStringLiteral("True"), "\"True\""},
        UuidCase{"false", QStringLiteral("False"), "\"False\""},
        UuidCase{"1.5", QStringLiteral("1.5"), "\"1.5\""},
        UuidCase{"1e20", QStringLiteral("1E+20"), "\"1E\\u002B20\""},
        UuidCase{"\"18f3a2c4b5d60000\"", QStringLiteral("18f3a2c4b5d60000"), "\"18f3a2c4b5d60000\""},
        UuidCase{"\"12a\"", QStringLiteral("12a"), "\"12a\""},
        UuidCase{"\"+\"", QStringLiteral("+"), "\"\\u002B\""},
        UuidCase{"\"\\u4e2d\"", QStringLiteral("\u4E2D"), "\"\\u4E2D\""},
        UuidCase{"null", std::nullopt, nullptr}));

struct ErrorCase
{
    const char* name;
    const char* text;
    const char* message; // part of the error text, or nullptr when any error will do
};

class HmdDecodeErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(HmdDecodeErrorTest, RejectsMalformedMessages)
{
    // Every malformed text goes to both decoders. Each must throw JsonReadError, and where a
    // message is given, the whole what() text must equal it.
    const ErrorCase& c = GetParam();
    const std::string_view text(c.text);
    // Each text carries both a response and a request part, so each decoder meets the fault in the
    // part it reads.
    const std::function<void()> decoders[] = {[text] { HmdMessageCodec::DecodeResponse(text); },
                                              [text] { HmdMessageCodec::DecodeRequest(text, NoFreshId); }};
    for (const auto& decode : decoders) {
        try {
            decode();
            ADD_FAILURE() << "decoded " << c.text;
        } catch (const JsonReading::JsonReadError& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}

// The deepest value lies depth levels down: two objects, then depth - 2 arrays around the 1, so
// depth must be at least 2. Nested(65) has 63 brackets each way and must fail; Nested(64) must
// pass.
std::string Nested(int depth)
{
    return "{\"response\":{\"code\":0,\"x\":" + std::string(static_cast<size_t>(depth) - 2, '[') + "1" +
           std::string(static_cast<size_t>(depth) - 2, ']') + "}}";
}
const std::string kTooDeep = Nested(65);

// Besides the uuid cases, the rows reject quoted numbers, null in numeric members, trailing
// commas, comments, non-object top levels and bodies, truncation and excess depth.
INSTANTIATE_TEST_SUITE_P(
    Cases, HmdDecodeErrorTest,
    ::testing::Values(
        ErrorCase{"UuidObject", "{\"response\":{\"uuid\":{},\"code\":0},\"request\":{\"uuid\":{}}}",
                  "Unsupported HMD uuid token type: StartObject"},
        ErrorCase{"UuidArray", "{\"response\":{\"uuid\":[1],\"code\":0},\"request\":{\"uuid\":[1]}}",
                  "Unsupported HMD uuid token type: StartArray"},
        ErrorCase{"QuotedNumber", "{\"response\":{\"code\":\"0\"},\"request\":{\"id\":\"0\"}}", nullptr},
        ErrorCase{"Truncated", "{\"response\":{\"code\":0}", nullptr},
        ErrorCase{"TrailingComma", "{\"response\":{\"code\":0,},\"request\":{}}", nullptr},
        ErrorCase{"Comment", "{\"response\":{\"code\":0}/*x*/}", nullptr},
        ErrorCase{"TopLevelArray", "[1]", nullptr}, ErrorCase{"TopLevelNumber", "5", nullptr},
        ErrorCase{"BodyNotObject", "{\"response\":5,\"request\":5}", nullptr},
        ErrorCase{"NullCode", "{\"response\":{\"code\":null},\"request\":{\"timeout\":null}}", nullptr},
        ErrorCase{"TooDeep", kTooDeep.c_str(), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HmdMessageCodecTest, ReadsSixtyFourLevels)
{
    EXPECT_NO_THROW(HmdMessageCodec::DecodeResponse(Nested(64)));
}

TEST(HmdMessageCodecTest, DecodedRequestWithoutUuidKeepsItsFreshIdentifier)
{
    // The absent uuid is filled from the callback, and the unknown member extra is skipped.
    // timeout falls back to 10 when it is not sent.
    const RPCRequest request = HmdMessageCodec::DecodeRequest(
        "{\"request\":{\"function\":\"module/ping\",\"extra\":[1]}}", NoFreshId);
    ASSERT_TRUE(request.request);
    EXPECT_EQ(request.request->uuid, QStringLiteral("fresh"));
    EXPECT_EQ(request.request->function, QStringLiteral("module/ping"));
    EXPECT_EQ(request.request->timeout, 10);
    EXPECT_EQ(HmdMessageCodec::Encode(HmdMessageCodec::MakeAcknowledgement(request.request->uuid)),
              "{\"response\":{\"uuid\":\"fresh\",\"code\":0}}");
}

TEST(HmdMessageCodecTest, DecodesRequestAsItsBaseMembers)
{
    // A decoded request keeps only its base members: the params are read past and left as
    // monostate, whatever they held.
    const RPCRequest request =
        HmdMessageCodec::DecodeRequest("{\"request\":{\"params\":{\"type\":\"apk\"},\"id\":4,\"uuid\":\"9\","
                                       "\"timeout\":3,\"function\":\"f\"}}",
                                       NoFreshId);
    ASSERT_TRUE(request.request);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(request.request->params));
    EXPECT_EQ(request.request->id, 4);
    EXPECT_EQ(request.request->uuid, QStringLiteral("9"));
    EXPECT_EQ(request.request->timeout, 3);

    const RPCRequest nullUuid = HmdMessageCodec::DecodeRequest("{\"request\":{\"uuid\":null}}", NoFreshId);
    ASSERT_TRUE(nullUuid.request);
    EXPECT_FALSE(nullUuid.request->uuid);

    // A null request member reads as absent even though a response is present.
    EXPECT_FALSE(HmdMessageCodec::DecodeRequest("{\"request\":null,\"response\":{}}", NoFreshId).request);
}

TEST(HmdMessageCodecTest, DecodesStateReportKeepingAbsentMembersAbsent)
{
    const HmdRequest<HmdState> report = HmdMessageCodec::DecodeStateReport(
        "{\"clientId\":7,\"request\":{\"uuid\":\"a1\",\"function\":\"module/deviceStatus\",\"params\":"
        "{\"left_controller_battery\":0.5,\"is_charge\":true,\"equipment_sn\":\"SN\\u00311\",\"wifiSignal\":-"
        "61,"
        "\"unknown\":{\"a\":1}}}}");
    EXPECT_EQ(report.clientId, 7);
    ASSERT_TRUE(report.request);
    EXPECT_EQ(report.request->function, QStringLiteral("module/deviceStatus"));
    ASSERT_TRUE(report.request->params);
    const HmdState& state = *report.request->params;
    EXPECT_FALSE(state.headset_battery);
    EXPECT_EQ(state.left_controller_battery, 0.5f);
    EXPECT_EQ(state.is_charge, true);
    EXPECT_EQ(state.equipment_sn, QStringLiteral("SN11"));
    EXPECT_EQ(state.wifiSignal, -61.0f);
    EXPECT_TRUE(state.device_ip.isNull());

    const HmdRequest<HmdState> noParams =
        HmdMessageCodec::DecodeStateReport("{\"request\":{\"function\":\"module/deviceStatus\"}}");
    ASSERT_TRUE(noParams.request);
    EXPECT_FALSE(noParams.request->params);
}

TEST(HmdMessageCodecTest, StateReportRoundTrips)
{
    HmdState state;
    state.headset_battery = 0.75f;
    state.is_charge = false;
    state.equipment_sn = QStringLiteral("PA7L10MGH1");
    state.device_ip = QStringLiteral("192.168.1.20");
    state.audio_volume = 12.0f;
    const HmdRequest<HmdState> report{
        3, HmdRequestData<HmdState>{QStringLiteral("7f"), QStringLiteral("module/deviceStatus"), state}};
    // Only the members that were set are written, in a fixed order, and 12.0 is written as 12.
    // Decoding that text must give back an equal report.
    const std::string text = HmdMessageCodec::Encode(report);
    EXPECT_EQ(text,
              "{\"clientId\":3,\"request\":{\"uuid\":\"7f\",\"function\":\"module/deviceStatus\",\"params\":"
              "{\"headset_battery\":0.75,\"is_charge\":false,\"equipment_sn\":\"PA7L10MGH1\","
              "\"device_ip\":\"192.168.1.20\",\"audio_volume\":12}}}");
    EXPECT_EQ(HmdMessageCodec::DecodeStateReport(text), report);
}

TEST(HmdMessageCodecTest, FramesWithCrLfAndDefusesEmbeddedLineEnds)
{
    // Frame appends CR LF and puts a space after the CR of each CR LF inside the text, so a reader
    // that cuts lines on CR LF cannot split the message.
    EXPECT_EQ(HmdMessageCodec::Frame("{}"), "{}\r\n");
    EXPECT_EQ(HmdMessageCodec::Frame("a\r\nb\r\n"), "a\r \nb\r \n\r\n");
}

} // namespace
