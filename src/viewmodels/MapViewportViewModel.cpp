/*
 * Turns wheel and drag input into viewport changes, emitting ViewportChanged only when ZoomAt
 * reports a change or a drag moves.
 */
#include "viewmodels/MapViewportViewModel.h"

#include <QPointF>

void MapViewportViewModel::ZoomBy(double x, double y, double factor)
{
    if (m_viewport.ZoomAt(QPointF(x, y), m_viewport.Zoom() * factor)) {
        Q_EMIT ViewportChanged();
    }
}

void MapViewportViewModel::PanBy(double dx, double dy)
{
    if (dx == 0 && dy == 0) {
        return;
    }
    m_viewport.PanBy(QPointF(dx, dy));
    Q_EMIT ViewportChanged();
}
