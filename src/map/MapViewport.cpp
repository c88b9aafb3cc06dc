#include "map/MapViewport.h"

#include <algorithm>
#include <cmath>
#include <numbers>

bool MapViewport::ZoomAt(QPointF viewPoint, double target)
{
    const double clamped = std::clamp(target, kMinZoom, kMaxZoom);
    if (std::abs(clamped - m_zoom) < 0.0001) {
        return false;
    }
    m_pan = viewPoint - (viewPoint - m_pan) / m_zoom * clamped;
    m_zoom = clamped;
    return true;
}

EdgePointer PointFromEdge(QPointF spot, QSizeF area, double margin)
{
    if (!std::isfinite(spot.x()) || !std::isfinite(spot.y())) {
        return {};
    }
    if (spot.x() >= 0 && spot.y() >= 0 && spot.x() <= area.width() && spot.y() <= area.height()) {
        return {};
    }
    const QPointF centre(area.width() / 2, area.height() / 2);
    const QPointF d = spot - centre;
    // The inset rectangle's half sizes; an area narrower than two margins
    // points from its centre line.
    const double halfW = std::max(0.0, area.width() / 2 - margin);
    const double halfH = std::max(0.0, area.height() / 2 - margin);
    // The largest t in (0, 1] with centre + t * d inside the inset rectangle
    // (along the axes it has an extent on; the other is held to the centre line).
    double t = 1;
    if (halfW > 0 && std::abs(d.x()) > halfW) {
        t = std::min(t, halfW / std::abs(d.x()));
    }
    if (halfH > 0 && std::abs(d.y()) > halfH) {
        t = std::min(t, halfH / std::abs(d.y()));
    }
    const QPointF along = centre + t * d;
    EdgePointer pointer;
    pointer.Inside = false;
    pointer.At = {std::clamp(along.x(), centre.x() - halfW, centre.x() + halfW),
                  std::clamp(along.y(), centre.y() - halfH, centre.y() + halfH)};
    pointer.AngleDegrees = std::atan2(d.y(), d.x()) * 180.0 / std::numbers::pi;
    return pointer;
}
