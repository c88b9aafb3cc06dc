/*
 * Paints the venue on a worker thread and shows the result as one texture node. Every setter that
 * changes what the picture depends on calls Repaint, which gathers one event-loop turn's changes
 * into a single StartPainting. StartPainting builds a Request from the map's drawing, the style
 * and WantedPlacement, and skips it when nothing differs. Otherwise it bumps the shared generation
 * counter and hands PaintVenue to the one-thread pool. A finished picture is posted back to the UI
 * thread, kept only if no newer generation began, and uploaded by updatePaintNode, which places it
 * through ShownRect, zoom and pan.
 */
#include "views/VenuePicture.h"

#include "viewmodels/MapVenueViewModel.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QTimer>
#include <algorithm>
#include <cmath>

VenuePicture::VenuePicture(QQuickItem* parent) : QQuickItem(parent)
{
    // Without ItemHasContents the scene graph never calls updatePaintNode.
    setFlag(ItemHasContents);
    // With one thread a newer painting queues behind the running one, which sees the counter move
    // at its next check and stops early.
    m_pool.setMaxThreadCount(1);
}

VenuePicture::~VenuePicture()
{
    // Bumping the counter makes the painting in flight see itself as stale and return, so
    // waitForDone does not wait for a whole picture.
    ++*m_generation;
    m_pool.waitForDone();
}

void VenuePicture::setMap(MapVenueViewModel* map)
{
    if (m_map == map) {
        return;
    }
    // The old map must stop triggering repaints before it is replaced.
    disconnect(m_drawingConnection);
    disconnect(m_transformConnection);
    m_map = map;
    if (m_map) {
        m_drawingConnection =
            connect(m_map, &MapVenueViewModel::VenueDrawingChanged, this, &VenuePicture::Repaint);
        // The shown picture follows the new projection at once; a sharp one follows.
        m_transformConnection = connect(m_map, &MapVenueViewModel::ProjectionChanged, this, [this] {
            update();
            Repaint();
        });
    }
    Q_EMIT mapChanged();
    // With a null map StartPainting returns at once, so the last picture stays as it was.
    Repaint();
}

void VenuePicture::setZoom(double zoom)
{
    if (m_zoom == zoom) {
        return;
    }
    m_zoom = zoom;
    Q_EMIT zoomChanged();
    // Zoom changes both where the picture is shown and its Detail, so it needs a redraw and a new
    // picture.
    update();
    Repaint();
}

void VenuePicture::setPan(QPointF pan)
{
    if (m_pan == pan) {
        return;
    }
    m_pan = pan;
    Q_EMIT panChanged();
    // Pan is not part of VenuePlacement, so it never starts a painting.
    update();
}

void VenuePicture::setBoundaryColor(const QColor& color)
{
    if (m_style.Boundary != color) {
        m_style.Boundary = color;
        Q_EMIT styleChanged();
        Repaint();
    }
}

void VenuePicture::setBoundaryWidth(double width)
{
    if (m_style.BoundaryWidth != width) {
        m_style.BoundaryWidth = width;
        Q_EMIT styleChanged();
        Repaint();
    }
}

void VenuePicture::setObstacleFill(const QColor& color)
{
    if (m_style.ObstacleFill != color) {
        m_style.ObstacleFill = color;
        Q_EMIT styleChanged();
        Repaint();
    }
}

void VenuePicture::setObstacleStroke(const QColor& color)
{
    if (m_style.ObstacleStroke != color) {
        m_style.ObstacleStroke = color;
        Q_EMIT styleChanged();
        Repaint();
    }
}

void VenuePicture::setObstacleStrokeWidth(double width)
{
    if (m_style.ObstacleStrokeWidth != width) {
        m_style.ObstacleStrokeWidth = width;
        Q_EMIT styleChanged();
        Repaint();
    }
}

VenuePlacement VenuePicture::WantedPlacement() const
{
    VenuePlacement placement;
    placement.Canvas = size();
    if (m_map) {
        placement.Scale = m_map->Projection().Scale();
        placement.Origin = m_map->Projection().CanvasOrigin();
    }
    // Example: a 1000×800 item gives most = min(√(8e6/8e5), 8192/1000) ≈ 3.16, so zoom 2 at ratio
    // 1.5 gives Detail 3, zoom 4 is held at 3.16, and zoom 0.1 is raised to 0.5.
    const double area = std::max(1.0, width() * height());
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const double most =
        std::min(std::sqrt(kMaxPicturePixels / area), kMaxPictureSide / std::max({1.0, width(), height()}));
    // The outer max keeps the upper bound at or above kMinDetail for very large items, as
    // std::clamp needs low ≤ high.
    placement.Detail = std::clamp(m_zoom * ratio, kMinDetail, std::max(kMinDetail, most));
    return placement;
}

QRectF VenuePicture::ShownRect() const
{
    if (!m_map || m_shown.Scale <= 0) {
        return {};
    }
    // A world point drawn at c in the shown picture's canvas is drawn now at
    // origin + k * (c - shown origin), with k the change of scale.
    const double k = m_map->Projection().Scale() / m_shown.Scale;
    const QPointF origin(m_map->Projection().CanvasOrigin());
    // Example: shown at scale 10 with origin (100,50) and canvas 800×600, now at scale 20 with
    // origin (300,200): k = 2, giving the rect (100,100) 1600×1200.
    return {origin - k * m_shown.Origin, m_shown.Canvas * k};
}

void VenuePicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone leaves the placement unchanged.
    if (newGeometry.size() != oldGeometry.size()) {
        Repaint();
    }
}

void VenuePicture::Repaint()
{
    // Everything that changes in one turn of the event loop makes one picture.
    if (m_repaintQueued) {
        return;
    }
    m_repaintQueued = true;
    // With this as context, the call is dropped if the item is gone first.
    QTimer::singleShot(0, this, [this] {
        m_repaintQueued = false;
        StartPainting();
    });
}

void VenuePicture::StartPainting()
{
    if (!m_map || width() <= 0 || height() <= 0) {
        return;
    }
    const Request request{m_map->Drawing(), m_style, WantedPlacement()};
    // While painting, only a request equal to the one asked for is skipped, so a repeat does not
    // restart it; when idle, a request equal to the shown picture's is skipped.
    if (m_painting ? request == m_asked : (m_hasPicture && request == m_shownRequest)) {
        return;
    }
    // Bumping before the empty case also cancels a painting in flight when the venue disappears.
    const quint64 generation = ++*m_generation;
    if (request.Drawing->Boundary.isEmpty()) {
        // No venue: nothing to paint, nothing to show.
        m_asked = request;
        m_shownRequest = request;
        // This makes updatePaintNode remove the node.
        m_hasPicture = false;
        m_arrived = QImage();
        SetPainting(false);
        update();
        return;
    }
    m_asked = request;
    SetPainting(true);
    // The request's shared_ptr keeps the drawing alive while it is painted, even if the map
    // replaces its own.
    m_pool.start([this, request, generation, current = m_generation] {
        QImage picture = PaintVenue(*request.Drawing, request.Style, request.Placement,
                                    [&] { return *current != generation; });
        // A cancelled painting comes back null and posts nothing.
        if (picture.isNull()) {
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, request, picture = std::move(picture)]() mutable {
                // A newer StartPainting may have begun between the painting's end and this
                // delivery.
                if (generation != *m_generation) {
                    return;
                }
                // The picture waits here until the next render pass uploads it.
                m_arrived = std::move(picture);
                m_shown = request.Placement;
                m_shownRequest = request;
                m_hasPicture = true;
                ++m_pictures;
                SetPainting(false);
                update();
                Q_EMIT picturesChanged();
            },
            Qt::QueuedConnection);
    });
}

void VenuePicture::SetPainting(bool painting)
{
    if (m_painting != painting) {
        m_painting = painting;
        Q_EMIT paintingChanged();
    }
}

// Runs in the render pass; it uploads a new picture if one arrived and places the texture each
// frame.
QSGNode* VenuePicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data)
{
    Q_UNUSED(data);
    auto* node = static_cast<QSGImageNode*>(old);
    if (!m_hasPicture) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    // A null m_arrived means no new picture: the current texture stays.
    if (!m_arrived.isNull()) {
        // The texture keeps its own copy; the picture's memory goes now.
        node->setTexture(window()->createTextureFromImage(m_arrived));
        m_arrived = QImage();
    }
    const QRectF canvas = ShownRect();
    // Canvas coordinates become item coordinates: zoom first, then pan.
    QRectF shown(canvas.topLeft() * m_zoom + m_pan, canvas.size() * m_zoom);
    // A picture made for this scale is shown pixel for pixel: at a whole
    // pixel and at the texture's own size, which the software renderer
    // copies instead of resampling.
    const double ratio = window()->effectiveDevicePixelRatio();
    const QSizeF texture = QSizeF(node->texture()->textureSize()) / ratio;
    // Example: ratio 2 and a 2000×1600 texture give 1000×800 logical; a shown x of 10.3 snaps to
    // round(20.6)/2 = 10.5.
    if (std::abs(shown.width() - texture.width()) < 1 && std::abs(shown.height() - texture.height()) < 1) {
        shown =
            QRectF(QPointF(std::round(shown.x() * ratio), std::round(shown.y() * ratio)) / ratio, texture);
    }
    node->setRect(shown);
    // The source rect is in texture pixels and always covers the whole texture.
    node->setSourceRect(QRectF(QPointF(0, 0), node->texture()->textureSize()));
    return node;
}
