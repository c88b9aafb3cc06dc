/*
 * Gives an edge one form whatever the order of its ends, so (3, 1) and (1, 3) compare and hash
 * alike; Between builds that form and the hash packs both indices into one 64-bit key.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// An undirected edge between two welded vertices, the smaller index first.
struct MeshEdge
{
    std::int32_t V1 = 0;
    std::int32_t V2 = 0;

    static MeshEdge Between(std::int32_t a, std::int32_t b)
    {
        return a < b ? MeshEdge{a, b} : MeshEdge{b, a};
    }
    bool operator==(const MeshEdge&) const = default;
};

template <> struct std::hash<MeshEdge>
{
    std::size_t operator()(const MeshEdge& e) const noexcept
    {
        // Going through uint32 keeps a negative V2 from filling the upper half with sign bits; the
        // multiply mixes the key before std::hash, which may pass integers through unchanged.
        const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(e.V1)) << 32) |
                                  static_cast<std::uint32_t>(e.V2);
        return std::hash<std::uint64_t>{}(key * 0x9E3779B97F4A7C15ull);
    }
};
