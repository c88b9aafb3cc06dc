/*
 * Loads a venue map from a given path or, when none is given, from the first map found in a data
 * folder's MapData, and turns it into LoadedMapData. LoadMap resolves the path, picks the reader
 * by extension (.obj through the mesh import and MapGeometry::SplitMesh, .map through
 * MapFileCodec) and logs the outcome. A missing file, an unknown extension, a map without boundary
 * or a thrown exception each ends in a logged line and nullopt; a path that resolves to nothing
 * returns nullopt without a line. Reads are bounded by size limits, and paths reach the log only
 * as bounded excerpts.
 */
#include "services/MapLoaderService.h"

#include "concurrency/ObjParallel.h"
#include "map/MapGeometry.h"
#include "map/ObjMeshCodec.h"
#include "platform/AppFolderLayout.h"
#include "platform/PageAdvice.h"
#include "protocol/BoundedExcerpt.h"
#include "protocol/MapFileCodec.h"
#include "services/ILogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

const QString kMapFolder = QStringLiteral("MapData");
const QString kMapExtension = QStringLiteral(".map");
const QString kObjExtension = QStringLiteral(".obj");
// A locate direction shorter than this on both axes means "none given".
constexpr float kMinForward = 0.0001f;

// The configured map path may be of any length and hold any character: log
// lines and error texts quote it as a bounded excerpt.
QString PathExcerpt(const QString& path)
{
    return BoundedExcerpt(QStringView(path));
}

// Throws std::runtime_error rather than returning an empty array, so LoadMap's catch logs why the
// read failed.
QByteArray ReadWholeFile(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("Could not open '" + PathExcerpt(path).toStdString() +
                                 "': " + file.errorString().toStdString());
    }
    // Refused by the reported size before any byte is read: with kMaxMapFileBytes of 64 MiB, a 70
    // MiB file throws here without being read.
    if (file.size() > maxBytes) {
        throw std::runtime_error("The file is " + std::to_string(file.size()) +
                                 " bytes long, more than the " + std::to_string(maxBytes) +
                                 " bytes a map may have");
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw std::runtime_error("Could not read '" + PathExcerpt(path).toStdString() +
                                 "': " + file.errorString().toStdString());
    }
    // Checked again on what was actually read, which covers a file that grew after the size check
    // above.
    if (bytes.size() > maxBytes) {
        throw std::runtime_error("The file is longer than the " + std::to_string(maxBytes) +
                                 " bytes a map may have");
    }
    return bytes;
}

// Extension with its dot, as the file name shows it ("" when there is none).
QString ExtensionOf(const QString& path)
{
    // Only the file name is searched, so a dot in a folder name ("maps.v2/arena") gives "" rather
    // than ".v2/arena"; "arena.tar.OBJ" gives ".OBJ", which LoadMap lowercases.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

MapPoint2 ToMapPoint(const MapFilePoint& point)
{
    // The file point's y becomes the second member, Z, which LoadMapFile's direction check reads
    // as forward.Z.
    return {point.x, point.y};
}

QList<MapPoint2> ToMapPoints(const QList<MapFilePoint>& points)
{
    QList<MapPoint2> converted;
    converted.reserve(points.size());
    for (const MapFilePoint& p : points) {
        converted.append(ToMapPoint(p));
    }
    return converted;
}

} // namespace

// Delegates, so the program folder becomes the only data folder searched.
MapLoaderService::MapLoaderService(ILogService& log, QString programFolder)
    : MapLoaderService(log, QStringList{std::move(programFolder)})
{
}

MapLoaderService::MapLoaderService(ILogService& log, QStringList dataFolders)
    : m_log(log), m_dataFolders(std::move(dataFolders))
{
    // The mesh import's buffers get the system's memory hints.
    ObjParallel::UseMemoryHints({&PageAdvice::UseLargePages, &PageAdvice::PopulateForReading});
}

std::optional<LoadedMapData> MapLoaderService::LoadMap(const QString& mapPath)
{
    // A path that resolves to nothing or only to blank text returns here without a log line.
    const std::optional<QString> resolved = ResolveMapPath(mapPath);
    if (!resolved || resolved->trimmed().isEmpty()) {
        return std::nullopt;
    }
    const QString& path = *resolved;
    // isFile is false for a folder as well as for a missing path, so both are reported as not
    // found.
    if (!QFileInfo(path).isFile()) {
        m_log.LogWarning(QStringLiteral("Map file not found: ") + PathExcerpt(path));
        return std::nullopt;
    }
    try {
        // Compared lowercased, so "ARENA.OBJ" is read as a mesh; any other extension leaves map
        // empty.
        const QString extension = ExtensionOf(path).toLower();
        std::optional<LoadedMapData> map;
        if (extension == kObjExtension) {
            map = LoadObjMap(path);
        } else if (extension == kMapExtension) {
            map = LoadMapFile(path);
        }
        // Only a map with a boundary is returned; a map without one is logged and dropped.
        if (map && map->HasBoundary()) {
            m_log.Log(QStringLiteral("Loaded map: ") + PathExcerpt(QFileInfo(path).fileName()) +
                      QStringLiteral(", boundary=") + QString::number(map->Boundary.size()) +
                      QStringLiteral(", obstacles=") + QString::number(map->Obstacles.size()));
            return map;
        }
        // map is empty both for an unknown extension and for a .map file the codec could not
        // decode, so both get the unsupported-format warning.
        if (map) {
            m_log.LogWarning(QStringLiteral("No boundary found in map file: ") + PathExcerpt(path));
        } else {
            m_log.LogWarning(QStringLiteral("Unsupported map file format: ") + PathExcerpt(path));
        }
    } catch (const std::exception& e) {
        // The exception text is bounded like the path.
        m_log.LogError(QStringLiteral("Failed to load map: ") + PathExcerpt(path) +
                       QStringLiteral(", error: ") + BoundedExcerpt(QByteArrayView(e.what())));
    }
    return std::nullopt;
}

std::optional<QString> MapLoaderService::ResolveMapPath(const QString& path) const
{
    // A blank path asks for the first map found in the data folders, in their given order.
    if (path.trimmed().isEmpty()) {
        // The first data folder whose MapData holds a map wins.
        for (const QString& dataFolder : m_dataFolders) {
            const QDir folder(QDir(dataFolder).filePath(kMapFolder));
            if (!folder.exists()) {
                continue;
            }
            // Sorted by name, as the Windows file system lists a folder, so the
            // choice does not depend on the file system's order.
            const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System,
                                                             QDir::Name | QDir::IgnoreCase);
            // Extensions are the outer loop, so within one folder a .map file wins over a .obj:
            // "a.obj" and "b.map" give "b.map"; a .obj in an earlier folder still wins over a .map
            // in a later one.
            for (const QString& extension : {kMapExtension, kObjExtension}) {
                for (const QFileInfo& file : files) {
                    if (file.fileName().endsWith(extension, Qt::CaseInsensitive)) {
                        return file.filePath();
                    }
                }
            }
        }
        return std::nullopt;
    }
    // Absolute paths are returned unchecked; LoadMap checks that the file exists.
    if (!QDir::isRelativePath(path)) {
        return path;
    }
    return FindInDataFolders(m_dataFolders, path);
}

std::optional<LoadedMapData> MapLoaderService::LoadMapFile(const QString& path) const
{
    const std::optional<MapFileData> file = MapFileCodec::Decode(ReadWholeFile(path, kMaxMapFileBytes));
    if (!file) {
        return std::nullopt;
    }
    MapPoint2 forward = ToMapPoint(file->LocateForward);
    // A direction near zero on both axes counts as none and becomes (0, 1): (0.00005, -0.00002) is
    // replaced, (0.00005, 0.5) is kept.
    if (std::fabs(forward.X) < kMinForward && std::fabs(forward.Z) < kMinForward) {
        forward = MapPoint2{0, 1};
    }
    LoadedMapData map;
    map.SourcePath = path;
    map.Boundary = ToMapPoints(file->ArcadePoly);
    for (const QList<MapFilePoint>& obstacle : file->Obstacles) {
        // Obstacles of two or fewer points enclose no area and are dropped; the boundary is taken
        // whatever its size.
        if (obstacle.size() > 2) {
            map.Obstacles.append(ToMapPoints(obstacle));
        }
    }
    map.LocatePoint = ToMapPoint(file->LocatePoint);
    map.LocateForward = forward;
    return map;
}

LoadedMapData MapLoaderService::LoadObjMap(const QString& path) const
{
    const ObjMesh mesh = ImportObjFile(path);
    LoadedMapData map;
    map.SourcePath = path;
    MapGeometry::SplitMesh(mesh, map.Boundary, map.Obstacles);
    // A mesh carries no locate point or direction, so the origin and (0, 1) are used, the same
    // default as a .map file without a direction.
    map.LocatePoint = MapPoint2{0, 0};
    map.LocateForward = MapPoint2{0, 1};
    return map;
}

ObjMesh MapLoaderService::ImportObjFile(const QString& path) const
{
    // Large meshes are mapped rather than copied into memory; where the file
    // cannot be mapped (an empty file, say) it is read.
    QFile file(path);
    // Mapping is tried only for a non-empty file within the limit; any other case, including a
    // file that fails to open, goes to ReadWholeFile below.
    if (file.open(QIODevice::ReadOnly) && file.size() > 0 && file.size() <= kMaxObjFileBytes) {
        if (const uchar* mapped = file.map(0, file.size())) {
            // The view lives only while the file stays mapped, which lasts until the decode below
            // has returned.
            const std::string_view text(reinterpret_cast<const char*>(mapped),
                                        static_cast<std::size_t>(file.size()));
            ObjMesh mesh = ObjMeshCodec::Decode(text);
            file.unmap(const_cast<uchar*>(mapped));
            return mesh;
        }
    }
    // Reached when the file is empty, too large, unopenable or cannot be mapped; ReadWholeFile
    // opens it again and throws with the reason, and an empty file decodes from empty text.
    const QByteArray bytes = ReadWholeFile(path, kMaxObjFileBytes);
    return ObjMeshCodec::Decode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
