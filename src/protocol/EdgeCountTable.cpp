/*
 * Counts edges in an open-addressing hash table with linear probing. Each slot holds a key in
 * m_keys and an index into m_edges and m_counts, which grow side by side in first-seen order.
 * Count adds a new edge or increments an existing count. Inserts keep the table no more than half
 * full, so every probe reaches an empty slot.
 */
#include "protocol/EdgeCountTable.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::size_t kMinSlots = 64;

// Mixing spreads keys whose vertex numbers lie close together across the slots before masking.
std::uint64_t Mix(std::uint64_t key)
{
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    return key;
}

} // namespace

EdgeCountTable::EdgeCountTable(std::size_t expectedEdges)
{
    // The slot count is a power of two, so masking replaces a modulo. For 100 expected edges,
    // bit_ceil(201) gives 256 slots; for 0, there are 64.
    const std::size_t slots = std::max(kMinSlots, std::bit_ceil(expectedEdges * 2 + 1));
    m_keys.assign(slots, 0);
    m_slots.assign(slots, -1);
    m_mask = slots - 1;
    m_edges.reserve(expectedEdges);
    m_counts.reserve(expectedEdges);
}

std::uint64_t EdgeCountTable::KeyOf(const MeshEdge& edge)
{
    // V1 fills the high word, so (1,2) and (2,1) count as different edges. Casting to 32 bits
    // first keeps a negative V2 from setting the high word.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(edge.V1)) << 32) |
           static_cast<std::uint32_t>(edge.V2);
}

void EdgeCountTable::Count(const MeshEdge& edge)
{
    const std::uint64_t key = KeyOf(edge);
    std::uint64_t slot = Mix(key) & m_mask;
    while (true) {
        const std::int32_t at = m_slots[slot];
        // An empty slot is marked only by -1 in m_slots, so a key of zero needs no special case.
        if (at < 0) {
            break;
        }
        if (m_keys[slot] == key) {
            ++m_counts[static_cast<std::size_t>(at)];
            return;
        }
        slot = (slot + 1) & m_mask;
    }
    m_keys[slot] = key;
    m_slots[slot] = static_cast<std::int32_t>(m_edges.size());
    m_edges.push_back(edge);
    m_counts.push_back(1);
    // Growing right after an insert keeps the load at half or less; a 64-slot table doubles when
    // its 33rd edge arrives.
    if (m_edges.size() * 2 > m_slots.size()) {
        Grow();
    }
}

void EdgeCountTable::Grow()
{
    const std::size_t slots = m_slots.size() * 2;
    m_keys.assign(slots, 0);
    m_slots.assign(slots, -1);
    m_mask = slots - 1;
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        const std::uint64_t key = KeyOf(m_edges[i]);
        std::uint64_t slot = Mix(key) & m_mask;
        // Stored edges are all distinct, so reinsertion needs no key comparison, only a search for
        // a free slot.
        while (m_slots[slot] >= 0) {
            slot = (slot + 1) & m_mask;
        }
        m_keys[slot] = key;
        m_slots[slot] = static_cast<std::int32_t>(i);
    }
}
