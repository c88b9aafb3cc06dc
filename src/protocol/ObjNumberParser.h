#pragma once

#include <cstdint>
#include <string_view>

// Number tokens of OBJ text, read the way the venue tools' exporters have
// always been read (invariant culture):
//  - floats: optional "+"/"-", decimal digits with an optional "." and an
//    optional exponent; "," is skipped as a thousands separator anywhere
//    after the first digit and before the decimal point ("2,5" is 25);
//    "Infinity", "-Infinity" and "NaN" (any letter case) are accepted;
//    values beyond the float range become infinities;
//  - integers: optional "+"/"-" and decimal digits, within 32 bits.
// Tokens arrive without surrounding white space.
namespace ObjNumberParser {
bool TryParseFloat(std::string_view token, float& value);
bool TryParseInt32(std::string_view token, std::int32_t& value);
} // namespace ObjNumberParser
