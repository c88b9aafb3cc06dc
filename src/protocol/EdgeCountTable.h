#pragma once

#include "models/MeshEdge.h"

#include <cstdint>
#include <vector>

// Counts how often each edge is met, remembering the edges in the order they
// were first counted. Open addressing over 64-bit keys: a million-triangle
// floor has some 1.5 million distinct edges, which node-based maps hold
// several times slower and larger.
class EdgeCountTable
{
public:
    explicit EdgeCountTable(std::size_t expectedEdges = 0);

    void Count(const MeshEdge& edge);
    const std::vector<MeshEdge>& Edges() const { return m_edges; }
    const std::vector<std::int32_t>& Counts() const { return m_counts; }

private:
    static std::uint64_t KeyOf(const MeshEdge& edge);
    void Grow();

    std::vector<std::uint64_t> m_keys;
    std::vector<std::int32_t> m_slots; // index into m_edges, -1 when empty
    std::vector<MeshEdge> m_edges;
    std::vector<std::int32_t> m_counts;
    std::uint64_t m_mask = 0;
};
