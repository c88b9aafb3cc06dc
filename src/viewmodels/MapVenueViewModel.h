#pragma once

#include <QtQml/qqmlregistration.h>

#include "map/MapDrawing.h"
#include "map/MapProjection.h"
#include "models/LoadedMapData.h"
#include "viewmodels/ObservableObject.h"
#include "viewmodels/ViewModelListModel.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <optional>

#include <qcorotask.h>

class IMapLoaderService;
class ISettingsService;

// The venue under the live map: loads the map, keeps the drawing made of it
// once per map (boundary and obstacles in world metres, side labels), and
// projects the venue, the experience area from the settings and the locate
// point and arrow onto the map canvas. Without a map the world origin sits
// at the canvas centre.
//
// Maps are read on a background thread (a venue mesh may take seconds),
// together with their drawing; the result is applied here, on the UI
// thread, and a newer load supersedes an older one still in flight. A resize
// changes the projection (ProjectionChanged), which places that drawing; it
// makes no row and no point list of the venue again. Only the side labels
// shown are placed anew, as many as fit without covering each other.
class MapVenueViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(QString SizeLabelText READ SizeLabelText NOTIFY SizeLabelTextChanged)
    Q_PROPERTY(bool HasMapBoundary READ HasMapBoundary NOTIFY HasMapBoundaryChanged)
    Q_PROPERTY(
        QList<QPointF> ExperienceAreaPoints READ ExperienceAreaPoints NOTIFY ExperienceAreaPointsChanged)
    Q_PROPERTY(bool HasLocatePoint READ HasLocatePoint NOTIFY LocateChanged)
    Q_PROPERTY(double LocatePointX READ LocatePointX NOTIFY LocateChanged)
    Q_PROPERTY(double LocatePointY READ LocatePointY NOTIFY LocateChanged)
    Q_PROPERTY(double LocateLabelX READ LocateLabelX NOTIFY LocateChanged)
    Q_PROPERTY(double LocateLabelY READ LocateLabelY NOTIFY LocateChanged)
    Q_PROPERTY(QPointF LocateVectorStart READ LocateVectorStart NOTIFY LocateChanged)
    Q_PROPERTY(QPointF LocateVectorEnd READ LocateVectorEnd NOTIFY LocateChanged)
    Q_PROPERTY(QList<QPointF> LocateArrowPoints READ LocateArrowPoints NOTIFY LocateChanged)
    Q_PROPERTY(QString MapStatus READ MapStatus NOTIFY MapStatusChanged)
    // A map is being read; the view says so when it takes more than a moment.
    Q_PROPERTY(bool MapLoading READ MapLoading NOTIFY MapLoadingChanged)
    // The side labels drawn: at most kMaxShownSideLabels rows, made once per
    // map; a resize gives them other texts and places. A row with an empty
    // text is not shown.
    Q_PROPERTY(ViewModelListModel* ShownSideLabels READ ShownSideLabels CONSTANT)

public:
    // More labels than this would not fit around any venue on a screen.
    static constexpr int kMaxShownSideLabels = 200;

    MapVenueViewModel(ISettingsService& settings, IMapLoaderService& mapLoader, QObject* parent = nullptr);
    ~MapVenueViewModel() override;

    // Loads the map at path, or the configured one when there is none, on a
    // background thread. MapLoadFinished follows.
    void LoadMap(const std::optional<QString>& path = std::nullopt);
    // The map control's canvas size; changes below 0.1 pixel are ignored,
    // and so is a canvas of no size.
    Q_INVOKABLE void SetMapSize(double width, double height);

    QString SizeLabelText() const;
    bool HasMapBoundary() const { return m_hasMapBoundary; }
    QList<QPointF> ExperienceAreaPoints() const { return m_experienceAreaPoints; }
    bool HasLocatePoint() const { return m_locatePoint.has_value(); }
    double LocatePointX() const { return LocateVectorStart().x() - 4.5; }
    double LocatePointY() const { return LocateVectorStart().y() - 4.5; }
    double LocateLabelX() const { return LocateVectorStart().x() + 12; }
    double LocateLabelY() const { return LocateVectorStart().y() - 24; }
    // The locate point and the arrow's tip on the canvas ((0, 0) without one).
    QPointF LocateVectorStart() const { return m_locatePoint.value_or(QPointF()); }
    QPointF LocateVectorEnd() const { return m_locateTip.value_or(LocateVectorStart()); }
    // The arrow head at the tip of the locate vector.
    QList<QPointF> LocateArrowPoints() const;
    QString MapStatus() const { return m_mapStatus; }
    bool MapLoading() const { return m_mapLoading; }
    ViewModelListModel* ShownSideLabels() const { return m_shownLabels; }

    // The operator's language changed: the status is made anew.
    void Retranslate();

    // The canvas size the projection fills.
    QSizeF CanvasSize() const { return m_canvas; }
    // World metres to canvas pixels, for the venue and the players.
    const MapProjection& Projection() const { return m_projection; }
    // The venue as drawn, in world metres, made once per map (VenueDrawingChanged).
    std::shared_ptr<const MapDrawing> Drawing() const { return m_drawing; }
    // The loaded map, if any.
    const std::optional<LoadedMapData>& Map() const { return m_map; }

Q_SIGNALS:
    void SizeLabelTextChanged();
    void HasMapBoundaryChanged();
    void ExperienceAreaPointsChanged();
    void LocateChanged();
    void MapStatusChanged();
    void MapLoadingChanged();
    // A new map's drawing (or none).
    void VenueDrawingChanged();
    // The projection changed: a new map or a new canvas size.
    void ProjectionChanged();
    // A LoadMap call's result has been applied (a map or none).
    void MapLoadFinished();

private:
    // Runs a load on the pool and applies it if it is still the newest.
    QCoro::Task<void> ApplyWhenLoaded(QString mapPath, quint64 generation);
    void ApplyLoadedMap(std::optional<LoadedMapData> map, MapDrawing drawing);
    void RebuildSideLabels();
    void PlaceShownSideLabels();
    void UpdateMapStatus();
    void SetGameSize(double length, double width);
    void RecalculateMapProjection();
    void RecalculateExperienceArea();
    void RecalculateLocatePoint();

    ISettingsService& m_settings;
    IMapLoaderService& m_mapLoader;

    ViewModelListModel* m_shownLabels;
    // The texts of every side label of the map, made once per map.
    QList<QString> m_sideLabelTexts;

    QSizeF m_canvas{400, 300};
    double m_gameLength = 10;
    double m_gameWidth = 10;
    bool m_hasMapBoundary = false;
    QList<QPointF> m_experienceAreaPoints;
    std::optional<QPointF> m_locatePoint;
    std::optional<QPointF> m_locateTip;
    QString m_mapStatus;
    bool m_mapLoading = false;

    std::optional<LoadedMapData> m_map;
    // Never null; shared with the pictures made of it on other threads.
    std::shared_ptr<const MapDrawing> m_drawing = std::make_shared<const MapDrawing>();
    MapProjection m_projection;

    // Each LoadMap call takes the next number; only the newest call's result
    // is applied.
    quint64 m_loadGeneration = 0;
    // One loader thread: loads run in call order, and destruction waits for
    // the one in flight (it uses the map loader, which outlives this object).
    // Declared last so that it goes first.
    QThreadPool m_loadPool;
};
