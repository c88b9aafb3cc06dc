#pragma once

#include <QtQml/qqmlregistration.h>

#include "models/ContentSnapshot.h"
#include "models/LoadedMapData.h"
#include "map/MapDrawing.h"
#include "map/MapProjection.h"
#include "map/MapViewport.h"
#include "viewmodels/ObservableObject.h"
#include "viewmodels/PlayerDotListModel.h"
#include "viewmodels/ViewModelListModel.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

class IMapLoaderService;
class ISettingsService;
class PlayerDotViewModel;

// The live venue map: projects the loaded map (boundary, side lengths,
// obstacles, locate point and arrow), the experience area from the settings
// and every player from the bridge snapshots onto the map canvas. Without a
// map the world origin sits at the canvas centre. Players silent for more
// than 3 s are dropped by a 1 s timer.
//
// Maps are read on a background thread (a venue mesh may take seconds),
// together with their drawing: outlines in world metres and the side labels,
// made once per map. The result is applied here, on the UI thread. A newer
// load supersedes an older one still in flight. A resize changes only the
// projection that places that drawing; zoom and pan (the viewport) only the
// transform on top of it.
//
// Players whose position is not a finite number are counted and named apart
// (they have no place on the map); players outside the visible area are
// pointed at from its edge. Where markers crowd, a marker whose name and
// coordinates would cover those of a player shown before it shows its dot
// alone, and of pointers that would cover each other one is drawn.
class PlayerMapViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(PlayerDotListModel* Players READ Players CONSTANT)
    // The same rows for the pointers at the map's edge, told only of what those show.
    Q_PROPERTY(PlayerDotPointerListModel* PlayerPointers READ PlayerPointers CONSTANT)
    Q_PROPERTY(int PlayerCount READ PlayerCount NOTIFY PlayerCountChanged)
    Q_PROPERTY(bool HasPlayers READ HasPlayers NOTIFY HasPlayersChanged)
    Q_PROPERTY(double MapWidth READ MapWidth NOTIFY MapWidthChanged)
    Q_PROPERTY(double MapHeight READ MapHeight NOTIFY MapHeightChanged)
    Q_PROPERTY(double GameLength READ GameLength WRITE SetGameLength NOTIFY GameLengthChanged)
    Q_PROPERTY(double GameWidth READ GameWidth WRITE SetGameWidth NOTIFY GameWidthChanged)
    Q_PROPERTY(QString SizeLabelText READ SizeLabelText NOTIFY SizeLabelTextChanged)
    Q_PROPERTY(QList<QPointF> BoundaryPoints READ BoundaryPoints NOTIFY BoundaryPointsChanged)
    Q_PROPERTY(ViewModelListModel* BoundarySegmentLabels READ BoundarySegmentLabels CONSTANT)
    Q_PROPERTY(ViewModelListModel* Obstacles READ Obstacles CONSTANT)
    Q_PROPERTY(bool HasMapBoundary READ HasMapBoundary NOTIFY HasMapBoundaryChanged)
    Q_PROPERTY(
        QList<QPointF> ExperienceAreaPoints READ ExperienceAreaPoints NOTIFY ExperienceAreaPointsChanged)
    Q_PROPERTY(QVariant LocatePointCanvasX READ LocatePointCanvasXValue NOTIFY LocatePointCanvasXChanged)
    Q_PROPERTY(QVariant LocatePointCanvasY READ LocatePointCanvasYValue NOTIFY LocatePointCanvasYChanged)
    Q_PROPERTY(
        QVariant LocateForwardCanvasX READ LocateForwardCanvasXValue NOTIFY LocateForwardCanvasXChanged)
    Q_PROPERTY(
        QVariant LocateForwardCanvasY READ LocateForwardCanvasYValue NOTIFY LocateForwardCanvasYChanged)
    Q_PROPERTY(bool HasLocatePoint READ HasLocatePoint NOTIFY HasLocatePointChanged)
    Q_PROPERTY(double LocatePointX READ LocatePointX NOTIFY LocatePointXChanged)
    Q_PROPERTY(double LocatePointY READ LocatePointY NOTIFY LocatePointYChanged)
    Q_PROPERTY(double LocateLabelX READ LocateLabelX NOTIFY LocateLabelXChanged)
    Q_PROPERTY(double LocateLabelY READ LocateLabelY NOTIFY LocateLabelYChanged)
    Q_PROPERTY(double LocateVectorX2 READ LocateVectorX2 NOTIFY LocateVectorX2Changed)
    Q_PROPERTY(double LocateVectorY2 READ LocateVectorY2 NOTIFY LocateVectorY2Changed)
    Q_PROPERTY(QPointF LocateVectorStart READ LocateVectorStart NOTIFY LocateVectorStartChanged)
    Q_PROPERTY(QPointF LocateVectorEnd READ LocateVectorEnd NOTIFY LocateVectorEndChanged)
    Q_PROPERTY(QList<QPointF> LocateArrowPoints READ LocateArrowPoints NOTIFY LocateArrowPointsChanged)
    Q_PROPERTY(QString MapStatus READ MapStatus NOTIFY MapStatusChanged)
    // A map is being read; the view says so when it takes more than a moment.
    Q_PROPERTY(bool MapLoading READ MapLoading NOTIFY MapLoadingChanged)
    // Drawing() is the venue as drawn, in world metres, made once per map
    // (VenueDrawingChanged); DrawingScale and DrawingOrigin place it on the
    // canvas: x = DrawingScale * X + DrawingOriginX, y = DrawingOriginY -
    // DrawingScale * Z.
    Q_PROPERTY(double DrawingScale READ DrawingScale NOTIFY DrawingTransformChanged)
    Q_PROPERTY(double DrawingOriginX READ DrawingOriginX NOTIFY DrawingTransformChanged)
    Q_PROPERTY(double DrawingOriginY READ DrawingOriginY NOTIFY DrawingTransformChanged)
    // The side labels drawn: at most kMaxShownSideLabels rows, made once per
    // map; a resize gives them other texts and places. A row with an empty
    // text is not shown.
    Q_PROPERTY(ViewModelListModel* ShownSideLabels READ ShownSideLabels CONSTANT)
    // The operator's zoom and pan: a canvas point c is shown at c * Zoom + Pan.
    Q_PROPERTY(double Zoom READ Zoom NOTIFY ViewportChanged)
    Q_PROPERTY(double PanX READ PanX NOTIFY ViewportChanged)
    Q_PROPERTY(double PanY READ PanY NOTIFY ViewportChanged)
    // Players with a position outside the visible area (pointed at from its edge).
    Q_PROPERTY(int OffScreenCount READ OffScreenCount NOTIFY OffScreenCountChanged)
    // Players whose position is not a finite number; the header names the
    // first of them ("无位置 2: Alice、Bob"; empty when there is none).
    Q_PROPERTY(int UnpositionedCount READ UnpositionedCount NOTIFY UnpositionedChanged)
    Q_PROPERTY(QString UnpositionedText READ UnpositionedText NOTIFY UnpositionedChanged)

public:
    // The time now, in UTC by default (a local time would look up the time
    // zone for every player on every cleanup); tests pass a fake.
    using Clock = std::function<QDateTime()>;

    static constexpr int kCleanupIntervalMs = 1000;
    static constexpr qint64 kPlayerExpiryMs = 3000;
    // Sides shorter than this get no length label.
    static constexpr double kMinLabelledSideMetres = MapDrawing::kMinLabelledSide;
    // More labels than this would not fit around any venue on a screen.
    static constexpr int kMaxShownSideLabels = 200;
    // The header names this many players without a position, each cut to
    // kMaxListedNameChars characters.
    static constexpr int kMaxListedUnpositioned = 3;
    static constexpr int kMaxListedNameChars = 16;
    // A pointer at the edge stands this far inside it.
    static constexpr double kEdgeMargin = 14;
    // A marker's name and coordinate badge: the top 116 x 38 of its group.
    static constexpr double kMarkerLabelWidth = 116;
    static constexpr double kMarkerLabelHeight = 38;
    // Pointers at the edge closer than this (across and down) are drawn once.
    static constexpr double kPointerSize = 12;

    PlayerMapViewModel(ISettingsService& settings, IMapLoaderService& mapLoader, Clock clock = {},
                       QObject* parent = nullptr);
    ~PlayerMapViewModel() override;

    // Loads the map at path, or the configured one when there is none, on a
    // background thread, then recomputes every shape. MapLoadFinished follows.
    void LoadMap(const std::optional<QString>& path = std::nullopt);
    // The map control's canvas size; changes below 0.1 pixel are ignored.
    Q_INVOKABLE void SetMapSize(double width, double height);
    // Every processed bridge snapshot, on the UI thread: moves known players,
    // appends new ones in order of first appearance.
    void UpdatePlayersCore(const ContentSnapshot& content);
    // The 1 s timer's work: drops players silent for more than 3 s.
    void CleanupExpiredPlayers();
    // Removes every player at once (the map switches between live and a replay).
    void ClearPlayers();
    // Zooms by factor about a point of the map area (zoom clamped to
    // [0.5, 4]), keeping the point under it in place.
    Q_INVOKABLE void ZoomBy(double x, double y, double factor);
    Q_INVOKABLE void PanBy(double dx, double dy);

    PlayerDotListModel* Players() const { return m_players; }
    PlayerDotPointerListModel* PlayerPointers() const { return m_players->Pointers(); }
    int PlayerCount() const { return m_players->Count(); }
    bool HasPlayers() const { return m_players->Count() > 0; }
    double MapWidth() const { return m_mapWidth; }
    double MapHeight() const { return m_mapHeight; }
    double GameLength() const { return m_gameLength; }
    void SetGameLength(double value);
    double GameWidth() const { return m_gameWidth; }
    void SetGameWidth(double value);
    QString SizeLabelText() const;
    // Made when read: the view draws the venue from Drawing(), and a
    // boundary may hold hundreds of thousands of points.
    QList<QPointF> BoundaryPoints() const;
    ViewModelListModel* BoundarySegmentLabels() const { return m_segmentLabels; }
    ViewModelListModel* Obstacles() const { return m_obstacles; }
    bool HasMapBoundary() const { return m_hasMapBoundary; }
    QList<QPointF> ExperienceAreaPoints() const { return m_experienceAreaPoints; }
    bool HasLocatePoint() const { return m_locatePointCanvasX && m_locatePointCanvasY; }
    double LocatePointX() const { return m_locatePointCanvasX.value_or(0) - 4.5; }
    double LocatePointY() const { return m_locatePointCanvasY.value_or(0) - 4.5; }
    double LocateLabelX() const { return m_locatePointCanvasX.value_or(0) + 12; }
    double LocateLabelY() const { return m_locatePointCanvasY.value_or(0) - 24; }
    double LocateVectorX2() const;
    double LocateVectorY2() const;
    QPointF LocateVectorStart() const;
    QPointF LocateVectorEnd() const;
    // The arrow head at the tip of the locate vector, built anew on each read.
    QList<QPointF> LocateArrowPoints() const;
    // The operator's language changed: the status and the list of players
    // without a position are made anew.
    void Retranslate();
    QString MapStatus() const { return m_mapStatus; }
    bool MapLoading() const { return m_mapLoading; }
    std::shared_ptr<const MapDrawing> Drawing() const { return m_drawing; }
    double DrawingScale() const { return m_projection.Scale(); }
    double DrawingOriginX() const { return m_projection.CanvasOrigin().x(); }
    double DrawingOriginY() const { return m_projection.CanvasOrigin().y(); }
    ViewModelListModel* ShownSideLabels() const { return m_shownLabels; }
    double Zoom() const { return m_viewport.Zoom(); }
    double PanX() const { return m_viewport.Pan().x(); }
    double PanY() const { return m_viewport.Pan().y(); }
    int OffScreenCount() const { return m_offScreenCount; }
    int UnpositionedCount() const { return m_unpositionedCount; }
    QString UnpositionedText() const { return m_unpositionedText; }
    const MapProjection& Projection() const { return m_projection; }

Q_SIGNALS:
    void PlayerCountChanged();
    void HasPlayersChanged();
    void MapWidthChanged();
    void MapHeightChanged();
    void GameLengthChanged();
    void GameWidthChanged();
    void SizeLabelTextChanged();
    void BoundaryPointsChanged();
    void HasMapBoundaryChanged();
    void ExperienceAreaPointsChanged();
    void LocatePointCanvasXChanged();
    void LocatePointCanvasYChanged();
    void LocateForwardCanvasXChanged();
    void LocateForwardCanvasYChanged();
    void HasLocatePointChanged();
    void LocatePointXChanged();
    void LocatePointYChanged();
    void LocateLabelXChanged();
    void LocateLabelYChanged();
    void LocateVectorX2Changed();
    void LocateVectorY2Changed();
    void LocateVectorStartChanged();
    void LocateVectorEndChanged();
    void LocateArrowPointsChanged();
    void MapStatusChanged();
    void MapLoadingChanged();
    void VenueDrawingChanged();
    void DrawingTransformChanged();
    void ViewportChanged();
    void OffScreenCountChanged();
    void UnpositionedChanged();
    // A LoadMap call's result has been applied (a map or none).
    void MapLoadFinished();

private:
    // Runs a load on the pool and applies it if it is still the newest.
    QCoro::Task<void> ApplyWhenLoaded(QString mapPath, quint64 generation);
    void ApplyLoadedMap(std::optional<LoadedMapData> map, MapDrawing drawing);
    void RebuildSideLabels();
    void PlaceShownSideLabels();
    void RecalculateObstacles();
    void PlaceDot(PlayerDotViewModel& dot) const;
    void NotifyPlayers();
    void ThinPlayerLabels();
    void SetHasMapBoundary(bool value);
    void SetMapStatus(const QString& value);
    void UpdateMapStatus();
    void SetExperienceAreaPoints(QList<QPointF> value);
    void RecalculateMapProjection();
    void CalculateLoadedMapProjection();
    void CalculateFallbackProjection();
    void RecalculateMapShapes();
    QList<QPointF> ToCanvasPoints(const QList<MapPoint2>& points) const;
    void PlaceBoundarySegmentLabels();
    void RecalculateExperienceArea();
    void RecalculateLocatePoint();
    void OnLocatePropertiesChanged();
    QPointF WorldToCanvas(double x, double z) const;
    QPointF WorldToCanvasPoint(double x, double z) const;
    void RecalculateAllPlayerPositions();
    QVariant LocatePointCanvasXValue() const;
    QVariant LocatePointCanvasYValue() const;
    QVariant LocateForwardCanvasXValue() const;
    QVariant LocateForwardCanvasYValue() const;

    ISettingsService& m_settings;
    IMapLoaderService& m_mapLoader;
    Clock m_clock;

    PlayerDotListModel* m_players;
    ViewModelListModel* m_segmentLabels;
    ViewModelListModel* m_shownLabels;
    ViewModelListModel* m_obstacles;
    QHash<QString, PlayerDotViewModel*> m_playersById;

    double m_mapWidth = 400;
    double m_mapHeight = 300;
    double m_gameLength = 10;
    double m_gameWidth = 10;
    // The canvas boundary of the current projection, once read.
    mutable std::optional<QList<QPointF>> m_boundaryPoints;
    bool m_hasMapBoundary = false;
    QList<QPointF> m_experienceAreaPoints;
    std::optional<double> m_locatePointCanvasX;
    std::optional<double> m_locatePointCanvasY;
    std::optional<double> m_locateForwardCanvasX;
    std::optional<double> m_locateForwardCanvasY;
    QString m_mapStatus;
    bool m_mapLoading = false;
    int m_offScreenCount = 0;
    int m_unpositionedCount = 0;
    QString m_unpositionedText;

    std::optional<LoadedMapData> m_map;
    // Never null; shared with the pictures made of it on other threads.
    std::shared_ptr<const MapDrawing> m_drawing = std::make_shared<const MapDrawing>();
    MapProjection m_projection;
    MapViewport m_viewport;

    QTimer m_cleanupTimer;
    // Each LoadMap call takes the next number; only the newest call's result
    // is applied.
    quint64 m_loadGeneration = 0;
    // One loader thread: loads run in call order, and destruction waits for
    // the one in flight (it uses the map loader, which outlives this object).
    // Declared last so that it goes first.
    QThreadPool m_loadPool;
};
