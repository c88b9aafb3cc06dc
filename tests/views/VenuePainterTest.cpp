#include "views/VenuePainter.h"

#include <QImage>
#include <atomic>
#include <gtest/gtest.h>

namespace {

const QColor kBoundary(0xDC, 0xE6, 0xF1);
const QColor kObstacleLine(0x08, 0xD8, 0xB6);

// A 10 m x 8 m hall with one 2 m square obstacle at (4, 3), fitted into 400 x 300.
MapDrawing Hall()
{
    LoadedMapData map;
    map.Boundary = {{0, 0}, {10, 0}, {10, 8}, {0, 8}};
    map.Obstacles = {{{4, 3}, {6, 3}, {6, 5}, {4, 5}}};
    return MapDrawing::Build(map);
}

VenueStyle Style()
{
    return {kBoundary, 3, QColor(0xD8, 0xB6, 0x33, 0x80), kObstacleLine, 1};
}

VenuePlacement Placement(double detail)
{
    // Scale 37.5, world origin drawn at (12.5, 300).
    return {37.5, {12.5, 300}, {400, 300}, detail};
}

bool Near(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && a.alpha() > 200;
}

struct DetailCase
{
    double detail;
    QSize size;
};

class VenuePainterTest : public ::testing::TestWithParam<DetailCase>
{
};

TEST_P(VenuePainterTest, DrawsTheVenueWhereTheProjectionPutsItAtTheAskedDetail)
{
    const double d = GetParam().detail;
    const QImage picture = PaintVenue(Hall(), Style(), Placement(d));
    ASSERT_EQ(picture.size(), GetParam().size);
    const auto at = [&](double x, double y) { return picture.pixelColor(int(x * d), int(y * d)); };
    // The left side runs down x = 12.5; the top side along y = 0, half of
    // its line inside the picture.
    EXPECT_TRUE(Near(at(12.5, 150), kBoundary)) << at(12.5, 150).name().toStdString();
    EXPECT_TRUE(Near(at(200, 0.5), kBoundary)) << at(200, 0.5).name().toStdString();
    // The obstacle's left side at x = 12.5 + 4 * 37.5 = 162.5, y from 112.5 to 187.5.
    EXPECT_TRUE(Near(at(162.5, 150), kObstacleLine)) << at(162.5, 150).name().toStdString();
    // Inside it the fill shows; elsewhere nothing is painted.
    EXPECT_GT(at(200, 150).alpha(), 0);
    EXPECT_LT(at(200, 150).alpha(), 200);
    EXPECT_EQ(at(100, 60).alpha(), 0);
    EXPECT_EQ(at(300, 250).alpha(), 0);
}

INSTANTIATE_TEST_SUITE_P(Details, VenuePainterTest,
                         ::testing::Values(DetailCase{1, {400, 300}}, DetailCase{2, {800, 600}},
                                           DetailCase{3.5, {1400, 1050}}));

TEST(VenuePainterSizeTest, ALowerDetailMakesASmallerPicture)
{
    const QImage picture = PaintVenue(Hall(), Style(), Placement(0.5));
    EXPECT_EQ(picture.size(), QSize(200, 150));
    EXPECT_GT(picture.pixelColor(6, 75).alpha(), 0);
    EXPECT_EQ(picture.pixelColor(50, 30).alpha(), 0);
}

TEST(VenuePainterCancelTest, ACancelledPaintingGivesNoPicture)
{
    int asked = 0;
    const QImage picture = PaintVenue(Hall(), Style(), Placement(1), [&] { return ++asked > 1; });
    EXPECT_TRUE(picture.isNull());
    EXPECT_GT(asked, 1);
}

TEST(VenuePainterCancelTest, AnEmptyDrawingPaintsATransparentPicture)
{
    const QImage picture = PaintVenue(MapDrawing{}, Style(), Placement(1));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(200, 150).alpha(), 0);
}

} // namespace
