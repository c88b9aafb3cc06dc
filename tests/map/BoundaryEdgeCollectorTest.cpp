#include "map/BoundaryEdgeCollector.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>
#include <vector>

namespace {

// Edges counted exactly once, in counting order, the plain way.
std::vector<MeshEdge> CountedOnce(const std::vector<MeshEdge>& counted)
{
    std::map<std::pair<int, int>, int> counts;
    for (const MeshEdge& e : counted) {
        ++counts[{e.V1, e.V2}];
    }
    std::vector<MeshEdge> once;
    for (const MeshEdge& e : counted) {
        if (counts[{e.V1, e.V2}] == 1) {
            once.push_back(e);
        }
    }
    return once;
}

TEST(BoundaryEdgeCollectorTest, AnswersEdgesCountedOnceInCountingOrder)
{
    std::mt19937 random(99u);
    // Small and large batches (comparison and radix sorting), small and huge
    // index ranges (key and order packed in one word, or not).
    for (const std::size_t count : {std::size_t{0}, std::size_t{7}, std::size_t{500}, std::size_t{40000}}) {
        for (const std::int32_t welded :
             {std::int32_t{64}, std::int32_t{5000}, std::numeric_limits<std::int32_t>::max()}) {
            std::uniform_int_distribution<std::int32_t> index(0, std::min(welded - 1, std::int32_t{3000}));
            std::vector<MeshEdge> counted;
            for (std::size_t i = 0; i < count; ++i) {
                std::int32_t a = index(random);
                std::int32_t b = index(random);
                if (a == b) {
                    b = (a + 1) % std::min(welded, std::int32_t{3001});
                }
                if (welded == std::numeric_limits<std::int32_t>::max() && i % 3 == 0) {
                    b = welded - 1 - b; // reach the top of the range
                }
                counted.push_back(MeshEdge::Between(a, b));
            }
            BoundaryEdgeCollector collector(welded, counted.size());
            for (const MeshEdge& e : counted) {
                collector.Count(e);
            }
            EXPECT_EQ(collector.EdgesCountedOnce(), CountedOnce(counted))
                << count << " edges, " << welded << " welded";
        }
    }
}

} // namespace
