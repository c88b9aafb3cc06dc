/*
 * Checks FloorViewActionCodec. Decode reads a small JSON body into one of three actions: "ack"
 * with an alert id, or "pause" or "resume" with a team id. It returns nullopt for anything else,
 * and whatever Encode writes decodes back to the same action.
 */
#include "protocol/FloorViewActionCodec.h"

#include <gtest/gtest.h>

namespace {

using Kind = FloorViewAction::Kind;

TEST(FloorViewActionCodecTest, ReadsTheThreeActionsAndNothingElse)
{
    // The case "resume" shows the target text is taken as is, without filtering. Rejected cases
    // cover an unknown verb, a target key that does not fit the verb, a target that is not a
    // string or is empty or missing, a root that is not an object, trailing text, a nested value,
    // an empty body, a target one over kMaxTargetChars, and a body over kMaxBodyBytes.
    const struct
    {
        QByteArray body;
        std::optional<FloorViewAction> expected;
    } cases[] = {
        {R"({"do":"ack","alert":"17"})", FloorViewAction{Kind::AcknowledgeAlert, QStringLiteral("17")}},
        {R"({"do":"pause","team":"T-A7"})", FloorViewAction{Kind::PauseTeam, QStringLiteral("T-A7")}},
        {R"({"do":"resume","team":"<img src=x>"})",
         FloorViewAction{Kind::ResumeTeam, QStringLiteral("<img src=x>")}},
        {R"({"do":"close","team":"T-A7"})", std::nullopt},
        {R"({"do":"play","team":"T-A7"})", std::nullopt},
        {R"({"do":"pause","alert":"1"})", std::nullopt},
        {R"({"do":"ack","alert":17})", std::nullopt},
        {R"({"do":"ack","alert":""})", std::nullopt},
        {R"({"do":"ack"})", std::nullopt},
        {R"(["ack"])", std::nullopt},
        {R"({"do":"ack","alert":"1"} trailing)", std::nullopt},
        {R"({"do":{"x":{"y":1}},"alert":"1"})", std::nullopt},
        {"", std::nullopt},
        {"{\"do\":\"pause\",\"team\":\"" + QByteArray(FloorViewActionCodec::kMaxTargetChars + 1, 'a') + "\"}",
         std::nullopt},
        {"{\"do\":\"ack\",\"alert\":\"1\",\"pad\":\"" + QByteArray(FloorViewActionCodec::kMaxBodyBytes, ' ') +
             "\"}",
         std::nullopt},
    };
    for (const auto& c : cases) {
        // Only the first 80 bytes of a body are printed, so the padded oversize cases do not flood
        // the output.
        EXPECT_EQ(FloorViewActionCodec::Decode(c.body), c.expected) << c.body.left(80).constData();
    }
}

TEST(FloorViewActionCodecTest, WhatIsWrittenReadsBackTheSame)
{
    for (const FloorViewAction& action : {FloorViewAction{Kind::AcknowledgeAlert, QStringLiteral("3")},
                                          FloorViewAction{Kind::PauseTeam, QStringLiteral("队伍 \"1\"")},
                                          FloorViewAction{Kind::ResumeTeam, QStringLiteral("T-1")}}) {
        // The team id with quotes and non-ASCII letters shows that Encode escapes what Decode must
        // restore.
        EXPECT_EQ(FloorViewActionCodec::Decode(FloorViewActionCodec::Encode(action)), action);
    }
}

} // namespace
