/*
 * Turns QML values into colours. BoolToColor picks one of two colours, taken from an "A|B"
 * parameter when it has exactly two parts and from the class defaults otherwise.
 * ConnectionStatusToColor picks one of three fixed colours. Both look at the value's real type and
 * do not coerce it.
 */
#include "viewmodels/Converters.h"

#include <QStringList>
#include <optional>

namespace {

bool IsBool(const QVariant& value)
{
    return value.metaType().id() == QMetaType::Bool;
}

// A "A|B" parameter counts only with exactly two parts; split at every bar.
std::optional<QStringList> TwoParts(const QVariant& parameter)
{
    if (parameter.metaType().id() != QMetaType::QString) {
        return std::nullopt;
    }
    // A string with no bar or with more than one bar splits into one part or three or more, so the
    // caller falls back to the default colours.
    QStringList parts = parameter.toString().split(QLatin1Char('|'));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    return parts;
}

} // namespace

QColor Converters::BoolToColor(const QVariant& value, const QVariant& parameter) const
{
    // Only a genuine bool counts, so the string "true" or the number 1 selects the false colour.
    const bool isTrue = IsBool(value) && value.toBool();
    if (const auto parts = TwoParts(parameter)) {
        return QColor::fromString(isTrue ? parts->at(0) : parts->at(1));
    }
    return isTrue ? kDefaultTrueColor : kDefaultFalseColor;
}

QColor Converters::ConnectionStatusToColor(const QVariant& value) const
{
    if (!IsBool(value)) {
        return kUnknownConnectionColor;
    }
    return value.toBool() ? kConnectedColor : kDisconnectedColor;
}
