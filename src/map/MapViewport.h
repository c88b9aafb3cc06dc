#pragma once

#include <QPointF>
#include <QSizeF>

// The operator's zoom and pan over the map canvas: a canvas point c is shown
// at c * Zoom + Pan in the map area. Neither is ever reset; both outlive map
// loads and size changes.
class MapViewport
{
public:
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 4.0;

    double Zoom() const { return m_zoom; }
    QPointF Pan() const { return m_pan; }

    // Zooms to target, clamped to [kMinZoom, kMaxZoom], keeping the canvas
    // point shown at viewPoint where it is. False when the zoom stays (a
    // change below 0.0001).
    bool ZoomAt(QPointF viewPoint, double target);
    void PanBy(QPointF delta) { m_pan += delta; }

    QPointF ToView(QPointF canvas) const { return canvas * m_zoom + m_pan; }
    QPointF ToCanvas(QPointF view) const { return (view - m_pan) / m_zoom; }

private:
    double m_zoom = 1.0;
    QPointF m_pan;
};

// Where the map area points at a spot outside it: on the area's edge, inset
// by margin, on the line from the area's centre toward the spot, turned to
// face it.
struct EdgePointer
{
    // The spot lies inside the area (nothing to point at from the edge).
    bool Inside = true;
    QPointF At;
    // Direction toward the spot, in degrees clockwise from the +x axis as
    // drawn (y down), the way Qt Quick turns items.
    double AngleDegrees = 0;

    bool operator==(const EdgePointer&) const = default;
};

// A spot counts as inside when it lies within the area (edges included);
// a spot that is not a finite point is never pointed at.
EdgePointer PointFromEdge(QPointF spot, QSizeF area, double margin);
