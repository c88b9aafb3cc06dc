#pragma once

#include "viewmodels/ObservableObject.h"

#include <QList>
#include <QPointF>

// One obstacle outline in canvas coordinates, open: the view joins the last
// point to the first.
class MapPolygonViewModel final : public ObservableObject
{
    Q_OBJECT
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
