#pragma once

#include "concurrency/ObjParallel.h"
#include "models/MapPoint3.h"

#include <cstdint>
#include <vector>

// Welds positions closer than 1 cm. Add(p) answers the index of the first
// stored position w (in insertion order) with (w - p).SqrMagnitude() below
// 0.0001, or stores p and answers its new index: exactly what a linear scan
// over the stored positions would answer, found through a hash of 1 cm cells
// instead, so welding stays linear in the number of positions.
class PositionWeld
{
public:
    static constexpr float kMaxSqrDistance = 0.0001f;

    explicit PositionWeld(std::size_t expectedPositions = 0);

    std::int32_t Add(const MapPoint3& position);
    const std::vector<MapPoint3>& Positions() const { return m_positions; }

private:
    static std::uint64_t KeyOf(const MapPoint3& position);

    void Resize(std::size_t buckets);
    void Place(std::uint64_t key, std::int32_t first);
    void Insert(std::uint64_t key, std::int32_t index);

    std::vector<MapPoint3> m_positions;
    ObjParallel::LargeBuffer<std::int32_t> m_nextInCell;
    // Per slot the first position of a cell (-1: empty); the cell's key is
    // that position's, so a slot is one index wide.
    ObjParallel::LargeBuffer<std::int32_t> m_cells;
    ObjParallel::LargeBuffer<std::uint64_t> m_occupied; // bits by hash: a clear bit means no such cell
    std::size_t m_cellCount = 0;
    std::uint64_t m_mask = 0;
    std::uint64_t m_filterMask = 0;
};
