#pragma once

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// An entry of the console's theme as the views read it, e.g.
// ThemeValue(engine, "teamCard.background"); the engine has the console's
// modules (PrepareQmlEngine). Tests compare what a view shows with it
// instead of keeping a copy of the theme.
inline QVariant ThemeValue(QQmlEngine& engine, const QString& expression)
{
    QQmlComponent component(&engine);
    component.setData(
        (QStringLiteral("import QtQuick\nimport Quvan\nQtObject { readonly property var value: Theme.") +
         expression + QStringLiteral(" }"))
            .toUtf8(),
        QUrl(QStringLiteral("qrc:/tests/theme-value.qml")));
    const std::unique_ptr<QObject> object(component.create());
    return object ? object->property("value") : QVariant();
}

// One side of a theme colour pair "A|B": the first for true, the second for false.
inline QColor ThemePairColour(QQmlEngine& engine, const QString& expression, bool first)
{
    const QStringList parts = ThemeValue(engine, expression).toString().split(QLatin1Char('|'));
    return parts.size() == 2 ? QColor(parts.at(first ? 0 : 1)) : QColor();
}
