/*
 * Checks MapViewport, the zoom and pan over the map canvas, and the free function PointFromEdge.
 * Zoom steps are compounded in a table and must stop at 0.5 and 4. ZoomAt about a pointer must
 * keep the canvas point under it fixed, shift the pan to match and report whether anything
 * changed. View and canvas points follow view = canvas * zoom + pan. PointFromEdge runs over a
 * table of spots around a 400 x 300 area and must place a pointer on the inset edge, facing the
 * spot, only for spots outside.
 */
#include "map/MapViewport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>

namespace {

// One zoom run: the number of ZoomAt calls, the factor applied to the current zoom each time and
// the expected final zoom.
struct ZoomCase
{
    const char* name;
    int steps;
    double factor;
    double zoom;
};

void PrintTo(const ZoomCase& c, std::ostream* os)
{
    *os << c.name;
}

class MapViewportZoomTest : public ::testing::TestWithParam<ZoomCase>
{
};

// Each step multiplies the current zoom, so steps compound. 1.12^12 is about 3.90 and stays, while
// 1.12^13 is about 4.36 and stops at 4. 1.12^-6 is about 0.507 and stays, while 1.12^-7 is about
// 0.452 and stops at 0.5.
TEST_P(MapViewportZoomTest, StepsAreClampedToHalfAndFour)
{
    MapViewport viewport;
    for (int i = 0; i < GetParam().steps; ++i) {
        viewport.ZoomAt({100, 50}, viewport.Zoom() * GetParam().factor);
    }
    EXPECT_NEAR(viewport.Zoom(), GetParam().zoom, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Steps, MapViewportZoomTest,
                         ::testing::Values(ZoomCase{"twelve in", 12, 1.12, std::pow(1.12, 12)},
                                           ZoomCase{"thirteen in", 13, 1.12, 4.0},
                                           ZoomCase{"far in", 40, 1.12, 4.0},
                                           ZoomCase{"six out", 6, 1 / 1.12, std::pow(1.12, -6)},
                                           ZoomCase{"seven out", 7, 1 / 1.12, 0.5},
                                           ZoomCase{"far out", 40, 1 / 1.12, 0.5}));

TEST(MapViewportTest, TheCanvasPointUnderThePointerStaysThere)
{
    // Zoom 2 plus four steps of 1.12 reaches about 3.15, below the limit of 4, so every ZoomAt
    // below changes the zoom and must return true.
    MapViewport viewport;
    viewport.PanBy({30, -20});
    viewport.ZoomAt({0, 0}, 2);
    for (const QPointF pointer : {QPointF(100, 50), QPointF(0, 0), QPointF(-40, 700), QPointF(333.3, 12)}) {
        // The canvas point under the pointer before zooming; after the zoom it must map back to
        // the same view point.
        const QPointF under = viewport.ToCanvas(pointer);
        ASSERT_TRUE(viewport.ZoomAt(pointer, viewport.Zoom() * 1.12));
        const QPointF after = viewport.ToView(under);
        EXPECT_NEAR(after.x(), pointer.x(), 1e-9);
        EXPECT_NEAR(after.y(), pointer.y(), 1e-9);
    }
}

// From zoom 1 and pan 0, the pan becomes pointer - pointer * 1.12, which is 100 - 112 = -12 and 50
// - 56 = -6.
TEST(MapViewportTest, OneStepAboutAPointMovesThePanByAsMuch)
{
    MapViewport viewport;
    EXPECT_TRUE(viewport.ZoomAt({100, 50}, 1.12));
    EXPECT_NEAR(viewport.Zoom(), 1.12, 1e-12);
    EXPECT_NEAR(viewport.Pan().x(), -12, 1e-9);
    EXPECT_NEAR(viewport.Pan().y(), -6, 1e-9);
}

// At the upper limit, both a far larger request and one just above 4 clamp back to 4. ZoomAt then
// returns false and leaves the pan alone.
TEST(MapViewportTest, AZoomThatStaysChangesNothing)
{
    MapViewport viewport;
    viewport.ZoomAt({0, 0}, 4);
    const QPointF pan = viewport.Pan();
    EXPECT_FALSE(viewport.ZoomAt({300, 300}, 9));
    EXPECT_FALSE(viewport.ZoomAt({300, 300}, 4.00005));
    EXPECT_EQ(viewport.Pan(), pan);
    EXPECT_DOUBLE_EQ(viewport.Zoom(), 4);
}

// Zooming by 2 about (0, 0) doubles the pan from (50, -10) to (100, -20), which gives the expected
// view point 10 * 2 + 100, 10 * 2 - 20.
TEST(MapViewportTest, PansAddUpAndMapBothWays)
{
    MapViewport viewport;
    viewport.PanBy({30, 20});
    viewport.PanBy({20, -30});
    EXPECT_EQ(viewport.Pan(), QPointF(50, -10));
    viewport.ZoomAt({0, 0}, 2);
    EXPECT_EQ(viewport.ToView({10, 10}), QPointF(10 * 2 + 100, 10 * 2 - 20));
    EXPECT_EQ(viewport.ToCanvas(viewport.ToView({-7, 3.5})), QPointF(-7, 3.5));
}

// One PointFromEdge case: the spot, whether it counts as inside and, for outside spots, the
// expected pointer position and angle in degrees.
struct EdgeCase
{
    const char* name;
    QPointF spot;
    bool inside;
    QPointF at;
    double angle;
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PointFromEdgeTest : public ::testing::TestWithParam<EdgeCase>
{
};

TEST_P(PointFromEdgeTest, PointsFromTheInsetEdgeTowardTheSpot)
{
    // A 400 x 300 area with a 10 pixel margin: the inset edge runs from
    // (10, 10) to (390, 290); its centre is (200, 150).
    const EdgeCase& c = GetParam();
    const EdgePointer pointer = PointFromEdge(c.spot, {400, 300}, 10);
    EXPECT_EQ(pointer.Inside, c.inside);
    // For inside spots only the flag is compared; position and angle are checked only when a
    // pointer is expected.
    if (!c.inside) {
        EXPECT_NEAR(pointer.At.x(), c.at.x(), 1e-9);
        EXPECT_NEAR(pointer.At.y(), c.at.y(), 1e-9);
        EXPECT_NEAR(pointer.AngleDegrees, c.angle, 1e-9);
    }
}

// Spots made of NaN or infinity are expected to count as inside, so no pointer is placed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The corner spot (400, 300) counts as inside although it lies beyond the inset edge. Screen Y
// grows downward, so a spot above gives -90 degrees. Toward the lower right, the ray from (200,
// 150) meets y = 290 at 140 / 300 of the way, before x = 390 at 190 / 400. The far spot heads
// up-right at -45 degrees and meets y = 10 after 140 px, at x = 340.
INSTANTIATE_TEST_SUITE_P(Spots, PointFromEdgeTest,
                         ::testing::Values(EdgeCase{"inside", {100, 100}, true, {}, 0},
                                           EdgeCase{"on the edge", {400, 300}, true, {}, 0},
                                           EdgeCase{"right", {1000, 150}, false, {390, 150}, 0},
                                           EdgeCase{"left", {-5, 150}, false, {10, 150}, 180},
                                           EdgeCase{"above", {200, -1000}, false, {200, 10}, -90},
                                           EdgeCase{"below", {200, 301}, false, {200, 290}, 90},
                                           // Toward the lower right: the bottom inset edge is met first.
                                           EdgeCase{"lower right",
                                                    {600, 450},
                                                    false,
                                                    {200 + 400.0 * 140 / 300, 290},
                                                    std::atan2(300.0, 400.0) * 180 / std::numbers::pi},
                                           EdgeCase{
                                               "far away", {200 + 1e9, 150 - 1e9}, false, {340, 10}, -45},
                                           EdgeCase{"not a number", {kNaN, 10}, true, {}, 0},
                                           EdgeCase{"infinite", {kInf, 10}, true, {}, 0}),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) {
                             // Spaces become underscores, since gtest only accepts letters, digits
                             // and underscores in parameter names.
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(PointFromEdgeTest, AnAreaNarrowerThanItsMarginsPointsFromItsCentreLine)
{
    const EdgePointer pointer = PointFromEdge({50, 500}, {10, 300}, 14);
    EXPECT_FALSE(pointer.Inside);
    EXPECT_NEAR(pointer.At.x(), 5, 1e-9);
    EXPECT_NEAR(pointer.At.y(), 286, 1e-9);
}

} // namespace
