#pragma once

#include "models/MapPoint2.h"
#include "models/ObjMesh.h"

#include <QList>

#include <cstdint>
#include <vector>

// Turns an imported venue mesh into floor outlines: triangles are grouped
// into connected pieces, each piece's upward-facing surface is outlined, and
// the largest outline of all becomes the play-area boundary while the other
// pieces' outlines become obstacles. Everything runs in single precision in
// a fixed order, so the same file always gives the same points.
namespace MapGeometry {

using Polygon = QList<MapPoint2>;

// Pieces with a projected floor area up to this size (square metres) are
// dropped, such as vertical walls.
constexpr float kMinComponentArea = 0.01f;
// Triangles count as upward-facing when their normal is within 60 degrees of +Y.
constexpr float kMinUpwardNormalY = 0.5f;

void SplitMesh(const ObjMesh& mesh, Polygon& boundary, QList<Polygon>& obstacles);

// One list of triangle indices (whole triples, file order) per connected
// piece, pieces ordered by their lowest vertex; flat pieces are left out.
std::vector<std::vector<std::int32_t>> FindConnectedComponents(const ObjMesh& mesh);

// Root of x, compressing the whole path; iterative, so long chains cannot
// exhaust the stack.
std::int32_t Find(std::vector<std::int32_t>& parent, std::int32_t x);

float CalculateTriangleAreaOnXZ(const ObjMesh& mesh, const std::vector<std::int32_t>& triangleIndices);

// Outlines of the upward-facing triangles of one piece, after welding
// corners closer than 1 cm.
QList<Polygon> FindPlanVertex(const ObjMesh& mesh, const std::vector<std::int32_t>& triangleIndices);

// Moves the polygon of the largest absolute area (the first among equals)
// from polygons to the end of target; does nothing for an empty list.
void ExtractLargestPolygon(QList<Polygon>& polygons, Polygon& target);

float CalculateSignedArea(const Polygon& polygon);

} // namespace MapGeometry
