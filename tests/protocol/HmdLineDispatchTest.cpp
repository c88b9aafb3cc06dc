/*
 * Tables of single headset lines and what HmdLineDispatch::Dispatch makes of each one. An
 * HmdLineAction can carry an acknowledgement to send back, a decoded state report, the answer text
 * to log, the decoded answer to pair with its request, and an error. The test flattens all of
 * these into strings, so one row states every outcome. The identifier callback returns "fresh", so
 * a request without a uuid is acknowledged under that name.
 */
#include "protocol/HmdLineDispatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What one line asks the server to do, in a form a table can hold.
struct Expected
{
    std::string acknowledgement; // encoded; empty: none
    std::string stateSerial;     // "equipment_sn" of the state report; "-": none
    std::string answerText;      // empty: no answer line to log
    std::string answerUuid;      // empty: no answer to pair
    std::string errorStartsWith; // empty: no error
};

struct DispatchCase
{
    const char* name;
    std::string line;
    Expected expected;
};

class HmdLineDispatchTest : public testing::TestWithParam<DispatchCase>
{
};

TEST_P(HmdLineDispatchTest, TellsTheServerWhatToDo)
{
    const DispatchCase& c = GetParam();
    const HmdLineAction action =
        HmdLineDispatch::Dispatch(QByteArrayView(c.line.data(), static_cast<qsizetype>(c.line.size())),
                                  [] { return QStringLiteral("fresh"); });
    const Expected& e = c.expected;
    // The acknowledgement is compared in encoded form, so its member order and escaping are
    // checked as well.
    EXPECT_EQ(action.acknowledgement ? HmdMessageCodec::Encode(*action.acknowledgement) : std::string(),
              e.acknowledgement);
    EXPECT_EQ(action.stateReport ? action.stateReport->equipment_sn.toStdString() : std::string("-"),
              e.stateSerial);
    EXPECT_EQ(action.answerText ? action.answerText->toStdString() : std::string(), e.answerText);
    // An answer whose response carries no uuid counts here the same as no answer.
    EXPECT_EQ(action.answer && action.answer->response->uuid ? action.answer->response->uuid->toStdString()
                                                             : std::string(),
              e.answerUuid);
    if (e.errorStartsWith.empty()) {
        // The streamed message is built only when the expectation fails, so the error is
        // dereferenced only when one is present.
        EXPECT_FALSE(action.error) << action.error->toStdString();
    } else {
        ASSERT_TRUE(action.error);
        // Only the start of the error text is fixed.
        EXPECT_TRUE(action.error->startsWith(QString::fromStdString(e.errorStartsWith)))
            << action.error->toStdString();
    }
}

// A full state report: it must be acknowledged under its own uuid "s1" and yield serial SN1.
const std::string kReport =
    R"({"clientId":9,"request":{"uuid":"s1","function":"module/deviceStatus","params":{"equipment_sn":"SN1"}}})";
const std::string kAnswer = R"({"response":{"uuid":"c0ffee","code":7}})";

// A request is acknowledged with code 0 even when its params fail to read afterwards. Only the
// exact name module/deviceStatus yields a state report. A request wins when a response is also
// present. An answer that cannot be decoded is still logged. Bytes that are not UTF-8 are
// replaced, both in the logged text and in the uuid. null, or null members, ask nothing, while
// non-objects and broken JSON fail.
INSTANTIATE_TEST_SUITE_P(
    Lines, HmdLineDispatchTest,
    testing::Values(
        DispatchCase{"StateReport", kReport, {R"({"response":{"uuid":"s1","code":0}})", "SN1", "", "", ""}},
        DispatchCase{"StateReportWithoutParams",
                     R"({"request":{"uuid":"s2","function":"module/deviceStatus"}})",
                     {R"({"response":{"uuid":"s2","code":0}})", "-", "", "", ""}},
        DispatchCase{
            "OtherFunctionOnlyAnswered",
            R"({"request":{"uuid":"s3","function":"module/deviceStatusX","params":{"equipment_sn":"NO"}}})",
            {R"({"response":{"uuid":"s3","code":0}})", "-", "", "", ""}},
        DispatchCase{"RequestWithoutUuidGetsAFreshOne",
                     R"({"request":{"function":"module/ping"}})",
                     {R"({"response":{"uuid":"fresh","code":0}})", "-", "", "", ""}},
        DispatchCase{"StateReportWithBadParamsIsAnsweredThenFails",
                     R"({"request":{"uuid":"s4","function":"module/deviceStatus","params":{"is_charge":1}}})",
                     {R"({"response":{"uuid":"s4","code":0}})", "-", "", "", "The JSON value of"}},
        DispatchCase{"RequestWinsOverAnswer",
                     R"({"response":{"uuid":"r"},"request":{"uuid":"q"}})",
                     {R"({"response":{"uuid":"q","code":0}})", "-", "", "", ""}},
        DispatchCase{"Answer", kAnswer, {"", "-", kAnswer, "c0ffee", ""}},
        DispatchCase{"AnswerThatCannotBeReadIsStillLogged",
                     R"({"response":{"uuid":"a","code":"7"}})",
                     {"", "-", R"({"response":{"uuid":"a","code":"7"}})", "", "The JSON value of"}},
        DispatchCase{"BytesThatAreNotUtf8AreReplaced",
                     "{\"response\":{\"uuid\":\"x\xFF\"}}",
                     {"", "-", "{\"response\":{\"uuid\":\"x\xEF\xBF\xBD\"}}", "x\xEF\xBF\xBD", ""}},
        DispatchCase{"NullAsksNothing", "null", {"", "-", "", "", ""}},
        DispatchCase{"NeitherRequestNorAnswerAsksNothing",
                     R"({"request":null,"response":null,"other":1})",
                     {"", "-", "", "", ""}},
        DispatchCase{"NotJson", "{oops", {"", "-", "", "", "["}},
        DispatchCase{"NotAnObject", "[1]", {"", "-", "", "", "The JSON value of"}},
        DispatchCase{"UuidThatIsAnObject",
                     R"({"request":{"uuid":{}}})",
                     {"", "-", "", "", "Unsupported HMD uuid token type: StartObject"}}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

} // namespace
