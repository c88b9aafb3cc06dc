#pragma once

#include <QString>

// Number texts of the live map. Halves round away from zero (3.25 -> 3.3),
// and a value that rounds to zero never shows a minus sign.
namespace MapTextFormat {

// The value OneDecimal shows: two values with the same tenths have the same
// text, so a caller can tell a changed text without making it.
double RoundToTenths(double value);
// Exactly one decimal: 2 -> "2.0", -1.25 -> "-1.3".
QString OneDecimal(double value);
// At most one decimal, no trailing zero: 10 -> "10", 3.25 -> "3.3".
QString UpToOneDecimal(double value);
// A player's coordinates: "X 1.5  Z -2.0m", one decimal each, two spaces
// before Z; a position that is not a number shows as "nan" or "inf".
QString CoordinateText(float x, float z);

} // namespace MapTextFormat
