#pragma once

#include "services/IMapLoaderService.h"

#include <QHash>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

// Answers LoadMap from a table of paths; records each call and the thread it
// ran on. An unknown path answers nothing, like a map that cannot be loaded.
class FakeMapLoaderService final : public IMapLoaderService
{
public:
    std::optional<LoadedMapData> LoadMap(const QString& mapPath) override
    {
        std::unique_lock lock(m_mutex);
        if (m_hold) {
            // A slow venue mesh: answers once released, or after a limit that
            // only guards against a hang.
            m_holding = true;
            m_released.wait_for(lock, std::chrono::seconds(10), [this] { return !m_hold; });
            m_holding = false;
        }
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
    // The next loads wait until Release.
    void Hold()
    {
        std::lock_guard lock(m_mutex);
        m_hold = true;
    }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_hold = false;
        }
        m_released.notify_all();
    }
    bool IsHolding() const
    {
        std::lock_guard lock(m_mutex);
        return m_holding;
    }
    QList<QThread*> Threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_hold = false;
    bool m_holding = false;
    QHash<QString, LoadedMapData> m_maps;
    QStringList m_paths;
    QList<QThread*> m_threads;
};
