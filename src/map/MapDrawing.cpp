/*
 * Turns loaded map outlines into what a canvas draws. Rings are thinned by area-based
 * simplification, and long boundary sides get labels. Build derives one tolerance from the map's
 * extent for the boundary and every obstacle, lists the qualifying sides and orders them longest
 * first. PlaceSideLabels projects those sides to the canvas and lets LabelThinning drop
 * overlapping ones, up to a cap. It returns the survivors in side order.
 */
#include "map/MapDrawing.h"

#include "map/LabelThinning.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <queue>
#include <vector>

namespace {

QList<QPointF> Closed(const QList<MapPoint2>& ring)
{
    QList<QPointF> closed;
    closed.reserve(ring.size() + 1);
    for (const MapPoint2& p : ring) {
        closed.append(QPointF(p.X, p.Z));
    }
    if (!ring.isEmpty()) {
        // Repeating the first point closes the ring for drawing; an empty ring stays empty.
        closed.append(closed.constFirst());
    }
    return closed;
}

} // namespace

QList<QPointF> SimplifyRing(const QList<MapPoint2>& ring, double tolerance)
{
    const qsizetype n = ring.size();
    // Rings of three points or fewer are only closed, not simplified. So are rings given a
    // tolerance that is zero, negative or NaN.
    if (n <= 3 || !(tolerance > 0)) {
        return Closed(ring);
    }
    // The chain 0 .. n, where n is point 0 again: both ends stay.
    const auto at = [&](qsizetype i) { return ring.at(i == n ? 0 : i); };
    const auto area = [&](qsizetype a, qsizetype b, qsizetype c) {
        const MapPoint2 pa = at(a);
        const MapPoint2 pb = at(b);
        const MapPoint2 pc = at(c);
        return 0.5 * std::abs((double{pb.X} - pa.X) * (double{pc.Z} - pa.Z) -
                              (double{pc.X} - pa.X) * (double{pb.Z} - pa.Z));
    };
    // prev and next form a linked list, so a removed point's neighbours are joined in constant
    // time. The ends 0 and n never enter the queue.
    std::vector<qsizetype> prev(n + 1);
    std::vector<qsizetype> next(n + 1);
    std::vector<double> areas(n + 1, 0);
    std::iota(prev.begin(), prev.end(), qsizetype{-1});
    std::iota(next.begin(), next.end(), qsizetype{1});
    using Entry = std::pair<double, qsizetype>;
    std::vector<Entry> entries;
    entries.reserve(n);
    for (qsizetype i = 1; i < n; ++i) {
        areas[i] = area(i - 1, i, i + 1);
        entries.emplace_back(areas[i], i);
    }
    // The queue is a min-heap: the point with the smallest triangle, whose removal changes the
    // outline least, comes out first.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue(std::greater<>{},
                                                                         std::move(entries));
    // Areas are compared with the squared tolerance. For example, with tolerance 2, triangles
    // smaller than 4 square units are removed.
    const double threshold = tolerance * tolerance;
    std::vector<bool> removed(n + 1, false);
    qsizetype remaining = n;
    // remaining counts distinct points, so at least three always stay and a ring never falls below
    // a triangle.
    while (!queue.empty() && remaining > 3) {
        const auto [a, i] = queue.top();
        if (a >= threshold) {
            break;
        }
        queue.pop();
        if (removed[i] || a != areas[i]) {
            continue; // superseded by a later entry of the same point
        }
        removed[i] = true;
        --remaining;
        const qsizetype p = prev[i];
        const qsizetype q = next[i];
        next[p] = q;
        prev[q] = p;
        for (const qsizetype j : {p, q}) {
            if (j > 0 && j < n) {
                // Never below the area just removed, so that points leave in
                // the order of the outline's change, not of their neighbours'.
                areas[j] = std::max(area(prev[j], j, next[j]), a);
                queue.emplace(areas[j], j);
            }
        }
    }
    QList<QPointF> kept;
    kept.reserve(remaining + 1);
    // Walking next from 0 reaches n last, and n is point 0 again, so the result comes out already
    // closed.
    for (qsizetype i = 0; i <= n; i = next[i]) {
        const MapPoint2 p = at(i);
        kept.append(QPointF(p.X, p.Z));
    }
    return kept;
}

MapDrawing MapDrawing::Build(const LoadedMapData& map)
{
    MapDrawing drawing;
    if (!map.HasBoundary()) {
        return drawing;
    }
    drawing.Bounds.Add(map.Boundary);
    for (const QList<MapPoint2>& obstacle : map.Obstacles) {
        drawing.Bounds.Add(obstacle);
    }
    const double extent =
        std::max(drawing.Bounds.MaxX - drawing.Bounds.MinX, drawing.Bounds.MaxZ - drawing.Bounds.MinZ);
    // A non-finite extent gives tolerance 0, so every ring is only closed.
    const double tolerance = std::isfinite(extent) ? extent / kDetailDivisions : 0;

    drawing.Boundary = SimplifyRing(map.Boundary, tolerance);
    drawing.Obstacles.reserve(map.Obstacles.size());
    for (const QList<MapPoint2>& obstacle : map.Obstacles) {
        // Obstacles with fewer than three points are dropped, while the boundary is passed on
        // whatever its size.
        if (obstacle.size() >= 3) {
            drawing.Obstacles.append(SimplifyRing(obstacle, tolerance));
        }
    }

    // Sides are measured on the original, unsimplified boundary. The modulo includes the closing
    // side from the last point back to the first.
    const QList<MapPoint2>& boundary = map.Boundary;
    for (qsizetype i = 0; i < boundary.size(); ++i) {
        const MapPoint2 a = boundary.at(i);
        const MapPoint2 b = boundary.at((i + 1) % boundary.size());
        const double dx = double{b.X} - a.X;
        const double dz = double{b.Z} - a.Z;
        const double length = std::sqrt(dx * dx + dz * dz);
        if (length >= kMinLabelledSide) {
            drawing.SideLabels.append({length, (double{a.X} + b.X) * 0.5, (double{a.Z} + b.Z) * 0.5});
        }
    }
    drawing.LabelPriority.resize(drawing.SideLabels.size());
    std::iota(drawing.LabelPriority.begin(), drawing.LabelPriority.end(), 0);
    // stable_sort keeps sides of equal length in ring order, so the label priority is the same on
    // every build.
    std::stable_sort(drawing.LabelPriority.begin(), drawing.LabelPriority.end(), [&](int a, int b) {
        return drawing.SideLabels.at(a).Length > drawing.SideLabels.at(b).Length;
    });
    return drawing;
}

QPointF SideLabelBox::TopLeft(QPointF mid, QSizeF canvas)
{
    // Clamps the box to start at least kInset from the left and top edges. The max stops the upper
    // bound from falling below kInset on a canvas smaller than the reserve.
    return {std::clamp(mid.x() - kHalfWidth, kInset, std::max(kInset, canvas.width() - kRightReserve)),
            std::clamp(mid.y() - kHalfHeight, kInset, std::max(kInset, canvas.height() - kBottomReserve))};
}

QList<PlacedSideLabel> PlaceSideLabels(const MapDrawing& drawing, const MapProjection& projection,
                                       QSizeF canvas, int cap)
{
    QList<PlacedSideLabel> placed;
    if (cap <= 0) {
        return placed;
    }
    // Overlap is judged with the spacing box, not the drawn size of the label.
    LabelThinning thinning(QSizeF(SideLabelBox::kSpacingX, SideLabelBox::kSpacingY));
    for (const int index : drawing.LabelPriority) {
        const MapSideLabel& label = drawing.SideLabels.at(index);
        const QPointF topLeft = SideLabelBox::TopLeft(projection.ToCanvas(label.MidX, label.MidZ), canvas);
        if (!thinning.Offer(topLeft)) {
            continue;
        }
        placed.append({index, topLeft});
        if (placed.size() == cap) {
            break;
        }
    }
    // The result is re-sorted by side index, so the returned order follows the ring instead of the
    // priority.
    std::sort(placed.begin(), placed.end(),
              [](const PlacedSideLabel& a, const PlacedSideLabel& b) { return a.Label < b.Label; });
    return placed;
}
