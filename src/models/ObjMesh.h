#pragma once

#include "models/MapPoint3.h"

#include <cstdint>
#include <vector>

// A mesh read from an OBJ file: one vertex per distinct face corner, already
// in world axes, and the triangles as index triples in import order and winding.
struct ObjMesh
{
    std::vector<MapPoint3> Vertices;
    std::vector<std::int32_t> Triangles;
};
