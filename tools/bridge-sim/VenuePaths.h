#pragma once

#include "models/MapPoint2.h"

#include <QList>
#include <vector>

// Circles for the simulated teams to walk on, inside a venue's play-area
// boundary and clear of its obstacles, spread over the venue: each circle is
// the largest that fits where the others leave room, capped at kMaxRadius.
class VenuePaths
{
public:
    struct Circle
    {
        double X = 0;
        double Z = 0;
        double Radius = 0;
    };

    static constexpr int kCircles = 12;
    static constexpr double kMaxRadius = 2.5; // metres
    static constexpr double kMinRadius = 0.3;

    VenuePaths(const QList<MapPoint2>& boundary, const QList<QList<MapPoint2>>& obstacles);

    // The circles, best first; none when the boundary leaves no room.
    const std::vector<Circle>& Circles() const { return m_circles; }

    // Whether the point lies inside the boundary and outside every obstacle.
    bool IsWalkable(double x, double z) const;

private:
    // Distance from the point to the nearest boundary or obstacle edge.
    double Clearance(double x, double z) const;

    QList<MapPoint2> m_boundary;
    QList<QList<MapPoint2>> m_obstacles;
    std::vector<Circle> m_circles;
};
