/*
 * Parses OBJ number tokens into floats and 32-bit integers. TryParseFloat first tries a short
 * plain decimal. Failing that, it validates the token while collecting a mantissa for an exact
 * one-operation path. Only otherwise does it hand std::from_chars a cleaned copy without a leading
 * '+' or thousands commas; results beyond float range fall back to double and finally to infinity
 * or zero. Tokens without digits may still be the words Infinity or NaN.
 */
#include "protocol/ObjNumberParser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace ObjNumberParser {

namespace {

// Size of the cleaned copy; longer tokens that need cleaning are rebuilt in a string.
constexpr std::size_t kMaxCleanLength = 128;
// Below this bound, one more decimal digit still fits in 64 bits.
constexpr std::uint64_t kMaxFastMantissa = 100'000'000'000'000'000ull; // room for one more digit
// Every integer up to 2^24 is exact in a float.
constexpr std::uint64_t kMaxExactFloatInteger = std::uint64_t{1} << 24;
constexpr int kMaxExactPowerOfTen = 10; // 10^10 = 2^10 * 5^10, and 5^10 < 2^24
// Caps the parsed exponent so that accumulating it cannot overflow int. The capped value only
// decides whether the exact path applies.
constexpr int kExponentClamp = 100'000;
constexpr std::array<float, 11> kPowersOfTen = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// Accepts "Infinity" and "NaN", each with an optional sign and in any letter case. Shorter forms
// such as "inf" are refused.
bool TryParseSymbol(std::string_view token, float& value)
{
    constexpr std::string_view infinity = "Infinity";
    constexpr std::string_view nan = "NaN";
    if (EqualsIgnoreCase(token, infinity) ||
        (token.size() > 1 && token[0] == '+' && EqualsIgnoreCase(token.substr(1), infinity))) {
        value = std::numeric_limits<float>::infinity();
        return true;
    }
    if (token.size() > 1 && token[0] == '-' && EqualsIgnoreCase(token.substr(1), infinity)) {
        value = -std::numeric_limits<float>::infinity();
        return true;
    }
    if (EqualsIgnoreCase(token, nan) || (token.size() > 1 && (token[0] == '+' || token[0] == '-') &&
                                         EqualsIgnoreCase(token.substr(1), nan))) {
        value = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    return false;
}

// Sign of the decimal magnitude of a well-formed number that over- or
// underflowed: positive means too large, otherwise too small.
bool IsOverflow(std::string_view clean)
{
    long long magnitude = 0;
    bool seenNonZero = false;
    bool afterDot = false;
    std::size_t i = 0;
    if (i < clean.size() && clean[i] == '-') {
        ++i;
    }
    // Afterwards magnitude is the decimal place of the leading non-zero digit: integral digits
    // from that digit on count up, and zeros right after the dot count down. Example: "0.001e40"
    // gives −2 + 40 = 38, overflow; "5e-50" gives 1 − 50 = −49, underflow.
    for (; i < clean.size() && clean[i] != 'e' && clean[i] != 'E'; ++i) {
        const char c = clean[i];
        if (c == '.') {
            afterDot = true;
            continue;
        }
        if (!seenNonZero) {
            if (c != '0') {
                seenNonZero = true;
                if (!afterDot) {
                    ++magnitude;
                }
            } else if (afterDot) {
                --magnitude;
            }
        } else if (!afterDot) {
            ++magnitude;
        }
    }
    long long exponent = 0;
    if (i < clean.size()) {
        ++i;
        bool negative = false;
        if (i < clean.size() && (clean[i] == '+' || clean[i] == '-')) {
            negative = clean[i] == '-';
            ++i;
        }
        for (; i < clean.size(); ++i) {
            // Exponent digits stop accumulating past a billion, so the sum cannot overflow.
            if (exponent < 1'000'000'000) {
                exponent = exponent * 10 + (clean[i] - '0');
            }
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    return magnitude + exponent > 0;
}

} // namespace

namespace {

// The shape exporters write almost always: [-]digits[.digits], short enough
// for the exact fast path. Anything else goes the general way.
bool TryParseSimpleDecimal(std::string_view token, float& value)
{
    std::size_t i = 0;
    const std::size_t n = token.size();
    const bool negative = n > 0 && token[0] == '-';
    i += negative ? 1 : 0;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    bool dot = false;
    for (; i < n; ++i) {
        const char c = token[i];
        if (IsDigit(c)) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            ++digits;
            fractionDigits += dot ? 1 : 0;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    // A leading '+', an exponent or a comma has already failed above. These limits make both
    // operands exact, so the single division rounds correctly. Example: "-12.5" gives 125 / 10 =
    // 12.5, which is then negated.
    if (digits == 0 || digits > 9 || mantissa > kMaxExactFloatInteger ||
        fractionDigits > kMaxExactPowerOfTen) {
        return false;
    }
    const float magnitude =
        static_cast<float>(mantissa) / kPowersOfTen[static_cast<std::size_t>(fractionDigits)];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

bool TryParseFloat(std::string_view token, float& value)
{
    if (TryParseSimpleDecimal(token, value)) {
        return true;
    }
    // Validate and copy into a buffer without "+" and thousands separators,
    // which std::from_chars does not take.
    std::array<char, kMaxCleanLength> buffer{};
    std::size_t length = 0;
    bool copyNeeded = false;
    std::size_t i = 0;
    const std::size_t n = token.size();
    // Counts the length even past the buffer, so an overlong copy is detected below without
    // writing out of bounds.
    const auto put = [&](char c) {
        if (length < buffer.size()) {
            buffer[length] = c;
        }
        ++length;
    };
    if (i < n && (token[i] == '+' || token[i] == '-')) {
        if (token[i] == '-') {
            put('-');
        } else {
            copyNeeded = true;
        }
        ++i;
    }
    bool digits = false;
    bool integralDigits = false;
    bool dot = false;
    // Mantissa and decimal exponent for the exact fast path below.
    std::uint64_t mantissa = 0;
    bool mantissaExact = true;
    int fractionDigits = 0;
    for (; i < n; ++i) {
        const char c = token[i];
        if (IsDigit(c)) {
            digits = true;
            integralDigits = integralDigits || !dot;
            // Past this bound, further digits still go into the copy but no longer into the
            // mantissa or the fraction count.
            if (mantissa > kMaxFastMantissa) {
                mantissaExact = false;
            } else {
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
                fractionDigits += dot ? 1 : 0;
            }
            put(c);
        } else if (c == '.' && !dot) {
            dot = true;
            put(c);
        } else if (c == ',' && integralDigits && !dot) {
            copyNeeded = true;
        } else {
            break;
        }
    }
    // With no digit at all, the token can only be one of the symbol words.
    if (!digits) {
        return TryParseSymbol(token, value);
    }
    int exponent = 0;
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (token[j] == '+' || token[j] == '-')) {
            ++j;
        }
        // An 'e' with no digits after it is not consumed, so the end check below sends the token
        // to the symbol words, which refuse "1e".
        if (j < n && IsDigit(token[j])) {
            put('e');
            // The copy gets the exponent sign only when it is negative; a '+' is dropped.
            const bool negativeExponent = token[i + 1] == '-';
            if (negativeExponent) {
                put('-');
            }
            for (; j < n && IsDigit(token[j]); ++j) {
                put(token[j]);
                exponent = std::min(exponent * 10 + (token[j] - '0'), kExponentClamp);
            }
            exponent = negativeExponent ? -exponent : exponent;
            i = j;
        }
    }
    // Characters left over after the number mean the token can only be a symbol word.
    if (i != n) {
        return TryParseSymbol(token, value);
    }

    // Exact fast path: a mantissa and a power of ten that are both exact in
    // single precision give the correctly rounded value in one operation.
    const int scale = exponent - fractionDigits;
    if (mantissaExact && mantissa <= kMaxExactFloatInteger && scale >= -kMaxExactPowerOfTen &&
        scale <= kMaxExactPowerOfTen) {
        const auto m = static_cast<float>(mantissa);
        const float magnitude = scale >= 0 ? m * kPowersOfTen[static_cast<std::size_t>(scale)]
                                           : m / kPowersOfTen[static_cast<std::size_t>(-scale)];
        value = token[0] == '-' ? -magnitude : magnitude;
        return true;
    }

    std::string_view clean;
    std::string longClean;
    // Without a '+' or a comma, the token itself is already in the form std::from_chars accepts.
    if (!copyNeeded) {
        clean = token;
    } else if (length <= buffer.size()) {
        clean = std::string_view(buffer.data(), length);
    } else {
        // Rare: a very long number with separators; rebuild it without limit.
        for (char c : token) {
            if (c != ',' && !(c == '+' && longClean.empty())) {
                longClean.push_back(c);
            }
        }
        clean = longClean;
    }

    float parsed = 0;
    const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), parsed);
    if (result.ec == std::errc() && result.ptr == clean.data() + clean.size()) {
        value = parsed;
        return true;
    }
    // Any failure other than a range error means the number is malformed.
    if (result.ec != std::errc::result_out_of_range) {
        return false;
    }
    // A value outside float range but inside double range is read as a double and narrowed by the
    // cast.
    double wide = 0;
    const auto wideResult = std::from_chars(clean.data(), clean.data() + clean.size(), wide);
    if (wideResult.ec == std::errc() && wideResult.ptr == clean.data() + clean.size()) {
        value = static_cast<float>(wide);
        return true;
    }
    // Beyond double range as well: IsOverflow chooses between infinity and zero, and the sign is
    // kept.
    const bool negative = clean.front() == '-';
    const float magnitude = IsOverflow(clean) ? std::numeric_limits<float>::infinity() : 0.0f;
    value = negative ? -magnitude : magnitude;
    return true;
}

bool TryParseInt32(std::string_view token, std::int32_t& value)
{
    // Accepts an optional sign followed by decimal digits only. An empty token or a lone sign
    // fails.
    std::size_t i = 0;
    bool negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        i = 1;
    }
    if (i == token.size()) {
        return false;
    }
    std::int64_t magnitude = 0;
    // The magnitude may reach 2^31 only for a negative number, so "-2147483648" passes and
    // "2147483648" is refused. Stopping as soon as the limit is passed keeps the 64-bit sum from
    // overflowing.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (!IsDigit(c)) {
            return false;
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) {
            return false;
        }
    }
    if (!negative && magnitude == limit) {
        return false;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

} // namespace ObjNumberParser
