/*
 * Checks how MapProjection places world X/Z metres on a canvas and back, and the MapBounds and
 * FloorFrame helpers used with it. Fit runs over a table of venue shapes, each giving the expected
 * scale and the canvas spots of two opposite world corners. AroundOrigin, the ToCanvas/ToWorld
 * round trip and the plain scale-flip-translate form are checked directly. MapBounds must grow
 * from empty with each point, and FloorFrame is checked over a table of turns.
 */
#include "map/MapProjection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Tolerance for every canvas coordinate compared here; the expected values below are exact, so
// only rounding error is allowed for.
constexpr double kPixel = 1e-9;

// Checks both coordinates and tags any failure with what, so a failing case says which point went
// wrong.
void ExpectNear(QPointF actual, QPointF expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), kPixel) << what;
    EXPECT_NEAR(actual.y(), expected.y(), kPixel) << what;
}

// Builds bounds from two opposite corners: the first pair is the X range and the second the Z
// range, so Bounds(0, 10, 0, 8) adds (0, 0) and (10, 8).
MapBounds Bounds(double minX, double maxX, double minZ, double maxZ)
{
    MapBounds bounds;
    bounds.Add(minX, minZ);
    bounds.Add(maxX, maxZ);
    return bounds;
}

// One Fit case: bounds, canvas size, the expected metres-to-pixels scale and two world points with
// their expected canvas positions.
struct FitCase
{
    const char* name;
    MapBounds bounds;
    QSizeF canvas;
    double scale;
    // Two world corners and where they are drawn.
    QPointF worldA;
    QPointF canvasA;
    QPointF worldB;
    QPointF canvasB;
};

// gtest calls this to print a parameter, so failures show the case name instead of raw bytes.
void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class MapProjectionFitTest : public ::testing::TestWithParam<FitCase>
{
};

// First case traced: the scale is the smaller of 400 / 10 = 40 and 300 / 8 = 37.5. The hall is
// then 375 px wide and centred with 12.5 px on each side, and Z = 0 lands on the bottom row, y =
// 300.
TEST_P(MapProjectionFitTest, FillsOneAxisAndCentresTheOther)
{
    const FitCase& c = GetParam();
    const MapProjection projection = MapProjection::Fit(c.bounds, c.canvas);
    EXPECT_NEAR(projection.Scale(), c.scale, kPixel);
    ExpectNear(projection.ToCanvas(c.worldA.x(), c.worldA.y()), c.canvasA, "corner A");
    ExpectNear(projection.ToCanvas(c.worldB.x(), c.worldB.y()), c.canvasB, "corner B");
}

// Each expected scale is the smaller of width over X extent and height over Z extent. The wide
// strip gives min(200 / 20, 400 / 2) = 10, leaving 20 px of height centred between 190 and 210.
// The line gives 300 / 10 = 30, with X = 5 on the centre column 200. The offset hall fills 400 x
// 300 exactly at 100.
INSTANTIATE_TEST_SUITE_P(
    Venues, MapProjectionFitTest,
    ::testing::Values(
        // A landscape hall on a landscape canvas: the height fills, the width is centred.
        FitCase{"landscape", Bounds(0, 10, 0, 8), {400, 300}, 37.5, {0, 0}, {12.5, 300}, {10, 8}, {387.5, 0}},
        // A portrait hall: the height fills, wide margins left and right.
        FitCase{"portrait", Bounds(0, 4, 0, 20), {400, 300}, 15, {0, 0}, {170, 300}, {4, 20}, {230, 0}},
        // A wide strip on a tall canvas: the width fills, centred vertically.
        FitCase{
            "wide strip", Bounds(-10, 10, -1, 1), {200, 400}, 10, {-10, -1}, {0, 210}, {10, 1}, {200, 190}},
        // No extent along X: the 1 cm floor keeps the scale finite.
        FitCase{"a line", Bounds(5, 5, 0, 10), {400, 300}, 30, {5, 0}, {200, 300}, {5, 10}, {200, 0}},
        // Away from the origin, Z up on the screen.
        FitCase{"offset",
                Bounds(100, 104, -53, -50),
                {400, 300},
                100,
                {100, -53},
                {0, 300},
                {104, -50},
                {400, 0}}),
    [](const ::testing::TestParamInfo<FitCase>& info) {
        // gtest accepts only letters, digits and underscores in a parameter name, so spaces in the
        // case names become underscores.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The expected 15 is min(400 / 20, 300 / 20), so the first two arguments act as half-extents here;
// X = -10 then lands at 200 - 150 = 50.
TEST(MapProjectionTest, WithoutAMapTheWorldOriginIsTheCanvasCentre)
{
    const MapProjection projection = MapProjection::AroundOrigin(10, 10, {400, 300});
    EXPECT_DOUBLE_EQ(projection.Scale(), 15);
    ExpectNear(projection.ToCanvas(0, 0), {200, 150}, "origin");
    ExpectNear(projection.CanvasOrigin(), {200, 150}, "canvas origin");
    // At least +-10 m along both axes: Z fills the height.
    ExpectNear(projection.ToCanvas(0, 10), {200, 0}, "top");
    ExpectNear(projection.ToCanvas(-10, 0), {50, 150}, "left");
}

// Round trip through both kinds of projection, including points far outside their bounds.
TEST(MapProjectionTest, WorldPointsComeBackFromTheCanvas)
{
    const std::vector<MapProjection> projections = {
        MapProjection::Fit(Bounds(0, 10, 0, 8), {400, 300}),
        MapProjection::Fit(Bounds(-200, 3, 17, 18), {1357, 733}),
        MapProjection::AroundOrigin(4, 0.5, {90, 600}),
    };
    const std::vector<QPointF> points = {{0, 0}, {3.5, -2.25}, {-200, 18}, {1e4, -1e4}};
    for (const MapProjection& projection : projections) {
        for (const QPointF& p : points) {
            const QPointF back = projection.ToWorld(projection.ToCanvas(p.x(), p.y()));
            // The allowed error grows with the coordinate: 1e-5 for 1e4, and an absolute 1e-9 for
            // values below 1.
            EXPECT_NEAR(back.x(), p.x(), 1e-9 * std::max(1.0, std::abs(p.x())));
            EXPECT_NEAR(back.y(), p.y(), 1e-9 * std::max(1.0, std::abs(p.y())));
        }
    }
}

// ToCanvas must equal x' = scale * x + origin.x and y' = origin.y - scale * z; the point (0, 0) in
// the list shows that CanvasOrigin is where world zero lands.
TEST(MapProjectionTest, IsAScaleAFlipAndATranslation)
{
    // What a drawing in world metres is placed by.
    const MapProjection projection = MapProjection::Fit(Bounds(-3, 12, 2, 9), {640, 480});
    const QPointF origin = projection.CanvasOrigin();
    for (const QPointF& p : {QPointF(0, 0), QPointF(-3, 2), QPointF(12, 9), QPointF(4.25, 7.5)}) {
        ExpectNear(projection.ToCanvas(p.x(), p.y()),
                   {projection.Scale() * p.x() + origin.x(), origin.y() - projection.Scale() * p.y()},
                   "transform");
    }
}

// Starts empty, then takes a list and a single point; the result is the box from -3 to 4 along X
// and from -1 to 5 along Z.
TEST(MapBoundsTest, StartsEmptyAndGrowsWithEveryPoint)
{
    MapBounds bounds;
    EXPECT_TRUE(bounds.IsEmpty());
    bounds.Add(QList<MapPoint2>{{1, 2}, {-3, 5}});
    bounds.Add(4, -1);
    EXPECT_FALSE(bounds.IsEmpty());
    EXPECT_EQ(bounds, Bounds(-3, 4, -1, 5));
}

// One FloorFrame turn: an angle in degrees, a local point and where it must land in world
// coordinates.
struct TurnCase
{
    double degrees;
    QPointF local;
    QPointF world;
};

class FloorFrameTest : public ::testing::TestWithParam<TurnCase>
{
};

TEST_P(FloorFrameTest, TurnsCounterClockwiseThenMovesToTheOrigin)
{
    // The frame's origin is (1, 2), as the 0 degree case shows. At 90 degrees, local (2, 0) turns
    // counter-clockwise to (0, 2) and moves to (1, 4); at 45 degrees, (sqrt 2, 0) turns to (1, 1),
    // giving (2, 3).
    const FloorFrame frame{1, 2, GetParam().degrees};
    const QPointF world = frame.ToWorld(GetParam().local.x(), GetParam().local.y());
    EXPECT_NEAR(world.x(), GetParam().world.x(), 1e-12);
    EXPECT_NEAR(world.y(), GetParam().world.y(), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Turns, FloorFrameTest,
                         ::testing::Values(TurnCase{0, {2, 1}, {3, 3}}, TurnCase{90, {-2, -1}, {2, 0}},
                                           TurnCase{90, {2, 0}, {1, 4}}, TurnCase{180, {2, 1}, {-1, 1}},
                                           TurnCase{-90, {2, 0}, {1, 0}},
                                           TurnCase{45, {std::sqrt(2.0), 0}, {2, 3}}));

} // namespace
