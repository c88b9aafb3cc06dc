/*
 * Turns a triangle mesh into a floor plan on the XZ plane. Vertices are first grouped into
 * connected pieces by union-find over the triangles, and pieces with too little projected area are
 * dropped. Each remaining piece is welded by position and outlined from those edges of its
 * upward-facing triangles that belong to exactly one such triangle. SplitMesh runs this over all
 * pieces and keeps the largest outline of each piece. It then gives the largest of these to the
 * boundary and the rest to the obstacles. OutlinePiece shares one welded array across pieces and
 * must leave it all -1 for the next call.
 */
#include "protocol/MapGeometry.h"

#include "models/MapPoint3.h"
#include "models/MeshEdge.h"
#include "protocol/BoundaryEdgeCollector.h"
#include "protocol/PositionWeld.h"

#include <cmath>
#include <limits>

namespace MapGeometry {

namespace {

const MapPoint3& PositionOf(const ObjMesh& mesh, std::int32_t vertex)
{
    return mesh.Vertices[static_cast<std::size_t>(vertex)];
}

} // namespace

// Union-find lookup with path compression. The first loop walks parent links up to the root, and
// the second relinks every vertex on that path straight to the root, so later lookups take one
// step. Example: with parent[2]=1 and parent[1]=0, Find(2) returns 0 and leaves parent[2]=0.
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

std::vector<std::vector<std::int32_t>> FindConnectedComponents(const ObjMesh& mesh)
{
    const std::size_t vertexCount = mesh.Vertices.size();
    // Each vertex starts as its own root. Vertices that no triangle uses stay alone and end up as
    // groups without triangles.
    std::vector<std::int32_t> parent(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        parent[i] = static_cast<std::int32_t>(i);
    }
    const std::vector<std::int32_t>& triangles = mesh.Triangles;
    // A trailing one or two indices that do not form a full triangle take no part in the unions.
    const std::size_t tripleEnd = triangles.size() - triangles.size() % 3;
    for (std::size_t i = 0; i < tripleEnd; i += 3) {
        const std::int32_t a = triangles[i];
        const std::int32_t b = triangles[i + 1];
        const std::int32_t c = triangles[i + 2];
        // The root on the left is found before the one on the right.
        const std::int32_t rootB = Find(parent, b);
        // Hanging b's root under a's root, and then c's root under b's (now shared) root, puts all
        // three corners of the triangle in one set.
        parent[static_cast<std::size_t>(rootB)] = Find(parent, a);
        const std::int32_t rootC = Find(parent, c);
        parent[static_cast<std::size_t>(rootC)] = Find(parent, b);
    }

    // Groups in the order of their lowest vertex.
    std::vector<std::int32_t> groupOfRoot(vertexCount, -1);
    std::vector<std::int32_t> groupOfVertex(vertexCount);
    std::int32_t groupCount = 0;
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const auto root = static_cast<std::size_t>(Find(parent, static_cast<std::int32_t>(v)));
        if (groupOfRoot[root] < 0) {
            groupOfRoot[root] = groupCount++;
        }
        groupOfVertex[v] = groupOfRoot[root];
    }
    // The union-find arrays are released before the per-group lists are built, which lowers the
    // peak memory.
    parent = {};
    groupOfRoot = {};

    // Two passes over the triangle indices: the first counts each group's share so its list can be
    // reserved exactly, and the second copies.
    std::vector<std::size_t> sizes(static_cast<std::size_t>(groupCount), 0);
    for (const std::int32_t vertex : triangles) {
        ++sizes[static_cast<std::size_t>(groupOfVertex[static_cast<std::size_t>(vertex)])];
    }
    std::vector<std::vector<std::int32_t>> groups(static_cast<std::size_t>(groupCount));
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groups[g].reserve(sizes[g]);
    }
    // Each index goes to the group of its vertex. All corners of a triangle share a group, so
    // every group receives whole triangles in their original order, ready to be read as triples.
    for (const std::int32_t vertex : triangles) {
        groups[static_cast<std::size_t>(groupOfVertex[static_cast<std::size_t>(vertex)])].push_back(vertex);
    }

    std::vector<std::vector<std::int32_t>> kept;
    for (auto& group : groups) {
        // Groups without triangles have zero area. Only groups whose projected area exceeds
        // kMinComponentArea are returned.
        if (CalculateTriangleAreaOnXZ(mesh, group) > kMinComponentArea) {
            kept.push_back(std::move(group));
        }
    }
    return kept;
}

// Sums the absolute XZ area of each triangle, so overlapping or opposite-facing triangles add
// rather than cancel. Indices left after the last full triple are ignored. Example: (0,0), (1,0),
// (0,1) in (X,Z) gives |0 + 1·(1−0) + 0| / 2 = 0.5.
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
QList<Polygon> OutlinePiece(const ObjMesh& mesh, const std::vector<std::int32_t>& triangleIndices,
                            std::vector<std::int32_t>& welded)
{
    // 1. Weld by position; welded maps a vertex to its welded index (-1: not
    // yet met). A first pass counts the distinct vertices to size the weld.
    constexpr std::int32_t kMet = -2;
    std::size_t distinct = 0;
    for (const std::int32_t vertex : triangleIndices) {
        std::int32_t& slot = welded[static_cast<std::size_t>(vertex)];
        if (slot == -1) {
            slot = kMet;
            ++distinct;
        }
    }
    PositionWeld weld(distinct);
    for (const std::int32_t vertex : triangleIndices) {
        std::int32_t& slot = welded[static_cast<std::size_t>(vertex)];
        // Only marked slots are filled, so a vertex listed by several triangles enters the weld
        // once. Welded indices follow first-seen order.
        if (slot == kMet) {
            slot = weld.Add(PositionOf(mesh, vertex));
        }
    }
    const std::vector<MapPoint3>& positions = weld.Positions();

    // 2. Count the edges of the upward-facing triangles.
    BoundaryEdgeCollector edges(static_cast<std::int32_t>(positions.size()), triangleIndices.size());
    for (std::size_t i = 0; i + 2 < triangleIndices.size(); i += 3) {
        const std::int32_t a = triangleIndices[i];
        const std::int32_t b = triangleIndices[i + 1];
        const std::int32_t c = triangleIndices[i + 2];
        const MapPoint3 e1 = PositionOf(mesh, b) - PositionOf(mesh, a);
        const MapPoint3 e2 = PositionOf(mesh, c) - PositionOf(mesh, a);
        const MapPoint3 normal = MapPoint3::Cross(e1, e2).Normalized();
        // Written as a negated comparison so that a normal with a NaN component is skipped as
        // well.
        if (!(normal.Y >= kMinUpwardNormalY)) {
            continue;
        }
        const std::int32_t wa = welded[static_cast<std::size_t>(a)];
        const std::int32_t wb = welded[static_cast<std::size_t>(b)];
        const std::int32_t wc = welded[static_cast<std::size_t>(c)];
        // A triangle whose corners weld together has collapsed to a line or a point and adds no
        // edges.
        if (wa == wb || wb == wc || wa == wc) {
            continue;
        }
        // An edge shared by two kept triangles is counted twice. Only edges on the rim of the
        // upward-facing surface stay counted once.
        edges.Count(MeshEdge::Between(wa, wb));
        edges.Count(MeshEdge::Between(wb, wc));
        edges.Count(MeshEdge::Between(wc, wa));
    }

    // 3. Adjacency of the edges met exactly once, keys in order of first appearance.
    std::vector<std::int32_t> keyOfWelded(positions.size(), -1);
    std::vector<std::int32_t> keys;
    std::vector<std::vector<std::int32_t>> neighbours;
    // Returns the neighbour list of a welded vertex and creates it on first use, so keys follow
    // the order in which outline edges name their vertices.
    const auto entry = [&](std::int32_t w) -> std::vector<std::int32_t>& {
        std::int32_t& key = keyOfWelded[static_cast<std::size_t>(w)];
        if (key < 0) {
            key = static_cast<std::int32_t>(keys.size());
            keys.push_back(w);
            neighbours.emplace_back();
        }
        return neighbours[static_cast<std::size_t>(key)];
    };
    for (const MeshEdge& edge : edges.EdgesCountedOnce()) {
        // Entering both ends first fixes their key order as V1 then V2.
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
    // Each unvisited key starts a walk that always steps to the first unvisited neighbour and
    // stops when none is left. At a vertex with more than two outline neighbours the walk follows
    // one branch, and later starts pick up the rest. Example: a square rim a-b-c-d gives one loop
    // a, b, c, d.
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
        // A walk of one or two points, such as a stray edge, makes no polygon.
        if (loop.size() < 3) {
            continue;
        }
        Polygon polygon;
        polygon.reserve(static_cast<qsizetype>(loop.size()));
        for (const std::int32_t w : loop) {
            const MapPoint3& p = positions[static_cast<std::size_t>(w)];
            // The outline keeps X and Z and drops the height.
            polygon.append(MapPoint2{p.X, p.Z});
        }
        polygons.append(std::move(polygon));
    }
    // Resets only the slots this piece touched. This restores the all -1 state for the next piece
    // at a cost that grows with the piece, not the mesh.
    for (const std::int32_t vertex : triangleIndices) {
        welded[static_cast<std::size_t>(vertex)] = -1;
    }
    return polygons;
}

} // namespace

// Outlines a single triangle list using a welded array of its own.
QList<Polygon> FindPlanVertex(const ObjMesh& mesh, const std::vector<std::int32_t>& triangleIndices)
{
    std::vector<std::int32_t> welded(mesh.Vertices.size(), -1);
    return OutlinePiece(mesh, triangleIndices, welded);
}

// Shoelace formula over consecutive point pairs, with the last point wrapping to the first; an
// empty polygon gives 0. Example: (0,0), (1,0), (1,1), (0,1) sums 0 + 1 + 1 + 0 = 2 and gives 1,
// while the reverse order gives −1.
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

// Moves the polygon with the largest absolute area out of the list and onto the end of target.
// Target is appended to, not replaced, and an empty list leaves both unchanged.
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
    QList<Polygon> outlines;
    std::vector<std::int32_t> welded(mesh.Vertices.size(), -1);
    for (const auto& component : FindConnectedComponents(mesh)) {
        // A list of three indices or fewer holds at most one triangle and is not outlined.
        if (component.size() <= 3) {
            continue;
        }
        QList<Polygon> polygons = OutlinePiece(mesh, component, welded);
        if (polygons.isEmpty()) {
            continue;
        }
        Polygon largest;
        // Only the largest loop of each piece is kept; the piece's other loops are dropped.
        ExtractLargestPolygon(polygons, largest);
        outlines.append(std::move(largest));
    }
    // The largest piece outline becomes the boundary and all the others become obstacles. With no
    // outlines, boundary stays as it was.
    ExtractLargestPolygon(outlines, boundary);
    obstacles.append(outlines);
}

} // namespace MapGeometry
