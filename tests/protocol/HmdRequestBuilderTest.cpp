/*
 * Checks that HmdRequestBuilder::Open and Close fill every member of a request: the given params,
 * id 0, the caller's uuid, timeout 10, and the function name headsets know the kind by. Each kind
 * is one BuildCase row, and both parameterised tests run its build callback. A last test fixes the
 * wire name by which state reports are recognised.
 */
#include "protocol/HmdRequestBuilder.h"

#include "protocol/HmdMessageCodec.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct BuildCase
{
    const char* name;
    std::function<RPCRequest(const QString& uuid)> build;
    // The expected params are compared as a whole variant, so both the held kind and its fields
    // must match.
    decltype(RPCRequestBase::params) params;
    const char* function; // the wire name headsets know the kind by
};

class HmdRequestBuilderTest : public testing::TestWithParam<BuildCase>
{
};

TEST_P(HmdRequestBuilderTest, FillsEveryMemberOfTheKind)
{
    const BuildCase& c = GetParam();
    const RPCRequest request = c.build(QStringLiteral("5a"));
    ASSERT_TRUE(request.request);
    const RPCRequestBase& body = *request.request;
    EXPECT_EQ(body.params, c.params);
    EXPECT_EQ(body.id, 0);
    EXPECT_EQ(body.uuid, QStringLiteral("5a"));
    EXPECT_EQ(body.timeout, 10);
    EXPECT_EQ(body.function, QString::fromLatin1(c.function));
}

TEST_P(HmdRequestBuilderTest, CarriesTheIdentifierItIsGiven)
{
    const BuildCase& c = GetParam();
    // Two different identifiers show that the uuid is taken from the argument on each call.
    EXPECT_EQ(c.build(QStringLiteral("1")).request->uuid, QStringLiteral("1"));
    EXPECT_EQ(c.build(QStringLiteral("ff0")).request->uuid, QStringLiteral("ff0"));
}

// The extra member holds JSON text of its own and is passed through unchanged as a string.
const OpenLibrary kOpen{QStringLiteral("apk"), QStringLiteral("com.quvan.game"), QStringLiteral(""),
                        QStringLiteral("{\"roomID\":\"7\"}")};
const CloseLibrary kClose{QStringLiteral("apk"), QStringLiteral("com.quvan.game")};

INSTANTIATE_TEST_SUITE_P(
    Kinds, HmdRequestBuilderTest,
    testing::Values(BuildCase{"Open",
                              [](const QString& uuid) { return HmdRequestBuilder::Open(uuid, kOpen); }, kOpen,
                              "module/openLibrary"},
                    BuildCase{"Close",
                              [](const QString& uuid) { return HmdRequestBuilder::Close(uuid, kClose); },
                              kClose, "module/closeLibrary"}),
    [](const testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

TEST(HmdRequestBuilderTest, StateReportsAreRecognisedByTheirWireName)
{
    EXPECT_STREQ(HmdMessageCodec::kDeviceStatusFunction, "module/deviceStatus");
}

} // namespace
