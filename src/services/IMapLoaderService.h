#pragma once

#include "models/LoadedMapData.h"

#include <QString>
#include <optional>

// Loads the venue map: an OBJ mesh or a ".map" file, from the configured
// path or, when none is configured, from the "MapData" folder beside the
// program (an installed console: the user's data folder, then the installed
// one). Logs the outcome; answers nothing when no usable map was found.
class IMapLoaderService
{
public:
    virtual ~IMapLoaderService() = default;
    virtual std::optional<LoadedMapData> LoadMap(const QString& mapPath) = 0;
};
