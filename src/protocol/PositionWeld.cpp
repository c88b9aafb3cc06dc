#include "protocol/PositionWeld.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr double kCellsPerMetre = 100.0; // 1 cm cells
// The search box reaches a little beyond 1 cm: single-precision rounding can
// accept a pair whose exact distance exceeds 1 cm by a few parts in ten million.
constexpr double kSearchRadius = 0.0100001;
// Cell coordinates are clamped far beyond any venue; clamping keeps the
// order of cells, so no candidate can be missed, only visited needlessly.
constexpr std::int64_t kMaxCell = std::int64_t{1} << 40;
constexpr int kBitsPerAxis = 21;
constexpr std::uint64_t kAxisMask = (std::uint64_t{1} << kBitsPerAxis) - 1;
constexpr std::size_t kMinBuckets = 64;

bool IsFinite(const MapPoint3& p) { return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z); }

} // namespace

PositionWeld::PositionWeld(std::size_t expectedPositions)
{
    m_positions.reserve(expectedPositions);
    m_nextInCell.reserve(expectedPositions);
    const std::size_t buckets = std::max(kMinBuckets, std::bit_ceil(expectedPositions * 2 + 1));
    m_cells.assign(buckets, Cell{});
    m_occupied.assign(buckets / 64, 0);
    m_mask = buckets - 1;
}

std::int64_t PositionWeld::CellOf(double coordinate) const
{
    const double scaled = std::floor(coordinate * kCellsPerMetre);
    if (scaled >= static_cast<double>(kMaxCell)) {
        return kMaxCell;
    }
    if (scaled <= static_cast<double>(-kMaxCell)) {
        return -kMaxCell;
    }
    return static_cast<std::int64_t>(scaled);
}

std::uint64_t PositionWeld::Pack(std::int64_t x, std::int64_t y, std::int64_t z)
{
    // Far-apart cells may share a key; they are then searched together,
    // which costs time but never changes the answer.
    return (static_cast<std::uint64_t>(x) & kAxisMask) | ((static_cast<std::uint64_t>(y) & kAxisMask) << kBitsPerAxis) |
           ((static_cast<std::uint64_t>(z) & kAxisMask) << (2 * kBitsPerAxis));
}

std::uint64_t PositionWeld::Mix(std::uint64_t key)
{
    key ^= key >> 31;
    key *= 0x9E3779B97F4A7C15ull;
    key ^= key >> 29;
    return key;
}

const PositionWeld::Cell* PositionWeld::FindCell(std::uint64_t key) const
{
    std::uint64_t slot = Mix(key) & m_mask;
    if ((m_occupied[slot >> 6] & (std::uint64_t{1} << (slot & 63))) == 0) {
        return nullptr;
    }
    while (true) {
        const Cell& cell = m_cells[slot];
        if (cell.first < 0) {
            return nullptr;
        }
        if (cell.key == key) {
            return &cell;
        }
        slot = (slot + 1) & m_mask;
    }
}

void PositionWeld::Insert(std::uint64_t key, std::int32_t index)
{
    if ((m_cellCount + 1) * 2 > m_cells.size()) {
        Grow();
    }
    std::uint64_t home = Mix(key) & m_mask;
    std::uint64_t slot = home;
    while (true) {
        Cell& cell = m_cells[slot];
        if (cell.first < 0) {
            cell = {key, index, index};
            ++m_cellCount;
            m_occupied[home >> 6] |= std::uint64_t{1} << (home & 63);
            return;
        }
        if (cell.key == key) {
            m_nextInCell[static_cast<std::size_t>(cell.last)] = index;
            cell.last = index;
            return;
        }
        slot = (slot + 1) & m_mask;
    }
}

void PositionWeld::Grow()
{
    std::vector<Cell> old = std::move(m_cells);
    m_cells.assign(old.size() * 2, Cell{});
    m_occupied.assign(m_cells.size() / 64, 0);
    m_mask = m_cells.size() - 1;
    for (const Cell& cell : old) {
        if (cell.first < 0) {
            continue;
        }
        const std::uint64_t home = Mix(cell.key) & m_mask;
        std::uint64_t slot = home;
        while (m_cells[slot].first >= 0) {
            slot = (slot + 1) & m_mask;
        }
        m_cells[slot] = cell;
        m_occupied[home >> 6] |= std::uint64_t{1} << (home & 63);
    }
}

std::int32_t PositionWeld::FirstMatchIn(const Cell& cell, const MapPoint3& position, std::int32_t before) const
{
    // Positions of a cell are chained in insertion order, so the first hit is
    // the cell's earliest; nothing at or after `before` can improve the answer.
    for (std::int32_t i = cell.first; i >= 0 && i < before; i = m_nextInCell[static_cast<std::size_t>(i)]) {
        if ((m_positions[static_cast<std::size_t>(i)] - position).SqrMagnitude() < kMaxSqrDistance) {
            return i;
        }
    }
    return -1;
}

std::int32_t PositionWeld::Add(const MapPoint3& position)
{
    const auto index = static_cast<std::int32_t>(m_positions.size());
    // A position with an infinite or undefined coordinate is never within
    // 1 cm of anything, so it needs no cell.
    if (!IsFinite(position)) {
        m_positions.push_back(position);
        m_nextInCell.push_back(-1);
        return index;
    }
    const double x = position.X;
    const double y = position.Y;
    const double z = position.Z;
    const std::int64_t x0 = CellOf(x - kSearchRadius), x1 = CellOf(x + kSearchRadius);
    const std::int64_t y0 = CellOf(y - kSearchRadius), y1 = CellOf(y + kSearchRadius);
    const std::int64_t z0 = CellOf(z - kSearchRadius), z1 = CellOf(z + kSearchRadius);
    std::int32_t best = index;
    std::uint64_t lastKey = 0;
    bool anyKey = false;
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
        for (std::int64_t cy = y0; cy <= y1; ++cy) {
            for (std::int64_t cz = z0; cz <= z1; ++cz) {
                const std::uint64_t key = Pack(cx, cy, cz);
                if (anyKey && key == lastKey) {
                    continue;
                }
                lastKey = key;
                anyKey = true;
                if (const Cell* cell = FindCell(key)) {
                    const std::int32_t hit = FirstMatchIn(*cell, position, best);
                    if (hit >= 0) {
                        best = hit;
                    }
                }
            }
        }
    }
    if (best < index) {
        return best;
    }
    m_positions.push_back(position);
    m_nextInCell.push_back(-1);
    Insert(Pack(CellOf(x), CellOf(y), CellOf(z)), index);
    return index;
}
