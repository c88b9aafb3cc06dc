/*
 * Lays out each player's marker for one frame and answers hit tests against that layout. Place
 * fills one Marker per player in player order, then thins labels and edge pointers in two passes
 * with the chosen team first. PlayerAt reads only the markers and zoom stored by the last Place,
 * so its answers describe that frame until Place or Clear runs again.
 */
#include "map/PlayerMarkerLayout.h"

#include "map/LabelThinning.h"

#include <limits>

QPointF PlayerMarkerLayout::CanvasPoint(const MapProjection& projection, double x, double z)
{
    return projection.ToCanvas(x, z) - QPointF(kDotOffset, kDotOffset);
}

void PlayerMarkerLayout::Place(const QList<MapPlayer>& players, const Frame& frame)
{
    // Resizing keeps one marker per player in the same order; the reset below clears the flags
    // left from the previous frame.
    m_markers.resize(static_cast<std::size_t>(players.size()));
    // For example, shrinking from 5000 players to 100 leaves capacity 5000, above 2 * 100 + 1024 =
    // 1224, so the memory is released.
    if (m_markers.capacity() > 2 * m_markers.size() + kKeptSpare) {
        // A big team that left gives its memory back.
        m_markers.shrink_to_fit();
    }
    m_offScreen = 0;
    m_zoom = frame.Viewport.Zoom();
    for (qsizetype i = 0; i < players.size(); ++i) {
        const MapPlayer& player = players.at(i);
        Marker& marker = m_markers[static_cast<std::size_t>(i)];
        marker = Marker{};
        marker.Chosen = !frame.ChosenTeam.isEmpty() && player.TeamId == frame.ChosenTeam;
        if (!player.HasPosition()) {
            continue;
        }
        const QPointF canvas = CanvasPoint(frame.Projection, player.X, player.Z);
        marker.Dot = frame.Viewport.ToView(canvas - QPointF(0, kMarkerDotRise));
        marker.Label = frame.Viewport.ToView(canvas - QPointF(kLabelOffsetX, kLabelOffsetY));
        marker.Edge = PointFromEdge(marker.Dot, frame.Area, kEdgeMargin);
        marker.OnScreen = marker.Edge.Inside;
        if (!marker.OnScreen) {
            ++m_offScreen;
        }
    }
    // Labels in the content's own pixels (the zoom scales labels and
    // distances alike); pointers in the map area's.
    LabelThinning labels(QSizeF(kLabelWidth * m_zoom, kLabelHeight * m_zoom));
    LabelThinning pointers(QSizeF(kPointerSize, kPointerSize));
    int labelCount = 0;
    // The chosen pass runs first so its Take calls claim label space before any other label is
    // offered.
    for (const bool chosenPass : {true, false}) {
        for (Marker& marker : m_markers) {
            if (marker.Chosen != chosenPass) {
                continue;
            }
            // Once kMaxLabels labels are shown, later on-screen markers get neither a label nor a
            // pointer, since their edge point is inside.
            if (marker.OnScreen && labelCount < kMaxLabels) {
                marker.LabelShown = chosenPass ? labels.Take(marker.Label) : labels.Offer(marker.Label);
                labelCount += marker.LabelShown ? 1 : 0;
            } else if (!marker.Edge.Inside) {
                marker.PointerShown = pointers.Offer(marker.Edge.At);
            }
        }
    }
}

void PlayerMarkerLayout::Clear()
{
    std::vector<Marker>().swap(m_markers);
    m_offScreen = 0;
}

int PlayerMarkerLayout::PlayerAt(QPointF point) const
{
    int found = -1;
    double best = std::numeric_limits<double>::infinity();
    bool bestChosen = false;
    const auto consider = [&](int index, double distance2, bool chosen) {
        // An equal distance goes to a chosen-team marker over a non-chosen one, but a strictly
        // closer non-chosen marker still wins.
        if (distance2 < best || (chosen && !bestChosen && distance2 <= best)) {
            found = index;
            best = distance2;
            bestChosen = chosen;
        }
    };
    const double pointerRadius2 = kPointerPickRadius * kPointerPickRadius;
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        const Marker& marker = m_markers[i];
        if (marker.PointerShown) {
            const QPointF d = marker.Edge.At - point;
            const double distance2 = QPointF::dotProduct(d, d);
            if (distance2 <= pointerRadius2) {
                consider(static_cast<int>(i), distance2, marker.Chosen);
            }
        }
    }
    // Any pointer within reach wins over every dot.
    if (found >= 0) {
        return found;
    }
    // With zoom 0.5, 8 * 0.5 = 4 is raised to the 6-pixel minimum.
    const double radius = std::max(kMinPickRadius, kPickRadius * m_zoom);
    const double radius2 = radius * radius;
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        const Marker& marker = m_markers[i];
        if (!marker.OnScreen) {
            continue;
        }
        const QPointF d = marker.Dot - point;
        const double distance2 = QPointF::dotProduct(d, d);
        if (distance2 <= radius2) {
            consider(static_cast<int>(i), distance2, marker.Chosen);
        }
    }
    return found;
}
