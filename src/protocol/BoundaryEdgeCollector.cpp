/*
 * Finds the edges counted exactly once by sorting their keys and scanning runs of equal keys, then
 * puts the survivors back in counting order. When the key and the counting index fit together in
 * 64 bits, they are packed into one word. A single sort then orders by key and then by index: a
 * comparison sort below the threshold, a radix sort above it. Otherwise a stable sort on key/index
 * pairs does the same work. EdgesCountedOnce empties the collected keys, so it is called once,
 * after every Count.
 */
#include "protocol/BoundaryEdgeCollector.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

// Each radix pass sorts on one 13-bit digit, using 8192 buckets.
constexpr int kDigitBits = 13;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
// Below this many edges a comparison sort beats the radix passes' fixed cost
// (a venue may hold thousands of small pieces).
constexpr std::size_t kRadixThreshold = 16384;

struct OrderedKey
{
    std::uint64_t key;
    std::uint64_t order;
};

// Stable least-significant-digit radix sort on bits [low, low + bits) of
// keyOf(item): equal keys stay in their previous order.
template <typename Item, typename KeyOf>
void RadixSort(std::vector<Item>& items, int low, int bits, KeyOf keyOf)
{
    std::vector<Item> buffer(items.size());
    // The passes cover ceil(bits / 13) digits upward from bit low. The last digit may reach above
    // low + bits, but in a packed word those bits are zero.
    for (int shift = low; shift < low + bits; shift += kDigitBits) {
        std::array<std::size_t, kBuckets> offsets{};
        for (const Item& item : items) {
            ++offsets[(keyOf(item) >> shift) & (kBuckets - 1)];
        }
        std::size_t sum = 0;
        // The counts become start offsets by prefix sum; counts 2, 0, 3 become offsets 0, 2, 2.
        for (std::size_t& offset : offsets) {
            const std::size_t count = offset;
            offset = sum;
            sum += count;
        }
        for (const Item& item : items) {
            buffer[offsets[(keyOf(item) >> shift) & (kBuckets - 1)]++] = item;
        }
        items.swap(buffer);
    }
}

// Keys met exactly once, with their counting order, from items sorted by key.
template <typename Item, typename KeyOf, typename OrderOf>
std::vector<OrderedKey> Singles(const std::vector<Item>& sorted, KeyOf keyOf, OrderOf orderOf)
{
    std::vector<OrderedKey> once;
    // j moves past the run of keys equal to sorted[i]; only a run of length 1 survives.
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i + 1;
        while (j < sorted.size() && keyOf(sorted[j]) == keyOf(sorted[i])) {
            ++j;
        }
        if (j - i == 1) {
            once.push_back({keyOf(sorted[i]), orderOf(sorted[i])});
        }
        i = j;
    }
    return once;
}

} // namespace

BoundaryEdgeCollector::BoundaryEdgeCollector(std::int32_t weldedCount, std::size_t expectedEdges)
    : m_weldedCount(static_cast<std::uint64_t>(std::max(weldedCount, 1)))
{
    m_keys.reserve(expectedEdges);
}

std::vector<MeshEdge> BoundaryEdgeCollector::EdgesCountedOnce()
{
    // keyBits covers every key V1 * n + V2, which is below n * n. For n = 1000, n² = 1,000,000
    // needs 20 bits, and 3 million edges need 22 bits of index, so the 42 bits fit one word.
    const int keyBits = std::bit_width(m_weldedCount * m_weldedCount);
    const int orderBits = std::bit_width(m_keys.size());
    std::vector<OrderedKey> once;
    if (keyBits + orderBits <= 64) {
        // Common case: key and counting order packed in one word.
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            // The key goes in the high bits and the counting index in the low bits. Plain numeric
            // order is then key-then-index, and the low bits carry the order out.
            m_keys[i] = (m_keys[i] << orderBits) | i;
        }
        const std::uint64_t orderMask = (std::uint64_t{1} << orderBits) - 1;
        if (m_keys.size() < kRadixThreshold) {
            std::sort(m_keys.begin(), m_keys.end()); // key first, then counting order
        } else {
            // Only the key bits are radix-sorted, starting at orderBits. The index bits need no
            // pass because items start in index order and each pass is stable.
            RadixSort(m_keys, orderBits, keyBits, [](std::uint64_t v) { return v; });
        }
        once = Singles(
            m_keys, [orderBits](std::uint64_t v) { return v >> orderBits; },
            [orderMask](std::uint64_t v) { return v & orderMask; });
    } else {
        std::vector<OrderedKey> items(m_keys.size());
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            items[i] = {m_keys[i], i};
        }
        std::stable_sort(items.begin(), items.end(),
                         [](const OrderedKey& a, const OrderedKey& b) { return a.key < b.key; });
        once = Singles(
            items, [](const OrderedKey& k) { return k.key; }, [](const OrderedKey& k) { return k.order; });
    }
    // The key storage is released here, so a second call finds no edges.
    m_keys = {};
    // The singles come out of the scan in key order; this restores the order they were counted in.
    std::sort(once.begin(), once.end(),
              [](const OrderedKey& a, const OrderedKey& b) { return a.order < b.order; });

    std::vector<MeshEdge> edges;
    edges.reserve(once.size());
    for (const OrderedKey& k : once) {
        // The key is split back into its two indices; with n = 1000, key 5007 becomes V1 = 5 and
        // V2 = 7. Edges (a, b) and (b, a) have different keys.
        edges.push_back({static_cast<std::int32_t>(k.key / m_weldedCount),
                         static_cast<std::int32_t>(k.key % m_weldedCount)});
    }
    return edges;
}
