#include "viewmodels/PlayerMapViewModel.h"

#include "FakeMapLoaderService.h"
#include "QtPrinters.h"
#include "support/EventLoopWait.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/SignalCounter.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

inline void PrintTo(const QPointF& p, std::ostream* os)
{
    *os << '(' << p.x() << ", " << p.y() << ')';
}

struct PlayerAt
{
    QString id;
    QString nick;
    std::optional<std::pair<float, float>> xz;
};

// One team per inner list, players in order.
ContentSnapshot Snapshot(const std::vector<std::vector<PlayerAt>>& teams)
{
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

LoadedMapData RectangleMap(float length, float width)
{
    LoadedMapData map;
    map.Boundary = {{0, 0}, {length, 0}, {length, width}, {0, width}};
    return map;
}

class PlayerMapViewModelTest : public ::testing::Test
{
protected:
    // Builds the view model and lets its first (configured) load finish.
    void Create()
    {
        map = std::make_unique<PlayerMapViewModel>(settings, loader, [this] { return now; });
        WaitForLoads(1);
    }

    // Loads path and waits until its result is applied.
    void Load(const std::optional<QString>& path)
    {
        SignalCounter finished(map->Venue(), &MapVenueViewModel::MapLoadFinished);
        map->LoadMap(path);
        ASSERT_TRUE(WaitUntil([&] { return finished.count() == 1; }));
    }

    void WaitForLoads(int count)
    {
        ASSERT_TRUE(WaitUntil([&] { return loader.Paths().size() == count; }));
        // The result reaches the UI thread through a queued notification.
        Settle(20);
    }

    PlayerDotViewModel* Dot(int row) const { return map->Players()->Dot(row); }

    FakeSettingsService settings;
    FakeMapLoaderService loader;
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
    std::unique_ptr<PlayerMapViewModel> map;
};

TEST_F(PlayerMapViewModelTest, WithoutMapTheWorldOriginIsTheCanvasCentre)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::pair{0.0f, 0.0f}}}}));
    ASSERT_EQ(map->PlayerCount(), 1);
    EXPECT_DOUBLE_EQ(Dot(0)->CanvasX(), 195);
    EXPECT_DOUBLE_EQ(Dot(0)->CanvasY(), 145);
    EXPECT_DOUBLE_EQ(Dot(0)->LabelCanvasX(), 137);
    EXPECT_DOUBLE_EQ(Dot(0)->LabelCanvasY(), 89);
}

TEST_F(PlayerMapViewModelTest, UiThreadKeepsWorkingWhileAMapLoads)
{
    loader.Add(QStringLiteral("/big.obj"), RectangleMap(10, 8));
    Create();
    loader.Hold();
    map->LoadMap(QStringLiteral("/big.obj"));
    ASSERT_TRUE(WaitUntil([&] { return loader.IsHolding(); }));
    // The loader is still busy, yet snapshots and queued work go on.
    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::pair{0.0f, 0.0f}}}}));
    bool queuedWorkRan = false;
    QMetaObject::invokeMethod(
        map.get(), [&] { queuedWorkRan = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(WaitUntil([&] { return queuedWorkRan; }));
    EXPECT_TRUE(loader.IsHolding());
    EXPECT_FALSE(map->Venue()->HasMapBoundary());
    EXPECT_EQ(map->PlayerCount(), 1);

    loader.Release();
    ASSERT_TRUE(WaitUntil([&] { return map->Venue()->HasMapBoundary(); }));
    // The player follows the new projection.
    EXPECT_NEAR(map->Players()->Dot(0)->CanvasX(), 12.5 - 5, 1e-9);
}

;

;

TEST_F(PlayerMapViewModelTest, ResizeMovesThePlayers)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::pair{2.0f, 1.0f}}}}));
    map->Venue()->SetMapSize(800, 600);
    // Fallback scale 30, origin at (400, 300).
    EXPECT_DOUBLE_EQ(Dot(0)->CanvasX(), 400 + 60 - 5);
    EXPECT_DOUBLE_EQ(Dot(0)->CanvasY(), 300 - 30 - 5);
}

TEST_F(PlayerMapViewModelTest, PlayersAppearInOrderAndMoveInPlace)
{
    Create();
    QAbstractItemModel* rows = map->Players();
    SignalCounter inserted(rows, &QAbstractItemModel::rowsInserted);
    SignalCounter removed(rows, &QAbstractItemModel::rowsRemoved);
    SignalCounter reset(rows, &QAbstractItemModel::modelReset);
    SignalCounter changed(rows, &QAbstractItemModel::dataChanged);
    // Each notice: first row, last row, roles.
    struct Notice
    {
        int first;
        int last;
        QList<int> roles;
    };
    std::vector<Notice> notices;
    QObject::connect(rows, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                         notices.push_back({first.row(), last.row(), roles});
                     });
    SignalCounter count(map.get(), &PlayerMapViewModel::PlayerCountChanged);
    SignalCounter has(map.get(), &PlayerMapViewModel::HasPlayersChanged);

    map->UpdatePlayersCore(
        Snapshot({{{"p1", "Alice", std::pair{1.0f, 1.0f}}, {"p2", "Bob", std::pair{2.0f, 2.0f}}},
                  {{"p3", "Cleo", std::pair{3.0f, 3.0f}}}}));
    EXPECT_EQ(inserted.count(), 3);
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(has.count(), 1);
    ASSERT_EQ(map->PlayerCount(), 3);
    EXPECT_EQ(Dot(2)->PlayerName(), QStringLiteral("Cleo"));
    PlayerDotViewModel* bob = Dot(1);

    // Everyone moves, Bob is renamed: a notice per group of roles over the
    // rows where it changed; nothing inserted or removed.
    const int changedBefore = changed.count();
    notices.clear();
    map->UpdatePlayersCore(
        Snapshot({{{"p1", "Alice", std::pair{1.5f, 1.0f}}, {"p2", "Bobby", std::pair{2.5f, 2.0f}}},
                  {{"p3", "Cleo", std::pair{3.5f, 3.0f}}}}));
    EXPECT_EQ(inserted.count(), 3);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(reset.count(), 0);
    const auto noticeOf = [&](int role) {
        const auto found = std::find_if(notices.begin(), notices.end(),
                                        [role](const Notice& notice) { return notice.roles.contains(role); });
        return found == notices.end() ? std::pair{-1, -1} : std::pair{found->first, found->last};
    };
    EXPECT_EQ(noticeOf(PlayerDotListModel::LabelCanvasXRole), (std::pair{0, 2}));
    EXPECT_EQ(noticeOf(PlayerDotListModel::LabelCanvasYRole), (std::pair{0, 2}));
    EXPECT_EQ(noticeOf(PlayerDotListModel::CoordinateTextRole), (std::pair{0, 2}));
    EXPECT_EQ(noticeOf(PlayerDotListModel::PlayerNameRole), (std::pair{1, 1}));
    // A few notices, never one per row.
    EXPECT_EQ(changed.count() - changedBefore, static_cast<int>(notices.size()));
    EXPECT_LE(notices.size(), 5U);
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(Dot(1), bob);
    EXPECT_EQ(bob->PlayerName(), QStringLiteral("Bobby"));
    EXPECT_EQ(rows->data(rows->index(1, 0), PlayerDotListModel::PlayerNameRole).toString(),
              QStringLiteral("Bobby"));
    EXPECT_EQ(rows->data(rows->index(1, 0), PlayerDotListModel::CoordinateTextRole).toString(),
              QStringLiteral("X 2.5  Z 2.0m"));
    EXPECT_DOUBLE_EQ(rows->data(rows->index(1, 0), PlayerDotListModel::LabelCanvasXRole).toDouble(),
                     bob->LabelCanvasX());

    // Standing still changes no row; one newcomer inserts one row at the end.
    const int changedStill = changed.count();
    map->UpdatePlayersCore(
        Snapshot({{{"p1", "Alice", std::pair{1.5f, 1.0f}}, {"p4", "Dan", std::pair{0.0f, 0.0f}}}}));
    EXPECT_EQ(changed.count(), changedStill);
    EXPECT_EQ(inserted.count(), 4);
    EXPECT_EQ(count.count(), 2);
    EXPECT_EQ(Dot(3)->PlayerId(), QStringLiteral("p4"));
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(PlayerMapViewModelTest, PlayerUnderTwoTeamsIsOneDot)
{
    Create();
    map->UpdatePlayersCore(
        Snapshot({{{"p1", "Alice", std::pair{1.0f, 1.0f}}}, {{"p1", "Alice", std::pair{4.0f, 2.0f}}}}));
    ASSERT_EQ(map->PlayerCount(), 1);
    EXPECT_FLOAT_EQ(Dot(0)->WorldX(), 4);
    EXPECT_FLOAT_EQ(Dot(0)->WorldZ(), 2);
}

TEST_F(PlayerMapViewModelTest, MissingPositionPutsTheDotAtTheWorldOrigin)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::pair{3.0f, 3.0f}}}}));
    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::nullopt}}}));
    EXPECT_FLOAT_EQ(Dot(0)->WorldX(), 0);
    EXPECT_FLOAT_EQ(Dot(0)->WorldZ(), 0);
    EXPECT_DOUBLE_EQ(Dot(0)->CanvasX(), 195);
    EXPECT_EQ(Dot(0)->CoordinateText(), QStringLiteral("X 0.0  Z 0.0m"));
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
    now = start.addMSecs(3000 - GetParam().silentMs);
    map->UpdatePlayersCore(Snapshot({{{"tested", "B", std::pair{1.0f, 0.0f}}}}));
    now = start.addMSecs(3000);
    SignalCounter removed(map->Players(), &QAbstractItemModel::rowsRemoved);
    SignalCounter count(map.get(), &PlayerMapViewModel::PlayerCountChanged);
    map->CleanupExpiredPlayers();
    QStringList ids;
    for (int i = 0; i < map->PlayerCount(); ++i) {
        ids.append(Dot(i)->PlayerId());
    }
    if (GetParam().kept) {
        EXPECT_EQ(ids, (QStringList{"stays", "tested"}));
        EXPECT_EQ(removed.count(), 0);
        EXPECT_EQ(count.count(), 0);
    } else {
        EXPECT_EQ(ids, QStringList{"stays"});
        EXPECT_EQ(removed.count(), 1);
        EXPECT_EQ(count.count(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Silence, PlayerExpiryTest,
                         ::testing::Values(ExpiryCase{2900, true}, ExpiryCase{3000, true},
                                           ExpiryCase{3500, false}));

TEST_F(PlayerMapViewModelTest, ExpiredPlayerComesBackAsANewRow)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"p1", "A", std::pair{0.0f, 0.0f}}}}));
    now = now.addSecs(4);
    map->CleanupExpiredPlayers();
    EXPECT_FALSE(map->HasPlayers());
    map->UpdatePlayersCore(Snapshot({{{"p1", "A", std::pair{0.0f, 0.0f}}}}));
    EXPECT_EQ(map->PlayerCount(), 1);
}

;

;

TEST_F(PlayerMapViewModelTest, CoordinateTextHasOneDecimalEach)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"p1", "A", std::pair{-1.25f, 12.0f}}}}));
    EXPECT_EQ(Dot(0)->CoordinateText(), QStringLiteral("X -1.3  Z 12.0m"));
    map->UpdatePlayersCore(Snapshot({{{"p1", "A", std::pair{-0.04f, 0.05f}}}}));
    EXPECT_EQ(Dot(0)->CoordinateText(), QStringLiteral("X 0.0  Z 0.1m"));
}

TEST_F(PlayerMapViewModelTest, TimerDropsSilentPlayers)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"p1", "A", std::pair{0.0f, 0.0f}}}}));
    now = now.addSecs(5);
    // The real 1 s timer runs the cleanup; the limit only guards against a hang.
    EXPECT_TRUE(WaitUntil([&] { return !map->HasPlayers(); }, 5000));
}

// Bridge positions that are not finite numbers.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct UnplacedCase
{
    const char* name;
    std::vector<PlayerAt> players;
    int count;
    const char* text;
};

void PrintTo(const UnplacedCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnpositionedPlayersTest : public PlayerMapViewModelTest,
                                public ::testing::WithParamInterface<UnplacedCase>
{
};

TEST_P(UnpositionedPlayersTest, AreCountedAndNamedInsteadOfDrawn)
{
    Create();
    map->UpdatePlayersCore(Snapshot({GetParam().players}));
    EXPECT_EQ(map->PlayerCount(), static_cast<int>(GetParam().players.size()));
    EXPECT_EQ(map->UnpositionedCount(), GetParam().count);
    EXPECT_EQ(map->UnpositionedText(), QString::fromUtf8(GetParam().text));
    QAbstractItemModel* rows = map->Players();
    int drawn = 0;
    for (int i = 0; i < map->PlayerCount(); ++i) {
        const bool has = rows->data(rows->index(i, 0), PlayerDotListModel::HasPositionRole).toBool();
        const bool onScreen = rows->data(rows->index(i, 0), PlayerDotListModel::OnScreenRole).toBool();
        EXPECT_EQ(has, Dot(i)->HasPosition());
        // Never drawn at the corner, never pointed at from the edge.
        if (!has) {
            EXPECT_FALSE(onScreen) << i;
            EXPECT_FALSE(rows->data(rows->index(i, 0), PlayerDotListModel::PointerShownRole).toBool()) << i;
        }
        drawn += onScreen ? 1 : 0;
    }
    EXPECT_EQ(drawn + map->OffScreenCount() + map->UnpositionedCount(), map->PlayerCount());
}

INSTANTIATE_TEST_SUITE_P(
    Positions, UnpositionedPlayersTest,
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
                     "无位置 1: Abcdefghijklmnop…"}),
    [](const ::testing::TestParamInfo<UnplacedCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(PlayerMapViewModelTest, APlayerFoundAgainIsDrawnAgain)
{
    Create();
    SignalCounter changed(map.get(), &PlayerMapViewModel::UnpositionedChanged);
    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::pair{kNaN, 1.0f}}}}));
    ASSERT_EQ(map->UnpositionedCount(), 1);
    // The same non-number again changes nothing.
    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::pair{kNaN, 1.0f}}}}));
    EXPECT_EQ(changed.count(), 1);
    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::pair{2.0f, 1.0f}}}}));
    EXPECT_EQ(map->UnpositionedCount(), 0);
    EXPECT_EQ(map->UnpositionedText(), QString());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(Dot(0)->IsOnScreen());
    EXPECT_DOUBLE_EQ(Dot(0)->CanvasX(), 200 + 30 - 5);
}

TEST_F(PlayerMapViewModelTest, PlayersOutOfViewArePointedAtFromTheEdge)
{
    Create();
    // Without a map: 15 pixels a metre, the origin at (200, 150) of 400 x 300.
    map->UpdatePlayersCore(
        Snapshot({{{"near", "A", std::pair{1.0f, 0.0f}}, {"far", "B", std::pair{100.0f, 0.0f}}}}));
    EXPECT_EQ(map->OffScreenCount(), 1);
    EXPECT_TRUE(Dot(0)->IsOnScreen());
    EXPECT_FALSE(Dot(1)->IsOnScreen());
    EXPECT_TRUE(Dot(1)->PointerShown());
    // The marker's dot is drawn 5 left of and 9 above the projected point:
    // at (1695, 141); the pointer stands on the right edge, 14 inside.
    const EdgePointer edge = Dot(1)->Edge();
    EXPECT_NEAR(edge.At.x(), 386, 1e-9);
    EXPECT_NEAR(edge.At.y(), 150 - 9.0 * 186 / 1495, 1e-9);
    EXPECT_NEAR(edge.AngleDegrees, std::atan2(-9.0, 1495.0) * 180 / std::numbers::pi, 1e-9);

    // Panned to it, the far player is in view and the near one is not.
    SignalCounter offScreen(map.get(), &PlayerMapViewModel::OffScreenCountChanged);
    map->Viewport()->PanBy(-1500, 0);
    EXPECT_TRUE(Dot(1)->IsOnScreen());
    EXPECT_FALSE(Dot(1)->PointerShown());
    EXPECT_FALSE(Dot(0)->IsOnScreen());
    EXPECT_EQ(map->OffScreenCount(), 1);
    EXPECT_EQ(offScreen.count(), 0);
    map->Viewport()->PanBy(1500, 0);
    map->Viewport()->ZoomBy(200, 150, 1 / 1.12);
    EXPECT_EQ(map->OffScreenCount(), 1);
}

TEST_F(PlayerMapViewModelTest, ZoomingAboutAPointKeepsItAndMovesWhoIsInView)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"p1", "A", std::pair{10.0f, 0.0f}}}}));
    ASSERT_EQ(map->OffScreenCount(), 0);
    SignalCounter viewport(map->Viewport(), &MapViewportViewModel::ViewportChanged);
    map->Viewport()->ZoomBy(100, 50, 1.12);
    EXPECT_NEAR(map->Viewport()->Zoom(), 1.12, 1e-12);
    EXPECT_NEAR(map->Viewport()->PanX(), -12, 1e-9);
    EXPECT_NEAR(map->Viewport()->PanY(), -6, 1e-9);
    EXPECT_EQ(viewport.count(), 1);
    // Zoomed in about the left edge, the player 10 m right of the centre leaves the view.
    for (int i = 0; i < 12; ++i) {
        map->Viewport()->ZoomBy(0, 150, 1.12);
    }
    EXPECT_DOUBLE_EQ(map->Viewport()->Zoom(), 4);
    EXPECT_EQ(map->OffScreenCount(), 1);
    const int steps = viewport.count();
    map->Viewport()->ZoomBy(0, 150, 1.12);
    EXPECT_EQ(viewport.count(), steps);
}

TEST_F(PlayerMapViewModelTest, CrowdedMarkersShowTheirDotAlone)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"p1", "A", std::pair{0.0f, 0.0f}},
                                      {"p2", "B", std::pair{0.5f, 0.5f}},
                                      {"p3", "C", std::pair{-9.0f, 5.0f}}}}));
    EXPECT_TRUE(Dot(0)->LabelShown());
    EXPECT_FALSE(Dot(1)->LabelShown());
    EXPECT_TRUE(Dot(2)->LabelShown());
    QAbstractItemModel* rows = map->Players();
    EXPECT_FALSE(rows->data(rows->index(1, 0), PlayerDotListModel::LabelShownRole).toBool());
    // Moved away, B shows its name again.
    map->UpdatePlayersCore(Snapshot({{{"p2", "B", std::pair{8.0f, -5.0f}}}}));
    EXPECT_TRUE(Dot(1)->LabelShown());
    EXPECT_TRUE(rows->data(rows->index(1, 0), PlayerDotListModel::LabelShownRole).toBool());
}

TEST_F(PlayerMapViewModelTest, OneMoverIsAnnouncedAlone)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"p1", "A", std::pair{-6.0f, 0.0f}},
                                      {"p2", "B", std::pair{0.0f, 0.0f}},
                                      {"p3", "C", std::pair{6.0f, 0.0f}}}}));
    std::vector<std::pair<int, int>> ranges;
    QObject::connect(map->Players(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                         if (roles.contains(PlayerDotListModel::LabelCanvasXRole)) {
                             ranges.emplace_back(first.row(), last.row());
                         }
                     });
    map->UpdatePlayersCore(Snapshot({{{"p2", "B", std::pair{0.0f, 1.0f}}}}));
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{1, 1}}));
}

// What a snapshot or a pan changes, told to the markers' list and to the
// pointers' list: each hears only of the roles its view shows, over the rows
// where they changed.
struct SplitNoticeCase
{
    const char* name;
    // Applied after near (1, 0), mid (2, 0) and far (100, 0) were placed:
    // far is off view and pointed at.
    std::function<void(PlayerMapViewModel&)> step;
    // Role and the rows it was announced for; the rest announced nothing.
    std::map<int, std::pair<int, int>> markers;
    std::map<int, std::pair<int, int>> pointers;
};

void PrintTo(const SplitNoticeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitNoticeTest : public PlayerMapViewModelTest, public ::testing::WithParamInterface<SplitNoticeCase>
{
};

TEST_P(SplitNoticeTest, EachListHearsOnlyOfWhatItsViewShows)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"near", "A", std::pair{1.0f, 0.0f}},
                                      {"mid", "B", std::pair{2.0f, 0.0f}},
                                      {"far", "C", std::pair{100.0f, 0.0f}}}}));
    ASSERT_TRUE(Dot(2)->PointerShown());
    const auto record = [](QAbstractItemModel* rows, std::map<int, std::pair<int, int>>& heard) {
        QObject::connect(
            rows, &QAbstractItemModel::dataChanged,
            [&heard](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                for (const int role : roles) {
                    EXPECT_FALSE(heard.contains(role)) << "announced twice: " << role;
                    heard[role] = {first.row(), last.row()};
                }
            });
    };
    std::map<int, std::pair<int, int>> markers;
    std::map<int, std::pair<int, int>> pointers;
    record(map->Players(), markers);
    record(map->PlayerPointers(), pointers);

    GetParam().step(*map);

    EXPECT_EQ(markers, GetParam().markers);
    EXPECT_EQ(pointers, GetParam().pointers);
}

INSTANTIATE_TEST_SUITE_P(
    Notices, SplitNoticeTest,
    ::testing::Values(
        SplitNoticeCase{"everyone moves",
                        [](PlayerMapViewModel& map) {
                            map.UpdatePlayersCore(Snapshot({{{"near", "A", std::pair{1.5f, 0.0f}},
                                                             {"mid", "B", std::pair{2.5f, 0.0f}},
                                                             {"far", "C", std::pair{100.0f, 1.0f}}}}));
                        },
                        {{PlayerDotListModel::LabelCanvasXRole, {0, 1}},
                         {PlayerDotListModel::LabelCanvasYRole, {0, 1}},
                         {PlayerDotListModel::CoordinateTextRole, {0, 2}}},
                        {{PlayerDotListModel::EdgeXRole, {2, 2}},
                         {PlayerDotListModel::EdgeYRole, {2, 2}},
                         {PlayerDotListModel::EdgeAngleRole, {2, 2}}}},
        SplitNoticeCase{"only markers in view move",
                        [](PlayerMapViewModel& map) {
                            map.UpdatePlayersCore(Snapshot({{{"mid", "B", std::pair{2.5f, 0.0f}}}}));
                        },
                        {{PlayerDotListModel::LabelCanvasXRole, {1, 1}},
                         {PlayerDotListModel::LabelCanvasYRole, {1, 1}},
                         {PlayerDotListModel::CoordinateTextRole, {1, 1}}},
                        {}},
        SplitNoticeCase{"a renamed player off view",
                        [](PlayerMapViewModel& map) {
                            map.UpdatePlayersCore(Snapshot({{{"far", "Cleo", std::pair{100.0f, 0.0f}}}}));
                        },
                        {{PlayerDotListModel::PlayerNameRole, {2, 2}}},
                        {}},
        SplitNoticeCase{"panned to the far player",
                        [](PlayerMapViewModel& map) { map.Viewport()->PanBy(-1500, 0); },
                        {{PlayerDotListModel::LabelCanvasXRole, {0, 2}},
                         {PlayerDotListModel::LabelCanvasYRole, {0, 2}},
                         {PlayerDotListModel::HasPositionRole, {0, 2}},
                         {PlayerDotListModel::OnScreenRole, {0, 2}},
                         {PlayerDotListModel::LabelShownRole, {0, 2}}},
                        {{PlayerDotListModel::PointerShownRole, {0, 2}},
                         {PlayerDotListModel::EdgeXRole, {0, 2}},
                         {PlayerDotListModel::EdgeYRole, {0, 2}},
                         {PlayerDotListModel::EdgeAngleRole, {0, 2}}}}));

TEST_F(PlayerMapViewModelTest, ThePointersListFollowsThePlayersRows)
{
    Create();
    QAbstractItemModel* pointers = map->PlayerPointers();
    SignalCounter inserted(pointers, &QAbstractItemModel::rowsInserted);
    SignalCounter removed(pointers, &QAbstractItemModel::rowsRemoved);
    EXPECT_EQ(pointers->roleNames(), map->Players()->roleNames());
    map->UpdatePlayersCore(
        Snapshot({{{"near", "A", std::pair{1.0f, 0.0f}}, {"far", "B", std::pair{100.0f, 0.0f}}}}));
    ASSERT_EQ(pointers->rowCount(), 2);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_FALSE(pointers->data(pointers->index(0, 0), PlayerDotListModel::PointerShownRole).toBool());
    EXPECT_TRUE(pointers->data(pointers->index(1, 0), PlayerDotListModel::PointerShownRole).toBool());
    EXPECT_DOUBLE_EQ(pointers->data(pointers->index(1, 0), PlayerDotListModel::EdgeXRole).toDouble(),
                     Dot(1)->EdgeX());
    EXPECT_EQ(pointers->data(pointers->index(1, 0), ViewModelListModel::ItemRole).value<QObject*>(), Dot(1));

    // The near player falls silent and leaves both lists.
    now = now.addSecs(2);
    map->UpdatePlayersCore(Snapshot({{{"far", "B", std::pair{100.0f, 0.0f}}}}));
    now = now.addSecs(2);
    map->CleanupExpiredPlayers();
    ASSERT_EQ(pointers->rowCount(), 1);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(pointers->data(pointers->index(0, 0), ViewModelListModel::ItemRole).value<QObject*>(), Dot(0));
    EXPECT_EQ(Dot(0)->PlayerId(), QStringLiteral("far"));
}

} // namespace
