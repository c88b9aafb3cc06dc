#include "viewmodels/PlayerMapViewModel.h"

#include "concurrency/OffThread.h"
#include "map/LabelThinning.h"
#include "protocol/DisplayText.h"
#include "services/IMapLoaderService.h"
#include "services/ISettingsService.h"
#include "viewmodels/MapPolygonViewModel.h"
#include "viewmodels/MapSegmentLabelViewModel.h"
#include "viewmodels/MapTextFormat.h"
#include "viewmodels/PlayerDotViewModel.h"

#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

namespace {

// The locate arrow: 2 m ahead in the map's direction, or 80 pixels to the
// right without one; its head is 14 pixels long and 12 wide.
constexpr double kLocateArrowMetres = 2;
constexpr double kLocateArrowPixels = 80;
constexpr double kArrowHeadLength = 14;
constexpr double kArrowHeadHalfWidth = 6;
// A player's dot is drawn 5 pixels up and left of its projected point, and
// the marker's dot 4 pixels above that.
constexpr double kDotOffset = 5;
constexpr double kMarkerDotRise = 4;

bool SameSize(double a, double b)
{
    return std::abs(a - b) < 0.1;
}

QString SideLabelText(double length)
{
    return MapTextFormat::UpToOneDecimal(length) + QStringLiteral("m");
}

} // namespace

PlayerMapViewModel::PlayerMapViewModel(ISettingsService& settings, IMapLoaderService& mapLoader, Clock clock,
                                       QObject* parent)
    : ObservableObject(parent), m_settings(settings), m_mapLoader(mapLoader),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      m_players(new PlayerDotListModel(this)), m_segmentLabels(new ViewModelListModel(this)),
      m_shownLabels(new ViewModelListModel(this)), m_obstacles(new ViewModelListModel(this)),
      m_mapStatus(tr("未加载地图"))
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
    SET_PROPERTY(m_mapLoading, true, &PlayerMapViewModel::MapLoadingChanged);
    ApplyWhenLoaded(mapPath, generation);
}

QCoro::Task<void> PlayerMapViewModel::ApplyWhenLoaded(QString mapPath, quint64 generation)
{
    // The result comes back to this thread by a queued call. A view model
    // being destroyed waits for its pool first and is not touched after.
    QPointer<PlayerMapViewModel> self(this);
    std::optional<LoadedMapData> map;
    MapDrawing drawing;
    try {
        auto loading = OffThread(
            [&loader = m_mapLoader, mapPath] {
                std::optional<LoadedMapData> loaded = loader.LoadMap(mapPath);
                // The drawing is as much work as the map is large: it is made there too.
                MapDrawing made = loaded ? MapDrawing::Build(*loaded) : MapDrawing{};
                return std::pair{std::move(loaded), std::move(made)};
            },
            &m_loadPool);
        std::tie(map, drawing) = co_await std::move(loading);
    } catch (const std::exception&) {
        // A load that failed shows no map, as one that found nothing.
        map.reset();
        drawing = MapDrawing{};
    }
    if (self && generation == m_loadGeneration) {
        ApplyLoadedMap(std::move(map), std::move(drawing));
    }
}

void PlayerMapViewModel::ApplyLoadedMap(std::optional<LoadedMapData> map, MapDrawing drawing)
{
    m_map = std::move(map);
    m_drawing = std::make_shared<const MapDrawing>(std::move(drawing));
    SetHasMapBoundary(m_map && m_map->HasBoundary());
    UpdateMapStatus();
    RebuildSideLabels();
    m_obstacles->Clear();
    if (m_hasMapBoundary) {
        for (const QList<MapPoint2>& obstacle : m_map->Obstacles) {
            if (obstacle.size() >= 3) {
                m_obstacles->Append(new MapPolygonViewModel);
            }
        }
    }
    Q_EMIT VenueDrawingChanged();
    RecalculateMapProjection();
    RecalculateAllPlayerPositions();
    SET_PROPERTY(m_mapLoading, false, &PlayerMapViewModel::MapLoadingChanged);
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

void PlayerMapViewModel::ZoomBy(double x, double y, double factor)
{
    if (m_viewport.ZoomAt(QPointF(x, y), m_viewport.Zoom() * factor)) {
        Q_EMIT ViewportChanged();
        RecalculateAllPlayerPositions();
    }
}

void PlayerMapViewModel::PanBy(double dx, double dy)
{
    if (dx == 0 && dy == 0) {
        return;
    }
    m_viewport.PanBy(QPointF(dx, dy));
    Q_EMIT ViewportChanged();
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

QList<QPointF> PlayerMapViewModel::BoundaryPoints() const
{
    if (!m_boundaryPoints) {
        m_boundaryPoints = m_map && m_map->HasBoundary() ? ToCanvasPoints(m_map->Boundary) : QList<QPointF>();
    }
    return *m_boundaryPoints;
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
    Q_EMIT DrawingTransformChanged();
    RecalculateMapShapes();
}

void PlayerMapViewModel::CalculateLoadedMapProjection()
{
    m_projection = MapProjection::Fit(m_drawing->Bounds, QSizeF(m_mapWidth, m_mapHeight));
}

void PlayerMapViewModel::CalculateFallbackProjection()
{
    m_projection = MapProjection::AroundOrigin(m_gameLength, m_gameWidth, QSizeF(m_mapWidth, m_mapHeight));
}

QPointF PlayerMapViewModel::WorldToCanvasPoint(double x, double z) const
{
    return m_projection.ToCanvas(x, z);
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
    const bool hadBoundaryPoints = !m_boundaryPoints || !m_boundaryPoints->isEmpty();
    m_boundaryPoints.reset();
    if (m_map && m_map->HasBoundary()) {
        Q_EMIT BoundaryPointsChanged();
        PlaceBoundarySegmentLabels();
        RecalculateObstacles();
    } else {
        m_boundaryPoints.emplace();
        if (hadBoundaryPoints) {
            Q_EMIT BoundaryPointsChanged();
        }
    }
    PlaceShownSideLabels();
    RecalculateExperienceArea();
    RecalculateLocatePoint();
}

void PlayerMapViewModel::RecalculateObstacles()
{
    // The rows were made with the map; a new size only moves their points.
    int row = 0;
    for (const QList<MapPoint2>& obstacle : m_map->Obstacles) {
        if (obstacle.size() >= 3 && row < m_obstacles->Count()) {
            static_cast<MapPolygonViewModel*>(m_obstacles->At(row++))->SetPoints(ToCanvasPoints(obstacle));
        }
    }
}

void PlayerMapViewModel::RebuildSideLabels()
{
    m_segmentLabels->Clear();
    m_shownLabels->Clear();
    for (const MapSideLabel& side : std::as_const(m_drawing->SideLabels)) {
        auto* label = new MapSegmentLabelViewModel;
        label->SetText(SideLabelText(side.Length));
        m_segmentLabels->Append(label);
    }
    const qsizetype shown = std::min<qsizetype>(kMaxShownSideLabels, m_drawing->SideLabels.size());
    for (qsizetype i = 0; i < shown; ++i) {
        m_shownLabels->Append(new MapSegmentLabelViewModel);
    }
}

void PlayerMapViewModel::PlaceBoundarySegmentLabels()
{
    const QSizeF canvas(m_mapWidth, m_mapHeight);
    for (qsizetype i = 0; i < m_drawing->SideLabels.size() && i < m_segmentLabels->Count(); ++i) {
        const MapSideLabel& side = m_drawing->SideLabels.at(i);
        const QPointF topLeft = SideLabelBox::TopLeft(m_projection.ToCanvas(side.MidX, side.MidZ), canvas);
        auto* label = static_cast<MapSegmentLabelViewModel*>(m_segmentLabels->At(static_cast<int>(i)));
        label->SetX(topLeft.x());
        label->SetY(topLeft.y());
    }
}

void PlayerMapViewModel::PlaceShownSideLabels()
{
    const QList<PlacedSideLabel> placed = PlaceSideLabels(
        *m_drawing, m_projection, QSizeF(m_mapWidth, m_mapHeight), static_cast<int>(m_shownLabels->Count()));
    for (int row = 0; row < m_shownLabels->Count(); ++row) {
        auto* slot = static_cast<MapSegmentLabelViewModel*>(m_shownLabels->At(row));
        if (row < placed.size()) {
            const PlacedSideLabel& label = placed.at(row);
            slot->SetText(static_cast<MapSegmentLabelViewModel*>(m_segmentLabels->At(label.Label))->Text());
            slot->SetX(label.TopLeft.x());
            slot->SetY(label.TopLeft.y());
        } else {
            slot->SetText(QStringLiteral(""));
        }
    }
}

void PlayerMapViewModel::RecalculateExperienceArea()
{
    FloorFrame frame;
    if (const ContentControlSetting* setting = m_settings.Setting()) {
        SetGameLength(setting->GameLength);
        SetGameWidth(setting->GameWidth);
        frame = {setting->OriginX, setting->OriginY, setting->OriginRotation};
    }
    const double halfL = m_gameLength / 2;
    const double halfW = m_gameWidth / 2;
    const QPointF corners[] = {{-halfL, -halfW}, {halfL, -halfW}, {halfL, halfW}, {-halfL, halfW}};
    QList<QPointF> area;
    area.reserve(4);
    for (const QPointF& corner : corners) {
        const QPointF world = frame.ToWorld(corner.x(), corner.y());
        area.append(WorldToCanvasPoint(world.x(), world.y()));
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
            PlayerDotViewModel* dot = m_playersById.value(id);
            const bool isNew = dot == nullptr;
            if (isNew) {
                dot = new PlayerDotViewModel(now);
                dot->SetPlayerId(id);
            }
            // Shown as every outside name is (a label, the list of players
            // without a position): control and direction characters escaped.
            dot->SetPlayerName(DisplayText(player.PlayerNick));
            dot->SetWorld(player.X, player.Z);
            dot->SetLastUpdate(now);
            PlaceDot(*dot);
            if (isNew) {
                // The new row carries its values; it needs no change notice.
                dot->SetLabelShown(false);
                dot->SetPointerShown(false);
                dot->TakeChanges();
                m_players->Append(dot);
                m_playersById.insert(id, dot);
                added = true;
            }
        }
    }
    // A player standing still costs the view nothing; the moves of all the
    // others reach it as one notice.
    NotifyPlayers();
    if (added) {
        Q_EMIT PlayerCountChanged();
        Q_EMIT HasPlayersChanged();
    }
}

void PlayerMapViewModel::PlaceDot(PlayerDotViewModel& dot) const
{
    if (!dot.HasPosition()) {
        // Nowhere on the map: the marker stays hidden where it was.
        dot.SetEdge({});
        return;
    }
    const QPointF canvas = WorldToCanvas(dot.WorldX(), dot.WorldZ());
    dot.SetCanvasX(canvas.x());
    dot.SetCanvasY(canvas.y());
    const QPointF markerDot = m_viewport.ToView(canvas - QPointF(0, kMarkerDotRise));
    dot.SetEdge(PointFromEdge(markerDot, QSizeF(m_mapWidth, m_mapHeight), kEdgeMargin));
}

void PlayerMapViewModel::ThinPlayerLabels()
{
    // Labels in the content's own pixels (zoom scales labels and distances
    // alike); pointers in the map area's.
    LabelThinning labels(QSizeF(kMarkerLabelWidth, kMarkerLabelHeight));
    LabelThinning pointers(QSizeF(kPointerSize, kPointerSize));
    for (int i = 0; i < m_players->Count(); ++i) {
        PlayerDotViewModel* dot = m_players->Dot(i);
        dot->SetLabelShown(dot->IsOnScreen() &&
                           labels.Offer(QPointF(dot->LabelCanvasX(), dot->LabelCanvasY())));
        dot->SetPointerShown(dot->HasPosition() && !dot->IsOnScreen() && pointers.Offer(dot->Edge().At));
    }
}

void PlayerMapViewModel::UpdateMapStatus()
{
    SetMapStatus(m_hasMapBoundary ? tr("地图: %1").arg(QFileInfo(m_map->SourcePath).fileName())
                                  : tr("未加载地图"));
}

void PlayerMapViewModel::Retranslate()
{
    UpdateMapStatus();
    NotifyPlayers();
}

void PlayerMapViewModel::NotifyPlayers()
{
    ThinPlayerLabels();
    m_players->NotifyChangedRows();
    int offScreen = 0;
    int unpositioned = 0;
    QStringList names;
    for (int i = 0; i < m_players->Count(); ++i) {
        const PlayerDotViewModel* dot = m_players->Dot(i);
        if (!dot->HasPosition()) {
            if (++unpositioned <= kMaxListedUnpositioned) {
                QString name = dot->PlayerName();
                if (name.size() > kMaxListedNameChars) {
                    name = name.left(kMaxListedNameChars) + QStringLiteral("…");
                }
                names.append(name);
            }
        } else if (!dot->IsOnScreen()) {
            ++offScreen;
        }
    }
    SET_PROPERTY(m_offScreenCount, offScreen, &PlayerMapViewModel::OffScreenCountChanged);
    QString text;
    if (unpositioned > 0) {
        text = tr("无位置 %1: %2").arg(unpositioned).arg(names.join(tr("、", "between names")));
        if (unpositioned > names.size()) {
            text += tr(" 等");
        }
    }
    if (unpositioned != m_unpositionedCount || text != m_unpositionedText) {
        m_unpositionedCount = unpositioned;
        m_unpositionedText = std::move(text);
        Q_EMIT UnpositionedChanged();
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
        NotifyPlayers();
        Q_EMIT PlayerCountChanged();
        Q_EMIT HasPlayersChanged();
    }
}

void PlayerMapViewModel::ClearPlayers()
{
    if (m_players->Count() == 0) {
        return;
    }
    m_playersById.clear();
    m_players->Clear();
    NotifyPlayers();
    Q_EMIT PlayerCountChanged();
    Q_EMIT HasPlayersChanged();
}

void PlayerMapViewModel::RecalculateAllPlayerPositions()
{
    for (int i = 0; i < m_players->Count(); ++i) {
        PlaceDot(*m_players->Dot(i));
    }
    NotifyPlayers();
}
