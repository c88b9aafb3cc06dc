#include "viewmodels/PlayerMapViewModel.h"

#include "services/IMapLoaderService.h"
#include "services/ISettingsService.h"
#include "viewmodels/MapPolygonViewModel.h"
#include "viewmodels/MapSegmentLabelViewModel.h"
#include "viewmodels/MapTextFormat.h"
#include "viewmodels/PlayerDotViewModel.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace {

const QString kNoMapStatus = QStringLiteral("未加载地图");
const QString kMapStatusPrefix = QStringLiteral("地图: ");

// A projection never divides by a span below 1 cm.
constexpr double kMinSpan = 0.01;
// Side labels are about 54 x 20 pixels and stay 2 pixels inside the canvas.
constexpr double kLabelHalfWidth = 27;
constexpr double kLabelHalfHeight = 10;
constexpr double kLabelInset = 2;
constexpr double kLabelRightReserve = 56;
constexpr double kLabelBottomReserve = 22;
// The locate arrow: 2 m ahead in the map's direction, or 80 pixels to the
// right without one; its head is 14 pixels long and 12 wide.
constexpr double kLocateArrowMetres = 2;
constexpr double kLocateArrowPixels = 80;
constexpr double kArrowHeadLength = 14;
constexpr double kArrowHeadHalfWidth = 6;
// A player's dot is drawn 5 pixels up and left of its projected point.
constexpr double kDotOffset = 5;

bool SameSize(double a, double b)
{
    return std::abs(a - b) < 0.1;
}

} // namespace

PlayerMapViewModel::PlayerMapViewModel(ISettingsService& settings, IMapLoaderService& mapLoader, Clock clock,
                                       QObject* parent)
    : ObservableObject(parent), m_settings(settings), m_mapLoader(mapLoader),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      m_players(new PlayerDotListModel(this)), m_segmentLabels(new ViewModelListModel(this)),
      m_obstacles(new ViewModelListModel(this)), m_mapStatus(kNoMapStatus)
{
    if (const ContentControlSetting* setting = m_settings.Setting()) {
        m_gameLength = setting->GameLength;
        m_gameWidth = setting->GameWidth;
    }
    m_loadPool.setMaxThreadCount(1);
    // Until the first map arrives the canvas shows the experience area alone.
    RecalculateMapProjection();
    LoadMap();
    m_cleanupTimer.setInterval(kCleanupIntervalMs);
    connect(&m_cleanupTimer, &QTimer::timeout, this, &PlayerMapViewModel::CleanupExpiredPlayers);
    m_cleanupTimer.start();
}

PlayerMapViewModel::~PlayerMapViewModel() = default;

void PlayerMapViewModel::LoadMap(const std::optional<QString>& path)
{
    QString mapPath = QStringLiteral("");
    if (path) {
        mapPath = *path;
    } else if (const ContentControlSetting* setting = m_settings.Setting()) {
        mapPath = setting->MapFilePath;
    }
    const quint64 generation = ++m_loadGeneration;
    // The result is posted back to the UI thread; a view model being
    // destroyed waits for the pool first, and Qt drops what it posted.
    m_loadPool.start([this, &loader = m_mapLoader, mapPath, generation] {
        std::optional<LoadedMapData> map = loader.LoadMap(mapPath);
        QMetaObject::invokeMethod(
            this,
            [this, generation, map = std::move(map)]() mutable {
                if (generation == m_loadGeneration) {
                    ApplyLoadedMap(std::move(map));
                }
            },
            Qt::QueuedConnection);
    });
}

void PlayerMapViewModel::ApplyLoadedMap(std::optional<LoadedMapData> map)
{
    m_map = std::move(map);
    SetHasMapBoundary(m_map && m_map->HasBoundary());
    SetMapStatus(m_hasMapBoundary ? kMapStatusPrefix + QFileInfo(m_map->SourcePath).fileName()
                                  : kNoMapStatus);
    RecalculateMapProjection();
    RecalculateAllPlayerPositions();
    Q_EMIT MapLoadFinished();
}

void PlayerMapViewModel::SetMapSize(double width, double height)
{
    if (SameSize(m_mapWidth, width) && SameSize(m_mapHeight, height)) {
        return;
    }
    SET_PROPERTY(m_mapWidth, width, &PlayerMapViewModel::MapWidthChanged);
    SET_PROPERTY(m_mapHeight, height, &PlayerMapViewModel::MapHeightChanged);
    RecalculateMapProjection();
    RecalculateAllPlayerPositions();
}

void PlayerMapViewModel::SetGameLength(double value)
{
    SET_PROPERTY(m_gameLength, value, &PlayerMapViewModel::GameLengthChanged,
                 &PlayerMapViewModel::SizeLabelTextChanged);
}

void PlayerMapViewModel::SetGameWidth(double value)
{
    SET_PROPERTY(m_gameWidth, value, &PlayerMapViewModel::GameWidthChanged,
                 &PlayerMapViewModel::SizeLabelTextChanged);
}

QString PlayerMapViewModel::SizeLabelText() const
{
    return MapTextFormat::UpToOneDecimal(m_gameLength) + QStringLiteral("m x ") +
           MapTextFormat::UpToOneDecimal(m_gameWidth) + QStringLiteral("m");
}

void PlayerMapViewModel::SetHasMapBoundary(bool value)
{
    SET_PROPERTY(m_hasMapBoundary, value, &PlayerMapViewModel::HasMapBoundaryChanged);
}

void PlayerMapViewModel::SetMapStatus(const QString& value)
{
    SET_PROPERTY(m_mapStatus, value, &PlayerMapViewModel::MapStatusChanged);
}

void PlayerMapViewModel::SetBoundaryPoints(QList<QPointF> value)
{
    SET_PROPERTY(m_boundaryPoints, std::move(value), &PlayerMapViewModel::BoundaryPointsChanged);
}

void PlayerMapViewModel::SetExperienceAreaPoints(QList<QPointF> value)
{
    SET_PROPERTY(m_experienceAreaPoints, std::move(value), &PlayerMapViewModel::ExperienceAreaPointsChanged);
}

void PlayerMapViewModel::RecalculateMapProjection()
{
    if (m_mapWidth <= 0 || m_mapHeight <= 0) {
        return;
    }
    if (m_map && m_map->HasBoundary()) {
        CalculateLoadedMapProjection();
    } else {
        CalculateFallbackProjection();
    }
    RecalculateMapShapes();
}

void PlayerMapViewModel::CalculateLoadedMapProjection()
{
    double minX = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();
    double minZ = minX;
    double maxZ = maxX;
    const auto widen = [&](const QList<MapPoint2>& points) {
        for (const MapPoint2& p : points) {
            minX = std::min(minX, double{p.X});
            maxX = std::max(maxX, double{p.X});
            minZ = std::min(minZ, double{p.Z});
            maxZ = std::max(maxZ, double{p.Z});
        }
    };
    widen(m_map->Boundary);
    for (const QList<MapPoint2>& obstacle : m_map->Obstacles) {
        widen(obstacle);
    }
    const double scaleX = m_mapWidth / std::max(kMinSpan, maxX - minX);
    const double scaleZ = m_mapHeight / std::max(kMinSpan, maxZ - minZ);
    m_scale = std::min(scaleX, scaleZ);
    m_offsetX = (m_mapWidth / m_scale) * 0.5 - (maxX + minX) * 0.5;
    m_offsetZ = (m_mapHeight / m_scale) * 0.5 - (maxZ + minZ) * 0.5;
}

void PlayerMapViewModel::CalculateFallbackProjection()
{
    m_scale = std::min(m_mapWidth / std::max(kMinSpan, 2 * m_gameLength),
                       m_mapHeight / std::max(kMinSpan, 2 * m_gameWidth));
    m_offsetX = (m_mapWidth / m_scale) * 0.5;
    m_offsetZ = (m_mapHeight / m_scale) * 0.5;
}

QPointF PlayerMapViewModel::WorldToCanvasPoint(double x, double z) const
{
    return {(x + m_offsetX) * m_scale, m_mapHeight - m_scale * (z + m_offsetZ)};
}

QPointF PlayerMapViewModel::WorldToCanvas(double x, double z) const
{
    return WorldToCanvasPoint(x, z) - QPointF(kDotOffset, kDotOffset);
}

QList<QPointF> PlayerMapViewModel::ToCanvasPoints(const QList<MapPoint2>& points) const
{
    QList<QPointF> canvas;
    canvas.reserve(points.size());
    for (const MapPoint2& p : points) {
        canvas.append(WorldToCanvasPoint(p.X, p.Z));
    }
    return canvas;
}

void PlayerMapViewModel::RecalculateMapShapes()
{
    if (m_map && m_map->HasBoundary()) {
        SetBoundaryPoints(ToCanvasPoints(m_map->Boundary));
        RecalculateBoundarySegmentLabels();
        m_obstacles->Clear();
        for (const QList<MapPoint2>& obstacle : m_map->Obstacles) {
            if (obstacle.size() < 3) {
                continue;
            }
            auto* polygon = new MapPolygonViewModel;
            polygon->SetPoints(ToCanvasPoints(obstacle));
            m_obstacles->Append(polygon);
        }
    } else {
        SetBoundaryPoints({});
        m_segmentLabels->Clear();
        m_obstacles->Clear();
    }
    RecalculateExperienceArea();
    RecalculateLocatePoint();
}

void PlayerMapViewModel::RecalculateBoundarySegmentLabels()
{
    m_segmentLabels->Clear();
    const QList<MapPoint2>& boundary = m_map->Boundary;
    for (qsizetype i = 0; i < boundary.size(); ++i) {
        const MapPoint2& a = boundary.at(i);
        const MapPoint2& b = boundary.at((i + 1) % boundary.size());
        const double dx = double{b.X} - a.X;
        const double dz = double{b.Z} - a.Z;
        const double length = std::sqrt(dx * dx + dz * dz);
        if (length < kMinLabelledSideMetres) {
            continue;
        }
        const QPointF c = WorldToCanvasPoint((double{a.X} + b.X) * 0.5, (double{a.Z} + b.Z) * 0.5);
        auto* label = new MapSegmentLabelViewModel;
        label->SetText(MapTextFormat::UpToOneDecimal(length) + QStringLiteral("m"));
        label->SetX(std::clamp(c.x() - kLabelHalfWidth, kLabelInset,
                               std::max(kLabelInset, m_mapWidth - kLabelRightReserve)));
        label->SetY(std::clamp(c.y() - kLabelHalfHeight, kLabelInset,
                               std::max(kLabelInset, m_mapHeight - kLabelBottomReserve)));
        m_segmentLabels->Append(label);
    }
}

void PlayerMapViewModel::RecalculateExperienceArea()
{
    double originX = 0;
    double originZ = 0;
    double rotationDegrees = 0;
    if (const ContentControlSetting* setting = m_settings.Setting()) {
        SetGameLength(setting->GameLength);
        SetGameWidth(setting->GameWidth);
        originX = setting->OriginX;
        originZ = setting->OriginY;
        rotationDegrees = setting->OriginRotation;
    }
    const double r = rotationDegrees * std::numbers::pi / 180.0;
    const double cosR = std::cos(r);
    const double sinR = std::sin(r);
    const double halfL = m_gameLength / 2;
    const double halfW = m_gameWidth / 2;
    const QPointF corners[] = {{-halfL, -halfW}, {halfL, -halfW}, {halfL, halfW}, {-halfL, halfW}};
    QList<QPointF> area;
    area.reserve(4);
    for (const QPointF& corner : corners) {
        const double t = corner.x();
        const double u = corner.y();
        area.append(WorldToCanvasPoint(originX + t * cosR - u * sinR, originZ + t * sinR + u * cosR));
    }
    SetExperienceAreaPoints(std::move(area));
}

void PlayerMapViewModel::RecalculateLocatePoint()
{
    std::optional<double> pointX;
    std::optional<double> pointY;
    std::optional<double> tipX;
    std::optional<double> tipY;
    if (m_map && m_map->LocatePoint) {
        const MapPoint2 locate = *m_map->LocatePoint;
        const QPointF p = WorldToCanvasPoint(locate.X, locate.Z);
        pointX = p.x();
        pointY = p.y();
        double dx = 1;
        double dz = 0;
        if (m_map->LocateForward) {
            const double fx = m_map->LocateForward->X;
            const double fz = m_map->LocateForward->Z;
            const double length = std::sqrt(fx * fx + fz * fz);
            if (length > 0.0001) {
                dx = fx / length;
                dz = fz / length;
            }
            const QPointF tip =
                WorldToCanvasPoint(locate.X + kLocateArrowMetres * dx, locate.Z + kLocateArrowMetres * dz);
            tipX = tip.x();
            tipY = tip.y();
        } else {
            tipX = p.x() + kLocateArrowPixels;
            tipY = p.y();
        }
    }
    SET_PROPERTY(m_locatePointCanvasX, pointX, &PlayerMapViewModel::LocatePointCanvasXChanged);
    SET_PROPERTY(m_locatePointCanvasY, pointY, &PlayerMapViewModel::LocatePointCanvasYChanged);
    SET_PROPERTY(m_locateForwardCanvasX, tipX, &PlayerMapViewModel::LocateForwardCanvasXChanged);
    SET_PROPERTY(m_locateForwardCanvasY, tipY, &PlayerMapViewModel::LocateForwardCanvasYChanged);
    OnLocatePropertiesChanged();
}

void PlayerMapViewModel::OnLocatePropertiesChanged()
{
    Q_EMIT HasLocatePointChanged();
    Q_EMIT LocatePointXChanged();
    Q_EMIT LocatePointYChanged();
    Q_EMIT LocateLabelXChanged();
    Q_EMIT LocateLabelYChanged();
    Q_EMIT LocateVectorX2Changed();
    Q_EMIT LocateVectorY2Changed();
    Q_EMIT LocateVectorStartChanged();
    Q_EMIT LocateVectorEndChanged();
    Q_EMIT LocateArrowPointsChanged();
}

double PlayerMapViewModel::LocateVectorX2() const
{
    return m_locateForwardCanvasX ? *m_locateForwardCanvasX : m_locatePointCanvasX.value_or(0);
}

double PlayerMapViewModel::LocateVectorY2() const
{
    return m_locateForwardCanvasY ? *m_locateForwardCanvasY : m_locatePointCanvasY.value_or(0);
}

QPointF PlayerMapViewModel::LocateVectorStart() const
{
    return {m_locatePointCanvasX.value_or(0), m_locatePointCanvasY.value_or(0)};
}

QPointF PlayerMapViewModel::LocateVectorEnd() const
{
    return {LocateVectorX2(), LocateVectorY2()};
}

QList<QPointF> PlayerMapViewModel::LocateArrowPoints() const
{
    const QPointF start = LocateVectorStart();
    const QPointF end = LocateVectorEnd();
    const QPointF d = end - start;
    const double length = std::hypot(d.x(), d.y());
    if (length < 0.001) {
        return {};
    }
    const QPointF u = d / length;
    const QPointF base = end - kArrowHeadLength * u;
    const QPointF normal(-u.y(), u.x());
    return {end, base + kArrowHeadHalfWidth * normal, base - kArrowHeadHalfWidth * normal};
}

QVariant PlayerMapViewModel::LocatePointCanvasXValue() const
{
    return m_locatePointCanvasX ? QVariant(*m_locatePointCanvasX) : QVariant();
}

QVariant PlayerMapViewModel::LocatePointCanvasYValue() const
{
    return m_locatePointCanvasY ? QVariant(*m_locatePointCanvasY) : QVariant();
}

QVariant PlayerMapViewModel::LocateForwardCanvasXValue() const
{
    return m_locateForwardCanvasX ? QVariant(*m_locateForwardCanvasX) : QVariant();
}

QVariant PlayerMapViewModel::LocateForwardCanvasYValue() const
{
    return m_locateForwardCanvasY ? QVariant(*m_locateForwardCanvasY) : QVariant();
}

void PlayerMapViewModel::UpdatePlayersCore(const ContentSnapshot& content)
{
    const QDateTime now = m_clock();
    bool added = false;
    for (const TeamSnapshot& team : content.Teams) {
        for (const PlayerSnapshot& player : team.Players) {
            const QString& id = player.Id;
            const QString& nick = player.PlayerNick;
            const float x = player.X;
            const float z = player.Z;
            const QPointF canvas = WorldToCanvas(x, z);
            PlayerDotViewModel* dot = m_playersById.value(id);
            const bool isNew = dot == nullptr;
            if (isNew) {
                dot = new PlayerDotViewModel(now);
                dot->SetPlayerId(id);
                dot->SetPlayerName(nick);
            }
            const bool moved = dot->WorldX() != x || dot->WorldZ() != z || dot->CanvasX() != canvas.x() ||
                               dot->CanvasY() != canvas.y() || dot->PlayerName() != nick;
            dot->SetCanvasX(canvas.x());
            dot->SetCanvasY(canvas.y());
            dot->SetWorldX(x);
            dot->SetWorldZ(z);
            dot->NotifyCoordinateText();
            dot->SetLastUpdate(now);
            dot->SetPlayerName(nick);
            if (isNew) {
                // The new row carries its position; it needs no change notice.
                m_players->Append(dot);
                m_playersById.insert(id, dot);
                added = true;
            } else if (moved) {
                // A player standing still costs the view nothing.
                m_players->NotifyRowChanged(static_cast<int>(m_players->Items().indexOf(dot)));
            }
        }
    }
    if (added) {
        Q_EMIT PlayerCountChanged();
        Q_EMIT HasPlayersChanged();
    }
}

void PlayerMapViewModel::CleanupExpiredPlayers()
{
    const QDateTime now = m_clock();
    bool removed = false;
    for (int i = m_players->Count() - 1; i >= 0; --i) {
        PlayerDotViewModel* dot = m_players->Dot(i);
        if (dot->LastUpdate().msecsTo(now) > kPlayerExpiryMs) {
            m_playersById.remove(dot->PlayerId());
            m_players->RemoveAt(i);
            removed = true;
        }
    }
    if (removed) {
        Q_EMIT PlayerCountChanged();
        Q_EMIT HasPlayersChanged();
    }
}

void PlayerMapViewModel::RecalculateAllPlayerPositions()
{
    for (int i = 0; i < m_players->Count(); ++i) {
        PlayerDotViewModel* dot = m_players->Dot(i);
        const QPointF canvas = WorldToCanvas(dot->WorldX(), dot->WorldZ());
        dot->SetCanvasX(canvas.x());
        dot->SetCanvasY(canvas.y());
    }
    m_players->NotifyAllRowsChanged();
}
