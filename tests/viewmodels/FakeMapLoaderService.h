#pragma once

#include "services/IMapLoaderService.h"

#include <QHash>
#include <QStringList>
#include <QThread>
#include <mutex>
#include <optional>

// Answers LoadMap from a table of paths; records each call and the thread it
// ran on. An unknown path answers nothing, like a map that cannot be loaded.
class FakeMapLoaderService final : public IMapLoaderService
{
public:
    std::optional<LoadedMapData> LoadMap(const QString& mapPath) override
    {
        std::lock_guard lock(m_mutex);
        m_paths.append(mapPath);
        m_threads.append(QThread::currentThread());
        const auto found = m_maps.constFind(mapPath);
        return found == m_maps.constEnd() ? std::nullopt : std::optional<LoadedMapData>(*found);
    }

    void Add(const QString& path, LoadedMapData map)
    {
        std::lock_guard lock(m_mutex);
        map.SourcePath = path;
        m_maps.insert(path, std::move(map));
    }
    QStringList Paths() const
    {
        std::lock_guard lock(m_mutex);
        return m_paths;
    }
    QList<QThread*> Threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    QHash<QString, LoadedMapData> m_maps;
    QStringList m_paths;
    QList<QThread*> m_threads;
};
