#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/ObservableObject.h"

#include <QList>
#include <QPointF>

// One obstacle outline in canvas coordinates, open: the view joins the last
// point to the first.
// Not final: Qt 6.4 registers a default-constructible QML type by deriving from it.
class MapPolygonViewModel : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(QList<QPointF> Points READ Points WRITE SetPoints NOTIFY PointsChanged)
public:
    using ObservableObject::ObservableObject;

    QList<QPointF> Points() const { return m_points; }
    void SetPoints(const QList<QPointF>& value)
    {
        SET_PROPERTY(m_points, value, &MapPolygonViewModel::PointsChanged);
    }

Q_SIGNALS:
    void PointsChanged();

private:
    QList<QPointF> m_points;
};
