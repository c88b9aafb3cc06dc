#pragma once

#include "map/MapProjection.h"
#include "models/LoadedMapData.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

// One side of the venue boundary long enough to carry a length label.
struct MapSideLabel
{
    // Metres.
    double Length = 0;
    // The side's midpoint on the floor.
    double MidX = 0;
    double MidZ = 0;

    bool operator==(const MapSideLabel&) const = default;
};

// What the map draws of a venue, in world metres (x is X, y is Z), made once
// per map and placed on the canvas by the projection's transform alone: a
// resize, a zoom or a pan changes that transform and nothing here. Building
// costs time linear in the map (and a logarithm for the simplification), so
// it runs where the map is read, off the UI thread.
struct MapDrawing
{
    // Sides shorter than this get no length label.
    static constexpr double kMinLabelledSide = 0.5;
    // Outlines keep their detail down to this share of the venue's larger
    // extent: finer than a pixel at the highest zoom of a 4K screen.
    static constexpr double kDetailDivisions = 16384;

    // Of the boundary and every obstacle, as loaded.
    MapBounds Bounds;
    // Closed (the first point repeated at the end) and simplified.
    QList<QPointF> Boundary;
    // Those of at least 3 points, each closed and simplified, in map order.
    QList<QList<QPointF>> Obstacles;
    // Every boundary side of kMinLabelledSide or more, in boundary order
    // (the closing side last).
    QList<MapSideLabel> SideLabels;
    // Indices into SideLabels, longest side first; equal lengths in
    // boundary order. Labels that cannot all be shown are chosen in this order.
    QList<int> LabelPriority;

    // An empty drawing for a map without a boundary.
    static MapDrawing Build(const LoadedMapData& map);
};

// Drops the points of a closed outline whose removal moves the outline by
// about tolerance or less (Visvalingam-Whyatt: the point spanning the
// smallest triangle with its neighbours goes first), keeping at least 3
// points and the first. The result is closed: its first point is repeated
// at the end. O(n log n).
QList<QPointF> SimplifyRing(const QList<MapPoint2>& ring, double tolerance);

// A side label's box on the canvas: about 54 x 20 pixels around the side's
// midpoint, kept 2 pixels inside the canvas.
struct SideLabelBox
{
    static constexpr double kHalfWidth = 27;
    static constexpr double kHalfHeight = 10;
    static constexpr double kInset = 2;
    static constexpr double kRightReserve = 56;
    static constexpr double kBottomReserve = 22;
    // Two boxes closer than this (left edges, top edges) overlap: the box
    // with room for a longer text and a small gap.
    static constexpr double kSpacingX = 60;
    static constexpr double kSpacingY = 22;

    // The top-left corner of the box of a side whose midpoint is drawn at mid.
    static QPointF TopLeft(QPointF mid, QSizeF canvas);
};

struct PlacedSideLabel
{
    // Index into MapDrawing::SideLabels.
    int Label = 0;
    QPointF TopLeft;

    bool operator==(const PlacedSideLabel&) const = default;
};

// The side labels worth drawing on this canvas: in priority order, each
// whose box overlaps none chosen before it, at most cap of them; returned in
// boundary order. As map programs do, labels that would cover each other
// are thinned rather than stacked. Linear in the number of labels.
QList<PlacedSideLabel> PlaceSideLabels(const MapDrawing& drawing, const MapProjection& projection,
                                       QSizeF canvas, int cap);
