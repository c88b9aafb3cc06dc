#pragma once

#include "models/LoadedMapData.h"
#include "models/ObjMesh.h"
#include "services/IMapLoaderService.h"

#include <QStringList>

class ILogService;

// Reads venue maps from disk. Holds no state between calls: every call reads
// the file again, and a failed call leaves nothing behind.
class MapLoaderService final : public IMapLoaderService
{
public:
    // Larger files are refused rather than read into memory: a million-triangle
    // venue mesh is some 40 MB, a map file a few kilobytes.
    static constexpr qint64 kMaxObjFileBytes = qint64{512} * 1024 * 1024;
    static constexpr qint64 kMaxMapFileBytes = qint64{64} * 1024 * 1024;

    // programFolder: the folder holding the executable (not the working folder).
    MapLoaderService(ILogService& log, QString programFolder);
    // dataFolders: where MapData and relative map paths are looked up, first
    // to last (the user's own folder before the installed one).
    MapLoaderService(ILogService& log, QStringList dataFolders);

    std::optional<LoadedMapData> LoadMap(const QString& mapPath) override;

    std::optional<QString> ResolveMapPath(const QString& path) const;
    // Both throw std::exception on unreadable or malformed files.
    std::optional<LoadedMapData> LoadMapFile(const QString& path) const;
    LoadedMapData LoadObjMap(const QString& path) const;
    ObjMesh ImportObjFile(const QString& path) const;

private:
    ILogService& m_log;
    QStringList m_dataFolders;
};
