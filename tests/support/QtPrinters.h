#pragma once

#include <QString>
#include <QVariant>
#include <ostream>

// Readable failure messages for Qt values in expectations.
inline void PrintTo(const QString& value, std::ostream* os)
{
    *os << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << value.metaType().name() << '(' << value.toString().toStdString() << ')';
}
