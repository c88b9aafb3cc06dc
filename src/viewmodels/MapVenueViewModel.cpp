/*
 * Turns a loaded venue map and the settings' experience area into canvas geometry for the map
 * view. LoadMap starts a load on a one-thread pool. ApplyWhenLoaded brings the result back, and if
 * it is still the newest generation, ApplyLoadedMap stores it, rebuilds the side labels and
 * recomputes the projection. Each projection change re-places the labels, the experience area and
 * the locate point, whether it comes from the map, the canvas size or the settings.
 */
#include "viewmodels/MapVenueViewModel.h"

#include "concurrency/OffThread.h"
#include "services/IMapLoaderService.h"
#include "services/ISettingsService.h"
#include "viewmodels/MapSegmentLabelViewModel.h"
#include "viewmodels/MapTextFormat.h"

#include <QFileInfo>
#include <QPointer>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

// The locate arrow: 2 m ahead in the map's direction, or 80 pixels to the
// right without one; its head is 14 pixels long and 12 wide.
constexpr double kLocateArrowMetres = 2;
constexpr double kLocateArrowPixels = 80;
constexpr double kArrowHeadLength = 14;
constexpr double kArrowHeadHalfWidth = 6;

// Canvas sizes within a tenth of a pixel count as the same, so small layout jitter does not
// recompute the projection.
bool SameSize(double a, double b)
{
    return std::abs(a - b) < 0.1;
}

} // namespace

MapVenueViewModel::MapVenueViewModel(ISettingsService& settings, IMapLoaderService& mapLoader,
                                     QObject* parent)
    : ObservableObject(parent), m_settings(settings), m_mapLoader(mapLoader),
      m_shownLabels(new ViewModelListModel(this)), m_mapStatus(tr("未加载地图"))
{
    if (const ContentControlSetting* setting = m_settings.Setting()) {
        m_gameLength = setting->GameLength;
        m_gameWidth = setting->GameWidth;
    }
    // Only one load runs at a time: a newer load waits behind an older one rather than racing it,
    // and the generation check drops the older result.
    m_loadPool.setMaxThreadCount(1);
    // Until the first map arrives the canvas shows the experience area alone.
    RecalculateMapProjection();
    LoadMap();
}

MapVenueViewModel::~MapVenueViewModel() = default;

void MapVenueViewModel::LoadMap(const std::optional<QString>& path)
{
    // An explicit path wins, even an empty one; only no path reads the settings' path, and with no
    // settings the path stays empty.
    QString mapPath = QStringLiteral("");
    if (path) {
        mapPath = *path;
    } else if (const ContentControlSetting* setting = m_settings.Setting()) {
        mapPath = setting->MapFilePath;
    }
    // Each call takes a new generation, so when loads overlap only the last one started applies;
    // MapLoading stays true until it does.
    const quint64 generation = ++m_loadGeneration;
    SET_PROPERTY(m_mapLoading, true, &MapVenueViewModel::MapLoadingChanged);
    ApplyWhenLoaded(mapPath, generation);
}

QCoro::Task<void> MapVenueViewModel::ApplyWhenLoaded(QString mapPath, quint64 generation)
{
    // The result comes back to this thread by a queued call. A view model
    // being destroyed waits for its pool first and is not touched after.
    QPointer<MapVenueViewModel> self(this);
    std::optional<LoadedMapData> map;
    MapDrawing drawing;
    try {
        // The lambda copies mapPath but holds the loader by reference, so the loader must outlive
        // the pool's work.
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
    // A destroyed view model or a stale generation drops the result; the short-circuit keeps
    // m_loadGeneration from being read through a dead object.
    if (self && generation == m_loadGeneration) {
        ApplyLoadedMap(std::move(map), std::move(drawing));
    }
}

void MapVenueViewModel::ApplyLoadedMap(std::optional<LoadedMapData> map, MapDrawing drawing)
{
    m_map = std::move(map);
    m_drawing = std::make_shared<const MapDrawing>(std::move(drawing));
    SET_PROPERTY(m_hasMapBoundary, m_map && m_map->HasBoundary(), &MapVenueViewModel::HasMapBoundaryChanged);
    UpdateMapStatus();
    RebuildSideLabels();
    Q_EMIT VenueDrawingChanged();
    // The projection is recomputed after the side labels are rebuilt, because it places the new
    // label slots.
    RecalculateMapProjection();
    SET_PROPERTY(m_mapLoading, false, &MapVenueViewModel::MapLoadingChanged);
    Q_EMIT MapLoadFinished();
}

void MapVenueViewModel::SetMapSize(double width, double height)
{
    if (SameSize(m_canvas.width(), width) && SameSize(m_canvas.height(), height)) {
        return;
    }
    if (width <= 0 || height <= 0) {
        // A canvas of no size leaves the projection and shapes as they were.
        return;
    }
    m_canvas = QSizeF(width, height);
    RecalculateMapProjection();
}

QString MapVenueViewModel::SizeLabelText() const
{
    return MapTextFormat::UpToOneDecimal(m_gameLength) + QStringLiteral("m x ") +
           MapTextFormat::UpToOneDecimal(m_gameWidth) + QStringLiteral("m");
}

void MapVenueViewModel::SetGameSize(double length, double width)
{
    if (length == m_gameLength && width == m_gameWidth) {
        return;
    }
    m_gameLength = length;
    m_gameWidth = width;
    Q_EMIT SizeLabelTextChanged();
}

void MapVenueViewModel::UpdateMapStatus()
{
    // The file is named only when a boundary exists, and m_map is set whenever m_hasMapBoundary is
    // true; a map without a boundary shows as not loaded.
    SET_PROPERTY(m_mapStatus,
                 m_hasMapBoundary ? tr("地图: %1").arg(QFileInfo(m_map->SourcePath).fileName())
                                  : tr("未加载地图"),
                 &MapVenueViewModel::MapStatusChanged);
}

void MapVenueViewModel::Retranslate()
{
    UpdateMapStatus();
}

void MapVenueViewModel::RecalculateMapProjection()
{
    if (m_hasMapBoundary) {
        m_projection = MapProjection::Fit(m_drawing->Bounds, m_canvas);
    } else {
        // The fallback uses the experience area's size as it stands; the
        // settings refresh it just after.
        m_projection = MapProjection::AroundOrigin(m_gameLength, m_gameWidth, m_canvas);
    }
    // Labels, area and locate point are all canvas positions, so each is recomputed from the new
    // projection before ProjectionChanged.
    PlaceShownSideLabels();
    RecalculateExperienceArea();
    RecalculateLocatePoint();
    Q_EMIT ProjectionChanged();
}

void MapVenueViewModel::RebuildSideLabels()
{
    // Texts are kept for every side but at most kMaxShownSideLabels slots are made, so a placed
    // label can pick any side by its index.
    m_shownLabels->Clear();
    m_sideLabelTexts.clear();
    m_sideLabelTexts.reserve(m_drawing->SideLabels.size());
    for (const MapSideLabel& side : std::as_const(m_drawing->SideLabels)) {
        m_sideLabelTexts.append(MapTextFormat::UpToOneDecimal(side.Length) + QStringLiteral("m"));
    }
    const qsizetype shown = std::min<qsizetype>(kMaxShownSideLabels, m_drawing->SideLabels.size());
    for (qsizetype i = 0; i < shown; ++i) {
        m_shownLabels->Append(new MapSegmentLabelViewModel);
    }
}

void MapVenueViewModel::PlaceShownSideLabels()
{
    const QList<PlacedSideLabel> placed =
        PlaceSideLabels(*m_drawing, m_projection, m_canvas, static_cast<int>(m_shownLabels->Count()));
    for (int row = 0; row < m_shownLabels->Count(); ++row) {
        auto* slot = static_cast<MapSegmentLabelViewModel*>(m_shownLabels->At(row));
        if (row < placed.size()) {
            const PlacedSideLabel& label = placed.at(row);
            slot->SetText(m_sideLabelTexts.value(label.Label));
            slot->SetX(label.TopLeft.x());
            slot->SetY(label.TopLeft.y());
        } else {
            // A slot with no placed label keeps its last position but shows empty text.
            slot->SetText(QStringLiteral(""));
        }
    }
}

void MapVenueViewModel::RecalculateExperienceArea()
{
    FloorFrame frame;
    if (const ContentControlSetting* setting = m_settings.Setting()) {
        // The experience size is read again from the settings here, so a changed size also updates
        // the size label text.
        SetGameSize(setting->GameLength, setting->GameWidth);
        frame = {setting->OriginX, setting->OriginY, setting->OriginRotation};
    }
    const double halfL = m_gameLength / 2;
    const double halfW = m_gameWidth / 2;
    // The corners go round a rectangle centred on the floor origin, then through the floor frame
    // to world and the projection to canvas; for 10 by 6 they are (-5,-3), (5,-3), (5,3), (-5,3).
    const QPointF corners[] = {{-halfL, -halfW}, {halfL, -halfW}, {halfL, halfW}, {-halfL, halfW}};
    QList<QPointF> area;
    area.reserve(4);
    for (const QPointF& corner : corners) {
        const QPointF world = frame.ToWorld(corner.x(), corner.y());
        area.append(m_projection.ToCanvas(world.x(), world.y()));
    }
    SET_PROPERTY(m_experienceAreaPoints, std::move(area), &MapVenueViewModel::ExperienceAreaPointsChanged);
}

void MapVenueViewModel::RecalculateLocatePoint()
{
    std::optional<QPointF> point;
    std::optional<QPointF> tip;
    if (m_map && m_map->LocatePoint) {
        const MapPoint2 locate = *m_map->LocatePoint;
        point = m_projection.ToCanvas(locate.X, locate.Z);
        if (m_map->LocateForward) {
            // A direction shorter than 0.0001 falls back to the unit vector (1, 0).
            double dx = 1;
            double dz = 0;
            const double fx = m_map->LocateForward->X;
            const double fz = m_map->LocateForward->Z;
            const double length = std::sqrt(fx * fx + fz * fz);
            if (length > 0.0001) {
                dx = fx / length;
                dz = fz / length;
            }
            // The tip lies 2 m along the unit direction in world units, so its length on the
            // canvas scales with the projection.
            tip =
                m_projection.ToCanvas(locate.X + kLocateArrowMetres * dx, locate.Z + kLocateArrowMetres * dz);
        } else {
            // Without a direction, the tip sits 80 pixels right of the point, whatever the zoom.
            tip = *point + QPointF(kLocateArrowPixels, 0);
        }
    }
    if (point != m_locatePoint || tip != m_locateTip) {
        m_locatePoint = point;
        m_locateTip = tip;
        Q_EMIT LocateChanged();
    }
}

QList<QPointF> MapVenueViewModel::LocateArrowPoints() const
{
    const QPointF start = LocateVectorStart();
    const QPointF end = LocateVectorEnd();
    const QPointF d = end - start;
    const double length = std::hypot(d.x(), d.y());
    // A vector under 0.001 pixels has no direction, so no arrow head is drawn.
    if (length < 0.001) {
        return {};
    }
    const QPointF u = d / length;
    const QPointF base = end - kArrowHeadLength * u;
    const QPointF normal(-u.y(), u.x());
    // The head is the tip plus two corners 6 px either side of a base 14 px back along the line; a
    // vector pointing right and ending at (100,50) gives (100,50), (86,56), (86,44).
    return {end, base + kArrowHeadHalfWidth * normal, base - kArrowHeadHalfWidth * normal};
}
