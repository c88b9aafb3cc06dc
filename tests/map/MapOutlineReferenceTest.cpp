/*
 * Seeded random meshes test MapGeometry's outline tracing and mesh splitting against slow, direct
 * re-implementations. ReferenceOutline welds vertices by linear search, counts the edges of upward
 * triangles, keeps edges used once and walks them into loops. ReferenceComponents groups triangles
 * with a plain union-find and drops flat groups. The venue test then rebuilds SplitMesh's output
 * from those pieces: the largest loop of each piece, and then the largest piece as the boundary.
 */
#include "map/MapGeometry.h"
#include "models/MeshEdge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using MapGeometry::Polygon;

// A plain outline of one piece, written straight from the rules with a
// linear weld and standard containers, to hold the fast one against.
QList<Polygon> ReferenceOutline(const ObjMesh& mesh, const std::vector<std::int32_t>& indices)
{
    // w holds welded positions and m maps each used vertex index to its welded index, in first-use
    // order. Vertices never referenced by the indices are never welded.
    std::vector<MapPoint3> w;
    std::unordered_map<std::int32_t, std::int32_t> m;
    for (const std::int32_t v : indices) {
        if (m.count(v) != 0) {
            continue;
        }
        const MapPoint3& p = mesh.Vertices[static_cast<std::size_t>(v)];
        std::int32_t found = -1;
        for (std::size_t i = 0; i < w.size(); ++i) {
            // The squared distance 0.0001 means a 0.01 weld radius. The first welded point in
            // range wins, not the nearest one, so welding follows visiting order.
            if ((w[i] - p).SqrMagnitude() < 0.0001f) {
                found = static_cast<std::int32_t>(i);
                break;
            }
        }
        if (found < 0) {
            found = static_cast<std::int32_t>(w.size());
            w.push_back(p);
        }
        m[v] = found;
    }
    std::vector<MeshEdge> order;
    std::unordered_map<MeshEdge, int> counts;
    // Storing each edge as (min, max) makes both directions share a key. order keeps first-seen
    // order, so later steps do not depend on unordered_map iteration.
    const auto count = [&](std::int32_t a, std::int32_t b) {
        const MeshEdge e{std::min(a, b), std::max(a, b)};
        if (counts[e]++ == 0) {
            order.push_back(e);
        }
    };
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const MapPoint3& pa = mesh.Vertices[static_cast<std::size_t>(indices[i])];
        const MapPoint3& pb = mesh.Vertices[static_cast<std::size_t>(indices[i + 1])];
        const MapPoint3& pc = mesh.Vertices[static_cast<std::size_t>(indices[i + 2])];
        // A unit-normal Y below 0.5 means the face tilts more than 60 degrees from straight up, or
        // faces down, so walls and downward triangles add no edges.
        if (MapPoint3::Cross(pb - pa, pc - pa).Normalized().Y < 0.5f) {
            continue;
        }
        const std::int32_t a = m[indices[i]], b = m[indices[i + 1]], c = m[indices[i + 2]];
        // A triangle that the weld collapses to fewer than three distinct points contributes
        // nothing.
        if (a == b || b == c || a == c) {
            continue;
        }
        count(a, b);
        count(b, c);
        count(c, a);
    }
    std::vector<std::int32_t> keys;
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> adjacency;
    const auto ensure = [&](std::int32_t k) {
        if (adjacency.count(k) == 0) {
            adjacency[k];
            keys.push_back(k);
        }
    };
    // Edges shared by two triangles count 2 and are skipped; only edges counted once form the
    // outline. Neighbour lists avoid duplicates, and keys records vertices in first-seen order so
    // tracing starts deterministically.
    for (const MeshEdge& e : order) {
        if (counts[e] != 1) {
            continue;
        }
        ensure(e.V1);
        ensure(e.V2);
        auto& l1 = adjacency[e.V1];
        if (std::find(l1.begin(), l1.end(), e.V2) == l1.end()) {
            l1.push_back(e.V2);
        }
        auto& l2 = adjacency[e.V2];
        if (std::find(l2.begin(), l2.end(), e.V1) == l2.end()) {
            l2.push_back(e.V1);
        }
    }
    QList<Polygon> result;
    std::vector<bool> visited(w.size(), false);
    // visited is shared across all starts, so a vertex joins at most one loop. Each walk steps to
    // the first unvisited neighbour until none is left, and walks shorter than 3 points are
    // dropped. Points take X and Z, which gives a plan view.
    for (const std::int32_t s : keys) {
        if (visited[static_cast<std::size_t>(s)]) {
            continue;
        }
        std::vector<std::int32_t> loop;
        std::int32_t current = s;
        while (true) {
            if (visited[static_cast<std::size_t>(current)]) {
                break;
            }
            visited[static_cast<std::size_t>(current)] = true;
            loop.push_back(current);
            std::int32_t next = -1;
            for (const std::int32_t n : adjacency[current]) {
                if (!visited[static_cast<std::size_t>(n)]) {
                    next = n;
                    break;
                }
            }
            if (next < 0) {
                break;
            }
            current = next;
        }
        if (loop.size() < 3) {
            continue;
        }
        Polygon polygon;
        for (const std::int32_t i : loop) {
            polygon.append({w[static_cast<std::size_t>(i)].X, w[static_cast<std::size_t>(i)].Z});
        }
        result.append(polygon);
    }
    return result;
}

// A jittered grid floor with random holes, downward triangles and vertices
// duplicated within and just beyond the weld distance.
ObjMesh RandomFloor(std::mt19937& random, int size)
{
    std::uniform_real_distribution<float> jitter(-0.004f, 0.004f);
    std::uniform_int_distribution<int> percent(0, 99);
    ObjMesh mesh;
    const float step = 0.05f;
    const auto vertex = [&](int x, int z) {
        const int roll = percent(random);
        // For x: 20% of vertices get jitter inside the weld radius, 5% get an offset of 0.0102,
        // just beyond it, and the rest stay exact. Every cell makes its own four vertices, so
        // neighbouring cells meet only through the weld.
        const float near = roll < 20 ? jitter(random) : (roll < 25 ? 0.0102f : 0.0f);
        mesh.Vertices.push_back(
            {static_cast<float>(x) * step + near, jitter(random) * 0.1f, static_cast<float>(z) * step});
        return static_cast<std::int32_t>(mesh.Vertices.size() - 1);
    };
    for (int x = 0; x < size; ++x) {
        for (int z = 0; z < size; ++z) {
            if (percent(random) < 8) {
                continue; // hole
            }
            const std::int32_t a = vertex(x, z), b = vertex(x, z + 1), c = vertex(x + 1, z + 1),
                               d = vertex(x + 1, z);
            const bool down = percent(random) < 5;
            // 5% of cells flip the first triangle's winding, so it faces down and is skipped,
            // which leaves an inner outline.
            mesh.Triangles.insert(mesh.Triangles.end(), {a, down ? c : b, down ? b : c});
            mesh.Triangles.insert(mesh.Triangles.end(), {a, c, d});
        }
    }
    return mesh;
}

TEST(MapOutlineReferenceTest, FastOutlineEqualsThePlainOneOnRandomFloors)
{
    std::mt19937 random(77u);
    for (int round = 0; round < 12; ++round) {
        const ObjMesh mesh = RandomFloor(random, 6 + round * 2);
        const std::vector<std::int32_t> all(mesh.Triangles.begin(), mesh.Triangles.end());
        const QList<Polygon> expected = ReferenceOutline(mesh, all);
        // A non-empty expectation keeps the comparison from passing on two empty results.
        ASSERT_FALSE(expected.isEmpty()) << round;
        EXPECT_EQ(MapGeometry::FindPlanVertex(mesh, all), expected) << "round " << round;
    }
}

// Pieces the plain way: the union-find exactly as written in the rules,
// groups in the order of their lowest vertex, flat pieces dropped.
std::vector<std::vector<std::int32_t>> ReferenceComponents(const ObjMesh& mesh)
{
    // Each triangle joins b's root under a's root, then c's root under b's root. Group order
    // follows each root's lowest vertex, and triangles keep file order because all three of their
    // vertices end up in one group. Unused vertices form groups with no triangles, which have zero
    // area.
    std::vector<std::int32_t> parent(mesh.Vertices.size());
    for (std::size_t i = 0; i < parent.size(); ++i) {
        parent[i] = static_cast<std::int32_t>(i);
    }
    const auto& t = mesh.Triangles;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const std::int32_t rootB = MapGeometry::Find(parent, t[i + 1]);
        parent[static_cast<std::size_t>(rootB)] = MapGeometry::Find(parent, t[i]);
        const std::int32_t rootC = MapGeometry::Find(parent, t[i + 2]);
        parent[static_cast<std::size_t>(rootC)] = MapGeometry::Find(parent, t[i + 1]);
    }
    std::vector<std::int32_t> roots;
    std::unordered_map<std::int32_t, std::size_t> groupOfRoot;
    for (std::size_t v = 0; v < parent.size(); ++v) {
        const std::int32_t root = MapGeometry::Find(parent, static_cast<std::int32_t>(v));
        if (groupOfRoot.count(root) == 0) {
            groupOfRoot[root] = roots.size();
            roots.push_back(root);
        }
    }
    std::vector<std::vector<std::int32_t>> groups(roots.size());
    for (const std::int32_t v : t) {
        groups[groupOfRoot[MapGeometry::Find(parent, v)]].push_back(v);
    }
    std::vector<std::vector<std::int32_t>> kept;
    for (auto& group : groups) {
        // A quad piece of side below 0.1 m, such as 0.08 x 0.08 = 0.0064 square metres, is
        // dropped, and so is a vertical wall, whose XZ area is zero.
        if (MapGeometry::CalculateTriangleAreaOnXZ(mesh, group) > 0.01f) {
            kept.push_back(group);
        }
    }
    return kept;
}

// A random floor as the large piece, with many small pieces around it:
// raised quads facing up or down, single triangles, vertical walls, pieces
// of texture-seamed copies, and pieces whose triangles come in between
// those of the floor in the file.
ObjMesh RandomVenue(std::mt19937& random, int floorSize, int smallPieces)
{
    // The floor: a jittered grid of shared corners with holes, some
    // downward triangles and some corners written twice (as texture seams do).
    ObjMesh mesh;
    std::uniform_real_distribution<float> jitter(-0.004f, 0.004f);
    std::uniform_int_distribution<int> percent(0, 99);
    // The grid corners are numbered x-major, with floorSize + 1 corners per row.
    const auto corner = [&](int x, int z) { return static_cast<std::int32_t>(x * (floorSize + 1) + z); };
    for (int x = 0; x <= floorSize; ++x) {
        for (int z = 0; z <= floorSize; ++z) {
            mesh.Vertices.push_back({x * 0.1f + jitter(random), jitter(random), z * 0.1f});
        }
    }
    for (int x = 0; x < floorSize; ++x) {
        for (int z = 0; z < floorSize; ++z) {
            if (percent(random) < 6) {
                continue;
            }
            std::int32_t a = corner(x, z);
            // In 10% of cells, corner a is rewritten as a new vertex at the same position. The
            // second triangle still uses the original corner and shares c, so the cell stays one
            // piece.
            if (percent(random) < 10) {
                mesh.Vertices.push_back(mesh.Vertices[static_cast<std::size_t>(a)]);
                a = static_cast<std::int32_t>(mesh.Vertices.size() - 1);
            }
            const std::int32_t b = corner(x, z + 1), c = corner(x + 1, z + 1), d = corner(x + 1, z);
            const bool down = percent(random) < 4;
            mesh.Triangles.insert(mesh.Triangles.end(), {a, down ? c : b, down ? b : c, corner(x, z), c, d});
        }
    }
    std::uniform_real_distribution<float> place(0.0f, 3.0f);
    std::uniform_int_distribution<int> kind(0, 4);
    // The floor triangles are set aside and put back in runs of up to seven before each small
    // piece, and any rest is appended at the end. This spreads the floor through the file.
    std::vector<std::int32_t> floorTriangles = mesh.Triangles;
    mesh.Triangles.clear();
    std::size_t floorAt = 0;
    for (int p = 0; p < smallPieces; ++p) {
        // A few floor triangles first, so the pieces interleave in the file.
        for (int k = 0; k < 7 && floorAt + 2 < floorTriangles.size(); ++k, floorAt += 3) {
            mesh.Triangles.insert(mesh.Triangles.end(), floorTriangles.begin() + static_cast<long>(floorAt),
                                  floorTriangles.begin() + static_cast<long>(floorAt + 3));
        }
        // x and z lie in [0, 3), y in [0.5, 3.5) and size in [0.08, 0.68). The pieces share no
        // vertex indices with the floor, so each is its own component.
        const float x = place(random), z = place(random), y = 0.5f + place(random);
        const float size = 0.08f + place(random) * 0.2f;
        const auto vertex = [&](float vx, float vy, float vz) {
            mesh.Vertices.push_back({vx, vy, vz});
            return static_cast<std::int32_t>(mesh.Vertices.size() - 1);
        };
        const int k = kind(random);
        if (k == 3) { // vertical wall
            const std::int32_t a = vertex(x, y, z), b = vertex(x + size, y, z),
                               c = vertex(x + size, y + size, z), d = vertex(x, y + size, z);
            mesh.Triangles.insert(mesh.Triangles.end(), {a, b, c, a, c, d});
            continue;
        }
        const std::int32_t a = vertex(x, y, z), b = vertex(x, y, z + size), c = vertex(x + size, y, z + size),
                           d = vertex(x + size, y, z);
        switch (k) {
        case 0: // up
            mesh.Triangles.insert(mesh.Triangles.end(), {a, b, c, a, c, d});
            break;
        case 1: // down
            mesh.Triangles.insert(mesh.Triangles.end(), {a, c, b, a, d, c});
            break;
        case 2: // a single triangle
            mesh.Triangles.insert(mesh.Triangles.end(), {a, b, c});
            break;
        // The halves share no index, so the union-find makes them two single-triangle components.
        // Each is skipped below for having only 3 indices.
        default: { // two halves joined only by the weld (a seam)
            const std::int32_t a2 = vertex(x, y, z), c2 = vertex(x + size, y, z + size);
            mesh.Triangles.insert(mesh.Triangles.end(), {a, b, c, a2, c2, d});
            break;
        }
        }
    }
    for (; floorAt + 2 < floorTriangles.size(); floorAt += 3) {
        mesh.Triangles.insert(mesh.Triangles.end(), floorTriangles.begin() + static_cast<long>(floorAt),
                              floorTriangles.begin() + static_cast<long>(floorAt + 3));
    }
    return mesh;
}

TEST(MapOutlineReferenceTest, SplitMeshEqualsThePlainStepsOnRandomVenues)
{
    std::mt19937 random(2026u);
    for (int round = 0; round < 8; ++round) {
        const ObjMesh mesh = RandomVenue(random, 10 + round * 3, 20 + round * 15);
        const auto components = ReferenceComponents(mesh);
        // Components must match exactly, including group order and triangle order.
        ASSERT_EQ(MapGeometry::FindConnectedComponents(mesh), components) << round;
        Polygon expectedBoundary;
        QList<Polygon> expectedObstacles;
        for (const auto& component : components) {
            if (component.size() <= 3) {
                continue;
            }
            QList<Polygon> polygons = ReferenceOutline(mesh, component);
            // A piece whose triangles all face down or collapse under the weld leaves no loop.
            if (polygons.isEmpty()) {
                continue;
            }
            Polygon largest;
            // largest starts empty, so it becomes that piece's largest loop by absolute area, and
            // any holes are discarded.
            MapGeometry::ExtractLargestPolygon(polygons, largest);
            expectedObstacles.append(largest);
        }
        // The largest piece outline moves out to become the boundary; the remaining obstacles keep
        // piece order.
        MapGeometry::ExtractLargestPolygon(expectedObstacles, expectedBoundary);
        // More than three obstacles show that the small pieces were actually exercised.
        ASSERT_GT(expectedObstacles.size(), 3) << round;

        Polygon boundary;
        QList<Polygon> obstacles;
        MapGeometry::SplitMesh(mesh, boundary, obstacles);
        EXPECT_EQ(boundary, expectedBoundary) << round;
        EXPECT_EQ(obstacles, expectedObstacles) << round;
    }
}

} // namespace
