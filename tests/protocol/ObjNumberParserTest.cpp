/*
 * Checks ObjNumberParser's two token readers against tables and a random comparison. TryParseFloat
 * accepts an optional sign, digits with commas skipped as thousands separators before any decimal
 * point, an optional fraction and exponent, and spelled-out Infinity or NaN in any case. Its
 * rounding must match std::from_chars exactly. TryParseInt32 accepts only signed decimal digits
 * within the 32-bit range. Each table row pairs a token with whether it must parse and, if so, the
 * value expected.
 */
#include "protocol/ObjNumberParser.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// One float table row; value is only compared when parses is true, so rejected rows just carry 0.
struct FloatCase
{
    const char* token;
    bool parses;
    float value;
};

// Overflow and underflow still parse, as plus or minus infinity and as zero. A comma may not lead
// the number or follow the decimal point, and only the full word Infinity is accepted, as the
// "inf" row shows.
const FloatCase kFloatCases[] = {
    {"0", true, 0.0f},
    {"1.5", true, 1.5f},
    {"-2.25", true, -2.25f},
    {"+3", true, 3.0f},
    {".5", true, 0.5f},
    {"5.", true, 5.0f},
    {"1e3", true, 1000.0f},
    {"1E+2", true, 100.0f},
    {"2.5e-1", true, 0.25f},
    {"0,5", true, 5.0f}, // thousands separator, not a decimal comma
    {"2,5", true, 25.0f},
    {"1,000.5", true, 1000.5f},
    {"1,,2", true, 12.0f},
    {"-1,5", true, -15.0f},
    {"0.1", true, 0.1f},
    {"123456789", true, 123456789.0f},
    {"1e39", true, std::numeric_limits<float>::infinity()},
    {"-1e39", true, -std::numeric_limits<float>::infinity()},
    {"1e-50", true, 0.0f},
    {"1e400", true, std::numeric_limits<float>::infinity()},
    {"Infinity", true, std::numeric_limits<float>::infinity()},
    {"-infinity", true, -std::numeric_limits<float>::infinity()},
    {"+INFINITY", true, std::numeric_limits<float>::infinity()},
    {",5", false, 0},
    {"1.2,3", false, 0},
    {"1.2.3", false, 0},
    {"", false, 0},
    {"+", false, 0},
    {"-", false, 0},
    {".", false, 0},
    {"e5", false, 0},
    {"1e", false, 0},
    {"1e+", false, 0},
    {"abc", false, 0},
    {"1a", false, 0},
    {"0x10", false, 0},
    {"inf", false, 0},
    {"1 2", false, 0},
    {"--1", false, 0},
    {"1-", false, 0},
};

TEST(ObjNumberParserTest, FloatsFollowTheInvariantGrammar)
{
    for (const FloatCase& c : kFloatCases) {
        float value = -123;
        const bool parsed = ObjNumberParser::TryParseFloat(c.token, value);
        EXPECT_EQ(parsed, c.parses) << "token '" << c.token << "'";
        // Values are compared only when both sides agree the token parsed, so a wrong accept or
        // reject is reported once, by the check above.
        if (parsed && c.parses) {
            EXPECT_EQ(value, c.value) << "token '" << c.token << "'";
        }
    }
}

TEST(ObjNumberParserTest, NaNInAnyCaseAndSign)
{
    for (const char* token : {"NaN", "nan", "+NaN", "-nan"}) {
        float value = 0;
        ASSERT_TRUE(ObjNumberParser::TryParseFloat(token, value)) << token;
        EXPECT_TRUE(std::isnan(value)) << token;
    }
}

TEST(ObjNumberParserTest, LongNumberWithSeparatorsParses)
{
    // Builds "1" and 150 ",0" groups, a mantissa near 1e150 far past float's maximum. Getting 100
    // shows the parser does not saturate to infinity before the e-148 exponent is applied.
    std::string token = "1";
    for (int i = 0; i < 150; ++i) {
        token += ",0";
    }
    token += ".5e-148"; // 1e150 * 1e-148
    float value = 0;
    ASSERT_TRUE(ObjNumberParser::TryParseFloat(token, value));
    EXPECT_FLOAT_EQ(value, 100.0f);
}

TEST(ObjNumberParserTest, DecimalsRoundExactlyAsTheStandardParser)
{
    // Random decimals of every length and scale, against std::from_chars,
    // bit for bit (the short ones take a faster exact path).
    std::mt19937 random(31337u);
    std::uniform_int_distribution<int> digitCount(1, 12);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(-14, 14);
    std::uniform_int_distribution<int> coin(0, 3);
    // The fixed seed makes every run test the same 200000 strings. A quarter get a minus sign and
    // a quarter an exponent. The integral part has 0 to 11 digits, and when it is empty a point
    // and fraction are forced, so the text is never bare; "-.07" is a typical result.
    for (int i = 0; i < 200000; ++i) {
        std::string text = coin(random) == 0 ? "-" : "";
        const int integral = digitCount(random) - 1;
        for (int d = 0; d < integral; ++d) {
            text += static_cast<char>('0' + digit(random));
        }
        if (integral == 0 || coin(random) != 0) {
            text += '.';
            const int fraction = digitCount(random);
            for (int d = 0; d < fraction; ++d) {
                text += static_cast<char>('0' + digit(random));
            }
        }
        if (coin(random) == 0) {
            text += 'e';
            text += std::to_string(exponent(random));
        }
        float expected = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(result.ec, std::errc()) << text;
        float value = 0;
        ASSERT_TRUE(ObjNumberParser::TryParseFloat(text, value)) << text;
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        // Bit patterns are compared rather than float values, because -0.0 and 0.0 compare equal
        // as floats but must still be told apart.
        std::memcpy(&a, &value, sizeof a);
        std::memcpy(&b, &expected, sizeof b);
        ASSERT_EQ(a, b) << text;
    }
}

struct IntCase
{
    const char* token;
    bool parses;
    std::int32_t value;
};

// Leading zeros are accepted, and the range ends exactly at INT32_MIN and INT32_MAX. One past
// either end is refused rather than wrapped.
const IntCase kIntCases[] = {
    {"1", true, 1},
    {"+7", true, 7},
    {"-3", true, -3},
    {"007", true, 7},
    {"2147483647", true, 2147483647},
    {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"99999999999999999999", false, 0},
    {"", false, 0},
    {"-", false, 0},
    {"1.0", false, 0},
    {"1e2", false, 0},
    {"1,000", false, 0},
    {"x", false, 0},
};

TEST(ObjNumberParserTest, IntegersAreDecimal32Bit)
{
    for (const IntCase& c : kIntCases) {
        std::int32_t value = -123;
        const bool parsed = ObjNumberParser::TryParseInt32(c.token, value);
        EXPECT_EQ(parsed, c.parses) << "token '" << c.token << "'";
        if (parsed && c.parses) {
            EXPECT_EQ(value, c.value) << "token '" << c.token << "'";
        }
    }
}

} // namespace
