#pragma once

#include "models/MeshEdge.h"

#include <cstdint>
#include <vector>

// Collects the edges of a piece's upward-facing triangles in the order they
// are counted and answers those counted exactly once (the outline edges), in
// that order. Counting sorts the edge keys with a stable radix sort rather
// than hashing them: a million-triangle floor counts three million edges,
// and a few sequential passes over them beat three million random probes.
class BoundaryEdgeCollector
{
public:
    // weldedCount: edges join indices in 0 .. weldedCount - 1.
    BoundaryEdgeCollector(std::int32_t weldedCount, std::size_t expectedEdges);

    void Count(const MeshEdge& edge)
    {
        m_keys.push_back(static_cast<std::uint64_t>(edge.V1) * m_weldedCount +
                         static_cast<std::uint64_t>(edge.V2));
    }
    std::vector<MeshEdge> EdgesCountedOnce();

private:
    std::uint64_t m_weldedCount;
    std::vector<std::uint64_t> m_keys; // in counting order
};
