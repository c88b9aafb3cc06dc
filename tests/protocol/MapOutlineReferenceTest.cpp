/*
 * Compares MapGeometry::FindPlanVertex with ReferenceOutline, a slow restatement of the same
 * outline rules, on seeded random floor meshes. RandomFloor builds grids with holes, reversed
 * triangles and near-duplicate vertices, so welding, face filtering and boundary walking are all
 * exercised. The two results must match exactly, including polygon order and point order.
 */
#include "models/MeshEdge.h"
#include "protocol/MapGeometry.h"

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
    // w holds the welded points in first-seen order, and m maps each original index to its welded
    // index.
    std::vector<MapPoint3> w;
    std::unordered_map<std::int32_t, std::int32_t> m;
    for (const std::int32_t v : indices) {
        if (m.count(v) != 0) {
            continue;
        }
        const MapPoint3& p = mesh.Vertices[static_cast<std::size_t>(v)];
        std::int32_t found = -1;
        for (std::size_t i = 0; i < w.size(); ++i) {
            // A squared distance below 0.0001 means closer than 0.01. The first welded point
            // within that distance wins, so the result depends on the order indices are met.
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
    const auto count = [&](std::int32_t a, std::int32_t b) {
        const MeshEdge e{std::min(a, b), std::max(a, b)};
        // Storing the smaller index first makes both directions one edge, and order keeps
        // first-seen order so the later walk is deterministic.
        if (counts[e]++ == 0) {
            order.push_back(e);
        }
    };
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const MapPoint3& pa = mesh.Vertices[static_cast<std::size_t>(indices[i])];
        const MapPoint3& pb = mesh.Vertices[static_cast<std::size_t>(indices[i + 1])];
        const MapPoint3& pc = mesh.Vertices[static_cast<std::size_t>(indices[i + 2])];
        // Faces whose unit normal has Y below 0.5 are not floor: they tilt more than 60 degrees
        // from up or face down.
        if (MapPoint3::Cross(pb - pa, pc - pa).Normalized().Y < 0.5f) {
            continue;
        }
        const std::int32_t a = m[indices[i]], b = m[indices[i + 1]], c = m[indices[i + 2]];
        // Welding can merge two corners of a triangle; such a collapsed triangle adds no edges.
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
    for (const MeshEdge& e : order) {
        // An edge used by exactly one floor triangle lies on the boundary; an edge two triangles
        // share is interior.
        if (counts[e] != 1) {
            continue;
        }
        ensure(e.V1);
        ensure(e.V2);
        auto& l1 = adjacency[e.V1];
        // These checks keep each neighbour only once per list.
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
    for (const std::int32_t s : keys) {
        // Each boundary vertex not yet taken starts a new walk, in the order its first boundary
        // edge appeared.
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
            // The walk moves to the first unvisited neighbour and stops when none is left, which
            // on a closed loop happens back beside the start.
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
        // A walk of one or two vertices is no polygon and is dropped.
        if (loop.size() < 3) {
            continue;
        }
        Polygon polygon;
        for (const std::int32_t i : loop) {
            // Only X and Z go into the plan polygon; height is dropped.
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
    // Cells are 0.05 apart. Each call adds a new vertex, so neighbouring cells never share an
    // index and only welding joins them.
    const float step = 0.05f;
    const auto vertex = [&](int x, int z) {
        const int roll = percent(random);
        // One vertex in five moves by up to 0.004, well inside the 0.01 weld distance. One in
        // twenty moves by 0.0102, whose square 0.00010404 just fails the 0.0001 test. The rest sit
        // on the grid.
        const float near = roll < 20 ? jitter(random) : (roll < 25 ? 0.0102f : 0.0f);
        mesh.Vertices.push_back(
            {static_cast<float>(x) * step + near, jitter(random) * 0.1f, static_cast<float>(z) * step});
        return static_cast<std::int32_t>(mesh.Vertices.size() - 1);
    };
    for (int x = 0; x < size; ++x) {
        for (int z = 0; z < size; ++z) {
            // About 8 percent of cells are skipped as holes.
            if (percent(random) < 8) {
                continue; // hole
            }
            const std::int32_t a = vertex(x, z), b = vertex(x, z + 1), c = vertex(x + 1, z + 1),
                               d = vertex(x + 1, z);
            const bool down = percent(random) < 5;
            // About one cell in twenty swaps b and c, reversing that triangle's winding so its
            // normal points the other way.
            mesh.Triangles.insert(mesh.Triangles.end(), {a, down ? c : b, down ? b : c});
            mesh.Triangles.insert(mesh.Triangles.end(), {a, c, d});
        }
    }
    return mesh;
}

TEST(MapOutlineReferenceTest, FastOutlineEqualsThePlainOneOnRandomFloors)
{
    // The fixed seed makes every run build the same twelve floors, from 6 to 28 cells on a side.
    std::mt19937 random(77u);
    for (int round = 0; round < 12; ++round) {
        const ObjMesh mesh = RandomFloor(random, 6 + round * 2);
        const std::vector<std::int32_t> all(mesh.Triangles.begin(), mesh.Triangles.end());
        const QList<Polygon> expected = ReferenceOutline(mesh, all);
        // An empty reference would let the comparison pass trivially, so each round must find some
        // outline.
        ASSERT_FALSE(expected.isEmpty()) << round;
        EXPECT_EQ(MapGeometry::FindPlanVertex(mesh, all), expected) << "round " << round;
    }
}

} // namespace
