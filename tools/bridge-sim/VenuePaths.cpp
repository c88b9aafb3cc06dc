/*
 * Places up to kCircles walking circles inside a polygon venue. The constructor samples a grid of
 * (kGrid+1)² points over the boundary's bounding box and keeps each walkable one with its distance
 * to the nearest edge. It then picks circles greedily, one per round. Each round recomputes every
 * point's room: its clearance, capped at kMaxRadius and reduced by the circles already placed. The
 * loop stops when no point has kMinRadius of room, and otherwise takes, among the near-best
 * points, the one farthest from the circles placed so far. Inside, SegmentDistance and
 * EdgeDistance are the geometry that Clearance builds on.
 */
#include "VenuePaths.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Sample points per side of the venue's bounds when looking for centres.
constexpr int kGrid = 60;

// Even-odd ray test: it flips on each edge that a ray from the point towards +x crosses, so an odd
// count means inside. The (zi > z) != (zj > z) test rejects horizontal edges, so the division
// never has zj equal to zi. An empty polygon runs no iterations and gives false. A point lying
// exactly on an edge may fall either way.
bool Inside(const QList<MapPoint2>& polygon, double x, double z)
{
    bool inside = false;
    for (qsizetype i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const double xi = polygon[i].X, zi = polygon[i].Z, xj = polygon[j].X, zj = polygon[j].Z;
        if ((zi > z) != (zj > z) && x < (xj - xi) * (z - zi) / (zj - zi) + xi) {
            inside = !inside;
        }
    }
    return inside;
}

// Projects the point onto segment ab and clamps t to [0,1] so that the nearest point stays on the
// segment. A zero-length segment measures to a. Example: a=(0,0), b=(4,0), point (6,3): t=6/4
// clamps to 1, giving hypot(2,3) ≈ 3.61.
double SegmentDistance(double x, double z, const MapPoint2& a, const MapPoint2& b)
{
    const double dx = b.X - a.X, dz = b.Z - a.Z;
    const double length2 = dx * dx + dz * dz;
    const double t = length2 > 0 ? std::clamp(((x - a.X) * dx + (z - a.Z) * dz) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (a.X + t * dx), z - (a.Z + t * dz));
}

// Takes the minimum over every edge, including the closing edge from the last vertex back to the
// first; an empty polygon yields infinity.
double EdgeDistance(const QList<MapPoint2>& polygon, double x, double z)
{
    double best = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        best = std::min(best, SegmentDistance(x, z, polygon[j], polygon[i]));
    }
    return best;
}

} // namespace

VenuePaths::VenuePaths(const QList<MapPoint2>& boundary, const QList<QList<MapPoint2>>& obstacles)
    : m_boundary(boundary), m_obstacles(obstacles)
{
    // Fewer than three vertices enclose no area, so m_circles stays empty and Circles() reports no
    // room.
    if (m_boundary.size() < 3) {
        return;
    }
    double minX = m_boundary[0].X, maxX = minX, minZ = m_boundary[0].Z, maxZ = minZ;
    for (const MapPoint2& p : m_boundary) {
        minX = std::min<double>(minX, p.X);
        maxX = std::max<double>(maxX, p.X);
        minZ = std::min<double>(minZ, p.Z);
        maxZ = std::max<double>(maxZ, p.Z);
    }
    struct Candidate
    {
        double x, z, clearance;
    };
    std::vector<Candidate> candidates;
    // kGrid+1 samples per side include both edges of the bounding box; for a box 10 m wide the
    // step is 10/60 ≈ 0.17 m.
    for (int i = 0; i <= kGrid; ++i) {
        for (int j = 0; j <= kGrid; ++j) {
            const double x = minX + (maxX - minX) * i / kGrid;
            const double z = minZ + (maxZ - minZ) * j / kGrid;
            if (IsWalkable(x, z)) {
                candidates.push_back({x, z, Clearance(x, z)});
            }
        }
    }
    const double centreX = (minX + maxX) / 2, centreZ = (minZ + maxZ) / 2;
    std::vector<double> room(candidates.size());
    while (static_cast<int>(m_circles.size()) < kCircles) {
        double mostRoom = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const Candidate& c = candidates[i];
            // Room is the largest circle that could be centred here: clearance capped at
            // kMaxRadius, less the gap to each placed circle's rim. It goes negative inside a
            // placed circle.
            room[i] = std::min(c.clearance, kMaxRadius);
            for (const Circle& taken : m_circles) {
                room[i] = std::min(room[i], std::hypot(c.x - taken.X, c.z - taken.Z) - taken.Radius);
            }
            mostRoom = std::max(mostRoom, room[i]);
        }
        // This also ends the loop when no point was walkable, since mostRoom then stays 0; past
        // this check at least one candidate exists.
        if (mostRoom < kMinRadius) {
            break;
        }
        // Among the places with (nearly) the most room, the one farthest from
        // the circles taken, so the teams spread over the venue; the first
        // one nearest the venue's middle.
        const Candidate* best = nullptr;
        double bestSpread = -std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            // Keeps points within 5% of the best room; for example, at least 2.375 when mostRoom
            // is 2.5.
            if (room[i] < 0.95 * mostRoom) {
                continue;
            }
            const Candidate& c = candidates[i];
            // For the first circle, spread is the negated distance to the box centre, so the
            // strict > picks the point nearest it, and the earliest one on ties.
            double spread = -std::hypot(c.x - centreX, c.z - centreZ);
            if (!m_circles.empty()) {
                spread = std::numeric_limits<double>::infinity();
                for (const Circle& taken : m_circles) {
                    spread = std::min(spread, std::hypot(c.x - taken.X, c.z - taken.Z));
                }
            }
            if (spread > bestSpread) {
                bestSpread = spread;
                best = &c;
            }
        }
        // A margin, so that a player's dot stays clear of the walls.
        const std::size_t index = static_cast<std::size_t>(best - candidates.data());
        // best is never null here, because the point holding mostRoom passes the 95% filter
        // itself. Example: a room of 2.5 gives a circle of radius 2.0.
        m_circles.push_back({best->x, best->z, 0.8 * room[index]});
    }
}

bool VenuePaths::IsWalkable(double x, double z) const
{
    // The boundary test runs first, so the obstacles are scanned only for points inside the
    // boundary.
    if (!Inside(m_boundary, x, z)) {
        return false;
    }
    return std::none_of(m_obstacles.begin(), m_obstacles.end(),
                        [&](const QList<MapPoint2>& obstacle) { return Inside(obstacle, x, z); });
}

// Unsigned distance to the nearest edge of the boundary or any obstacle, the same whether the
// point lies inside or outside that polygon.
double VenuePaths::Clearance(double x, double z) const
{
    double clearance = EdgeDistance(m_boundary, x, z);
    for (const QList<MapPoint2>& obstacle : m_obstacles) {
        clearance = std::min(clearance, EdgeDistance(obstacle, x, z));
    }
    return clearance;
}
