/*
 * Tests the player map view model through a fake settings service, a fake map loader and a clock
 * the fixture moves by hand. Snapshots built from nested lists feed UpdatePlayersCore, which keeps
 * players in first-seen order, updates them in place and raises one PlayersChanged per snapshot.
 * CleanupExpiredPlayers, called directly or by the model's timer, drops players silent for more
 * than three seconds by that clock. Further tests cover players without a usable position, the
 * chosen team, viewport zoom and pan, and MapTextFormat's coordinate text.
 */
#include "viewmodels/PlayerMapViewModel.h"

#include "support/EventLoopWait.h"
#include "support/FakeMapLoaderService.h"
#include "support/QtPrinters.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/SignalCounter.h"
#include "viewmodels/MapTextFormat.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// xz left empty gives a player with no position.
struct PlayerAt
{
    QString id;
    QString nick;
    std::optional<std::pair<float, float>> xz;
};

// One team per inner list ("team-1", "team-2", ...), players in order.
ContentSnapshot Snapshot(const std::vector<std::vector<PlayerAt>>& teams)
{
    // Team ids count from team-1 in list order. A player with xz gets HasPosition and a fixed Y of
    // 1.7; the others keep the PlayerSnapshot defaults.
    ContentSnapshot content;
    content.ContentName = "DemoQuest";
    int teamNumber = 0;
    for (const auto& players : teams) {
        TeamSnapshot team;
        team.Id = QStringLiteral("team-%1").arg(++teamNumber);
        for (const PlayerAt& p : players) {
            PlayerSnapshot player;
            player.Id = p.id;
            player.PlayerNick = p.nick;
            if (p.xz) {
                player.HasPosition = true;
                player.X = p.xz->first;
                player.Y = 1.7f;
                player.Z = p.xz->second;
            }
            team.Players.append(player);
        }
        content.Teams.append(team);
    }
    return content;
}

class PlayerMapViewModelTest : public ::testing::Test
{
protected:
    void Create()
    {
        // The clock lambda reads now on every call, so moving now ages the players. Create waits
        // for the venue map to finish loading so each test starts from a loaded map.
        map = std::make_unique<PlayerMapViewModel>(settings, loader, [this] { return now; });
        ASSERT_TRUE(WaitUntil([&] { return !map->Venue()->MapLoading(); }));
    }

    MapPlayersViewModel* Players() const { return map->Players(); }
    QStringList Ids() const
    {
        QStringList ids;
        for (const MapPlayer& player : Players()->Players()) {
            ids.append(player.Id);
        }
        return ids;
    }
    const MapPlayer& At(int row) const { return Players()->Players().at(row); }

    FakeSettingsService settings;
    FakeMapLoaderService loader;
    // The injected clock; tests move it forward to make players silent.
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
    std::unique_ptr<PlayerMapViewModel> map;
};

TEST_F(PlayerMapViewModelTest, PlayersAppearInOrderAndMoveInPlaceWithOneNoticePerSnapshot)
{
    Create();
    SignalCounter changed(Players(), &MapPlayersViewModel::PlayersChanged);
    SignalCounter count(Players(), &MapPlayersViewModel::PlayerCountChanged);
    // Three players across two teams give one PlayersChanged and one PlayerCountChanged.
    map->UpdatePlayersCore(
        Snapshot({{{"p1", "Alice", std::pair{0.0f, 0.0f}}, {"p2", "Bob", std::pair{1.0f, 1.0f}}},
                  {{"p3", "Cleo", std::pair{2.0f, 2.0f}}}}));
    EXPECT_EQ(Ids(), (QStringList{"p1", "p2", "p3"}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(At(2).TeamId, QStringLiteral("team-2"));

    // Bob moves and is renamed; the others stand still; nobody is added.
    map->UpdatePlayersCore(Snapshot({{{"p2", "Bobby", std::pair{4.0f, -1.0f}}}}));
    // p1 and p3 are absent from this snapshot yet keep their rows and positions. The count is
    // unchanged, so PlayerCountChanged stays at 1.
    EXPECT_EQ(Ids(), (QStringList{"p1", "p2", "p3"}));
    EXPECT_EQ(At(1).Name, QStringLiteral("Bobby"));
    EXPECT_FLOAT_EQ(At(1).X, 4);
    EXPECT_FLOAT_EQ(At(1).Z, -1);
    EXPECT_FLOAT_EQ(At(0).X, 0);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(count.count(), 1);

    // A new player is appended at the end, at index 3, and the count changes once more.
    map->UpdatePlayersCore(Snapshot({{{"p4", "Dan", std::pair{0.0f, 0.0f}}}}));
    EXPECT_EQ(Ids(), (QStringList{"p1", "p2", "p3", "p4"}));
    EXPECT_EQ(Players()->IndexOf(QStringLiteral("p4")), 3);
    EXPECT_EQ(count.count(), 2);
    EXPECT_TRUE(Players()->HasPlayers());
}

TEST_F(PlayerMapViewModelTest, PlayerUnderTwoTeamsIsOnePlayerOfTheFirst)
{
    Create();
    // p1 is listed under both teams: the later position (4, 2) wins, but the team stays the first
    // one.
    map->UpdatePlayersCore(
        Snapshot({{{"p1", "A", std::pair{1.0f, 1.0f}}}, {{"p1", "A", std::pair{4.0f, 2.0f}}}}));
    ASSERT_EQ(Players()->PlayerCount(), 1);
    EXPECT_FLOAT_EQ(At(0).X, 4);
    EXPECT_FLOAT_EQ(At(0).Z, 2);
    EXPECT_EQ(At(0).TeamId, QStringLiteral("team-1"));
    // Listed by the second team alone, the player now belongs to it.
    ContentSnapshot moved = Snapshot({{}, {{"p1", "A", std::pair{4.0f, 2.0f}}}});
    map->UpdatePlayersCore(moved);
    EXPECT_EQ(At(0).TeamId, QStringLiteral("team-2"));
}

TEST_F(PlayerMapViewModelTest, MissingPositionPutsThePlayerAtTheWorldOrigin)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::pair{3.0f, 3.0f}}}}));
    // A snapshot without a position moves the dot to 0, 0 rather than keeping 3, 3, and
    // HasPosition still reports true.
    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::nullopt}}}));
    EXPECT_FLOAT_EQ(At(0).X, 0);
    EXPECT_FLOAT_EQ(At(0).Z, 0);
    EXPECT_TRUE(At(0).HasPosition());
}

struct ExpiryCase
{
    int silentMs;
    bool kept;
};

class PlayerExpiryTest : public PlayerMapViewModelTest, public ::testing::WithParamInterface<ExpiryCase>
{
};

TEST_P(PlayerExpiryTest, SilentPlayersLeaveAfterThreeSeconds)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"stays", "A", std::pair{0.0f, 0.0f}}}}));
    const QDateTime start = now;
    // "stays" is heard at 0 and "tested" at 3000 minus the silence, with the check at 3000.
    // Silences of 2900 and exactly 3000 are kept; 3500 means last heard at -500 and is dropped.
    // "stays" is silent exactly 3000 and is kept.
    now = start.addMSecs(3000 - GetParam().silentMs);
    map->UpdatePlayersCore(Snapshot({{{"tested", "B", std::pair{1.0f, 0.0f}}}}));
    now = start.addMSecs(3000);
    // Attached after the updates so only the cleanup's notices count, and a cleanup that drops
    // nobody notifies nothing.
    SignalCounter changed(Players(), &MapPlayersViewModel::PlayersChanged);
    SignalCounter count(Players(), &MapPlayersViewModel::PlayerCountChanged);
    map->CleanupExpiredPlayers();
    EXPECT_EQ(Ids(), GetParam().kept ? (QStringList{"stays", "tested"}) : QStringList{"stays"});
    EXPECT_EQ(count.count(), GetParam().kept ? 0 : 1);
    EXPECT_EQ(changed.count(), GetParam().kept ? 0 : 1);
    if (!GetParam().kept) {
        EXPECT_EQ(Players()->IndexOf(QStringLiteral("tested")), -1);
        EXPECT_EQ(Players()->IndexOf(QStringLiteral("stays")), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Silence, PlayerExpiryTest,
                         ::testing::Values(ExpiryCase{2900, true}, ExpiryCase{3000, true},
                                           ExpiryCase{3500, false}));

TEST_F(PlayerMapViewModelTest, ExpiredPlayerComesBackAtTheEnd)
{
    Create();
    // p1 is heard at 0 and p2 at 2 s; at 4 s only p1 is past three seconds. When p1 returns it is
    // appended after p2, not put back in its old row.
    map->UpdatePlayersCore(Snapshot({{{"p1", "A", std::pair{0.0f, 0.0f}}}}));
    now = now.addSecs(2);
    map->UpdatePlayersCore(Snapshot({{{"p2", "B", std::pair{0.0f, 0.0f}}}}));
    now = now.addSecs(2);
    map->CleanupExpiredPlayers();
    EXPECT_EQ(Ids(), QStringList{"p2"});
    map->UpdatePlayersCore(Snapshot({{{"p1", "A", std::pair{0.0f, 0.0f}}}}));
    EXPECT_EQ(Ids(), (QStringList{"p2", "p1"}));
}

TEST_F(PlayerMapViewModelTest, TimerDropsSilentPlayers)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"p1", "A", std::pair{0.0f, 0.0f}}}}));
    // Five seconds of silence, left for the model's own timer to act on.
    now = now.addSecs(5);
    // The real 1 s timer runs the cleanup; the limit only guards against a hang.
    EXPECT_TRUE(WaitUntil([&] { return !Players()->HasPlayers(); }, 5000));
}

struct UnplacedCase
{
    const char* name;
    std::vector<PlayerAt> players;
    int count;
    const char* text;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const UnplacedCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnpositionedPlayersTest : public PlayerMapViewModelTest,
                                public ::testing::WithParamInterface<UnplacedCase>
{
};

TEST_P(UnpositionedPlayersTest, AreCountedAndNamed)
{
    Create();
    map->UpdatePlayersCore(Snapshot({GetParam().players}));
    EXPECT_EQ(Players()->PlayerCount(), static_cast<int>(GetParam().players.size()));
    EXPECT_EQ(Players()->UnpositionedCount(), GetParam().count);
    EXPECT_EQ(Players()->UnpositionedText(), QString::fromUtf8(GetParam().text));
}

// NaN or infinite x or z counts as unplaced. At most three names are listed, followed by a
// trailing mark when more are unplaced. A name is cut to 16 characters plus an ellipsis. A
// right-to-left override is written out as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnpositionedPlayersTest,
    ::testing::Values(
        UnplacedCase{"all placed", {{"p1", "Alice", std::pair{1.0f, 1.0f}}}, 0, ""},
        UnplacedCase{"x not a number", {{"p1", "Alice", std::pair{kNaN, 1.0f}}}, 1, "无位置 1: Alice"},
        UnplacedCase{"z infinite",
                     {{"p1", "Alice", std::pair{1.0f, 1.0f}}, {"p2", "Bob", std::pair{2.0f, -kInf}}},
                     1,
                     "无位置 1: Bob"},
        UnplacedCase{"more than are named",
                     {{"p1", "A", std::pair{kNaN, kNaN}},
                      {"p2", "B", std::pair{kInf, 0.0f}},
                      {"p3", "C", std::pair{0.0f, kNaN}},
                      {"p4", "D", std::pair{kNaN, 0.0f}},
                      {"p5", "E", std::pair{1.0f, 0.0f}}},
                     4,
                     "无位置 4: A、B、C 等"},
        UnplacedCase{"long name",
                     {{"p1", "Abcdefghijklmnopqrstuvwxyz", std::pair{kNaN, 0.0f}}},
                     1,
                     "无位置 1: Abcdefghijklmnop…"},
        // Outside text is shown escaped: a right-to-left override must not
        // turn the rest of the header around.
        UnplacedCase{"reversing name",
                     {{"p1", QString::fromUtf8("ab\u202Ecd"), std::pair{kNaN, 0.0f}}},
                     1,
                     "无位置 1: ab\\u202Ecd"}),
    [](const ::testing::TestParamInfo<UnplacedCase>& info) {
        // gtest test names allow only letters, digits and underscores, so spaces become
        // underscores.
        std::string name = info.param.name;
        for (char& c : name) {
            if (c == ' ') {
                c = '_';
            }
        }
        return name;
    });

TEST_F(PlayerMapViewModelTest, APlayerFoundAgainIsNoLongerListed)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::pair{kNaN, 1.0f}}}}));
    ASSERT_EQ(Players()->UnpositionedCount(), 1);
    SignalCounter unpositioned(Players(), &MapPlayersViewModel::UnpositionedChanged);
    // The same unplaced snapshot again leaves count and text alike, so UnpositionedChanged stays
    // silent.
    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::pair{kNaN, 1.0f}}}}));
    EXPECT_EQ(unpositioned.count(), 0);
    // Once placed, the player leaves the list, the text becomes a null string, and one notice
    // follows.
    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::pair{2.0f, 1.0f}}}}));
    EXPECT_EQ(Players()->UnpositionedCount(), 0);
    EXPECT_EQ(Players()->UnpositionedText(), QString());
    EXPECT_EQ(unpositioned.count(), 1);
}

TEST_F(PlayerMapViewModelTest, TheChosenTeamNotifiesOnlyOnChangeAndRedrawsThePlayers)
{
    Create();
    SignalCounter chosen(Players(), &MapPlayersViewModel::ChosenTeamIdChanged);
    SignalCounter changed(Players(), &MapPlayersViewModel::PlayersChanged);
    Players()->SetChosenTeamId(QStringLiteral("team-2"));
    // Setting the same team again changes nothing and notifies nothing; the first set also raises
    // PlayersChanged so the dots redraw.
    Players()->SetChosenTeamId(QStringLiteral("team-2"));
    EXPECT_EQ(Players()->ChosenTeamId(), QStringLiteral("team-2"));
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PlayerMapViewModelTest, ABigTeamThatLeftGivesItsRowsBack)
{
    Create();
    std::vector<PlayerAt> team;
    // 10,000 players all go silent for 4 s. A capacity of 0 shows the list's storage is given
    // back, not just emptied.
    for (int i = 0; i < 10'000; ++i) {
        team.push_back(
            {QStringLiteral("P%1").arg(i), QStringLiteral("Player %1").arg(i), std::pair{0.0f, 0.0f}});
    }
    map->UpdatePlayersCore(Snapshot({team}));
    ASSERT_EQ(Players()->PlayerCount(), 10'000);
    now = now.addSecs(4);
    map->CleanupExpiredPlayers();
    EXPECT_EQ(Players()->PlayerCount(), 0);
    EXPECT_EQ(Players()->Players().capacity(), 0);
}

TEST_F(PlayerMapViewModelTest, TheViewportZoomsAboutAPointAndIsClamped)
{
    Create();
    MapViewportViewModel* viewport = map->Viewport();
    SignalCounter changed(viewport, &MapViewportViewModel::ViewportChanged);
    // A zoom of 1.12 about (100, 50) keeps that point still: pan = point × (1 - 1.12), giving -12
    // and -6.
    viewport->ZoomBy(100, 50, 1.12);
    EXPECT_NEAR(viewport->Zoom(), 1.12, 1e-12);
    EXPECT_NEAR(viewport->PanX(), -12, 1e-9);
    EXPECT_NEAR(viewport->PanY(), -6, 1e-9);
    EXPECT_EQ(changed.count(), 1);
    // 1.12^21 is about 10.8, so the zoom stops at its cap of 4.
    for (int i = 0; i < 20; ++i) {
        viewport->ZoomBy(0, 150, 1.12);
    }
    EXPECT_DOUBLE_EQ(viewport->Zoom(), 4);
    const int notices = changed.count();
    // At the cap, a further zoom changes nothing and raises no notice; PanBy(0, 0) likewise.
    viewport->ZoomBy(0, 150, 1.12);
    EXPECT_EQ(changed.count(), notices);
    viewport->PanBy(0, 0);
    EXPECT_EQ(changed.count(), notices);
    viewport->PanBy(10, -5);
    EXPECT_EQ(changed.count(), notices + 1);
}

struct CoordinateCase
{
    const char* name;
    float x;
    float z;
    const char* text;
};

class CoordinateTextTest : public ::testing::TestWithParam<CoordinateCase>
{
};

TEST_P(CoordinateTextTest, OneDecimalEachTwoSpacesBeforeZ)
{
    EXPECT_EQ(MapTextFormat::CoordinateText(GetParam().x, GetParam().z), QString::fromUtf8(GetParam().text));
}

// -1.25 shows -1.3 and 0.05 shows 0.1, halves rounding away from zero. ±0.04 shows 0.0 without a
// minus, 1.02 shows 1.0, and NaN and infinity show as nan and inf.
INSTANTIATE_TEST_SUITE_P(
    Positions, CoordinateTextTest,
    ::testing::Values(CoordinateCase{"Plain", 1.54f, 2.0f, "X 1.5  Z 2.0m"},
                      CoordinateCase{"Negative", -1.25f, 12.0f, "X -1.3  Z 12.0m"},
                      CoordinateCase{"AroundZeroNoMinus", -0.04f, 0.04f, "X 0.0  Z 0.0m"},
                      CoordinateCase{"HalfRoundsAway", 0.05f, -0.25f, "X 0.1  Z -0.3m"},
                      CoordinateCase{"NotANumber", kNaN, 1.0f, "X nan  Z 1.0m"},
                      CoordinateCase{"Infinite", kInf, 1.02f, "X inf  Z 1.0m"}),
    [](const ::testing::TestParamInfo<CoordinateCase>& info) { return std::string(info.param.name); });

} // namespace
