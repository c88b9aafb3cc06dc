/*
 * Checks that PositionWeld, which returns an index for each added 3D point and merges points less
 * than 1 cm apart, gives exactly the same indices and stored positions as a plain linear scan.
 * Both are fed the same sequence: random clustered clouds, a grid at and around the 1 cm step, and
 * non-finite inputs.
 */
#include "map/PositionWeld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The plain weld the spatial hash must reproduce: scan all stored positions
// from the start and take the first one closer than 1 cm.
class LinearWeld
{
public:
    // Returns the first stored index within 1 cm. The squared distance must be strictly below
    // 0.0001 m², so points exactly 1 cm apart stay separate. Otherwise the point is appended and
    // gets the next index.
    std::int32_t Add(const MapPoint3& p)
    {
        for (std::size_t w = 0; w < m_positions.size(); ++w) {
            if ((m_positions[w] - p).SqrMagnitude() < 0.0001f) {
                return static_cast<std::int32_t>(w);
            }
        }
        m_positions.push_back(p);
        return static_cast<std::int32_t>(m_positions.size() - 1);
    }
    const std::vector<MapPoint3>& Positions() const { return m_positions; }

private:
    std::vector<MapPoint3> m_positions;
};

struct Scenario
{
    const char* name;
    float spread; // metres around the origin
    float jitter; // metres around a cluster centre
    float offset; // shift of the whole cloud (large coordinates lose precision)
    int clusters;
};

const Scenario kScenarios[] = {
    {"dense clusters near 1 cm", 0.2f, 0.012f, 0.0f, 40}, {"sparse venue floor", 30.0f, 0.02f, 0.0f, 400},
    {"far from origin", 1.0f, 0.011f, 5000.0f, 60},       {"tiny coordinates", 0.03f, 0.006f, 0.0f, 10},
    {"negative quadrant", 0.5f, 0.015f, -37.5f, 50},
};

TEST(PositionWeldTest, AnswersExactlyAsTheLinearScanOnRandomClouds)
{
    // A fixed seed keeps the clouds identical on every run, so a failing point can be found again
    // from the message.
    std::mt19937 random(20240611u);
    for (const Scenario& s : kScenarios) {
        for (int round = 0; round < 4; ++round) {
            std::uniform_real_distribution<float> centre(-s.spread, s.spread);
            std::uniform_real_distribution<float> jitter(-s.jitter, s.jitter);
            std::vector<MapPoint3> centres;
            for (int c = 0; c < s.clusters; ++c) {
                centres.push_back(
                    {centre(random) + s.offset, centre(random) * 0.1f, centre(random) + s.offset});
            }
            LinearWeld reference;
            PositionWeld weld(16);
            std::uniform_int_distribution<int> pick(0, s.clusters - 1);
            for (int i = 0; i < 3000; ++i) {
                const MapPoint3& c = centres[static_cast<std::size_t>(pick(random))];
                MapPoint3 p{c.X + jitter(random), c.Y + jitter(random), c.Z + jitter(random)};
                // Every 7th point sits 0.01 along X from its cluster centre, and other multiples
                // of 11 repeat the centre exactly; these hit the strict boundary and exact
                // duplicates.
                if (i % 7 == 0) {
                    // Points exactly 1 cm apart along an axis and exact repeats.
                    p = {c.X + 0.01f, c.Y, c.Z};
                } else if (i % 11 == 0) {
                    p = c;
                }
                ASSERT_EQ(weld.Add(p), reference.Add(p)) << s.name << " round " << round << " point " << i;
            }
            ASSERT_EQ(weld.Positions(), reference.Positions()) << s.name;
        }
    }
}

TEST(PositionWeldTest, GridPointsAtTheWeldDistanceStayApart)
{
    LinearWeld reference;
    PositionWeld weld;
    for (int x = 0; x < 30; ++x) {
        for (int z = 0; z < 30; ++z) {
            // Steps just below, at and just above 1 cm, plus half of it and one and a half times
            // it, put grid neighbours on both sides of the weld distance.
            for (const float step : {0.01f, 0.0099999f, 0.0100001f, 0.005f, 0.015f}) {
                const MapPoint3 p{static_cast<float>(x) * step, 0, static_cast<float>(z) * step};
                ASSERT_EQ(weld.Add(p), reference.Add(p));
            }
        }
    }
    EXPECT_EQ(weld.Positions(), reference.Positions());
}

TEST(PositionWeldTest, NonFinitePositionsNeverWeld)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PositionWeld weld;
    // Infinite and NaN points get a new index each time, even when repeated. A huge but finite
    // value welds to itself, and (0, 0, 0.005) welds to the origin.
    EXPECT_EQ(weld.Add({inf, 0, 0}), 0);
    EXPECT_EQ(weld.Add({inf, 0, 0}), 1);
    EXPECT_EQ(weld.Add({nan, 0, 0}), 2);
    EXPECT_EQ(weld.Add({0, 0, 0}), 3);
    EXPECT_EQ(weld.Add({0, 0, 0.005f}), 3);
    EXPECT_EQ(weld.Add({1e30f, 0, 0}), 4);
    EXPECT_EQ(weld.Add({1e30f, 0, 0}), 4);
}

} // namespace
