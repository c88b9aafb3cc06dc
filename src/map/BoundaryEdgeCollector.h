#pragma once

#include "concurrency/ObjParallel.h"
#include "models/MeshEdge.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Finds the edges of a piece's upward-facing triangles that are counted
// exactly once (the outline edges), in counting order.
//
// The edges are bucketed by their smaller index (counted, then placed), the
// buckets are searched for the larger indices met once, and a last walk
// over the edges in counting order picks those out. Memory is one index per
// counted edge and one per welded index; a million-triangle floor counts
// three million edges, and the passes run over them in sequence.
class BoundaryEdgeCollector
{
public:
    // weldedCount: edges join indices in 0 .. weldedCount - 1.
    BoundaryEdgeCollector(std::int32_t weldedCount, std::size_t expectedEdges);

    void Count(const MeshEdge& edge) { m_counted.push_back(edge); }
    std::vector<MeshEdge> EdgesCountedOnce();

    // forEachEdge(sink) hands every counted edge to sink in counting order.
    // It is called three times and must hand over the same edges each time,
    // so a caller can produce them from its triangles instead of storing them.
    template <typename ForEachEdge>
    static std::vector<MeshEdge> EdgesCountedOnce(std::int32_t weldedCount, ForEachEdge&& forEachEdge);

private:
    static constexpr std::uint32_t kOnce = std::uint32_t{1} << 31;

    static void MarkSingles(std::uint32_t* bucket, std::size_t size, std::vector<std::uint32_t>& scratch);

    std::int32_t m_weldedCount;
    std::vector<MeshEdge> m_counted;
};

template <typename ForEachEdge>
std::vector<MeshEdge> BoundaryEdgeCollector::EdgesCountedOnce(std::int32_t weldedCount,
                                                              ForEachEdge&& forEachEdge)
{
    // slots[v + 2] counts the edges whose smaller index is v; as a running
    // sum slots[v + 1] is where bucket v starts, and after the edges are
    // placed slots[v] is, ready to serve as the cursor of the last walk.
    ObjParallel::LargeBuffer<std::uint32_t> slots;
    ObjParallel::AssignWithLargePages(slots, static_cast<std::size_t>(std::max(weldedCount, 0)) + 2,
                                      std::uint32_t{0});
    forEachEdge([&](const MeshEdge& edge) {
        const auto at = static_cast<std::size_t>(edge.V1) + 2;
        if (at >= slots.size()) {
            slots.resize(at + 1, 0);
        }
        ++slots[at];
    });
    for (std::size_t i = 2; i < slots.size(); ++i) {
        slots[i] += slots[i - 1];
    }
    ObjParallel::LargeBuffer<std::uint32_t> larger;
    ObjParallel::AssignWithLargePages(larger, slots.back(), std::uint32_t{0});
    forEachEdge([&](const MeshEdge& edge) {
        larger[slots[static_cast<std::size_t>(edge.V1) + 1]++] = static_cast<std::uint32_t>(edge.V2);
    });
    std::vector<std::uint32_t> scratch;
    for (std::size_t v = 0; v + 1 < slots.size(); ++v) {
        MarkSingles(larger.data() + slots[v], slots[v + 1] - slots[v], scratch);
    }
    std::vector<MeshEdge> once;
    forEachEdge([&](const MeshEdge& edge) {
        if ((larger[slots[static_cast<std::size_t>(edge.V1)]++] & kOnce) != 0) {
            once.push_back(edge);
        }
    });
    return once;
}
