#include "map/TeamColours.h"

#include <cstdint>

int TeamColours::IndexOf(QStringView teamId, int paletteSize)
{
    if (paletteSize <= 0) {
        return 0;
    }
    // FNV-1a over the UTF-16 units, then a final mix so that ids differing
    // only in their last character still land far apart.
    std::uint32_t hash = 2166136261U;
    for (const QChar c : teamId) {
        hash ^= c.unicode();
        hash *= 16777619U;
    }
    hash ^= hash >> 16;
    hash *= 0x7feb352dU;
    hash ^= hash >> 15;
    return static_cast<int>(hash % static_cast<std::uint32_t>(paletteSize));
}
