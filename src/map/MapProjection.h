#pragma once

#include "models/MapPoint2.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <limits>

// The smallest rectangle on the venue floor (world metres) that holds a set
// of points; empty until the first point.
struct MapBounds
{
    double MinX = std::numeric_limits<double>::infinity();
    double MaxX = -std::numeric_limits<double>::infinity();
    double MinZ = std::numeric_limits<double>::infinity();
    double MaxZ = -std::numeric_limits<double>::infinity();

    bool IsEmpty() const { return !(MinX <= MaxX && MinZ <= MaxZ); }
    void Add(double x, double z);
    void Add(const QList<MapPoint2>& points);
    bool operator==(const MapBounds&) const = default;
};

// World metres on the floor to pixels of the map canvas. x grows to the
// right, y downwards, and world Z points up on the screen:
//
//     x = (X + OffsetX) * Scale        y = Height - Scale * (Z + OffsetZ)
//
// so the whole projection is a uniform scale, a flip of Z and a translation,
// and a drawing made once in world metres is placed by that transform alone.
class MapProjection
{
public:
    // A projection never divides by a span below 1 cm.
    static constexpr double kMinSpan = 0.01;

    MapProjection() = default;
    MapProjection(double scale, double offsetX, double offsetZ, double canvasHeight);

    // The bounds fill the canvas along one axis without margin, centred
    // along the other; the scale is uniform.
    static MapProjection Fit(const MapBounds& bounds, QSizeF canvas);
    // Without a map: the world origin at the canvas centre, at least
    // +-halfSpanX along X and +-halfSpanZ along Z on the canvas.
    static MapProjection AroundOrigin(double halfSpanX, double halfSpanZ, QSizeF canvas);

    QPointF ToCanvas(double x, double z) const
    {
        return {(x + m_offsetX) * m_scale, m_canvasHeight - m_scale * (z + m_offsetZ)};
    }
    QPointF ToCanvas(MapPoint2 p) const { return ToCanvas(p.X, p.Z); }
    // The world point (X as x, Z as y) drawn at a canvas point.
    QPointF ToWorld(QPointF canvas) const;

    double Scale() const { return m_scale; }
    double OffsetX() const { return m_offsetX; }
    double OffsetZ() const { return m_offsetZ; }
    double CanvasHeight() const { return m_canvasHeight; }
    // Where the world origin is drawn: with Scale, the transform of a drawing
    // in world metres is x = Scale * X + origin.x, y = origin.y - Scale * Z.
    QPointF CanvasOrigin() const { return ToCanvas(0, 0); }

    bool operator==(const MapProjection&) const = default;

private:
    double m_scale = 1;
    double m_offsetX = 0;
    double m_offsetZ = 0;
    double m_canvasHeight = 0;
};

// A frame on the venue floor: an origin and a turn, counter-clockwise as
// seen on the map, in degrees. The experience area is drawn in one.
struct FloorFrame
{
    double OriginX = 0;
    double OriginZ = 0;
    double RotationDegrees = 0;

    // The world point of local (t, u): turned by the rotation, then moved by the origin.
    QPointF ToWorld(double t, double u) const;
};
