// A venue OBJ file through the whole import: mesh, then boundary and obstacles.
#include "FuzzInput.h"
#include "protocol/MapGeometry.h"
#include "protocol/ObjMeshCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const ObjMesh mesh = ObjMeshCodec::Decode(FuzzView(data, size));
        MapGeometry::Polygon boundary;
        QList<MapGeometry::Polygon> obstacles;
        MapGeometry::SplitMesh(mesh, boundary, obstacles);
    } catch (const ObjMeshCodec::ObjImportError&) {
        // The loader logs it and reports no map.
    }
    return 0;
}
