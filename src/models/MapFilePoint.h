#pragma once

// A point as a map file writes it: "x" is world X, "y" is world Z.
struct MapFilePoint
{
    float x = 0;
    float y = 0;
    bool operator==(const MapFilePoint&) const = default;
};
