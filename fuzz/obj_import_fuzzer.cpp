// A venue OBJ file through the whole import: mesh, then boundary and obstacles.
#include "FuzzInput.h"
#include "LogQuote.h"
#include "map/MapGeometry.h"
#include "map/ObjMeshCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const ObjMesh mesh = ObjMeshCodec::Decode(FuzzView(data, size));
        MapGeometry::Polygon boundary;
        QList<MapGeometry::Polygon> obstacles;
        MapGeometry::SplitMesh(mesh, boundary, obstacles);
    } catch (const ObjMeshCodec::ObjImportError& e) {
        // The loader logs it, quoted, and reports no map.
        LogQuote::Quote(std::string_view(e.what()));
    }
    return 0;
}
