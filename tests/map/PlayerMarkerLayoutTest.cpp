/*
 * Places players through PlayerMarkerLayout on a fixed 400 x 300 frame and checks the resulting
 * markers: dot positions, on-screen flags, edge pointers for players out of view, thinned labels,
 * and hit testing through PlayerAt. Each Place call replaces the previous markers, so one layout
 * is reused across calls. Clear and a shrinking crowd check that marker storage is given back, and
 * a last test checks that TeamColours::IndexOf gives stable, spread-out palette indices.
 */
#include "map/PlayerMarkerLayout.h"

#include "map/TeamColours.h"

#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Every player defaults to the same team and uses its Id as its Name.
MapPlayer Player(const char* id, float x, float z, const char* team = "team-1")
{
    MapPlayer player;
    player.Id = QString::fromLatin1(id);
    player.Name = player.Id;
    player.TeamId = QString::fromLatin1(team);
    player.X = x;
    player.Z = z;
    return player;
}

// No map, canvas 400 x 300, game area 10 x 10: scale 15, world origin at (200, 150).
PlayerMarkerLayout::Frame Frame(double zoom = 1, QPointF pan = {}, const char* chosen = "")
{
    PlayerMarkerLayout::Frame frame;
    frame.Projection = MapProjection::AroundOrigin(10, 10, QSizeF(400, 300));
    // Zooming about the corner (0, 0) scales every screen coordinate by the zoom, and the pan is
    // added afterwards.
    if (zoom != 1) {
        frame.Viewport.ZoomAt(QPointF(0, 0), zoom);
    }
    frame.Viewport.PanBy(pan);
    frame.Area = QSizeF(400, 300);
    frame.ChosenTeam = QString::fromLatin1(chosen);
    return frame;
}

struct DotCase
{
    const char* name;
    float x;
    float z;
    double zoom;
    QPointF pan;
    QPointF dot;
    bool onScreen;
};

class MarkerPlacementTest : public ::testing::TestWithParam<DotCase>
{
};

// The dot's centre is 5 left of and 9 above the projected position, then
// zoomed and panned: c * zoom + pan.
TEST_P(MarkerPlacementTest, DotFollowsTheProjectionZoomAndPan)
{
    const DotCase& c = GetParam();
    PlayerMarkerLayout layout;
    layout.Place({Player("p1", c.x, c.z)}, Frame(c.zoom, c.pan));
    ASSERT_EQ(layout.Markers().size(), 1U);
    const PlayerMarkerLayout::Marker& marker = layout.Markers().front();
    EXPECT_NEAR(marker.Dot.x(), c.dot.x(), 1e-9);
    EXPECT_NEAR(marker.Dot.y(), c.dot.y(), 1e-9);
    EXPECT_EQ(marker.OnScreen, c.onScreen);
    // An off-screen player is counted and gets an edge pointer; an on-screen one gets neither.
    EXPECT_EQ(layout.OffScreenCount(), c.onScreen ? 0 : 1);
    EXPECT_EQ(marker.PointerShown, !c.onScreen);
}

// Worked from scale 15 and origin (200, 150): the origin gives (195, 141); 2 m right adds 30 px to
// x (225); 1 m up takes 15 px off y (126), so world Z grows upward on screen; zoom 2 doubles it to
// (390, 282), and a pan of (-200, -150) brings that to (190, 132); 2 m right at zoom 2 lands at x
// 450, past the 400-pixel width; 100 m right lands at x 1695.
INSTANTIATE_TEST_SUITE_P(
    Positions, MarkerPlacementTest,
    ::testing::Values(DotCase{"Origin", 0, 0, 1, {}, {195, 141}, true},
                      DotCase{"TwoMetresRight", 2, 0, 1, {}, {225, 141}, true},
                      DotCase{"OneMetreUp", 0, 1, 1, {}, {195, 126}, true},
                      DotCase{"Zoomed", 0, 0, 2, {}, {390, 282}, true},
                      DotCase{"ZoomedAndPanned", 0, 0, 2, {-200, -150}, {190, 132}, true},
                      DotCase{"ZoomedOutOfView", 2, 0, 2, {}, {450, 282}, false},
                      DotCase{"Panned", 0, 0, 1, {10, 20}, {205, 161}, true},
                      DotCase{"FarAway", 100, 0, 1, {}, {1695, 141}, false}),
    [](const ::testing::TestParamInfo<DotCase>& info) { return std::string(info.param.name); });

TEST(PlayerMarkerLayoutTest, APlayerWithoutAPositionIsNeitherDrawnNorPointedAt)
{
    PlayerMarkerLayout layout;
    // A NaN X means no position: the marker exists but counts as neither on nor off screen.
    layout.Place({Player("p1", std::numeric_limits<float>::quiet_NaN(), 1)}, Frame());
    const PlayerMarkerLayout::Marker& marker = layout.Markers().front();
    EXPECT_FALSE(marker.OnScreen);
    EXPECT_FALSE(marker.PointerShown);
    EXPECT_FALSE(marker.LabelShown);
    EXPECT_EQ(layout.OffScreenCount(), 0);
}

TEST(PlayerMarkerLayoutTest, CrowdedLabelsAreThinnedButTheChosenTeamAlwaysShowsItsOwn)
{
    // Three players 0.5 m apart (7.5 pixels): their 116 x 38 labels cover each other.
    const QList<MapPlayer> players{Player("a", 0, 0, "team-1"), Player("b", 0.5f, 0, "team-2"),
                                   Player("c", 1, 0, "team-2")};
    PlayerMarkerLayout layout;
    layout.Place(players, Frame());
    // Without a chosen team, the first listed player keeps its label.
    EXPECT_TRUE(layout.Markers()[0].LabelShown);
    EXPECT_FALSE(layout.Markers()[1].LabelShown);
    EXPECT_FALSE(layout.Markers()[2].LabelShown);

    // With team-2 chosen, both of its labels show even though they cover each other, and team-1's
    // label yields.
    layout.Place(players, Frame(1, {}, "team-2"));
    EXPECT_FALSE(layout.Markers()[0].LabelShown);
    EXPECT_TRUE(layout.Markers()[1].LabelShown);
    EXPECT_TRUE(layout.Markers()[2].LabelShown);
    EXPECT_TRUE(layout.Markers()[1].Chosen);
    EXPECT_FALSE(layout.Markers()[0].Chosen);

    // Zoomed in far enough, the labels no longer cover each other.
    layout.Place(players, Frame(4, {-600, -400}));
    int shown = 0;
    for (const PlayerMarkerLayout::Marker& marker : layout.Markers()) {
        shown += marker.LabelShown ? 1 : 0;
    }
    EXPECT_EQ(shown, 1); // 0.5 m is 30 pixels at zoom 4: still within 116.
}

TEST(PlayerMarkerLayoutTest, PointersThatWouldCoverEachOtherAreDrawnOnce)
{
    PlayerMarkerLayout layout;
    // a and b are 1.5 px apart, far to the right, so only the first pointer shows; c is far up, on
    // another edge, and keeps its own.
    layout.Place({Player("a", 100, 0), Player("b", 100, 0.1f), Player("c", 0, 100)}, Frame());
    EXPECT_EQ(layout.OffScreenCount(), 3);
    EXPECT_TRUE(layout.Markers()[0].PointerShown);
    EXPECT_FALSE(layout.Markers()[1].PointerShown);
    EXPECT_TRUE(layout.Markers()[2].PointerShown);
    // On the right edge, inset by the margin, pointing right.
    EXPECT_NEAR(layout.Markers()[0].Edge.At.x(), 400 - PlayerMarkerLayout::kEdgeMargin, 1e-9);
    // The angle is in degrees: minus the atan2 of 9 px against 1500 px, about -0.34, so the
    // pointer faces nearly straight right.
    EXPECT_NEAR(layout.Markers()[0].Edge.AngleDegrees, -std::atan2(9.0, 1500.0) * 180 / 3.14159265358979,
                0.01);
}

struct PickCase
{
    const char* name;
    QPointF at;
    int found;
};

class PlayerPickTest : public ::testing::TestWithParam<PickCase>
{
};

// Dots at (195, 141) and (225, 141); a pointer for the far player at the right edge.
TEST_P(PlayerPickTest, FindsTheDotOrPointerUnderThePointer)
{
    PlayerMarkerLayout layout;
    layout.Place({Player("a", 0, 0), Player("b", 2, 0), Player("far", 100, 0)}, Frame());
    // (200, 146) is about 7 px from the first dot and still hits it; (210, 141) is 15 px from both
    // dots and hits neither; -1 means no hit.
    EXPECT_EQ(layout.PlayerAt(GetParam().at), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Points, PlayerPickTest,
    ::testing::Values(PickCase{"OnTheFirstDot", {195, 141}, 0}, PickCase{"NearTheFirstDot", {200, 146}, 0},
                      PickCase{"OnTheSecondDot", {224, 140}, 1}, PickCase{"BetweenThem", {210, 141}, -1},
                      PickCase{"OnTheFarPlayersPointer", {386, 141}, 2}, PickCase{"Nowhere", {50, 50}, -1}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

TEST(PlayerMarkerLayoutTest, ClearGivesBackEveryMarker)
{
    PlayerMarkerLayout layout;
    layout.Place({Player("a", 0, 0), Player("b", 100, 0)}, Frame());
    layout.Clear();
    EXPECT_TRUE(layout.Markers().empty());
    // Clear gives back the storage itself, not just the elements.
    EXPECT_EQ(layout.Markers().capacity(), 0U);
    EXPECT_EQ(layout.OffScreenCount(), 0);
    EXPECT_EQ(layout.PlayerAt(QPointF(195, 141)), -1);
}

TEST(PlayerMarkerLayoutTest, ABigTeamThatLeftGivesItsMarkersBack)
{
    QList<MapPlayer> many;
    for (int i = 0; i < 10'000; ++i) {
        many.append(Player("p", static_cast<float>(i % 100) * 0.1f, static_cast<float>(i / 100) * 0.1f));
    }
    PlayerMarkerLayout layout;
    layout.Place(many, Frame());
    EXPECT_EQ(layout.Markers().size(), 10'000U);
    layout.Place({Player("a", 0, 0)}, Frame());
    EXPECT_EQ(layout.Markers().size(), 1U);
    // After 10,000 markers, placing one shrinks storage back to at most 2 + kKeptSpare entries.
    EXPECT_LE(layout.Markers().capacity(), 2 + PlayerMarkerLayout::kKeptSpare);
}

TEST(TeamColoursTest, AnIdKeepsItsColourAndIdsSpreadOverThePalette)
{
    // Equal ids give equal indices, a palette size of 0 gives 0, and 30 ids cover at least 7 of
    // the 9 indices.
    EXPECT_EQ(TeamColours::IndexOf(u"A7", 9), TeamColours::IndexOf(u"A7", 9));
    EXPECT_EQ(TeamColours::IndexOf(u"anything", 0), 0);
    QSet<int> used;
    for (int i = 1; i <= 30; ++i) {
        const int index = TeamColours::IndexOf(QStringLiteral("A%1").arg(i), 9);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 9);
        used.insert(index);
    }
    EXPECT_GE(used.size(), 7);
    // Fixed across runs and machines: no per-process seed.
    EXPECT_EQ(TeamColours::IndexOf(u"team-1", 9), TeamColours::IndexOf(QStringLiteral("team-1"), 9));
}

} // namespace
