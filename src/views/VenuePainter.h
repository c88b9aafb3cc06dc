#pragma once

#include "map/MapDrawing.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <functional>

// How the venue looks: the boundary's line, the obstacles' fill and line.
// Widths are canvas pixels.
struct VenueStyle
{
    QColor Boundary;
    double BoundaryWidth = 3;
    QColor ObstacleFill;
    QColor ObstacleStroke;
    double ObstacleStrokeWidth = 1;

    bool operator==(const VenueStyle&) const = default;
};

// Where a venue's picture is made for: the projection onto the canvas
// (canvas pixels per metre, and where the world origin is drawn), the
// canvas, and the picture's pixels per canvas pixel.
struct VenuePlacement
{
    double Scale = 1;
    QPointF Origin;
    QSizeF Canvas;
    double Detail = 1;

    QSize PictureSize() const;
    bool operator==(const VenuePlacement&) const = default;
};

// Paints a venue's drawing into a picture of the canvas: the boundary, then
// every obstacle. Each obstacle is drawn on its own and the boundary in
// short runs, because the rasterizer's cost for one path grows with the
// extent it covers times its edges: one path of ten thousand small outlines
// spanning the venue costs it more than ten times their separate drawing.
// cancelled is asked between runs; a cancelled painting gives a null image.
// Runs on any thread.
QImage PaintVenue(const MapDrawing& drawing, const VenueStyle& style, const VenuePlacement& placement,
                  const std::function<bool()>& cancelled = {});
