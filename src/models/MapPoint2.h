#pragma once

// A point on the venue floor: world X and world Z, in metres.
struct MapPoint2
{
    float X = 0;
    float Z = 0;
    bool operator==(const MapPoint2&) const = default;
};
