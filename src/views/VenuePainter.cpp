#include "views/VenuePainter.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace {

// Boundary points per run; runs overlap by one point and end round, so the
// line shows no seam.
constexpr qsizetype kRunPoints = 64;
// Obstacles painted between two looks at cancelled.
constexpr qsizetype kObstaclesPerCheck = 256;

} // namespace

QSize VenuePlacement::PictureSize() const
{
    return {std::max(1, static_cast<int>(std::ceil(Canvas.width() * Detail))),
            std::max(1, static_cast<int>(std::ceil(Canvas.height() * Detail)))};
}

QImage PaintVenue(const MapDrawing& drawing, const VenueStyle& style, const VenuePlacement& placement,
                  const std::function<bool()>& cancelled)
{
    const auto isCancelled = [&] { return cancelled && cancelled(); };
    QImage picture(placement.PictureSize(), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        return picture;
    }
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Canvas pixels at the picture's detail, then world metres with Z up.
    painter.scale(placement.Detail, placement.Detail);
    painter.translate(placement.Origin);
    painter.scale(placement.Scale, -placement.Scale);

    // Line widths stay in pixels, whatever the scale.
    QPen boundary(style.Boundary);
    boundary.setCosmetic(true);
    boundary.setWidthF(style.BoundaryWidth * placement.Detail);
    boundary.setJoinStyle(Qt::RoundJoin);
    boundary.setCapStyle(Qt::RoundCap);
    painter.setPen(boundary);
    painter.setBrush(Qt::NoBrush);
    const QList<QPointF>& outline = drawing.Boundary;
    for (qsizetype start = 0; start + 1 < outline.size(); start += kRunPoints) {
        if (isCancelled()) {
            return {};
        }
        const qsizetype count = std::min(kRunPoints + 1, outline.size() - start);
        painter.drawPolyline(outline.constData() + start, static_cast<int>(count));
    }

    QPen obstacleLine(style.ObstacleStroke);
    obstacleLine.setCosmetic(true);
    obstacleLine.setWidthF(style.ObstacleStrokeWidth * placement.Detail);
    painter.setPen(obstacleLine);
    painter.setBrush(style.ObstacleFill);
    for (qsizetype i = 0; i < drawing.Obstacles.size(); ++i) {
        if (i % kObstaclesPerCheck == 0 && isCancelled()) {
            return {};
        }
        const QList<QPointF>& obstacle = drawing.Obstacles.at(i);
        painter.drawPolygon(obstacle.constData(), static_cast<int>(obstacle.size()));
    }
    painter.end();
    return isCancelled() ? QImage() : picture;
}
