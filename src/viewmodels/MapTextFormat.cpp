/*
 * Formats map numbers by rounding to tenths first, so every text follows from RoundToTenths.
 */
#include "viewmodels/MapTextFormat.h"

#include <cmath>

double MapTextFormat::RoundToTenths(double value)
{
    // Adding 0.0 turns a rounded -0 into +0.
    return std::round(value * 10.0) / 10.0 + 0.0;
}

QString MapTextFormat::OneDecimal(double value)
{
    return QString::number(RoundToTenths(value), 'f', 1);
}

QString MapTextFormat::UpToOneDecimal(double value)
{
    QString text = OneDecimal(value);
    // A text like "10.0" loses its last two characters to give "10"; "-0.0" cannot arise, since
    // RoundToTenths returns +0.
    if (text.endsWith(QLatin1String(".0"))) {
        text.chop(2);
    }
    return text;
}

QString MapTextFormat::CoordinateText(float x, float z)
{
    return QStringLiteral("X ") + OneDecimal(x) + QStringLiteral("  Z ") + OneDecimal(z) +
           QStringLiteral("m");
}
