#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/MapVenueViewModel.h"
#include "views/VenuePainter.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QThreadPool>
#include <atomic>
#include <memory>

// The venue of the live map (boundary and obstacles) as one picture, made
// on a background thread from the map's drawing and shown as one texture.
// The UI thread never walks the venue's geometry: a new map, a new canvas
// size, a new zoom or a new look starts a new picture (and cancels the one
// being made); until it is ready, the last picture is shown where the
// current projection, zoom and pan put it, stretched if the scale changed.
// A pan only moves the picture.
//
// The item is not zoomed with the map's content: it fills the map area and
// zooms and pans its picture itself. The picture has the zoom's resolution
// (within kMaxPicturePixels), so that it is shown pixel for pixel, sharp and
// without a scaled copy in every frame.
class VenuePicture : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MapVenueViewModel* map READ map WRITE setMap NOTIFY mapChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(QPointF pan READ pan WRITE setPan NOTIFY panChanged)
    Q_PROPERTY(QColor boundaryColor READ boundaryColor WRITE setBoundaryColor NOTIFY styleChanged)
    Q_PROPERTY(double boundaryWidth READ boundaryWidth WRITE setBoundaryWidth NOTIFY styleChanged)
    Q_PROPERTY(QColor obstacleFill READ obstacleFill WRITE setObstacleFill NOTIFY styleChanged)
    Q_PROPERTY(QColor obstacleStroke READ obstacleStroke WRITE setObstacleStroke NOTIFY styleChanged)
    Q_PROPERTY(
        double obstacleStrokeWidth READ obstacleStrokeWidth WRITE setObstacleStrokeWidth NOTIFY styleChanged)
    // A newer picture is being made.
    Q_PROPERTY(bool painting READ painting NOTIFY paintingChanged)
    // Pictures made and shown so far.
    Q_PROPERTY(int pictures READ pictures NOTIFY picturesChanged)
public:
    // About 32 MB of picture at most, and no side longer than textures
    // commonly may be.
    static constexpr double kMaxPicturePixels = 8'000'000;
    static constexpr double kMaxPictureSide = 8192;
    static constexpr double kMinDetail = 0.5;

    explicit VenuePicture(QQuickItem* parent = nullptr);
    ~VenuePicture() override;

    MapVenueViewModel* map() const { return m_map; }
    void setMap(MapVenueViewModel* map);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    QPointF pan() const { return m_pan; }
    void setPan(QPointF pan);
    QColor boundaryColor() const { return m_style.Boundary; }
    void setBoundaryColor(const QColor& color);
    double boundaryWidth() const { return m_style.BoundaryWidth; }
    void setBoundaryWidth(double width);
    QColor obstacleFill() const { return m_style.ObstacleFill; }
    void setObstacleFill(const QColor& color);
    QColor obstacleStroke() const { return m_style.ObstacleStroke; }
    void setObstacleStroke(const QColor& color);
    double obstacleStrokeWidth() const { return m_style.ObstacleStrokeWidth; }
    void setObstacleStrokeWidth(double width);
    bool painting() const { return m_painting; }
    int pictures() const { return m_pictures; }

    // Where the picture asked for now is made for.
    VenuePlacement WantedPlacement() const;
    // Where the shown picture was made for.
    VenuePlacement ShownPlacement() const { return m_shown; }
    // The rectangle of the map's canvas the shown picture covers now (before zoom and pan).
    QRectF ShownRect() const;

Q_SIGNALS:
    void mapChanged();
    void zoomChanged();
    void panChanged();
    void styleChanged();
    void paintingChanged();
    void picturesChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void Repaint();
    void StartPainting();
    void SetPainting(bool painting);

    QPointer<MapVenueViewModel> m_map;
    QMetaObject::Connection m_drawingConnection;
    QMetaObject::Connection m_transformConnection;
    double m_zoom = 1;
    QPointF m_pan;
    VenueStyle m_style;
    bool m_painting = false;
    bool m_repaintQueued = false;
    int m_pictures = 0;

    // The picture waiting for the render pass, and where the shown one is for.
    // What a picture is made of: a new one is needed when any part differs.
    struct Request
    {
        std::shared_ptr<const MapDrawing> Drawing;
        VenueStyle Style;
        VenuePlacement Placement;
        bool operator==(const Request&) const = default;
    };
    QImage m_arrived;
    VenuePlacement m_shown;
    bool m_hasPicture = false;
    // The request of the shown picture, and of the one being made.
    Request m_shownRequest;
    Request m_asked;

    // Each painting takes the next number; one that is no longer the newest stops.
    std::shared_ptr<std::atomic<quint64>> m_generation = std::make_shared<std::atomic<quint64>>(0);
    // One painter thread; destruction cancels and waits for the painting in
    // flight. Declared last so that it goes first.
    QThreadPool m_pool;
};
