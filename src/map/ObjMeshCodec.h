#pragma once

#include "models/MapPoint3.h"
#include "models/ObjCoordinateSystem.h"
#include "models/ObjMesh.h"

#include <stdexcept>
#include <string_view>

// Reads Wavefront OBJ text into an ObjMesh in world axes. Only positions and
// faces shape the result; "vn" and "vt" numbers are checked and dropped.
// Faces are cut into fans; each distinct (position, texture, normal) corner
// becomes its own vertex. Relative (negative) indices and references to
// positions further down the file are not supported.
namespace ObjMeshCodec {

class ObjImportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Looks at the comment lines (those whose very first character is "#") in
// file order for a hint of the exporting tool.
ObjCoordinateSystem DetectObjCoordinateSystem(std::string_view utf8);
MapPoint3 ConvertToUnityCoordinates(const MapPoint3& point, ObjCoordinateSystem system);
bool ShouldFlipTriangles(ObjCoordinateSystem system);

// Throws ObjImportError when a number does not parse or a corner names a
// position that has not been read yet.
//
// Large texts are read in runs of whole lines on up to `workers` threads
// (0: every core); the mesh, and the error of a malformed text, are the same
// for every number of workers. Lines that do not add to the mesh cost no
// memory, however long they are.
ObjMesh Decode(std::string_view utf8, unsigned workers = 0);

} // namespace ObjMeshCodec
