/*
 * Tests cover the preparation of a map for drawing. MapDrawing::Build turns a loaded boundary and
 * obstacles into closed outlines, bounds, side labels and a label priority. SimplifyRing thins
 * dense rings within a tolerance, SideLabelBox::TopLeft clamps label boxes onto the canvas, and
 * PlaceSideLabels picks labels that do not overlap, up to a cap. The placement tests call Build,
 * then MapProjection::Fit on the drawing's bounds, then PlaceSideLabels, because placement needs
 * that projection. DistanceToOutline checks simplified outlines against the original points.
 */
#include "map/MapDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Corners run from the origin, so sides 0 and 2 have the given length and sides 1 and 3 have the
// given width.
LoadedMapData RectangleMap(float length, float width)
{
    LoadedMapData map;
    map.Boundary = {{0, 0}, {length, 0}, {length, width}, {0, width}};
    return map;
}

// The distance from p to the closed outline (first point repeated at the end).
double DistanceToOutline(QPointF p, const QList<QPointF>& outline)
{
    // Each segment projects p onto itself with t clamped to [0, 1], and a zero-length segment uses
    // its start point. Example: p = (5, 3) against (0, 0)-(10, 0) gives t = 0.5, q = (5, 0) and a
    // distance of 3.
    double best = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i + 1 < outline.size(); ++i) {
        const QPointF a = outline.at(i);
        const QPointF d = outline.at(i + 1) - a;
        const double length2 = QPointF::dotProduct(d, d);
        const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
        const QPointF q = a + t * d;
        best = std::min(best, std::hypot(p.x() - q.x(), p.y() - q.y()));
    }
    return best;
}

// Points are evenly spaced in angle and the ring is left open. The radius swings by wiggle times
// sin(wiggles times t), which makes a whole number of waves; since sin(0) = 0, the first point is
// always (radius, 0).
QList<MapPoint2> Circle(int points, double radius, double wiggle = 0, int wiggles = 0)
{
    QList<MapPoint2> ring;
    for (int i = 0; i < points; ++i) {
        const double t = 2 * std::numbers::pi * i / points;
        const double r = radius + wiggle * std::sin(wiggles * t);
        ring.append({static_cast<float>(r * std::cos(t)), static_cast<float>(r * std::sin(t))});
    }
    return ring;
}

TEST(MapDrawingTest, AMapWithoutBoundaryDrawsNothing)
{
    LoadedMapData map;
    // A two-point boundary encloses nothing, so Build is expected to drop the valid obstacle too
    // and leave the bounds empty.
    map.Boundary = {{0, 0}, {1, 1}};
    map.Obstacles = {{{0, 0}, {1, 0}, {1, 1}}};
    const MapDrawing drawing = MapDrawing::Build(map);
    EXPECT_TRUE(drawing.Boundary.isEmpty());
    EXPECT_TRUE(drawing.Obstacles.isEmpty());
    EXPECT_TRUE(drawing.SideLabels.isEmpty());
    EXPECT_TRUE(drawing.Bounds.IsEmpty());
}

TEST(MapDrawingTest, OutlinesAreClosedAndObstaclesOfThreePointsOrMoreKept)
{
    LoadedMapData map = RectangleMap(10, 8);
    // The two-point and empty obstacles are dropped and the triangle and quad are kept; closing
    // repeats the first point, so the quad has 5 points. The bounds run from x -3 to 10 and from z
    // 0 to 9.
    map.Obstacles = {{{1, 1}, {2, 1}}, {{1, 1}, {2, 1}, {2, 2}}, {}, {{-3, 4}, {-2, 4}, {-2, 9}, {-3, 9}}};
    const MapDrawing drawing = MapDrawing::Build(map);
    EXPECT_EQ(drawing.Boundary, (QList<QPointF>{{0, 0}, {10, 0}, {10, 8}, {0, 8}, {0, 0}}));
    ASSERT_EQ(drawing.Obstacles.size(), 2);
    EXPECT_EQ(drawing.Obstacles.at(0), (QList<QPointF>{{1, 1}, {2, 1}, {2, 2}, {1, 1}}));
    EXPECT_EQ(drawing.Obstacles.at(1).size(), 5);
    // Every obstacle widens the bounds, even one too small to draw.
    MapBounds expected;
    expected.Add(-3, 0);
    expected.Add(10, 9);
    EXPECT_EQ(drawing.Bounds, expected);
}

TEST(MapDrawingTest, SidesOfHalfAMetreOrMoreCarryALabelLongestFirst)
{
    LoadedMapData map;
    // Sides: 10, 0.49, then 0.5 and 9.5 (the closing side).
    map.Boundary = {{0, 0}, {10, 0}, {10, 0.49f}, {10, 0.99f}};
    const MapDrawing drawing = MapDrawing::Build(map);
    // The 0.49 m side gets no label, so labels 0, 1 and 2 are the 10, 0.5 and about 10.05 m sides.
    // Sorting longest first gives the priority 2, 0, 1.
    ASSERT_EQ(drawing.SideLabels.size(), 3);
    EXPECT_NEAR(drawing.SideLabels.at(0).Length, 10, 1e-6);
    EXPECT_NEAR(drawing.SideLabels.at(0).MidX, 5, 1e-6);
    EXPECT_NEAR(drawing.SideLabels.at(0).MidZ, 0, 1e-6);
    EXPECT_NEAR(drawing.SideLabels.at(1).Length, 0.5, 1e-6);
    EXPECT_NEAR(drawing.SideLabels.at(2).Length, std::hypot(10.0, 0.99), 1e-5);
    EXPECT_EQ(drawing.LabelPriority, (QList<int>{2, 0, 1}));
}

TEST(MapDrawingTest, EqualSidesKeepTheirOrderInPriority)
{
    const MapDrawing drawing = MapDrawing::Build(RectangleMap(10, 8));
    // The sides measure 10, 8, 10 and 8; an order-keeping sort by length gives 0, 2, 1, 3.
    EXPECT_EQ(drawing.LabelPriority, (QList<int>{0, 2, 1, 3}));
}

TEST(SimplifyRingTest, PointsOnAStraightSideGo)
{
    QList<MapPoint2> square;
    for (int i = 0; i < 10; ++i) {
        square.append({static_cast<float>(i), 0});
    }
    square.append({{10, 0}, {10, 10}, {0, 10}});
    // The nine inner points of the bottom side lie on a straight line within the tolerance, so
    // only the four corners and the closing repeat remain.
    EXPECT_EQ(SimplifyRing(square, 0.01), (QList<QPointF>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
}

TEST(SimplifyRingTest, NoToleranceKeepsEveryPoint)
{
    const QList<MapPoint2> ring = Circle(50, 3);
    const QList<QPointF> kept = SimplifyRing(ring, 0);
    // That is 50 ring points plus the repeated first point.
    ASSERT_EQ(kept.size(), 51);
    EXPECT_EQ(kept.constFirst(), kept.constLast());
}

TEST(SimplifyRingTest, AtLeastThreePointsStay)
{
    // At radius 0.001 every point lies within the tolerance, yet three points survive plus the
    // closing repeat, starting at the ring's first point.
    const QList<QPointF> kept = SimplifyRing(Circle(1000, 0.001), 5);
    EXPECT_EQ(kept.size(), 4);
    EXPECT_EQ(kept.constFirst(), QPointF(0.001f, 0));
    EXPECT_EQ(kept.constFirst(), kept.constLast());
}

TEST(SimplifyRingTest, ADenseOutlineShrinksAndStaysWithinTheTolerance)
{
    // 20,000 points on a 100 m circle with wiggles of 0.3 m every 1.26 m:
    // the wiggles are larger than the tolerance and stay.
    const QList<MapPoint2> ring = Circle(20000, 100, 0.3, 500);
    const double tolerance = 0.02;
    const QList<QPointF> kept = SimplifyRing(ring, tolerance);
    // A sample of every seventh original point must lie within three times the tolerance of the
    // kept outline. With 500 wiggles, more than 2000 kept points means more than four per wave.
    EXPECT_LT(kept.size(), ring.size() / 2);
    EXPECT_GT(kept.size(), 4 * 500);
    for (qsizetype i = 0; i < ring.size(); i += 7) {
        const QPointF p(ring.at(i).X, ring.at(i).Z);
        ASSERT_LT(DistanceToOutline(p, kept), 3 * tolerance) << i;
    }
}

TEST(SimplifyRingTest, ASmoothOutlineNeedsFewPoints)
{
    // The tolerance is 100 m divided by kDetailDivisions; 300,000 points on a plain circle are
    // expected to shrink below 3000.
    const QList<QPointF> kept = SimplifyRing(Circle(300000, 100), 100.0 / MapDrawing::kDetailDivisions);
    EXPECT_LT(kept.size(), 3000);
}

// Labels of a 10 m x 8 m hall on a 400 x 300 canvas are 54 x 20 boxes
// around the sides' midpoints, kept 2 pixels inside the canvas.
TEST(SideLabelBoxTest, StaysTwoPixelsInsideTheCanvas)
{
    // A 54 x 20 box is centred on the point, then clamped into [2, canvas - size - 2]. Centre
    // (200, 300) gives (173, 290), and y is clamped to 300 - 20 - 2 = 278. Centre (387.5, 150)
    // gives x = 360.5, which is clamped to 400 - 54 - 2 = 344. When the canvas is too small, the
    // lower bound of 2 wins.
    EXPECT_EQ(SideLabelBox::TopLeft({200, 300}, {400, 300}), QPointF(173, 278));
    EXPECT_EQ(SideLabelBox::TopLeft({387.5, 150}, {400, 300}), QPointF(344, 140));
    EXPECT_EQ(SideLabelBox::TopLeft({-50, -50}, {400, 300}), QPointF(2, 2));
    // A canvas smaller than a label keeps it at the top left.
    EXPECT_EQ(SideLabelBox::TopLeft({20, 10}, {30, 15}), QPointF(2, 2));
}

TEST(PlaceSideLabelsTest, LabelsWithRoomAreAllPlacedInBoundaryOrder)
{
    const MapDrawing drawing = MapDrawing::Build(RectangleMap(10, 8));
    const QSizeF canvas(400, 300);
    const MapProjection projection = MapProjection::Fit(drawing.Bounds, canvas);
    // All four labels fit under the cap of 200. The first two top-lefts equal the bottom-centre
    // and right-centre cases of the SideLabelBox test.
    const QList<PlacedSideLabel> placed = PlaceSideLabels(drawing, projection, canvas, 200);
    ASSERT_EQ(placed.size(), 4);
    EXPECT_EQ(placed.at(0), (PlacedSideLabel{0, {173, 278}}));
    EXPECT_EQ(placed.at(1).Label, 1);
    EXPECT_EQ(placed.at(1).TopLeft, QPointF(344, 140));
    EXPECT_EQ(placed.at(2).Label, 2);
    EXPECT_EQ(placed.at(3).Label, 3);
}

TEST(PlaceSideLabelsTest, OfTwoOverlappingLabelsTheLongerSideKeepsItsLabel)
{
    // A thin strip: its two long sides are 7.5 pixels apart at this scale,
    // their labels would cover each other; the short ends are far apart.
    LoadedMapData map;
    // The sides measure 0.5, 20, 0.5 and 20 m. Labels 1 and 3 tie in length, so the order-keeping
    // priority places label 1 first and label 3 is dropped.
    map.Boundary = {{0, 0}, {0.5f, 0}, {0.5f, 20}, {0, 20}};
    const MapDrawing drawing = MapDrawing::Build(map);
    const QSizeF canvas(400, 300);
    const QList<PlacedSideLabel> placed =
        PlaceSideLabels(drawing, MapProjection::Fit(drawing.Bounds, canvas), canvas, 200);
    QList<int> labels;
    for (const PlacedSideLabel& label : placed) {
        labels.append(label.Label);
    }
    // Sides 1 (0.5 -> 20) and 3 (20 -> 0) are 20 m long; side 1 comes first.
    EXPECT_EQ(labels, (QList<int>{0, 1, 2}));
}

TEST(PlaceSideLabelsTest, CrowdedLabelsNeverOverlapAndStopAtTheCap)
{
    // 2,000 sides of about 5 m around a 100 m star: far more labels than room.
    LoadedMapData map;
    for (int i = 0; i < 2000; ++i) {
        const double r = i % 2 ? 95 : 100;
        const double t = 2 * std::numbers::pi * i / 2000;
        map.Boundary.append({static_cast<float>(r * std::cos(t)), static_cast<float>(r * std::sin(t))});
    }
    const MapDrawing drawing = MapDrawing::Build(map);
    // Every side is longer than half a metre, so each one gets a label before placement.
    ASSERT_EQ(drawing.SideLabels.size(), 2000);
    const QSizeF canvas(1200, 800);
    const MapProjection projection = MapProjection::Fit(drawing.Bounds, canvas);
    const QList<PlacedSideLabel> placed = PlaceSideLabels(drawing, projection, canvas, 200);
    EXPECT_GT(placed.size(), 20);
    EXPECT_LT(placed.size(), 200);
    // Two boxes overlap only when their top-lefts are closer than the spacing on both axes. The
    // placed labels are expected in boundary order, not priority order.
    for (qsizetype i = 0; i < placed.size(); ++i) {
        for (qsizetype j = i + 1; j < placed.size(); ++j) {
            const QPointF d = placed.at(i).TopLeft - placed.at(j).TopLeft;
            ASSERT_FALSE(std::abs(d.x()) < SideLabelBox::kSpacingX &&
                         std::abs(d.y()) < SideLabelBox::kSpacingY)
                << placed.at(i).Label << " and " << placed.at(j).Label;
        }
        if (i > 0) {
            EXPECT_LT(placed.at(i - 1).Label, placed.at(i).Label);
        }
    }
    // With room to spare, the cap is reached exactly, and a cap of 0 places nothing.
    EXPECT_EQ(PlaceSideLabels(drawing, projection, canvas, 5).size(), 5);
    EXPECT_TRUE(PlaceSideLabels(drawing, projection, canvas, 0).isEmpty());
}

} // namespace
