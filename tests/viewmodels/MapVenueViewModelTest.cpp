/*
 * Tests the venue map view model with fake settings and a fake map loader that records each call's
 * path and thread and can be held and released. Create builds the view model and waits for its
 * first load, which uses the configured map path. Load requests a path and waits for
 * MapLoadFinished. The expectations check the projection from world metres to a canvas that starts
 * at 400 by 300 pixels, the fallback experience area when no map is loaded, side and size labels,
 * the locate marker and obstacles. They also check that resizes reuse drawings and label rows, and
 * that superseded or late load results are handled.
 */
#include "viewmodels/MapVenueViewModel.h"

#include "support/EventLoopWait.h"
#include "support/FakeMapLoaderService.h"
#include "support/QtPrinters.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/SignalCounter.h"
#include "viewmodels/MapSegmentLabelViewModel.h"

#include <QThread>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <ostream>

namespace {

// Lets gtest print QPointF values in failure messages.
inline void PrintTo(const QPointF& p, std::ostream* os)
{
    *os << '(' << p.x() << ", " << p.y() << ')';
}

// Builds map data whose boundary is the rectangle from (0, 0) to (length, width); every other
// field keeps its default.
LoadedMapData RectangleMap(float length, float width)
{
    LoadedMapData map;
    map.Boundary = {{0, 0}, {length, 0}, {length, width}, {0, width}};
    return map;
}

class MapVenueViewModelTest : public ::testing::Test
{
protected:
    // Builds the view model and lets its first (configured) load finish.
    void Create()
    {
        venue = std::make_unique<MapVenueViewModel>(settings, loader);
        // The constructor loads the configured path, so tests wait for MapLoading to drop before
        // they check anything.
        ASSERT_TRUE(WaitUntil([&] { return !venue->MapLoading(); }));
    }

    // Loads path and waits until its result is applied.
    void Load(const std::optional<QString>& path)
    {
        // The counter is attached before LoadMap so that a fast finish is not missed.
        SignalCounter finished(venue.get(), &MapVenueViewModel::MapLoadFinished);
        venue->LoadMap(path);
        ASSERT_TRUE(WaitUntil([&] { return finished.count() == 1; }));
    }

    QPointF Canvas(double x, double z) const { return venue->Projection().ToCanvas(x, z); }

    // The side labels shown, in their rows' order, without the empty rows.
    QList<MapSegmentLabelViewModel*> ShownLabels() const
    {
        QList<MapSegmentLabelViewModel*> labels;
        for (QObject* item : venue->ShownSideLabels()->Items()) {
            auto* label = qobject_cast<MapSegmentLabelViewModel*>(item);
            // Items are cast without a null check, so every row of the shown list is expected to
            // be a label view model.
            if (!label->Text().isEmpty()) {
                labels.append(label);
            }
        }
        return labels;
    }

    FakeSettingsService settings;
    FakeMapLoaderService loader;
    std::unique_ptr<MapVenueViewModel> venue;
};

TEST_F(MapVenueViewModelTest, WithoutMapTheWorldOriginIsTheCanvasCentre)
{
    Create();
    EXPECT_EQ(venue->MapStatus(), QStringLiteral("未加载地图"));
    EXPECT_FALSE(venue->HasMapBoundary());
    EXPECT_TRUE(venue->Drawing()->Boundary.isEmpty());
    EXPECT_EQ(venue->ShownSideLabels()->Count(), 0);
    // With no map the world origin sits at the canvas centre at scale 15. The experience corners
    // lie 75 pixels from it, which is 5 m each way at that scale.
    EXPECT_EQ(Canvas(0, 0), QPointF(200, 150));
    EXPECT_DOUBLE_EQ(venue->Projection().Scale(), 15);
    EXPECT_EQ(venue->ExperienceAreaPoints(), (QList<QPointF>{{125, 225}, {275, 225}, {275, 75}, {125, 75}}));
    EXPECT_FALSE(venue->HasLocatePoint());
}

TEST_F(MapVenueViewModelTest, ConfiguredPathIsLoadedOffTheUiThread)
{
    settings.setting->MapFilePath = QStringLiteral("maps/hall.map");
    loader.Add(QStringLiteral("maps/hall.map"), RectangleMap(10, 8));
    Create();
    ASSERT_EQ(loader.Paths(), QStringList{QStringLiteral("maps/hall.map")});
    // The loader records the calling thread, which must differ from the test's thread.
    EXPECT_NE(loader.Threads().constFirst(), QThread::currentThread());
    EXPECT_TRUE(venue->HasMapBoundary());
    // The status shows only the file name, not its directory.
    EXPECT_EQ(venue->MapStatus(), QStringLiteral("地图: hall.map"));
}

TEST_F(MapVenueViewModelTest, LoadedMapFillsTheCanvasWithoutMargin)
{
    loader.Add(QStringLiteral("/venue/hall.map"), RectangleMap(10, 8));
    Create();
    Load(QStringLiteral("/venue/hall.map"));
    const QList<QPointF> corners{Canvas(0, 0), Canvas(10, 0), Canvas(10, 8), Canvas(0, 8)};
    // The scale is min(400 / 10, 300 / 8) = 37.5, which makes the map 375 by 300 pixels. It is
    // centred horizontally at (400 - 375) / 2 = 12.5, and z grows upward, so z = 0 sits at y =
    // 300.
    EXPECT_EQ(corners, (QList<QPointF>{{12.5, 300}, {387.5, 300}, {387.5, 0}, {12.5, 0}}));
    EXPECT_DOUBLE_EQ(venue->Projection().Scale(), 37.5);
    const QList<MapSegmentLabelViewModel*> labels = ShownLabels();
    ASSERT_EQ(labels.size(), 4);
    EXPECT_EQ(labels[0]->Text(), QStringLiteral("10m"));
    // These positions fit a label box 54 wide and 20 high: centred on the bottom side gives 200 -
    // 27 = 173, and 2 pixels above the canvas bottom gives 300 - 20 - 2 = 278.
    EXPECT_DOUBLE_EQ(labels[0]->X(), 173);
    EXPECT_DOUBLE_EQ(labels[0]->Y(), 278);
    // The second label belongs to the 8 m right side at x = 387.5. Its X of 344 puts the right
    // edge of a 54-pixel box at 398.
    EXPECT_EQ(labels[1]->Text(), QStringLiteral("8m"));
    // The right side's label is kept 2 pixels inside the canvas.
    EXPECT_DOUBLE_EQ(labels[1]->X(), 344);
    EXPECT_EQ(venue->MapStatus(), QStringLiteral("地图: hall.map"));
}

struct SideCase
{
    float length;
    const char* label; // nullptr: no label
};

class SideLabelTest : public MapVenueViewModelTest, public ::testing::WithParamInterface<SideCase>
{
};

TEST_P(SideLabelTest, LabelsSidesOfHalfAMetreOrMore)
{
    const SideCase c = GetParam();
    // A trapezoid with one side of the tested length and three long ones,
    // far enough apart on the canvas that no label covers another.
    LoadedMapData shape;
    // The other three sides measure at least 20 m from (length, 0) to (10, 20), exactly 20 m
    // across the top, and about 22.4 m from (-10, 20) to (0, 0). So "20m" always appears, and only
    // the tested side may lack a label.
    shape.Boundary = {{0, 0}, {c.length, 0}, {10, 20}, {-10, 20}};
    loader.Add(QStringLiteral("/shape.map"), shape);
    Create();
    Load(QStringLiteral("/shape.map"));
    // The large canvas leaves the length threshold as the only thing that decides which labels
    // appear.
    venue->SetMapSize(2000, 2000);
    QStringList texts;
    for (const MapSegmentLabelViewModel* label : ShownLabels()) {
        texts.append(label->Text());
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("20m"))) << texts.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(texts.size(), c.label ? 4 : 3) << texts.join(QLatin1Char(' ')).toStdString();
    if (c.label) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.label))) << texts.join(QLatin1Char(' ')).toStdString();
    }
}

// A side just under half a metre gets no label. Lengths are shown to one decimal with a trailing
// zero dropped, so 3.25 shows as 3.3 and 10 as 10.
INSTANTIATE_TEST_SUITE_P(Sides, SideLabelTest,
                         ::testing::Values(SideCase{0.49f, nullptr}, SideCase{0.5f, "0.5m"},
                                           SideCase{3.25f, "3.3m"}, SideCase{10.0f, "10m"}));

TEST_F(MapVenueViewModelTest, ObjLocatePointPointsTwoMetresAhead)
{
    LoadedMapData obj = RectangleMap(10, 8);
    obj.LocatePoint = MapPoint2{0, 0};
    obj.LocateForward = MapPoint2{0, 1};
    loader.Add(QStringLiteral("/venue.obj"), obj);
    Create();
    Load(QStringLiteral("/venue.obj"));
    ASSERT_TRUE(venue->HasLocatePoint());
    // Float world values projected in doubles: equal to well below a pixel.
    constexpr double kPixel = 1e-9;
    // The marker sits 4.5 pixels up and left of the locate point's canvas position (12.5, 300).
    // Its label sits 12 pixels right of and 24 pixels above that point.
    EXPECT_NEAR(venue->LocatePointX(), 8, kPixel);
    EXPECT_NEAR(venue->LocatePointY(), 295.5, kPixel);
    EXPECT_NEAR(venue->LocateLabelX(), 24.5, kPixel);
    EXPECT_NEAR(venue->LocateLabelY(), 276, kPixel);
    EXPECT_EQ(venue->LocateVectorStart(), QPointF(12.5, 300));
    // Forward (0, 1) points along +z, which is up on the canvas. 2 m at scale 37.5 is 75 pixels,
    // so the vector ends at y = 225.
    EXPECT_EQ(venue->LocateVectorEnd(), QPointF(12.5, 225));
    // The arrow's tip is the vector end; its base is 14 pixels back from the tip and 6 pixels to
    // either side.
    EXPECT_EQ(venue->LocateArrowPoints(), (QList<QPointF>{{12.5, 225}, {18.5, 239}, {6.5, 239}}));
}

TEST_F(MapVenueViewModelTest, LocatePointWithoutDirectionPointsEightyPixelsRight)
{
    LoadedMapData file = RectangleMap(10, 8);
    file.LocatePoint = MapPoint2{0, 0};
    loader.Add(QStringLiteral("/venue.map"), file);
    Create();
    SignalCounter locate(venue.get(), &MapVenueViewModel::LocateChanged);
    Load(QStringLiteral("/venue.map"));
    // Loading the file announces the locate change exactly once.
    EXPECT_EQ(locate.count(), 1);
    // With no forward direction the vector runs 80 pixels to the right: 12.5 + 80 = 92.5.
    EXPECT_EQ(venue->LocateVectorEnd(), QPointF(92.5, 300));
}

TEST_F(MapVenueViewModelTest, ExperienceAreaTurnsCounterClockwiseAboutTheOrigin)
{
    settings.setting->GameLength = 4;
    settings.setting->GameWidth = 2;
    settings.setting->OriginX = 1;
    settings.setting->OriginY = 2;
    settings.setting->OriginRotation = 90;
    Create();
    // Fallback scale min(400 / 8, 300 / 4) = 50; the world origin at (200, 150).
    // Local (-2, -1) turns to world (2, 0), (2, -1) to (2, 4), (2, 1) to (0, 4), (-2, 1) to (0, 0).
    const QList<QPointF> area = venue->ExperienceAreaPoints();
    // Canvas y is 150 - 50 * z, so world (2, 4) lands at (300, -50), above the top edge of the
    // canvas.
    const QList<QPointF> expected{{300, 150}, {300, -50}, {200, -50}, {200, 150}};
    ASSERT_EQ(area.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(area[i].x(), expected[i].x(), 1e-9) << i;
        EXPECT_NEAR(area[i].y(), expected[i].y(), 1e-9) << i;
    }
    // The size label comes from the game length and width and ignores the rotation.
    EXPECT_EQ(venue->SizeLabelText(), QStringLiteral("4m x 2m"));
}

struct SizeLabelCase
{
    float length;
    float width;
    const char* text;
};

class SizeLabelTextTest : public MapVenueViewModelTest, public ::testing::WithParamInterface<SizeLabelCase>
{
};

TEST_P(SizeLabelTextTest, FormatsBothSizesAndNotifiesOnlyOnChange)
{
    Create();
    SignalCounter text(venue.get(), &MapVenueViewModel::SizeLabelTextChanged);
    settings.setting->GameLength = GetParam().length;
    settings.setting->GameWidth = GetParam().width;
    // The settings reach the map with the next projection.
    venue->SetMapSize(500, 300);
    EXPECT_EQ(venue->SizeLabelText(), QString::fromUtf8(GetParam().text));
    // A second resize with unchanged settings must leave the text alone and send no further
    // notice.
    const int notices = text.count();
    venue->SetMapSize(400, 300);
    EXPECT_EQ(text.count(), notices);
}

// Sizes are rounded to one decimal with a trailing .0 dropped: 7.25 shows as 7.3, 12.04 as 12 and
// 0.96 as 1.
INSTANTIATE_TEST_SUITE_P(Sizes, SizeLabelTextTest,
                         ::testing::Values(SizeLabelCase{10, 10, "10m x 10m"},
                                           SizeLabelCase{7.25f, 3.5f, "7.3m x 3.5m"},
                                           SizeLabelCase{12.04f, 0.96f, "12m x 1m"}));

TEST_F(MapVenueViewModelTest, MapThatCannotBeLoadedFallsBack)
{
    loader.Add(QStringLiteral("/venue/hall.map"), RectangleMap(10, 8));
    Create();
    Load(QStringLiteral("/venue/hall.map"));
    ASSERT_TRUE(venue->HasMapBoundary());
    // The loader has no entry for this path, so the load fails. Everything from the previous map
    // is cleared back to the no-map state.
    Load(QStringLiteral("/venue/missing.map"));
    EXPECT_FALSE(venue->HasMapBoundary());
    EXPECT_EQ(venue->MapStatus(), QStringLiteral("未加载地图"));
    EXPECT_TRUE(venue->Drawing()->Boundary.isEmpty());
    EXPECT_TRUE(ShownLabels().isEmpty());
    EXPECT_FALSE(venue->HasLocatePoint());
    // The first fallback corner is again (125, 225), at scale 15 around the canvas centre.
    EXPECT_EQ(venue->ExperienceAreaPoints().constFirst(), QPointF(125, 225));
}

TEST_F(MapVenueViewModelTest, NewerLoadSupersedesOneInFlight)
{
    loader.Add(QStringLiteral("/a.map"), RectangleMap(10, 8));
    loader.Add(QStringLiteral("/b.map"), RectangleMap(20, 8));
    Create();
    SignalCounter finished(venue.get(), &MapVenueViewModel::MapLoadFinished);
    venue->LoadMap(QStringLiteral("/a.map"));
    // The second request replaces the one in flight. Only one finish arrives, and Settle(50) gives
    // a late second finish time to show up.
    venue->LoadMap(QStringLiteral("/b.map"));
    ASSERT_TRUE(WaitUntil([&] { return finished.count() == 1; }));
    Settle(50);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(venue->MapStatus(), QStringLiteral("地图: b.map"));
}

TEST_F(MapVenueViewModelTest, ObstaclesOfThreePointsOrMoreAreDrawn)
{
    LoadedMapData map = RectangleMap(10, 8);
    map.Obstacles = {{{1, 1}, {2, 1}}, {{1, 1}, {2, 1}, {2, 2}}};
    loader.Add(QStringLiteral("/venue.map"), map);
    Create();
    Load(QStringLiteral("/venue.map"));
    // The two-point obstacle is dropped. The kept one is closed by repeating its first point and
    // stays in world metres, because the drawing is not projected.
    ASSERT_EQ(venue->Drawing()->Obstacles.size(), 1);
    EXPECT_EQ(venue->Drawing()->Obstacles.constFirst(), (QList<QPointF>{{1, 1}, {2, 1}, {2, 2}, {1, 1}}));
    // 12.5 + 37.5 = 50 and 300 - 37.5 = 262.5.
    EXPECT_EQ(Canvas(1, 1), QPointF(50, 262.5));
}

struct ResizeCase
{
    const char* name;
    double width;
    double height;
    bool changes;
};

// Gives each case a readable name in failure output, as the name lambda does in the generated test
// names.
void PrintTo(const ResizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResizeTest : public MapVenueViewModelTest, public ::testing::WithParamInterface<ResizeCase>
{
};

// A resize changes the projection and places the shown labels; it makes no
// row and no drawing again. Below 0.1 pixel, and to no size, nothing changes.
TEST_P(ResizeTest, ChangesOnlyTheProjection)
{
    LoadedMapData map = RectangleMap(10, 8);
    map.Obstacles = {{{1, 1}, {2, 1}, {2, 2}}};
    loader.Add(QStringLiteral("/venue.map"), map);
    Create();
    Load(QStringLiteral("/venue.map"));
    // The pointer is kept for comparison; an equal pointer after the resize means the drawing was
    // not rebuilt.
    const std::shared_ptr<const MapDrawing> drawing = venue->Drawing();
    const MapProjection before = venue->Projection();
    SignalCounter projection(venue.get(), &MapVenueViewModel::ProjectionChanged);
    SignalCounter drawingChanged(venue.get(), &MapVenueViewModel::VenueDrawingChanged);
    SignalCounter inserted(venue->ShownSideLabels(), &QAbstractItemModel::rowsInserted);
    SignalCounter removed(venue->ShownSideLabels(), &QAbstractItemModel::rowsRemoved);
    // The first row's object must survive the resize as the very same object.
    const QObject* firstLabel = venue->ShownSideLabels()->At(0);

    venue->SetMapSize(GetParam().width, GetParam().height);

    EXPECT_EQ(projection.count(), GetParam().changes ? 1 : 0);
    EXPECT_EQ(venue->Projection() == before, !GetParam().changes);
    EXPECT_EQ(venue->Drawing(), drawing);
    EXPECT_EQ(drawingChanged.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(venue->ShownSideLabels()->At(0), firstLabel);
}

// 400.09 by 299.91 differs from 400 by 300 by less than 0.1 pixel, and a zero or negative side is
// ignored. Both doubled and taller change the scale, to min(80, 75) = 75 and min(40, 75) = 40.
INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest,
                         ::testing::Values(ResizeCase{"below_a_tenth", 400.09, 299.91, false},
                                           ResizeCase{"no_width", 0, 300, false},
                                           ResizeCase{"no_height", 400, -1, false},
                                           ResizeCase{"doubled", 800, 600, true},
                                           ResizeCase{"taller", 400, 600, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapVenueViewModelTest, ADoubledCanvasDoublesTheScale)
{
    loader.Add(QStringLiteral("/venue.map"), RectangleMap(10, 8));
    Create();
    Load(QStringLiteral("/venue.map"));
    venue->SetMapSize(800, 600);
    // min(800 / 10, 600 / 8) = 75 gives a map 750 pixels wide, offset by (800 - 750) / 2 = 25,
    // with z = 0 at the bottom, y = 600.
    EXPECT_DOUBLE_EQ(venue->Projection().Scale(), 75);
    EXPECT_EQ(Canvas(0, 0), QPointF(25, 600));
    EXPECT_EQ(venue->CanvasSize(), QSizeF(800, 600));
}

// The load's result comes back by a queued call after the view model went:
// it is dropped, and nothing of the view model is touched.
TEST_F(MapVenueViewModelTest, AResultArrivingAfterTheViewModelWentIsDropped)
{
    loader.Add(QStringLiteral("/big.obj"), RectangleMap(10, 8));
    Create();
    loader.Hold();
    venue->LoadMap(QStringLiteral("/big.obj"));
    // Waiting until the loader holds makes sure the load is under way before it is released and
    // the view model is destroyed.
    ASSERT_TRUE(WaitUntil([&] { return loader.IsHolding(); }));
    loader.Release();
    venue.reset(); // waits for the load in flight, whose result is then on its way
    Settle();
    // The test passes when the late result is dropped without touching freed memory; the recorded
    // path shows the load really ran.
    EXPECT_TRUE(loader.Paths().contains(QStringLiteral("/big.obj")));
}

TEST_F(MapVenueViewModelTest, LoadingLastsUntilTheNewestResultIsApplied)
{
    loader.Add(QStringLiteral("/a.map"), RectangleMap(10, 8));
    loader.Add(QStringLiteral("/b.map"), RectangleMap(20, 8));
    Create();
    EXPECT_FALSE(venue->MapLoading());
    SignalCounter loading(venue.get(), &MapVenueViewModel::MapLoadingChanged);
    loader.Hold();
    venue->LoadMap(QStringLiteral("/a.map"));
    venue->LoadMap(QStringLiteral("/b.map"));
    EXPECT_TRUE(venue->MapLoading());
    // Two loads raise MapLoading only once. It falls only after b's result is applied, which makes
    // two changes in all.
    EXPECT_EQ(loading.count(), 1);
    ASSERT_TRUE(WaitUntil([&] { return loader.IsHolding(); }));
    loader.Release();
    ASSERT_TRUE(WaitUntil([&] { return !venue->MapLoading(); }));
    EXPECT_EQ(venue->MapStatus(), QStringLiteral("地图: b.map"));
    EXPECT_EQ(loading.count(), 2);
}

TEST_F(MapVenueViewModelTest, DrawnSideLabelsAreThinnedAndKeptAcrossResizes)
{
    // 1,000 sides of about 5 m around a star 200 m across.
    LoadedMapData star;
    for (int i = 0; i < 1000; ++i) {
        // Vertices alternate between radius 100 and radius 95 over 1000 steps, so each side is
        // about 5 m long.
        const double r = i % 2 ? 95 : 100;
        const double t = 2 * std::numbers::pi * i / 1000;
        star.Boundary.append({static_cast<float>(r * std::cos(t)), static_cast<float>(r * std::sin(t))});
    }
    loader.Add(QStringLiteral("/star.map"), star);
    Create();
    Load(QStringLiteral("/star.map"));
    // The drawing keeps a label for every side; only the shown list is capped.
    EXPECT_EQ(venue->Drawing()->SideLabels.size(), 1000);
    ViewModelListModel* shown = venue->ShownSideLabels();
    // The shown list always holds the capped number of rows; thinning blanks rows instead of
    // removing them.
    ASSERT_EQ(shown->Count(), MapVenueViewModel::kMaxShownSideLabels);
    const auto shownPlaces = [&] {
        QList<QPointF> places;
        for (const MapSegmentLabelViewModel* label : ShownLabels()) {
            places.append(QPointF(label->X(), label->Y()));
        }
        return places;
    };
    const QList<QPointF> small = shownPlaces();
    EXPECT_GT(small.size(), 4);
    EXPECT_LT(small.size(), shown->Count());
    for (qsizetype i = 0; i < small.size(); ++i) {
        for (qsizetype j = i + 1; j < small.size(); ++j) {
            // No two shown labels may overlap within a box 54 pixels wide and 20 high.
            EXPECT_FALSE(std::abs(small[i].x() - small[j].x()) < 54 &&
                         std::abs(small[i].y() - small[j].y()) < 20);
        }
    }
    SignalCounter inserted(shown, &QAbstractItemModel::rowsInserted);
    SignalCounter removed(shown, &QAbstractItemModel::rowsRemoved);
    const QObject* first = shown->At(0);
    // A doubled canvas reuses the same rows; it only changes which of them carry text and where
    // they sit.
    venue->SetMapSize(1600, 1200);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(shown->At(0), first);
    // A larger canvas has room for more.
    EXPECT_GT(shownPlaces().size(), small.size());
}

} // namespace
