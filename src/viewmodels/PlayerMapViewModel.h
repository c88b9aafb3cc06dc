#pragma once

#include <QtQml/qqmlregistration.h>

#include "models/ContentSnapshot.h"
#include "models/LoadedMapData.h"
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
#include <optional>

class IMapLoaderService;
class ISettingsService;
class PlayerDotViewModel;

// The live venue map: projects the loaded map (boundary, side lengths,
// obstacles, locate point and arrow), the experience area from the settings
// and every player from the bridge snapshots onto the map canvas. Without a
// map the world origin sits at the canvas centre. Players silent for more
// than 3 s are dropped by a 1 s timer.
//
// Maps are read on a background thread (a venue mesh may take seconds); the
// result is applied here, on the UI thread. A newer load supersedes an older
// one still in flight.
class PlayerMapViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(PlayerDotListModel* Players READ Players CONSTANT)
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

public:
    // Local time now; tests pass a fake.
    using Clock = std::function<QDateTime()>;

    static constexpr int kCleanupIntervalMs = 1000;
    static constexpr qint64 kPlayerExpiryMs = 3000;
    // Sides shorter than this get no length label.
    static constexpr double kMinLabelledSideMetres = 0.5;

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

    PlayerDotListModel* Players() const { return m_players; }
    int PlayerCount() const { return m_players->Count(); }
    bool HasPlayers() const { return m_players->Count() > 0; }
    double MapWidth() const { return m_mapWidth; }
    double MapHeight() const { return m_mapHeight; }
    double GameLength() const { return m_gameLength; }
    void SetGameLength(double value);
    double GameWidth() const { return m_gameWidth; }
    void SetGameWidth(double value);
    QString SizeLabelText() const;
    QList<QPointF> BoundaryPoints() const { return m_boundaryPoints; }
    ViewModelListModel* BoundarySegmentLabels() const { return m_segmentLabels; }
    ViewModelListModel* Obstacles() const { return m_obstacles; }
    bool HasMapBoundary() const { return m_hasMapBoundary; }
    QList<QPointF> ExperienceAreaPoints() const { return m_experienceAreaPoints; }
    std::optional<double> LocatePointCanvasX() const { return m_locatePointCanvasX; }
    std::optional<double> LocatePointCanvasY() const { return m_locatePointCanvasY; }
    std::optional<double> LocateForwardCanvasX() const { return m_locateForwardCanvasX; }
    std::optional<double> LocateForwardCanvasY() const { return m_locateForwardCanvasY; }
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
    QString MapStatus() const { return m_mapStatus; }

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
    // A LoadMap call's result has been applied (a map or none).
    void MapLoadFinished();

private:
    void ApplyLoadedMap(std::optional<LoadedMapData> map);
    void SetHasMapBoundary(bool value);
    void SetMapStatus(const QString& value);
    void SetBoundaryPoints(QList<QPointF> value);
    void SetExperienceAreaPoints(QList<QPointF> value);
    void RecalculateMapProjection();
    void CalculateLoadedMapProjection();
    void CalculateFallbackProjection();
    void RecalculateMapShapes();
    QList<QPointF> ToCanvasPoints(const QList<MapPoint2>& points) const;
    void RecalculateBoundarySegmentLabels();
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
    ViewModelListModel* m_obstacles;
    QHash<QString, PlayerDotViewModel*> m_playersById;

    double m_mapWidth = 400;
    double m_mapHeight = 300;
    double m_gameLength = 10;
    double m_gameWidth = 10;
    QList<QPointF> m_boundaryPoints;
    bool m_hasMapBoundary = false;
    QList<QPointF> m_experienceAreaPoints;
    std::optional<double> m_locatePointCanvasX;
    std::optional<double> m_locatePointCanvasY;
    std::optional<double> m_locateForwardCanvasX;
    std::optional<double> m_locateForwardCanvasY;
    QString m_mapStatus;

    std::optional<LoadedMapData> m_map;
    double m_scale = 1;
    double m_offsetX = 0;
    double m_offsetZ = 0;

    QTimer m_cleanupTimer;
    // Each LoadMap call takes the next number; only the newest call's result
    // is applied.
    quint64 m_loadGeneration = 0;
    // One loader thread: loads run in call order, and destruction waits for
    // the one in flight (it uses the map loader, which outlives this object).
    // Declared last so that it goes first.
    QThreadPool m_loadPool;
};
