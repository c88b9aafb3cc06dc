/*
 * Paints every marker picture for one style and scale into a single premultiplied image, and
 * answers where each picture lies in it as texture coordinates from 0 to 1. Paint lays out a grid
 * of equal square cells, four per team colour (marker, chosen marker, pointer, chosen pointer),
 * with the badge background in a strip below the grid. Cell, Marker and Pointer recompute the same
 * grid from the stored column count and cell size, so Paint must run before they are asked.
 * Painting again with an equal style and scale keeps the current image.
 */
#include "views/MarkerSprites.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// Pixels left empty around each picture, so that sampling never bleeds
// into a neighbour.
constexpr int kGutter = 2;
// Pictures per colour: marker, chosen marker, pointer, chosen pointer.
constexpr int kPerColour = 4;

void PaintMarker(QPainter& p, QPointF centre, const QColor& colour, const MarkerStyle& style, bool chosen)
{
    p.setPen(Qt::NoPen);
    QColor halo = colour;
    // The chosen team's halo is twice as opaque, capped at 1: an opacity of 0.25 gives 0.5, one of
    // 0.6 gives 1.
    halo.setAlphaF(static_cast<float>(chosen ? std::min(1.0, style.HaloOpacity * 2) : style.HaloOpacity));
    p.setBrush(halo);
    p.drawEllipse(centre, 14, 14);
    if (chosen) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(style.ChosenRing, 2));
        // The halo has radius 14 (28 across); this ring of radius 15 with a 2 pixel pen reaches
        // 16, so 32 across, still inside the 34 pixel square.
        p.drawEllipse(centre, 15, 15);
        p.setPen(Qt::NoPen);
    }
    // The dot: 10 across, its 2 pixel border inside.
    p.setBrush(style.Border);
    p.drawEllipse(centre, 5, 5);
    p.setBrush(colour);
    p.drawEllipse(centre, 3, 3);
}

void PaintPointer(QPainter& p, QPointF head, const QColor& colour, const MarkerStyle& style, bool chosen)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The tip: a square of 10 turned by 45 degrees, 6 beyond the head's centre.
    QPainterPath tip;
    // Half the diagonal of a square with side 10 is 5√2, about 7.07, so the tip reaches about 13
    // pixels past the head's centre, inside the 17 pixel half of the pointer square.
    const double half = 5 * std::sqrt(2.0);
    const QPointF c = head + QPointF(6, 0);
    tip.moveTo(c + QPointF(half, 0));
    tip.lineTo(c + QPointF(0, half));
    tip.lineTo(c - QPointF(half, 0));
    tip.lineTo(c - QPointF(0, half));
    tip.closeSubpath();
    p.drawPath(tip);
    if (chosen) {
        p.setBrush(style.ChosenRing);
        p.drawEllipse(head, 8, 8);
    }
    p.setBrush(style.Border);
    p.drawEllipse(head, 6, 6);
    p.setBrush(colour);
    p.drawEllipse(head, 4, 4);
}

} // namespace

void MarkerSprites::Paint(const MarkerStyle& style, double scale)
{
    if (style == m_style && scale == m_scale && !m_image.isNull()) {
        return;
    }
    m_style = style;
    m_scale = scale;
    m_cellPixels = static_cast<int>(std::ceil(std::max(kMarkerSize, kPointerSize) * scale)) + 2 * kGutter;
    const int cells = std::max(1, Colours()) * kPerColour;
    const int badgeWidth = static_cast<int>(std::ceil(kBadgeWidth * scale)) + 2 * kGutter;
    const int badgeHeight = static_cast<int>(std::ceil(kBadgeHeight * scale)) + 2 * kGutter;
    // At scale 2 a cell is ceil(34 × 2) + 4 = 72 pixels and the badge strip 196 by 44; the grid is
    // max(196, 512) / 72 = 7 columns, so 3 colours (12 cells) take (12 + 6) / 7 = 2 rows, and the
    // image is 504 by 2 × 72 + 44 = 188.
    m_columns = std::max(1, std::max(badgeWidth, 512) / m_cellPixels);
    const int rows = (cells + m_columns - 1) / m_columns;
    const int width = std::max(badgeWidth, m_columns * m_cellPixels);
    const int height = rows * m_cellPixels + badgeHeight;
    m_image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);

    QPainter p(&m_image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int colour = 0; colour < Colours(); ++colour) {
        for (int kind = 0; kind < kPerColour; ++kind) {
            const int index = colour * kPerColour + kind;
            const QPointF origin((index % m_columns) * m_cellPixels + kGutter,
                                 (index / m_columns) * m_cellPixels + kGutter);
            p.save();
            p.translate(origin);
            p.scale(scale, scale);
            const bool chosen = kind % 2 == 1;
            if (kind < 2) {
                PaintMarker(p, QPointF(kMarkerSize / 2, kMarkerSize / 2), style.Teams.at(colour), style,
                            chosen);
            } else {
                PaintPointer(p, QPointF(kPointerSize / 2, kPointerSize / 2), style.Teams.at(colour), style,
                             chosen);
            }
            p.restore();
        }
    }
    const QPointF badgeOrigin(kGutter, rows * m_cellPixels + kGutter);
    p.save();
    p.translate(badgeOrigin);
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(style.Badge);
    p.drawRoundedRect(QRectF(0, 0, kBadgeWidth, kBadgeHeight), 3, 3);
    p.restore();
    p.end();
    m_badge = QRectF(badgeOrigin.x() / width, badgeOrigin.y() / height, kBadgeWidth * scale / width,
                     kBadgeHeight * scale / height);
}

QRectF MarkerSprites::Cell(int index) const
{
    const double width = m_image.width();
    const double height = m_image.height();
    // The side is the unrounded scaled size, so the rectangle stays within the gutter: at scale 2
    // it covers 68 pixels of a 72 pixel cell, starting 2 in.
    const double side = std::max(kMarkerSize, kPointerSize) * m_scale;
    return {((index % m_columns) * m_cellPixels + kGutter) / width,
            ((index / m_columns) * m_cellPixels + kGutter) / height, side / width, side / height};
}

QRectF MarkerSprites::Marker(int colour, bool chosen) const
{
    return Cell(colour * kPerColour + (chosen ? 1 : 0));
}

QRectF MarkerSprites::Pointer(int colour, bool chosen) const
{
    return Cell(colour * kPerColour + 2 + (chosen ? 1 : 0));
}
