#include "map/MapGeometry.h"

#include "concurrency/ObjParallel.h"
#include "map/BoundaryEdgeCollector.h"
#include "map/PositionWeld.h"
#include "models/MapPoint3.h"
#include "models/MeshEdge.h"

#include <cmath>
#include <limits>

namespace MapGeometry {

namespace {

// A piece holding at least this share of all triangles (one in eight) is
// read straight from the triangle list.
constexpr std::size_t kLargePieceShare = 8;

const MapPoint3& PositionOf(const ObjMesh& mesh, std::int32_t vertex)
{
    return mesh.Vertices[static_cast<std::size_t>(vertex)];
}

} // namespace

std::int32_t Find(std::vector<std::int32_t>& parent, std::int32_t x)
{
    std::int32_t root = x;
    while (parent[static_cast<std::size_t>(root)] != root) {
        root = parent[static_cast<std::size_t>(root)];
    }
    while (parent[static_cast<std::size_t>(x)] != root) {
        const std::int32_t next = parent[static_cast<std::size_t>(x)];
        parent[static_cast<std::size_t>(x)] = root;
        x = next;
    }
    return root;
}

namespace {

// Piece labels: label[v] is the piece of vertex v, pieces numbered in the
// order of their lowest vertex. Joining always hangs the higher root under
// the lower one, so every root is its piece's lowest vertex and one
// ascending pass numbers the pieces. Which root stays does not change which
// vertices end up together, so the pieces are those of the plain union-find.
struct PieceLabels
{
    ObjParallel::LargeBuffer<std::int32_t> label;
    std::size_t count = 0;
};

std::int32_t RootOf(ObjParallel::LargeBuffer<std::int32_t>& parent, std::int32_t x)
{
    while (parent[static_cast<std::size_t>(x)] != x) {
        std::int32_t& up = parent[static_cast<std::size_t>(x)];
        up = parent[static_cast<std::size_t>(up)]; // path halving
        x = up;
    }
    return x;
}

void Join(ObjParallel::LargeBuffer<std::int32_t>& parent, std::int32_t a, std::int32_t b)
{
    a = RootOf(parent, a);
    b = RootOf(parent, b);
    if (a < b) {
        parent[static_cast<std::size_t>(b)] = a;
    } else if (b < a) {
        parent[static_cast<std::size_t>(a)] = b;
    }
}

PieceLabels LabelPieces(const ObjMesh& mesh)
{
    PieceLabels pieces;
    ObjParallel::LargeBuffer<std::int32_t>& parent = pieces.label;
    const std::size_t vertexCount = mesh.Vertices.size();
    ObjParallel::AssignWithLargePages(parent, vertexCount, 0);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        parent[i] = static_cast<std::int32_t>(i);
    }
    const std::vector<std::int32_t>& triangles = mesh.Triangles;
    const std::size_t tripleEnd = triangles.size() - triangles.size() % 3;
    for (std::size_t i = 0; i < tripleEnd; i += 3) {
        Join(parent, triangles[i], triangles[i + 1]);
        Join(parent, triangles[i + 1], triangles[i + 2]);
    }
    // Every parent is lower than its child, so in ascending order a vertex's
    // parent already holds its piece (as a one's complement).
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const std::int32_t up = parent[v];
        parent[v] = up == static_cast<std::int32_t>(v) ? ~static_cast<std::int32_t>(pieces.count++)
                                                       : parent[static_cast<std::size_t>(up)];
    }
    for (std::int32_t& label : parent) {
        label = ~label;
    }
    return pieces;
}

} // namespace

std::vector<std::vector<std::int32_t>> FindConnectedComponents(const ObjMesh& mesh)
{
    const PieceLabels pieces = LabelPieces(mesh);
    const std::vector<std::int32_t>& triangles = mesh.Triangles;
    std::vector<std::size_t> sizes(pieces.count, 0);
    for (const std::int32_t vertex : triangles) {
        ++sizes[static_cast<std::size_t>(pieces.label[static_cast<std::size_t>(vertex)])];
    }
    std::vector<std::vector<std::int32_t>> groups(pieces.count);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groups[g].reserve(sizes[g]);
    }
    for (const std::int32_t vertex : triangles) {
        groups[static_cast<std::size_t>(pieces.label[static_cast<std::size_t>(vertex)])].push_back(vertex);
    }
    std::vector<std::vector<std::int32_t>> kept;
    for (auto& group : groups) {
        if (CalculateTriangleAreaOnXZ(mesh, group) > kMinComponentArea) {
            kept.push_back(std::move(group));
        }
    }
    return kept;
}

float CalculateTriangleAreaOnXZ(const ObjMesh& mesh, const std::vector<std::int32_t>& triangleIndices)
{
    float area = 0;
    for (std::size_t i = 0; i + 2 < triangleIndices.size(); i += 3) {
        const MapPoint3& a = PositionOf(mesh, triangleIndices[i]);
        const MapPoint3& b = PositionOf(mesh, triangleIndices[i + 1]);
        const MapPoint3& c = PositionOf(mesh, triangleIndices[i + 2]);
        area += std::fabs(a.X * (b.Z - c.Z) + b.X * (c.Z - a.Z) + c.X * (a.Z - b.Z)) / 2.0f;
    }
    return area;
}

namespace {

// welded: one entry per mesh vertex, all -1 on entry and on return, shared
// across pieces so that many small pieces do not cost a full-size array each.
// forEachTriangle(visit) calls visit(a, b, c) for the piece's triangles in
// file order; it is called several times.
template <typename ForEachTriangle>
QList<Polygon> OutlinePiece(const ObjMesh& mesh, ForEachTriangle&& forEachTriangle,
                            ObjParallel::LargeBuffer<std::int32_t>& welded)
{
    // 1. Weld by position; welded maps a vertex to its welded index (-1: not
    // yet met). A first pass counts the distinct vertices to size the weld.
    constexpr std::int32_t kMet = -2;
    std::size_t distinct = 0;
    std::size_t triangleCount = 0;
    forEachTriangle([&](std::int32_t a, std::int32_t b, std::int32_t c) {
        ++triangleCount;
        for (const std::int32_t vertex : {a, b, c}) {
            std::int32_t& slot = welded[static_cast<std::size_t>(vertex)];
            if (slot == -1) {
                slot = kMet;
                ++distinct;
            }
        }
    });
    PositionWeld weld(distinct);
    forEachTriangle([&](std::int32_t a, std::int32_t b, std::int32_t c) {
        for (const std::int32_t vertex : {a, b, c}) {
            std::int32_t& slot = welded[static_cast<std::size_t>(vertex)];
            if (slot == kMet) {
                slot = weld.Add(PositionOf(mesh, vertex));
            }
        }
    });
    const std::vector<MapPoint3>& positions = weld.Positions();

    // 2. The edges of the upward-facing triangles met exactly once. Which
    // triangles count is decided once and remembered, one bit each.
    std::vector<std::uint64_t> counts((triangleCount + 63) / 64, 0);
    bool decided = false;
    const auto forEachEdge = [&](auto&& sink) {
        std::size_t ordinal = 0;
        forEachTriangle([&](std::int32_t a, std::int32_t b, std::int32_t c) {
            const std::size_t bit = ordinal++;
            std::uint64_t& word = counts[bit / 64];
            const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
            const std::int32_t wa = welded[static_cast<std::size_t>(a)];
            const std::int32_t wb = welded[static_cast<std::size_t>(b)];
            const std::int32_t wc = welded[static_cast<std::size_t>(c)];
            if (!decided) {
                const MapPoint3 e1 = PositionOf(mesh, b) - PositionOf(mesh, a);
                const MapPoint3 e2 = PositionOf(mesh, c) - PositionOf(mesh, a);
                const MapPoint3 normal = MapPoint3::Cross(e1, e2).Normalized();
                if (normal.Y >= kMinUpwardNormalY && wa != wb && wb != wc && wa != wc) {
                    word |= mask;
                }
            }
            if ((word & mask) == 0) {
                return;
            }
            sink(MeshEdge::Between(wa, wb));
            sink(MeshEdge::Between(wb, wc));
            sink(MeshEdge::Between(wc, wa));
        });
        decided = true;
    };
    const std::vector<MeshEdge> outline =
        BoundaryEdgeCollector::EdgesCountedOnce(static_cast<std::int32_t>(positions.size()), forEachEdge);

    // 3. Adjacency of the edges met exactly once, keys in order of first appearance.
    ObjParallel::LargeBuffer<std::int32_t> keyOfWelded(positions.size(), -1);
    std::vector<std::int32_t> keys;
    std::vector<std::vector<std::int32_t>> neighbours;
    const auto entry = [&](std::int32_t w) -> std::vector<std::int32_t>& {
        std::int32_t& key = keyOfWelded[static_cast<std::size_t>(w)];
        if (key < 0) {
            key = static_cast<std::int32_t>(keys.size());
            keys.push_back(w);
            neighbours.emplace_back();
        }
        return neighbours[static_cast<std::size_t>(key)];
    };
    for (const MeshEdge& edge : outline) {
        entry(edge.V1);
        entry(edge.V2);
        // Each outline edge is a distinct pair, so a neighbour is never
        // present already: appending keeps the lists free of repeats without
        // searching them (a vertex may have very many outline neighbours).
        entry(edge.V1).push_back(edge.V2);
        entry(edge.V2).push_back(edge.V1);
    }

    // 4. Trace loops; 5. keep those of three points or more.
    QList<Polygon> polygons;
    std::vector<bool> visited(positions.size(), false);
    std::vector<std::int32_t> loop;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        std::int32_t current = keys[k];
        if (visited[static_cast<std::size_t>(current)]) {
            continue;
        }
        loop.clear();
        while (current >= 0 && !visited[static_cast<std::size_t>(current)]) {
            visited[static_cast<std::size_t>(current)] = true;
            loop.push_back(current);
            std::int32_t next = -1;
            for (const std::int32_t candidate :
                 neighbours[static_cast<std::size_t>(keyOfWelded[static_cast<std::size_t>(current)])]) {
                if (!visited[static_cast<std::size_t>(candidate)]) {
                    next = candidate;
                    break;
                }
            }
            current = next;
        }
        if (loop.size() < 3) {
            continue;
        }
        Polygon polygon;
        polygon.reserve(static_cast<qsizetype>(loop.size()));
        for (const std::int32_t w : loop) {
            const MapPoint3& p = positions[static_cast<std::size_t>(w)];
            polygon.append(MapPoint2{p.X, p.Z});
        }
        polygons.append(std::move(polygon));
    }
    forEachTriangle([&](std::int32_t a, std::int32_t b, std::int32_t c) {
        for (const std::int32_t vertex : {a, b, c}) {
            welded[static_cast<std::size_t>(vertex)] = -1;
        }
    });
    return polygons;
}

// The whole triples of an index list, in order.
auto TrianglesOf(const std::vector<std::int32_t>& indices)
{
    return [&indices](auto&& visit) {
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            visit(indices[i], indices[i + 1], indices[i + 2]);
        }
    };
}

} // namespace

QList<Polygon> FindPlanVertex(const ObjMesh& mesh, const std::vector<std::int32_t>& triangleIndices)
{
    ObjParallel::LargeBuffer<std::int32_t> welded(mesh.Vertices.size(), -1);
    return OutlinePiece(mesh, TrianglesOf(triangleIndices), welded);
}

float CalculateSignedArea(const Polygon& polygon)
{
    const qsizetype count = polygon.size();
    float sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const MapPoint2& p = polygon[i];
        const MapPoint2& q = polygon[(i + 1) % count];
        sum += p.X * q.Z - q.X * p.Z;
    }
    return sum * 0.5f;
}

void ExtractLargestPolygon(QList<Polygon>& polygons, Polygon& target)
{
    if (polygons.isEmpty()) {
        return;
    }
    // Among equal areas the first wins. A polygon whose area is undefined
    // (from infinite coordinates) never wins; when all are, the first is taken.
    qsizetype best = 0;
    float bestArea = std::numeric_limits<float>::lowest();
    for (qsizetype i = 0; i < polygons.size(); ++i) {
        const float area = std::fabs(CalculateSignedArea(polygons[i]));
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    target.append(polygons[best]);
    polygons.removeAt(best);
}

void SplitMesh(const ObjMesh& mesh, Polygon& boundary, QList<Polygon>& obstacles)
{
    const PieceLabels pieces = LabelPieces(mesh);
    const std::vector<std::int32_t>& triangles = mesh.Triangles;
    const std::size_t tripleEnd = triangles.size() - triangles.size() % 3;
    const auto pieceOf = [&](std::int32_t vertex) {
        return static_cast<std::size_t>(pieces.label[static_cast<std::size_t>(vertex)]);
    };

    // Index entries and projected area per piece, summed in file order as
    // each piece's own list would be.
    std::vector<std::size_t> entries(pieces.count, 0);
    std::vector<float> areas(pieces.count, 0.0f);
    for (std::size_t i = 0; i < tripleEnd; i += 3) {
        const std::size_t piece = pieceOf(triangles[i]);
        entries[piece] += 3;
        const MapPoint3& a = PositionOf(mesh, triangles[i]);
        const MapPoint3& b = PositionOf(mesh, triangles[i + 1]);
        const MapPoint3& c = PositionOf(mesh, triangles[i + 2]);
        areas[piece] += std::fabs(a.X * (b.Z - c.Z) + b.X * (c.Z - a.Z) + c.X * (a.Z - b.Z)) / 2.0f;
    }
    for (std::size_t i = tripleEnd; i < triangles.size(); ++i) {
        ++entries[pieceOf(triangles[i])];
    }
    const auto outlined = [&](std::size_t piece) {
        return areas[piece] > kMinComponentArea && entries[piece] > 3;
    };

    // A large piece is read straight from the triangle list, skipping the
    // others; the small ones get lists of their triangles, so a venue of many
    // small obstacles is not read once per obstacle.
    const auto large = [&](std::size_t piece) { return entries[piece] * kLargePieceShare >= tripleEnd; };
    std::vector<std::size_t> listStart(pieces.count + 1, 0);
    for (std::size_t piece = 0; piece < pieces.count; ++piece) {
        const bool listed = outlined(piece) && !large(piece);
        listStart[piece + 1] = listStart[piece] + (listed ? entries[piece] / 3 : 0);
    }
    ObjParallel::LargeBuffer<std::uint32_t> listed(listStart.back());
    {
        std::vector<std::size_t> cursor(listStart.begin(), listStart.end() - 1);
        for (std::size_t i = 0; i < tripleEnd && !listed.empty(); i += 3) {
            const std::size_t piece = pieceOf(triangles[i]);
            if (outlined(piece) && !large(piece)) {
                listed[cursor[piece]++] = static_cast<std::uint32_t>(i / 3);
            }
        }
    }

    QList<Polygon> outlines;
    ObjParallel::LargeBuffer<std::int32_t> welded;
    ObjParallel::AssignWithLargePages(welded, mesh.Vertices.size(), -1);
    for (std::size_t piece = 0; piece < pieces.count; ++piece) {
        if (!outlined(piece)) {
            continue;
        }
        QList<Polygon> polygons;
        if (large(piece)) {
            polygons = OutlinePiece(
                mesh,
                [&](auto&& visit) {
                    for (std::size_t i = 0; i < tripleEnd; i += 3) {
                        if (pieceOf(triangles[i]) == piece) {
                            visit(triangles[i], triangles[i + 1], triangles[i + 2]);
                        }
                    }
                },
                welded);
        } else {
            polygons = OutlinePiece(
                mesh,
                [&](auto&& visit) {
                    for (std::size_t k = listStart[piece]; k < listStart[piece + 1]; ++k) {
                        const std::size_t i = std::size_t{listed[k]} * 3;
                        visit(triangles[i], triangles[i + 1], triangles[i + 2]);
                    }
                },
                welded);
        }
        if (polygons.isEmpty()) {
            continue;
        }
        Polygon largest;
        ExtractLargestPolygon(polygons, largest);
        outlines.append(std::move(largest));
    }
    ExtractLargestPolygon(outlines, boundary);
    obstacles.append(outlines);
}

} // namespace MapGeometry
