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

} // namespace MapTextFormat
