#include "map/PositionWeld.h"

#include "concurrency/ObjParallel.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr double kCellsPerMetre = 100.0; // 1 cm cells
constexpr double kCellOffset = 0.5;
// The search box reaches a little beyond 1 cm: single-precision rounding can
// accept a pair whose exact distance exceeds 1 cm by a few parts in ten million.
constexpr double kSearchRadius = 0.0100001;
// Cell coordinates are clamped far beyond any venue; clamping keeps the
// order of cells, so no candidate can be missed, only visited needlessly.
constexpr std::int64_t kMaxCell = std::int64_t{1} << 40;
constexpr int kBitsPerAxis = 21;
constexpr std::uint64_t kAxisMask = (std::uint64_t{1} << kBitsPerAxis) - 1;
constexpr int kZShift = 2 * kBitsPerAxis;
// Runs of 64 cells along Z share one hash and sit side by side, so the three
// Z neighbours of a query mostly fall in one cache line of the table and in
// one word of the occupancy filter.
constexpr int kRunBits = 6;
constexpr std::uint64_t kRunMask = (std::uint64_t{1} << kRunBits) - 1;
// The occupancy filter has this many bits per table slot (at least one word),
// so a query for an empty neighbour cell rarely reaches the table.
constexpr std::size_t kFilterBitsPerSlot = 16;
constexpr std::size_t kMinBuckets = 64;

bool IsFinite(const MapPoint3& p)
{
    return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z);
}

std::int64_t CellOf(double coordinate)
{
    // Cell borders sit at half centimetres: coordinates on a centimetre grid
    // (a floor at height 0, say) fall mid-cell, so a query spans three cells
    // per axis instead of four.
    const double scaled = std::floor(coordinate * kCellsPerMetre + kCellOffset);
    if (scaled >= static_cast<double>(kMaxCell)) {
        return kMaxCell;
    }
    if (scaled <= static_cast<double>(-kMaxCell)) {
        return -kMaxCell;
    }
    return static_cast<std::int64_t>(scaled);
}

// Far-apart cells may share a key; they are then searched together, which
// costs time but never changes the answer.
std::uint64_t AxisBits(std::int64_t cell, int shift)
{
    return (static_cast<std::uint64_t>(cell) & kAxisMask) << shift;
}

// Table slot of a cell hash: its run starts at a random slot (not aligned, so
// that runs holding cells at the same offsets do not pile up on each other)
// and the run's cells follow one another.
inline std::uint64_t SlotBase(std::uint64_t hash)
{
    return (hash >> kRunBits) + (hash & kRunMask);
}

inline std::uint64_t Hash(std::uint64_t key)
{
    std::uint64_t run = key & ~(kRunMask << kZShift);
    run ^= run >> 31;
    run *= 0x9E3779B97F4A7C15ull;
    run ^= run >> 29;
    return (run << kRunBits) | ((key >> kZShift) & kRunMask);
}

} // namespace

PositionWeld::PositionWeld(std::size_t expectedPositions)
{
    m_positions.reserve(expectedPositions);
    m_nextInCell.reserve(expectedPositions);
    ObjParallel::AdviseLargePages(m_positions);
    ObjParallel::AdviseLargePages(m_nextInCell);
    Resize(std::max(kMinBuckets, std::bit_ceil(expectedPositions * 2 + 1)));
}

std::uint64_t PositionWeld::KeyOf(const MapPoint3& position)
{
    return AxisBits(CellOf(position.X), 0) | AxisBits(CellOf(position.Y), kBitsPerAxis) |
           AxisBits(CellOf(position.Z), kZShift);
}

void PositionWeld::Resize(std::size_t buckets)
{
    m_cells = {};
    m_occupied = {};
    ObjParallel::AssignWithLargePages(m_cells, buckets, -1);
    ObjParallel::AssignWithLargePages(m_occupied, buckets * kFilterBitsPerSlot / 64, std::uint64_t{0});
    m_mask = buckets - 1;
    m_filterMask = buckets * kFilterBitsPerSlot - 1;
}

void PositionWeld::Place(std::uint64_t key, std::int32_t first)
{
    const std::uint64_t hash = Hash(key);
    std::uint64_t slot = SlotBase(hash) & m_mask;
    while (m_cells[slot] >= 0) {
        slot = (slot + 1) & m_mask;
    }
    m_cells[slot] = first;
    const std::uint64_t bit = hash & m_filterMask;
    m_occupied[bit >> 6] |= std::uint64_t{1} << (bit & 63);
}

void PositionWeld::Insert(std::uint64_t key, std::int32_t index)
{
    const std::uint64_t hash = Hash(key);
    const std::uint64_t bit = hash & m_filterMask;
    if ((m_occupied[bit >> 6] & (std::uint64_t{1} << (bit & 63))) != 0) {
        for (std::uint64_t slot = SlotBase(hash) & m_mask; m_cells[slot] >= 0; slot = (slot + 1) & m_mask) {
            std::int32_t member = m_cells[slot];
            if (KeyOf(m_positions[static_cast<std::size_t>(member)]) == key) {
                // Positions kept in one cell are at least 1 cm apart, so a
                // cell holds only a handful: its chain is short to walk.
                while (m_nextInCell[static_cast<std::size_t>(member)] >= 0) {
                    member = m_nextInCell[static_cast<std::size_t>(member)];
                }
                m_nextInCell[static_cast<std::size_t>(member)] = index;
                return;
            }
        }
    }
    if ((m_cellCount + 1) * 2 > m_cells.size()) {
        const ObjParallel::LargeBuffer<std::int32_t> old = std::move(m_cells);
        Resize(old.size() * 2);
        for (const std::int32_t first : old) {
            if (first >= 0) {
                Place(KeyOf(m_positions[static_cast<std::size_t>(first)]), first);
            }
        }
    }
    Place(key, index);
    ++m_cellCount;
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
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
        for (std::int64_t cy = y0; cy <= y1; ++cy) {
            const std::uint64_t column = AxisBits(cx, 0) | AxisBits(cy, kBitsPerAxis);
            // The Z cells of one run share a filter word: one load answers
            // for all of them.
            for (std::int64_t runStart = z0; runStart <= z1;) {
                const std::uint64_t firstKey = column | AxisBits(runStart, kZShift);
                const std::uint64_t offset = (firstKey >> kZShift) & kRunMask;
                const std::int64_t runEnd =
                    std::min(z1, runStart + static_cast<std::int64_t>(kRunMask - offset));
                const std::uint64_t hash = Hash(firstKey);
                const std::uint64_t word = m_occupied[(hash & m_filterMask) >> 6];
                const auto span = static_cast<std::uint64_t>(runEnd - runStart);
                const std::uint64_t wanted = ((std::uint64_t{2} << span) - 1) << offset;
                std::uint64_t hits = word & wanted;
                while (hits != 0) {
                    const int bit = std::countr_zero(hits);
                    hits &= hits - 1;
                    const std::uint64_t key =
                        column | AxisBits(runStart + (bit - static_cast<int>(offset)), kZShift);
                    const std::uint64_t keyHash = (hash & ~kRunMask) | static_cast<std::uint64_t>(bit);
                    for (std::uint64_t slot = SlotBase(keyHash) & m_mask; m_cells[slot] >= 0;
                         slot = (slot + 1) & m_mask) {
                        const std::int32_t first = m_cells[slot];
                        if (KeyOf(m_positions[static_cast<std::size_t>(first)]) != key) {
                            continue;
                        }
                        // A cell's positions are chained in insertion order, so
                        // its first hit is its earliest; nothing at or after
                        // `best` can improve the answer.
                        for (std::int32_t i = first; i >= 0 && i < best;
                             i = m_nextInCell[static_cast<std::size_t>(i)]) {
                            if ((m_positions[static_cast<std::size_t>(i)] - position).SqrMagnitude() <
                                kMaxSqrDistance) {
                                best = i;
                                break;
                            }
                        }
                        break;
                    }
                }
                runStart = runEnd + 1;
            }
        }
    }
    if (best < index) {
        return best;
    }
    m_positions.push_back(position);
    m_nextInCell.push_back(-1);
    Insert(KeyOf(position), index);
    return index;
}
