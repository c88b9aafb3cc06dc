#pragma once

#include "map/MapPlayer.h"
#include "map/MapProjection.h"
#include "map/MapViewport.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <vector>

// Where the live map draws each player, in pixels of the map area (after
// zoom and pan): the dot, whether its name and coordinates show, and for a
// player outside the visible area the pointer at the area's edge. Pure
// computation over the players' plain records, linear in their number; the
// view runs it only while the map is shown.
//
// A player's canvas point is its projected floor position moved by -5 on
// both axes; its marker group (116 x 74) has its top-left 58 left of and 56
// above that point, and the group's dot (10 x 10, 47 from its top) is
// centred 4 above it. So a dot's centre lies 5 left of and 9 above the
// projected position, all of it scaled by the zoom.
//
// Labels do not cover each other: the chosen team's are taken first and
// always shown, then the others in order of first appearance, each only
// where it covers none taken before. Pointers that would cover each other
// are drawn once, the chosen team's first.
class PlayerMarkerLayout
{
public:
    static constexpr double kDotOffset = 5;
    static constexpr double kMarkerDotRise = 4;
    static constexpr double kLabelOffsetX = 58;
    static constexpr double kLabelOffsetY = 56;
    // A marker's name and coordinate badge: the top 116 x 38 of its group.
    static constexpr double kLabelWidth = 116;
    static constexpr double kLabelHeight = 38;
    // A pointer stands this far inside the area's edge; closer pointers than
    // kPointerSize (across and down) are drawn once.
    static constexpr double kEdgeMargin = 14;
    static constexpr double kPointerSize = 12;
    // A press or hover this close to a dot's centre (times the zoom, and at
    // least kMinPickRadius) or to a pointer finds its player.
    static constexpr double kPickRadius = 8;
    static constexpr double kMinPickRadius = 6;
    static constexpr double kPointerPickRadius = 10;
    // More labels than this are never drawn at once, even of the chosen team.
    static constexpr int kMaxLabels = 2000;
    // Markers kept in hand beyond twice those placed; more is given back.
    static constexpr std::size_t kKeptSpare = 1024;

    struct Marker
    {
        // The dot's centre in the map area.
        QPointF Dot;
        // The top-left corner of the label (name and badge) in the map area.
        QPointF Label;
        bool OnScreen = false;
        bool LabelShown = false;
        bool Chosen = false;
        EdgePointer Edge;
        bool PointerShown = false;
    };

    struct Frame
    {
        MapProjection Projection;
        MapViewport Viewport;
        // The map area, in its own pixels.
        QSizeF Area;
        // The chosen team, or empty.
        QString ChosenTeam;
    };

    // Places every player; the markers follow the players' order.
    void Place(const QList<MapPlayer>& players, const Frame& frame);
    // Forgets every marker and gives back their memory.
    void Clear();

    const std::vector<Marker>& Markers() const { return m_markers; }
    int OffScreenCount() const { return m_offScreen; }
    double Zoom() const { return m_zoom; }
    // The player drawn at a point of the map area (a pointer first, then the
    // nearest dot, the chosen team's before others), or -1.
    int PlayerAt(QPointF point) const;

    // The canvas point of a floor position (before zoom and pan), as the
    // live map's rules place a player: the projected point moved by -5.
    static QPointF CanvasPoint(const MapProjection& projection, double x, double z);

private:
    std::vector<Marker> m_markers;
    int m_offScreen = 0;
    double m_zoom = 1;
};
