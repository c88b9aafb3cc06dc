/*
 * Accumulates floor bounds, builds projections that fit bounds or centre the origin on a canvas,
 * inverts them back to world metres, and turns local floor-frame coordinates into world points.
 */
#include "map/MapProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The infinite starting values make the first point set both the minimum and the maximum.
void MapBounds::Add(double x, double z)
{
    MinX = std::min(MinX, x);
    MaxX = std::max(MaxX, x);
    MinZ = std::min(MinZ, z);
    MaxZ = std::max(MaxZ, z);
}

void MapBounds::Add(const QList<MapPoint2>& points)
{
    for (const MapPoint2& p : points) {
        Add(p.X, p.Z);
    }
}

MapProjection::MapProjection(double scale, double offsetX, double offsetZ, double canvasHeight)
    : m_scale(scale), m_offsetX(offsetX), m_offsetZ(offsetZ), m_canvasHeight(canvasHeight)
{
}

MapProjection MapProjection::Fit(const MapBounds& bounds, QSizeF canvas)
{
    if (bounds.IsEmpty()) {
        // Empty bounds fall back to a 1 cm span centred on the origin.
        return AroundOrigin(kMinSpan / 2, kMinSpan / 2, canvas);
    }
    // The smaller axis scale lets both spans fit. For example, an 800x400 canvas and bounds X
    // 0..10, Z 0..4 give scales 80 and 100, so the scale is 80, OffsetX is 0 and OffsetZ is 0.5: Z
    // spans y 40..360.
    const double scaleX = canvas.width() / std::max(kMinSpan, bounds.MaxX - bounds.MinX);
    const double scaleZ = canvas.height() / std::max(kMinSpan, bounds.MaxZ - bounds.MinZ);
    const double scale = std::min(scaleX, scaleZ);
    return {scale, (canvas.width() / scale) * 0.5 - (bounds.MaxX + bounds.MinX) * 0.5,
            (canvas.height() / scale) * 0.5 - (bounds.MaxZ + bounds.MinZ) * 0.5, canvas.height()};
}

MapProjection MapProjection::AroundOrigin(double halfSpanX, double halfSpanZ, QSizeF canvas)
{
    const double scale = std::min(canvas.width() / std::max(kMinSpan, 2 * halfSpanX),
                                  canvas.height() / std::max(kMinSpan, 2 * halfSpanZ));
    return {scale, (canvas.width() / scale) * 0.5, (canvas.height() / scale) * 0.5, canvas.height()};
}

QPointF MapProjection::ToWorld(QPointF canvas) const
{
    // Inverts ToCanvas: divides by the scale and flips y against the canvas height.
    return {canvas.x() / m_scale - m_offsetX, (m_canvasHeight - canvas.y()) / m_scale - m_offsetZ};
}

QPointF FloorFrame::ToWorld(double t, double u) const
{
    // Degrees become radians for the counter-clockwise rotation of (t, u).
    const double r = RotationDegrees * std::numbers::pi / 180.0;
    const double cosR = std::cos(r);
    const double sinR = std::sin(r);
    return {OriginX + t * cosR - u * sinR, OriginZ + t * sinR + u * cosR};
}
