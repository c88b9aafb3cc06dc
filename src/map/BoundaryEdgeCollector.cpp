#include "map/BoundaryEdgeCollector.h"

namespace {

// Buckets up to this size are searched pair by pair; larger ones (a hub
// vertex with many outline neighbours) through a sorted copy.
constexpr std::size_t kPairwiseBucket = 16;

} // namespace

BoundaryEdgeCollector::BoundaryEdgeCollector(std::int32_t weldedCount, std::size_t expectedEdges)
    : m_weldedCount(std::max(weldedCount, 1))
{
    m_counted.reserve(expectedEdges);
}

std::vector<MeshEdge> BoundaryEdgeCollector::EdgesCountedOnce()
{
    const std::vector<MeshEdge> counted = std::move(m_counted);
    m_counted = {};
    // Indices far beyond the counted edges need no slot of their own.
    std::int32_t largestSmaller = -1;
    for (const MeshEdge& edge : counted) {
        largestSmaller = std::max(largestSmaller, edge.V1);
    }
    return EdgesCountedOnce(std::min(m_weldedCount, largestSmaller + 1), [&](auto&& sink) {
        for (const MeshEdge& edge : counted) {
            sink(edge);
        }
    });
}

void BoundaryEdgeCollector::MarkSingles(std::uint32_t* bucket, std::size_t size,
                                        std::vector<std::uint32_t>& scratch)
{
    if (size <= kPairwiseBucket) {
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint32_t value = bucket[i] & ~kOnce;
            bool repeated = false;
            for (std::size_t j = 0; j < size && !repeated; ++j) {
                repeated = j != i && (bucket[j] & ~kOnce) == value;
            }
            if (!repeated) {
                bucket[i] |= kOnce;
            }
        }
        return;
    }
    scratch.assign(bucket, bucket + size);
    std::sort(scratch.begin(), scratch.end());
    for (std::size_t i = 0; i < size; ++i) {
        const auto [first, last] = std::equal_range(scratch.begin(), scratch.end(), bucket[i]);
        if (last - first == 1) {
            bucket[i] |= kOnce;
        }
    }
}
