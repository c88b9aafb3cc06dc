#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QVariant>

// The value converters the views share, exposed to QML as one object:
// Converters.BoolToColor(value, "#08D8B6|#D95B5B") and so on. Stateless apart
// from the colour converter's two default colours. None converts back.
class Converters final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static inline const QColor kDefaultTrueColor{0x00, 0x80, 0x00};       // green
    static inline const QColor kDefaultFalseColor{0xFF, 0x00, 0x00};      // red
    static inline const QColor kConnectedColor{0x32, 0xCD, 0x32};         // lime green
    static inline const QColor kDisconnectedColor{0xFF, 0x00, 0x00};      // red
    static inline const QColor kUnknownConnectionColor{0x80, 0x80, 0x80}; // grey

    using QObject::QObject;

    // true -> colour A, false -> colour B of a parameter "A|B"; the defaults
    // without a two-part parameter. Anything but a boolean counts as false.
    Q_INVOKABLE QColor BoolToColor(const QVariant& value, const QVariant& parameter = QVariant()) const;
    // Lime green, red, or grey for anything but a boolean.
    Q_INVOKABLE QColor ConnectionStatusToColor(const QVariant& value) const;
};
