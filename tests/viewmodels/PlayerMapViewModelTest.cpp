#include "viewmodels/PlayerMapViewModel.h"

#include "support/EventLoopWait.h"
#include "support/FakeMapLoaderService.h"
#include "support/QtPrinters.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/SignalCounter.h"
#include "viewmodels/MapPolygonViewModel.h"
#include "viewmodels/MapSegmentLabelViewModel.h"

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
        SignalCounter finished(map.get(), &PlayerMapViewModel::MapLoadFinished);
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
    MapSegmentLabelViewModel* Label(int row) const
    {
        return qobject_cast<MapSegmentLabelViewModel*>(map->BoundarySegmentLabels()->At(row));
    }

    FakeSettingsService settings;
    FakeMapLoaderService loader;
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
    std::unique_ptr<PlayerMapViewModel> map;
};

TEST_F(PlayerMapViewModelTest, WithoutMapTheWorldOriginIsTheCanvasCentre)
{
    Create();
    EXPECT_EQ(map->MapStatus(), QStringLiteral("未加载地图"));
    EXPECT_FALSE(map->HasMapBoundary());
    EXPECT_TRUE(map->BoundaryPoints().isEmpty());
    EXPECT_EQ(map->BoundarySegmentLabels()->Count(), 0);

    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::pair{0.0f, 0.0f}}}}));
    ASSERT_EQ(map->PlayerCount(), 1);
    EXPECT_DOUBLE_EQ(Dot(0)->CanvasX(), 195);
    EXPECT_DOUBLE_EQ(Dot(0)->CanvasY(), 145);
    EXPECT_DOUBLE_EQ(Dot(0)->LabelCanvasX(), 137);
    EXPECT_DOUBLE_EQ(Dot(0)->LabelCanvasY(), 89);
    EXPECT_EQ(map->ExperienceAreaPoints(), (QList<QPointF>{{125, 225}, {275, 225}, {275, 75}, {125, 75}}));
    EXPECT_FALSE(map->HasLocatePoint());
}

TEST_F(PlayerMapViewModelTest, ConfiguredPathIsLoadedOffTheUiThread)
{
    settings.setting->MapFilePath = QStringLiteral("maps/hall.map");
    loader.Add(QStringLiteral("maps/hall.map"), RectangleMap(10, 8));
    Create();
    ASSERT_EQ(loader.Paths(), QStringList{QStringLiteral("maps/hall.map")});
    EXPECT_NE(loader.Threads().constFirst(), QThread::currentThread());
    EXPECT_TRUE(map->HasMapBoundary());
    EXPECT_EQ(map->MapStatus(), QStringLiteral("地图: hall.map"));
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
    EXPECT_FALSE(map->HasMapBoundary());
    EXPECT_EQ(map->PlayerCount(), 1);

    loader.Release();
    ASSERT_TRUE(WaitUntil([&] { return map->HasMapBoundary(); }));
    // The player follows the new projection.
    EXPECT_NEAR(map->Players()->Dot(0)->CanvasX(), 12.5 - 5, 1e-9);
}

TEST_F(PlayerMapViewModelTest, LoadedMapFillsTheCanvasWithoutMargin)
{
    loader.Add(QStringLiteral("/venue/hall.map"), RectangleMap(10, 8));
    Create();
    Load(QStringLiteral("/venue/hall.map"));
    EXPECT_EQ(map->BoundaryPoints(), (QList<QPointF>{{12.5, 300}, {387.5, 300}, {387.5, 0}, {12.5, 0}}));
    ASSERT_EQ(map->BoundarySegmentLabels()->Count(), 4);
    EXPECT_EQ(Label(0)->Text(), QStringLiteral("10m"));
    EXPECT_DOUBLE_EQ(Label(0)->X(), 173);
    EXPECT_DOUBLE_EQ(Label(0)->Y(), 278);
    EXPECT_EQ(Label(1)->Text(), QStringLiteral("8m"));
    // The right side's label is kept 2 pixels inside the canvas.
    EXPECT_DOUBLE_EQ(Label(1)->X(), 344);
    EXPECT_EQ(map->MapStatus(), QStringLiteral("地图: hall.map"));
}

struct SideCase
{
    float length;
    const char* label; // nullptr: no label
};

class SideLabelTest : public PlayerMapViewModelTest, public ::testing::WithParamInterface<SideCase>
{
};

TEST_P(SideLabelTest, LabelsSidesOfHalfAMetreOrMore)
{
    const SideCase c = GetParam();
    // A long strip: two sides of the tested length, two of 20 m.
    LoadedMapData strip;
    strip.Boundary = {{0, 0}, {c.length, 0}, {c.length, 20}, {0, 20}};
    loader.Add(QStringLiteral("/strip.map"), strip);
    Create();
    Load(QStringLiteral("/strip.map"));
    QStringList texts;
    for (QObject* item : map->BoundarySegmentLabels()->Items()) {
        texts.append(qobject_cast<MapSegmentLabelViewModel*>(item)->Text());
    }
    QStringList expected;
    if (c.label) {
        expected = {QString::fromUtf8(c.label), QStringLiteral("20m"), QString::fromUtf8(c.label),
                    QStringLiteral("20m")};
    } else {
        expected = {QStringLiteral("20m"), QStringLiteral("20m")};
    }
    EXPECT_EQ(texts, expected);
}

INSTANTIATE_TEST_SUITE_P(Sides, SideLabelTest,
                         ::testing::Values(SideCase{0.49f, nullptr}, SideCase{0.5f, "0.5m"},
                                           SideCase{3.25f, "3.3m"}, SideCase{10.0f, "10m"}));

TEST_F(PlayerMapViewModelTest, ObjLocatePointPointsTwoMetresAhead)
{
    LoadedMapData obj = RectangleMap(10, 8);
    obj.LocatePoint = MapPoint2{0, 0};
    obj.LocateForward = MapPoint2{0, 1};
    loader.Add(QStringLiteral("/venue.obj"), obj);
    Create();
    Load(QStringLiteral("/venue.obj"));
    ASSERT_TRUE(map->HasLocatePoint());
    // Float world values projected in doubles: equal to well below a pixel.
    constexpr double kPixel = 1e-9;
    // As the view reads them: a number once there is a locate point.
    const auto canvas = [&](const char* name) {
        const QVariant value = map->property(name);
        EXPECT_TRUE(value.isValid()) << name;
        return value.toDouble();
    };
    EXPECT_NEAR(canvas("LocatePointCanvasX"), 12.5, kPixel);
    EXPECT_NEAR(canvas("LocatePointCanvasY"), 300, kPixel);
    EXPECT_NEAR(canvas("LocateForwardCanvasX"), 12.5, kPixel);
    EXPECT_NEAR(canvas("LocateForwardCanvasY"), 225, kPixel);
    EXPECT_NEAR(map->LocatePointX(), 8, kPixel);
    EXPECT_NEAR(map->LocatePointY(), 295.5, kPixel);
    EXPECT_NEAR(map->LocateLabelX(), 24.5, kPixel);
    EXPECT_NEAR(map->LocateLabelY(), 276, kPixel);
    EXPECT_EQ(map->LocateVectorStart(), QPointF(12.5, 300));
    EXPECT_EQ(map->LocateVectorEnd(), QPointF(12.5, 225));
    EXPECT_EQ(map->LocateArrowPoints(), (QList<QPointF>{{12.5, 225}, {18.5, 239}, {6.5, 239}}));
}

TEST_F(PlayerMapViewModelTest, LocatePointWithoutDirectionPointsEightyPixelsRight)
{
    LoadedMapData file = RectangleMap(10, 8);
    file.LocatePoint = MapPoint2{0, 0};
    loader.Add(QStringLiteral("/venue.map"), file);
    Create();
    Load(QStringLiteral("/venue.map"));
    EXPECT_DOUBLE_EQ(map->LocateVectorX2(), 92.5);
    EXPECT_DOUBLE_EQ(map->LocateVectorY2(), 300);
}

// The map view binds the marker's visibility and place to these properties:
// each map that is loaded must tell it, so a marker neither stays behind from
// the previous map nor keeps the previous map's place.
TEST_F(PlayerMapViewModelTest, EachLoadedMapShowsOrHidesItsLocatePointAndTellsTheView)
{
    LoadedMapData withPoint = RectangleMap(10, 8);
    withPoint.LocatePoint = MapPoint2{0, 0};
    withPoint.LocateForward = MapPoint2{0, 1};
    loader.Add(QStringLiteral("/with-point.obj"), withPoint);
    LoadedMapData movedPoint = RectangleMap(10, 8);
    movedPoint.LocatePoint = MapPoint2{5, 4};
    loader.Add(QStringLiteral("/moved-point.obj"), movedPoint);
    loader.Add(QStringLiteral("/without-point.obj"), RectangleMap(10, 8));
    Create();
    SignalCounter shown(map.get(), &PlayerMapViewModel::HasLocatePointChanged);
    SignalCounter placed(map.get(), &PlayerMapViewModel::LocateVectorStartChanged);
    SignalCounter arrow(map.get(), &PlayerMapViewModel::LocateArrowPointsChanged);

    Load(QStringLiteral("/with-point.obj"));
    EXPECT_TRUE(map->HasLocatePoint());
    EXPECT_GE(shown.count(), 1);
    EXPECT_GE(placed.count(), 1);
    EXPECT_GE(arrow.count(), 1);
    const QPointF firstPlace = map->LocateVectorStart();

    const int placedBefore = placed.count();
    Load(QStringLiteral("/moved-point.obj"));
    EXPECT_TRUE(map->HasLocatePoint());
    EXPECT_GT(placed.count(), placedBefore);
    EXPECT_NE(map->LocateVectorStart(), firstPlace);

    const int shownBefore = shown.count();
    Load(QStringLiteral("/without-point.obj"));
    EXPECT_FALSE(map->HasLocatePoint());
    EXPECT_GT(shown.count(), shownBefore);
}

TEST_F(PlayerMapViewModelTest, ExperienceAreaTurnsCounterClockwiseAboutTheOrigin)
{
    settings.setting->GameLength = 4;
    settings.setting->GameWidth = 2;
    settings.setting->OriginX = 1;
    settings.setting->OriginY = 2;
    settings.setting->OriginRotation = 90;
    Create();
    // Fallback scale min(400 / 8, 300 / 4) = 50; the world origin at (200, 150).
    // Local (-2, -1) turns to world (2, 0), (2, -1) to (2, 4), (2, 1) to (0, 4), (-2, 1) to (0, 0).
    const QList<QPointF> area = map->ExperienceAreaPoints();
    const QList<QPointF> expected{{300, 150}, {300, -50}, {200, -50}, {200, 150}};
    ASSERT_EQ(area.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(area[i].x(), expected[i].x(), 1e-9) << i;
        EXPECT_NEAR(area[i].y(), expected[i].y(), 1e-9) << i;
    }
    EXPECT_EQ(map->SizeLabelText(), QStringLiteral("4m x 2m"));
}

TEST_F(PlayerMapViewModelTest, MapThatCannotBeLoadedFallsBack)
{
    loader.Add(QStringLiteral("/venue/hall.map"), RectangleMap(10, 8));
    Create();
    Load(QStringLiteral("/venue/hall.map"));
    ASSERT_TRUE(map->HasMapBoundary());
    ASSERT_EQ(map->Obstacles()->Count(), 0);
    Load(QStringLiteral("/venue/missing.map"));
    EXPECT_FALSE(map->HasMapBoundary());
    EXPECT_EQ(map->MapStatus(), QStringLiteral("未加载地图"));
    EXPECT_TRUE(map->BoundaryPoints().isEmpty());
    EXPECT_EQ(map->BoundarySegmentLabels()->Count(), 0);
    EXPECT_FALSE(map->HasLocatePoint());
    EXPECT_EQ(map->ExperienceAreaPoints().constFirst(), QPointF(125, 225));
}

TEST_F(PlayerMapViewModelTest, NewerLoadSupersedesOneInFlight)
{
    loader.Add(QStringLiteral("/a.map"), RectangleMap(10, 8));
    loader.Add(QStringLiteral("/b.map"), RectangleMap(20, 8));
    Create();
    SignalCounter finished(map.get(), &PlayerMapViewModel::MapLoadFinished);
    map->LoadMap(QStringLiteral("/a.map"));
    map->LoadMap(QStringLiteral("/b.map"));
    ASSERT_TRUE(WaitUntil([&] { return finished.count() == 1; }));
    Settle(50);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(map->MapStatus(), QStringLiteral("地图: b.map"));
}

TEST_F(PlayerMapViewModelTest, ObstaclesOfThreePointsOrMoreAreDrawn)
{
    LoadedMapData venue = RectangleMap(10, 8);
    venue.Obstacles = {{{1, 1}, {2, 1}}, {{1, 1}, {2, 1}, {2, 2}}};
    loader.Add(QStringLiteral("/venue.map"), venue);
    Create();
    Load(QStringLiteral("/venue.map"));
    ASSERT_EQ(map->Obstacles()->Count(), 1);
    EXPECT_EQ(qobject_cast<MapPolygonViewModel*>(map->Obstacles()->At(0))->Points(),
              (QList<QPointF>{{50, 262.5}, {87.5, 262.5}, {87.5, 225}}));
}

TEST_F(PlayerMapViewModelTest, SmallSizeChangeRecomputesNothing)
{
    loader.Add(QStringLiteral("/venue.map"), RectangleMap(10, 8));
    Create();
    Load(QStringLiteral("/venue.map"));
    SignalCounter boundary(map.get(), &PlayerMapViewModel::BoundaryPointsChanged);
    SignalCounter width(map.get(), &PlayerMapViewModel::MapWidthChanged);
    SignalCounter labelsRemoved(map->BoundarySegmentLabels(), &QAbstractItemModel::rowsRemoved);
    map->SetMapSize(400.09, 299.91);
    EXPECT_EQ(boundary.count(), 0);
    EXPECT_EQ(width.count(), 0);
    EXPECT_EQ(labelsRemoved.count(), 0);
    EXPECT_DOUBLE_EQ(map->MapWidth(), 400);

    map->SetMapSize(800, 600);
    EXPECT_EQ(width.count(), 1);
    EXPECT_EQ(map->BoundaryPoints().constFirst(), QPointF(25, 600));
}

TEST_F(PlayerMapViewModelTest, CanvasOfNoSizeKeepsTheShapes)
{
    loader.Add(QStringLiteral("/venue.map"), RectangleMap(10, 8));
    Create();
    Load(QStringLiteral("/venue.map"));
    const QList<QPointF> before = map->BoundaryPoints();
    map->SetMapSize(0, 300);
    EXPECT_EQ(map->BoundaryPoints(), before);
}

TEST_F(PlayerMapViewModelTest, ResizeMovesThePlayers)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"p1", "Alice", std::pair{2.0f, 1.0f}}}}));
    map->SetMapSize(800, 600);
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

struct SizeTextCase
{
    float length;
    float width;
    const char* text;
};

class SizeLabelTextTest : public PlayerMapViewModelTest, public ::testing::WithParamInterface<SizeTextCase>
{
};

TEST_P(SizeLabelTextTest, FormatsBothSizes)
{
    settings.setting->GameLength = GetParam().length;
    settings.setting->GameWidth = GetParam().width;
    Create();
    EXPECT_EQ(map->SizeLabelText(), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeLabelTextTest,
                         ::testing::Values(SizeTextCase{10, 10, "10m x 10m"},
                                           SizeTextCase{7.25f, 3.5f, "7.3m x 3.5m"},
                                           SizeTextCase{12.04f, 0.96f, "12m x 1m"}));

TEST_F(PlayerMapViewModelTest, GameSizeNotifiesOnlyOnChange)
{
    Create();
    SignalCounter length(map.get(), &PlayerMapViewModel::GameLengthChanged);
    SignalCounter text(map.get(), &PlayerMapViewModel::SizeLabelTextChanged);
    map->SetGameLength(12);
    EXPECT_EQ(length.count(), 1);
    EXPECT_EQ(text.count(), 1);
    map->SetGameLength(12);
    EXPECT_EQ(length.count(), 1);
    EXPECT_EQ(text.count(), 1);
}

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
    map->PanBy(-1500, 0);
    EXPECT_TRUE(Dot(1)->IsOnScreen());
    EXPECT_FALSE(Dot(1)->PointerShown());
    EXPECT_FALSE(Dot(0)->IsOnScreen());
    EXPECT_EQ(map->OffScreenCount(), 1);
    EXPECT_EQ(offScreen.count(), 0);
    map->PanBy(1500, 0);
    map->ZoomBy(200, 150, 1 / 1.12);
    EXPECT_EQ(map->OffScreenCount(), 1);
}

TEST_F(PlayerMapViewModelTest, ZoomingAboutAPointKeepsItAndMovesWhoIsInView)
{
    Create();
    map->UpdatePlayersCore(Snapshot({{{"p1", "A", std::pair{10.0f, 0.0f}}}}));
    ASSERT_EQ(map->OffScreenCount(), 0);
    SignalCounter viewport(map.get(), &PlayerMapViewModel::ViewportChanged);
    map->ZoomBy(100, 50, 1.12);
    EXPECT_NEAR(map->Zoom(), 1.12, 1e-12);
    EXPECT_NEAR(map->PanX(), -12, 1e-9);
    EXPECT_NEAR(map->PanY(), -6, 1e-9);
    EXPECT_EQ(viewport.count(), 1);
    // Zoomed in about the left edge, the player 10 m right of the centre leaves the view.
    for (int i = 0; i < 12; ++i) {
        map->ZoomBy(0, 150, 1.12);
    }
    EXPECT_DOUBLE_EQ(map->Zoom(), 4);
    EXPECT_EQ(map->OffScreenCount(), 1);
    const int steps = viewport.count();
    map->ZoomBy(0, 150, 1.12);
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
                        [](PlayerMapViewModel& map) { map.PanBy(-1500, 0); },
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

// The load's result comes back by a queued call after the view model went:
// it is dropped, and nothing of the view model is touched.
TEST_F(PlayerMapViewModelTest, AResultArrivingAfterTheViewModelWentIsDropped)
{
    loader.Add(QStringLiteral("/big.obj"), RectangleMap(10, 8));
    Create();
    ASSERT_TRUE(WaitUntil([&] { return !map->MapLoading(); }));
    loader.Hold();
    map->LoadMap(QStringLiteral("/big.obj"));
    ASSERT_TRUE(WaitUntil([&] { return loader.IsHolding(); }));
    loader.Release();
    map.reset(); // waits for the load in flight, whose result is then on its way
    Settle();
    EXPECT_TRUE(loader.Paths().contains(QStringLiteral("/big.obj")));
}

TEST_F(PlayerMapViewModelTest, LoadingLastsUntilTheNewestResultIsApplied)
{
    loader.Add(QStringLiteral("/a.map"), RectangleMap(10, 8));
    loader.Add(QStringLiteral("/b.map"), RectangleMap(20, 8));
    Create();
    EXPECT_FALSE(map->MapLoading());
    SignalCounter loading(map.get(), &PlayerMapViewModel::MapLoadingChanged);
    loader.Hold();
    map->LoadMap(QStringLiteral("/a.map"));
    map->LoadMap(QStringLiteral("/b.map"));
    EXPECT_TRUE(map->MapLoading());
    EXPECT_EQ(loading.count(), 1);
    ASSERT_TRUE(WaitUntil([&] { return loader.IsHolding(); }));
    loader.Release();
    ASSERT_TRUE(WaitUntil([&] { return !map->MapLoading(); }));
    EXPECT_EQ(map->MapStatus(), QStringLiteral("地图: b.map"));
    EXPECT_EQ(loading.count(), 2);
}

TEST_F(PlayerMapViewModelTest, TheDrawingIsMadeOncePerMapAndOnlyPlacedByAResize)
{
    LoadedMapData venue = RectangleMap(10, 8);
    venue.Obstacles = {{{1, 1}, {2, 1}, {2, 2}}};
    loader.Add(QStringLiteral("/venue.map"), venue);
    Create();
    Load(QStringLiteral("/venue.map"));
    const std::shared_ptr<const MapDrawing> drawing = map->Drawing();
    EXPECT_EQ(drawing->Boundary, (QList<QPointF>{{0, 0}, {10, 0}, {10, 8}, {0, 8}, {0, 0}}));
    EXPECT_EQ(drawing->Obstacles.size(), 1);
    EXPECT_DOUBLE_EQ(map->DrawingScale(), 37.5);
    EXPECT_NEAR(map->DrawingOriginX(), 12.5, 1e-9);
    EXPECT_NEAR(map->DrawingOriginY(), 300, 1e-9);

    SignalCounter drawingChanged(map.get(), &PlayerMapViewModel::VenueDrawingChanged);
    SignalCounter placed(map.get(), &PlayerMapViewModel::DrawingTransformChanged);
    SignalCounter obstacleRows(map->Obstacles(), &QAbstractItemModel::rowsInserted);
    const QObject* obstacle = map->Obstacles()->At(0);
    map->SetMapSize(800, 600);
    EXPECT_EQ(map->Drawing(), drawing);
    EXPECT_EQ(drawingChanged.count(), 0);
    EXPECT_EQ(placed.count(), 1);
    EXPECT_DOUBLE_EQ(map->DrawingScale(), 75);
    // The obstacle's canvas outline is moved in place, not made again.
    EXPECT_EQ(obstacleRows.count(), 0);
    EXPECT_EQ(map->Obstacles()->At(0), obstacle);
    EXPECT_EQ(qobject_cast<MapPolygonViewModel*>(map->Obstacles()->At(0))->Points().constFirst(),
              QPointF(100, 525));
}

TEST_F(PlayerMapViewModelTest, DrawnSideLabelsAreThinnedAndKeptAcrossResizes)
{
    // 1,000 sides of about 5 m around a star 200 m across.
    LoadedMapData star;
    for (int i = 0; i < 1000; ++i) {
        const double r = i % 2 ? 95 : 100;
        const double t = 2 * std::numbers::pi * i / 1000;
        star.Boundary.append({static_cast<float>(r * std::cos(t)), static_cast<float>(r * std::sin(t))});
    }
    loader.Add(QStringLiteral("/star.map"), star);
    Create();
    Load(QStringLiteral("/star.map"));
    EXPECT_EQ(map->BoundarySegmentLabels()->Count(), 1000);
    ViewModelListModel* shown = map->ShownSideLabels();
    ASSERT_EQ(shown->Count(), PlayerMapViewModel::kMaxShownSideLabels);
    const auto shownLabels = [&] {
        QList<QPointF> places;
        for (QObject* item : shown->Items()) {
            const auto* label = qobject_cast<MapSegmentLabelViewModel*>(item);
            if (!label->Text().isEmpty()) {
                places.append(QPointF(label->X(), label->Y()));
            }
        }
        return places;
    };
    const QList<QPointF> small = shownLabels();
    EXPECT_GT(small.size(), 4);
    EXPECT_LT(small.size(), shown->Count());
    for (qsizetype i = 0; i < small.size(); ++i) {
        for (qsizetype j = i + 1; j < small.size(); ++j) {
            EXPECT_FALSE(std::abs(small[i].x() - small[j].x()) < 54 &&
                         std::abs(small[i].y() - small[j].y()) < 20);
        }
    }
    SignalCounter inserted(shown, &QAbstractItemModel::rowsInserted);
    SignalCounter removed(shown, &QAbstractItemModel::rowsRemoved);
    const QObject* first = shown->At(0);
    map->SetMapSize(1600, 1200);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(shown->At(0), first);
    // A larger canvas has room for more.
    EXPECT_GT(shownLabels().size(), small.size());
}

} // namespace
