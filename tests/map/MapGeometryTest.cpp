#include "map/MapGeometry.h"
#include "map/ObjMeshCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using MapGeometry::Polygon;

struct Outline
{
    Polygon boundary;
    QList<Polygon> obstacles;
};

Outline OutlineOf(const std::string& obj)
{
    Outline outline;
    MapGeometry::SplitMesh(ObjMeshCodec::Decode(obj), outline.boundary, outline.obstacles);
    return outline;
}

// An axis-aligned quad on the floor at height y, written for a KeepAxes file
// with its corners counter-clockwise seen from above (+Y), so it faces up.
std::string Quad(int& base, float x0, float z0, float x1, float z1, float y = 0)
{
    std::string text;
    const auto v = [&](float x, float z) {
        text += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
    };
    v(x0, z0);
    v(x0, z1);
    v(x1, z1);
    v(x1, z0);
    text += "f " + std::to_string(base + 1) + " " + std::to_string(base + 2) + " " +
            std::to_string(base + 3) + " " + std::to_string(base + 4) + "\n";
    base += 4;
    return text;
}

const char* kSquare = "v 0 0 0\nv 0 0 2\nv -2 0 2\nv -2 0 0\n";

TEST(MapGeometryTest, MirroredSquareFacingUpBecomesTheBoundary)
{
    const Outline outline = OutlineOf(std::string(kSquare) + "f 1 2 3 4\n");
    EXPECT_EQ(outline.boundary, (Polygon{{0, 0}, {0, 2}, {2, 2}, {2, 0}}));
    EXPECT_TRUE(outline.obstacles.isEmpty());
}

TEST(MapGeometryTest, SquareFacingDownGivesNoOutline)
{
    const Outline outline = OutlineOf(std::string(kSquare) + "f 1 4 3 2\n");
    EXPECT_TRUE(outline.boundary.isEmpty());
    EXPECT_TRUE(outline.obstacles.isEmpty());
}

TEST(MapGeometryTest, SeparateSmallPieceBecomesAnObstacle)
{
    int base = 0;
    std::string obj = "# maya\n";
    obj += Quad(base, 0, 0, 10, 8);
    obj += Quad(base, 2, 2, 3, 3, 1.0f);
    const Outline outline = OutlineOf(obj);
    EXPECT_EQ(outline.boundary, (Polygon{{0, 0}, {0, 8}, {10, 8}, {10, 0}}));
    ASSERT_EQ(outline.obstacles.size(), 1);
    EXPECT_EQ(outline.obstacles[0], (Polygon{{2, 2}, {2, 3}, {3, 3}, {3, 2}}));
}

TEST(MapGeometryTest, HolesInTheFloorPieceAreDropped)
{
    // A 10 x 10 floor with a 2 x 2 hole in the middle, as one piece.
    const std::string obj = "# maya\n"
                            "v 0 0 0\nv 0 0 10\nv 10 0 10\nv 10 0 0\n"
                            "v 4 0 4\nv 4 0 6\nv 6 0 6\nv 6 0 4\n"
                            "f 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
    const Outline outline = OutlineOf(obj);
    EXPECT_EQ(outline.boundary, (Polygon{{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
    EXPECT_TRUE(outline.obstacles.isEmpty());
}

TEST(MapGeometryTest, TextureSeamSplitsTheFloorIntoTwoPieces)
{
    // Two quads sharing the edge x = 4; the right one carries other texture
    // indices on the shared corners.
    const std::string obj = "# maya\n"
                            "v 0 0 0\nv 0 0 2\nv 4 0 2\nv 4 0 0\nv 6 0 2\nv 6 0 0\n"
                            "vt 0 0\nvt 1 1\n"
                            "f 1/1 2/1 3/1 4/1\nf 4/2 3/2 5/2 6/2\n";
    const Outline outline = OutlineOf(obj);
    EXPECT_EQ(outline.boundary, (Polygon{{0, 0}, {0, 2}, {4, 2}, {4, 0}}));
    ASSERT_EQ(outline.obstacles.size(), 1);
    EXPECT_EQ(outline.obstacles[0], (Polygon{{4, 0}, {4, 2}, {6, 2}, {6, 0}}));
}

TEST(MapGeometryTest, WeldJoinsCornerVariantsWithinOnePiece)
{
    // The same quad twice: once with plain corners, once with corner 3 written
    // as 3/1 in the second triangle; both pieces are joined through corner 1.
    const std::string plain = "# maya\nv 0 0 0\nv 0 0 2\nv 2 0 2\nv 2 0 0\nf 1 2 3\nf 1 3 4\n";
    const std::string variant = "# maya\nv 0 0 0\nv 0 0 2\nv 2 0 2\nv 2 0 0\nvt 0 0\nf 1 2 3\nf 1 3/1 4\n";
    EXPECT_EQ(ObjMeshCodec::Decode(variant).Vertices.size(), 5u);
    EXPECT_EQ(OutlineOf(variant).boundary, OutlineOf(plain).boundary);
    EXPECT_EQ(OutlineOf(plain).boundary.size(), 4);
}

TEST(MapGeometryTest, SingleTrianglesAndFlatPiecesAreSkipped)
{
    int base = 0;
    std::string obj = "# maya\n";
    obj += Quad(base, 0, 0, 10, 10);
    obj += "v 20 0 20\nv 20 0 21\nv 21 0 21\nf 5 6 7\n"; // a lone triangle
    // A vertical wall: its floor projection has no area.
    obj += "v 30 0 30\nv 30 1 30\nv 31 1 30\nv 31 0 30\nf 8 9 10 11\n";
    // A tiny quad of 0.05 x 0.05 m: 0.0025 square metres.
    obj += "v 40 0 40\nv 40 0 40.05\nv 40.05 0 40.05\nv 40.05 0 40\nf 12 13 14 15\n";
    const Outline outline = OutlineOf(obj);
    EXPECT_EQ(outline.boundary.size(), 4);
    EXPECT_TRUE(outline.obstacles.isEmpty());
}

TEST(MapGeometryTest, EqualAreasChooseTheFirstFound)
{
    int base = 0;
    std::string obj = "# maya\n";
    obj += Quad(base, 0, 0, 2, 2);
    obj += Quad(base, 5, 5, 7, 7);
    const Outline outline = OutlineOf(obj);
    EXPECT_EQ(outline.boundary, (Polygon{{0, 0}, {0, 2}, {2, 2}, {2, 0}}));
    ASSERT_EQ(outline.obstacles.size(), 1);
    EXPECT_EQ(outline.obstacles[0], (Polygon{{5, 5}, {5, 7}, {7, 7}, {7, 5}}));
}

TEST(MapGeometryTest, ObstaclesKeepTheirPieceOrder)
{
    int base = 0;
    std::string obj = "# maya\n";
    obj += Quad(base, 0, 0, 1, 1);
    obj += Quad(base, 10, 10, 30, 30);
    obj += Quad(base, 3, 3, 5, 5);
    const Outline outline = OutlineOf(obj);
    EXPECT_EQ(outline.boundary.first(), (MapPoint2{10, 10}));
    ASSERT_EQ(outline.obstacles.size(), 2);
    EXPECT_EQ(outline.obstacles[0].first(), (MapPoint2{0, 0}));
    EXPECT_EQ(outline.obstacles[1].first(), (MapPoint2{3, 3}));
}

TEST(MapGeometryTest, BranchingVertexContinuesIntoItsFirstUnvisitedNeighbour)
{
    // Two squares touching at one corner: the shared corner has four boundary
    // neighbours; tracing leaves it for its first unvisited one, closing the
    // first square, and the second square's loop misses the shared corner.
    const std::string obj = "# maya\n"
                            "v 0 0 0\nv 0 0 1\nv 1 0 1\nv 1 0 0\nv 1 0 2\nv 2 0 2\nv 2 0 1\n"
                            "f 1 2 3 4\nf 3 5 6 7\n";
    const Outline outline = OutlineOf(obj);
    EXPECT_EQ(outline.boundary, (Polygon{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
    EXPECT_TRUE(outline.obstacles.isEmpty());
    const ObjMesh mesh = ObjMeshCodec::Decode(obj);
    std::vector<std::int32_t> all(mesh.Triangles.begin(), mesh.Triangles.end());
    const QList<Polygon> loops = MapGeometry::FindPlanVertex(mesh, all);
    ASSERT_EQ(loops.size(), 2);
    EXPECT_EQ(loops[1], (Polygon{{1, 2}, {2, 2}, {2, 1}}));
}

TEST(MapGeometryTest, HubWithManyOutlineNeighboursTracesThroughTheFirstOne)
{
    // A fan around one centre where every other triangle faces down: the
    // centre has an outline neighbour for every rim vertex.
    constexpr int kRim = 60000;
    ObjMesh mesh;
    mesh.Vertices.push_back({0, 0, 0});
    for (int i = 0; i < kRim; ++i) {
        const double angle = 2.0 * 3.141592653589793 * i / kRim;
        mesh.Vertices.push_back(
            {static_cast<float>(100.0 * std::cos(angle)), 0, static_cast<float>(100.0 * std::sin(angle))});
    }
    for (int i = 0; i < kRim; ++i) {
        const std::int32_t a = 1 + i;
        const std::int32_t b = 1 + (i + 1) % kRim;
        // (centre, b, a) faces up for a counter-clockwise rim seen from above.
        if (i % 2 == 0) {
            mesh.Triangles.insert(mesh.Triangles.end(), {0, b, a});
        } else {
            mesh.Triangles.insert(mesh.Triangles.end(), {0, a, b});
        }
    }
    const std::vector<std::int32_t> all(mesh.Triangles.begin(), mesh.Triangles.end());
    const QList<Polygon> loops = MapGeometry::FindPlanVertex(mesh, all);
    // The trace starts at the centre, leaves it for its first neighbour and
    // closes the first upward triangle; every other rim pair is left as a
    // two-point loop and dropped.
    ASSERT_EQ(loops.size(), 1);
    EXPECT_EQ(loops[0].size(), 3);
    EXPECT_EQ(loops[0][0], (MapPoint2{0, 0}));
}

TEST(MapGeometryTest, FindCompressesLongChainsWithoutRecursion)
{
    constexpr std::int32_t kLength = 2'000'000;
    std::vector<std::int32_t> parent(kLength);
    parent[0] = 0;
    for (std::int32_t i = 1; i < kLength; ++i) {
        parent[static_cast<std::size_t>(i)] = i - 1;
    }
    EXPECT_EQ(MapGeometry::Find(parent, kLength - 1), 0);
    for (std::int32_t i = 0; i < kLength; i += 99'991) {
        EXPECT_EQ(parent[static_cast<std::size_t>(i)], 0) << i;
    }
}

TEST(MapGeometryTest, ComponentsAreOrderedByLowestVertexWithTrianglesInFileOrder)
{
    ObjMesh mesh;
    for (int i = 0; i < 9; ++i) {
        mesh.Vertices.push_back(MapPoint3{static_cast<float>(i % 3), 0, static_cast<float>(i / 3)});
    }
    // Triangle 0 joins 3,4,6 ; triangle 1 joins 0,1,2 ; triangle 2 joins 4,7,8.
    mesh.Triangles = {3, 4, 6, 0, 1, 2, 4, 7, 8};
    mesh.Vertices[2] = MapPoint3{0, 0, 5}; // give the second piece area
    const auto components = MapGeometry::FindConnectedComponents(mesh);
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0], (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(components[1], (std::vector<std::int32_t>{3, 4, 6, 4, 7, 8}));
}

TEST(MapGeometryTest, AreasFollowTheirFormulas)
{
    ObjMesh mesh;
    mesh.Vertices = {{0, 5, 0}, {2, 1, 0}, {0, 0, 3}};
    EXPECT_FLOAT_EQ(MapGeometry::CalculateTriangleAreaOnXZ(mesh, {0, 1, 2}), 3.0f);
    EXPECT_FLOAT_EQ(MapGeometry::CalculateTriangleAreaOnXZ(mesh, {0, 2, 1, 0}),
                    3.0f); // partial triple ignored
    EXPECT_EQ(MapGeometry::CalculateTriangleAreaOnXZ(mesh, {0, 1}), 0.0f);
    EXPECT_FLOAT_EQ(MapGeometry::CalculateSignedArea(Polygon{{0, 0}, {0, 2}, {2, 2}, {2, 0}}), -4.0f);
    EXPECT_FLOAT_EQ(MapGeometry::CalculateSignedArea(Polygon{{0, 0}, {2, 0}, {2, 2}, {0, 2}}), 4.0f);
    EXPECT_EQ(MapGeometry::CalculateSignedArea(Polygon{}), 0.0f);
}

TEST(MapGeometryTest, ExtractLargestPolygonMovesTheLargestByAbsoluteArea)
{
    QList<Polygon> polygons{Polygon{{0, 0}, {1, 0}, {1, 1}}, Polygon{{0, 0}, {0, 3}, {3, 3}},
                            Polygon{{0, 0}, {3, 0}, {3, 3}}};
    Polygon target{{9, 9}};
    MapGeometry::ExtractLargestPolygon(polygons, target);
    EXPECT_EQ(target, (Polygon{{9, 9}, {0, 0}, {0, 3}, {3, 3}}));
    ASSERT_EQ(polygons.size(), 2);
    EXPECT_EQ(polygons[1], (Polygon{{0, 0}, {3, 0}, {3, 3}}));

    QList<Polygon> none;
    Polygon untouched;
    MapGeometry::ExtractLargestPolygon(none, untouched);
    EXPECT_TRUE(untouched.isEmpty());
}

} // namespace
