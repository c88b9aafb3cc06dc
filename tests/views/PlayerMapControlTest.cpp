/*
 * Drives the player map control through a QML harness in a software-rendered window and checks
 * what it draws, how it zooms and pans, and what it reports back to a live view model. The fixture
 * writes a 10 by 8 hall map to a temporary folder and loads it through the real map loader. It
 * creates the harness only after the boundary has loaded, so every test starts with a fitted
 * projection and a settled window. Helpers turn points inside the MapBorder item into scene
 * positions, both for synthetic mouse and wheel events and for reading grabbed pixels.
 * ExpectedDotCentre recomputes the projection, so tests can look for team colours where dots
 * should be. Snapshots of the item set show that players, resizes, zooms and pans make or remove
 * no item, and a final test without the fixture uses a fake loader to time the loading hint.
 */
#include "app/App.h"
#include "services/MapLoaderService.h"
#include "support/EventLoopWait.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeSettingsService.h"
#include "viewmodels/MainViewModel.h"
#include "viewmodels/PlayerMapViewModel.h"
#include "views/PlayerMarkers.h"
#include "views/VenuePicture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// The map tab over a real live map view model and a real map file, with a
// right-button catcher underneath to see which presses the map leaves alone.
const QByteArray kHarness = R"(
import QtQuick
import Quvan
import Quvan.ViewModels
Item {
    id: harness
    width: 900
    height: 620
    required property PlayerMapViewModel viewModel
    property alias control: map
    property alias rightPresses: under.presses
    MouseArea {
        id: under
        property int presses: 0
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: presses++
    }
    PlayerMapControl {
        id: map
        anchors.fill: parent
        viewModel: harness.viewModel
    }
}
)";

// A 10 m x 8 m hall without obstacles; its locate point is a corner.
const QByteArray kHallMap = R"({
  "ArcadePoly": [ { "x": 0, "y": 0 }, { "x": 10, "y": 0 }, { "x": 10, "y": 8 }, { "x": 0, "y": 8 } ]
})";

// Builds a snapshot of one team holding one player marked as positioned at (x, z). Tests that need
// several players or teams build their snapshots by hand.
ContentSnapshot OnePlayerAt(float x, float z, const char* id = "p1", const char* nick = "Alice",
                            const char* teamId = "team-1")
{
    PlayerSnapshot player;
    player.Id = QString::fromLatin1(id);
    player.PlayerNick = QString::fromUtf8(nick);
    player.HasPosition = true;
    player.X = x;
    player.Z = z;
    TeamSnapshot team;
    team.Id = QString::fromUtf8(teamId);
    team.Players.append(player);
    ContentSnapshot content;
    content.Teams.append(team);
    return content;
}

// Compares only red, green and blue, each within the tolerance, and ignores alpha. The negative
// checks pass a wider tolerance, so even a pixel roughly near the colour counts as present there,
// which keeps those checks strict.
bool Near(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class PlayerMapControlTest : public ::testing::Test
{
protected:
    // Both settings are process-wide and must be in place before the engine loads any control. The
    // software renderer makes grabWindow produce pixels on the CPU, so colours can be read back.
    static void SetUpTestSuite()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    // Order matters: the map file is written and the settings point at it before the loader and
    // view model exist. The harness is created only once the boundary is loaded, so the control's
    // first layout already sees a fitted projection.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        mapPath = folder.filePath(QStringLiteral("hall.map"));
        QFile file(mapPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kHallMap);
        file.close();
        settings.setting->MapFilePath = mapPath;
        loader = std::make_unique<MapLoaderService>(log, folder.path());
        map = std::make_unique<PlayerMapViewModel>(settings, *loader);
        // Loading finishes later than the constructor, so the fixture polls until the venue has a
        // boundary. Without this wait, the projection checks would run against an empty venue.
        ASSERT_TRUE(WaitUntil([&] { return map->Venue()->HasMapBoundary(); }));
        PrepareQmlEngine(engine);
        QQmlComponent component(&engine);
        // viewModel is a required property, so it is passed through createWithInitialProperties. A
        // required property left unset makes creation fail. The URL only names the inline source.
        component.setData(kHarness, QUrl(QStringLiteral("qrc:/tests/PlayerMapHarness.qml")));
        harness.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(map.get())}})));
        ASSERT_NE(harness, nullptr) << component.errorString().toStdString();
        control = harness->property("control").value<QQuickItem*>();
        ASSERT_NE(control, nullptr);
        // Every pixel and event helper works in MapBorder's coordinates, so the test stops here if
        // that item is missing.
        mapBorder = control->findChild<QQuickItem*>(QStringLiteral("MapBorder"));
        ASSERT_NE(mapBorder, nullptr);
        window.setColor(QColor(0x11, 0x1C, 0x3E));
        window.resize(900, 620);
        // setParentItem only sets the visual parent. QObject ownership stays with the unique_ptr,
        // which is why TearDown deletes the item tree.
        harness->setParentItem(window.contentItem());
        window.show();
        Settle();
    }

    // Deletes the item tree while the window, engine and view model its bindings refer to are
    // still alive.
    void TearDown() override { harness.reset(); }

    // Where a world point's dot centre lies inside "MapBorder" at zoom 1:
    // the projection fits the hall into the area, and the dot's centre is
    // 5 pixels left of and 9 above the projected point.
    QPointF ExpectedDotCentre(double x, double z) const
    {
        const double w = mapBorder->width();
        const double h = mapBorder->height();
        // scale fits the 10 by 8 hall into the area, and the offsets centre it, 5 and 4 being half
        // the hall's sides. For an 800 by 560 area: scale is min(80, 70) = 70, offsetX = 800/70/2
        // − 5 ≈ 0.714 and offsetZ = 0. World (2, 3) then lands at x = 2.714 × 70 − 5 ≈ 185 and y =
        // 560 − 210 − 9 = 341.
        const double scale = std::min(w / 10.0, h / 8.0);
        const double offsetX = (w / scale) * 0.5 - 5.0;
        const double offsetZ = (h / scale) * 0.5 - 4.0;
        // Screen y grows downwards while world z grows upwards, so z is flipped against the area's
        // height.
        return {(x + offsetX) * scale - 5.0, h - scale * (z + offsetZ) - 9.0};
    }

    QColor PixelAt(const QImage& image, QPointF inMapBorder) const
    {
        const QPointF scene = mapBorder->mapToScene(inMapBorder);
        // Pixel i covers [i, i+1), so rounding x − 0.5 picks the pixel that contains the point:
        // 10.3 and 10.7 both give pixel 10.
        return image.pixelColor(qRound(scene.x() - 0.5), qRound(scene.y() - 0.5));
    }

    // The pointer comes to rest at a point, as the operator's hand would bring it.
    void Hover(QPointF inMapBorder)
    {
        // The first move makes the second a real change of position, even if the pointer already
        // stood on the target.
        Mouse(QEvent::MouseMove, inMapBorder + QPointF(1, 1), Qt::NoButton);
        Mouse(QEvent::MouseMove, inMapBorder, Qt::NoButton);
        Settle();
    }

    void Wheel(QPointF inMapBorder, int deltaY)
    {
        const QPointF scene = mapBorder->mapToScene(inMapBorder);
        // An angle delta of 120 is one notch of a standard wheel, and the pixel delta stays zero.
        // The event is sent to the window, so delivery finds the item under the point as it would
        // for a real wheel.
        QWheelEvent event(scene, scene, QPoint(), QPoint(0, deltaY), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &event);
    }

    void Mouse(QEvent::Type type, QPointF inMapBorder, Qt::MouseButton button)
    {
        const QPointF scene = mapBorder->mapToScene(inMapBorder);
        // Press and move report the button as held, and a release holds nothing. A move event
        // names no button of its own, only the held ones.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, scene, scene, scene, type == QEvent::MouseMove ? Qt::NoButton : button, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }

    // Zoom and pan are read from the control's own properties, so the tests see what QML holds.
    double Zoom() const { return control->property("zoom").toDouble(); }
    QPointF Pan() const
    {
        return {control->property("panX").toDouble(), control->property("panY").toDouble()};
    }

    PlayerMarkers* Markers() const
    {
        return control->findChild<PlayerMarkers*>(QStringLiteral("playerMarkers"));
    }

    // The colour a team's dots are drawn in.
    QColor TeamColour(const QString& teamId) const
    {
        // QList::value gives an invalid QColor when colourOf returns an index outside the palette,
        // so callers can assert validity before comparing pixels.
        const QList<QColor> palette = Markers()->teamColors();
        return palette.value(Markers()->colourOf(teamId));
    }

    static void Settle()
    {
        // One processEvents pass can leave behind events that its handlers posted. Five passes
        // give chains of queued work, such as a size update queued on becoming visible, time to
        // finish.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // Settles and draws a frame: the players are placed before each frame.
    void Drawn()
    {
        Settle();
        // The grabbed image is dropped; the render pass is what makes the markers place players.
        // The second Settle lets whatever that pass queued run.
        window.grabWindow();
        Settle();
    }

    QQuickItem* Named(const char* name) const
    {
        return control->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    // Waits until the venue's picture for the current size and zoom is shown.
    bool WaitForVenuePicture() const
    {
        // Returns false at once if the picture item is missing. Each poll settles the loop first,
        // so queued painting work advances between checks.
        QQuickItem* picture = Named("venuePicture");
        return picture && WaitUntil([&] {
                   Settle();
                   // A picture counts as ready once at least one has been made and none is being
                   // painted.
                   return picture->property("pictures").toInt() > 0 &&
                          !picture->property("painting").toBool();
               });
    }

    QSet<QQuickItem*> AllItems() const
    {
        // Walks visual children through childItems, not QObject children, and includes the control
        // itself. Comparing two such sets shows whether any item was made or destroyed in between.
        QSet<QQuickItem*> items;
        QList<QQuickItem*> pending{control};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeLast();
            items.insert(item);
            pending.append(item->childItems());
        }
        return items;
    }

    // Declared first, so it is destroyed last: the map file stays on disk while the loader and
    // view model exist.
    QTemporaryDir folder;
    QString mapPath;
    // Records log lines, so UnreadableMapShowsTheFallback can count the load error.
    RecordingLogService log;
    FakeSettingsService settings;
    // Created in SetUp, because the loader needs the folder and the view model needs the written
    // map path in the settings.
    std::unique_ptr<MapLoaderService> loader;
    std::unique_ptr<PlayerMapViewModel> map;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> harness;
    // Neither pointer owns its item; both point into the harness tree and go with it.
    QQuickItem* control = nullptr;
    QQuickItem* mapBorder = nullptr;
};

TEST_F(PlayerMapControlTest, ReportsTheMapAreaSizeToTheViewModel)
{
    // The view model must get MapBorder's size, not the harness's. A zero width would let the
    // equalities pass trivially, hence this first check.
    EXPECT_GT(mapBorder->width(), 0);
    EXPECT_DOUBLE_EQ(map->Venue()->CanvasSize().width(), mapBorder->width());
    EXPECT_DOUBLE_EQ(map->Venue()->CanvasSize().height(), mapBorder->height());
}

TEST_F(PlayerMapControlTest, DotIsDrawnWhereTheProjectionPutsIt)
{
    map->UpdatePlayersCore(OnePlayerAt(2, 3));
    Settle();
    // The colour is read from the markers' palette rather than written in, so the test follows
    // whatever colour the team is given.
    const QColor kDotRed = TeamColour(QStringLiteral("team-1"));
    ASSERT_TRUE(kDotRed.isValid());
    const QPointF centre = ExpectedDotCentre(2, 3);
    QImage image = window.grabWindow();
    EXPECT_TRUE(Near(PixelAt(image, centre), kDotRed)) << PixelAt(image, centre).name().toStdString();
    // Beyond the halo there is no red: the check above could fail.
    EXPECT_FALSE(Near(PixelAt(image, centre + QPointF(20, 0)), kDotRed, 40));

    // One wheel step up about a known pointer: the content point c is now
    // drawn at c * 1.12 + (p - p * 1.12).
    const QPointF pointer(100, 50);
    // One notch upwards gives one zoom step of 1.12 about the pointer.
    Wheel(pointer, 120);
    Settle();
    ASSERT_DOUBLE_EQ(Zoom(), 1.12);
    // With p = (100, 50), the shift p − 1.12p is (−12, −6), the same pan
    // WheelKeepsThePointUnderThePointer expects.
    const QPointF zoomed = centre * 1.12 + (pointer - pointer * 1.12);
    image = window.grabWindow();
    EXPECT_TRUE(Near(PixelAt(image, zoomed), kDotRed)) << PixelAt(image, zoomed).name().toStdString();
    // The dot must also have left its old place, which rules out a zoom that was never redrawn.
    EXPECT_FALSE(Near(PixelAt(image, centre), kDotRed, 40));

    // When QUVAN_SHOT_DIR is set, the zoomed frame is saved for a person to look at. The test
    // result is the same without it.
    if (const QByteArray dir = qgetenv("QUVAN_SHOT_DIR"); !dir.isEmpty()) {
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/player-map-zoomed.png"));
    }
}

TEST_F(PlayerMapControlTest, ShowsCountStatusAndTheEmptyHint)
{
    auto* count = control->findChild<QQuickItem*>(QStringLiteral("playerCountText"));
    auto* status = control->findChild<QQuickItem*>(QStringLiteral("mapStatusText"));
    auto* empty = control->findChild<QQuickItem*>(QStringLiteral("noPlayersText"));
    ASSERT_TRUE(count && status && empty);
    // The status names the file loaded in SetUp, and with no players the empty hint shows.
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("玩家 0"));
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("地图: hall.map"));
    EXPECT_TRUE(empty->isVisible());
    map->UpdatePlayersCore(OnePlayerAt(1, 1));
    Settle();
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("玩家 1"));
    EXPECT_FALSE(empty->isVisible());
}

// Players make no item: a snapshot of many moves dots the one item draws.
TEST_F(PlayerMapControlTest, SnapshotsMoveDotsWithoutMakingAnItem)
{
    // A first player and frame make whatever items the markers need, so the later comparison only
    // catches items made per player.
    map->UpdatePlayersCore(OnePlayerAt(1, 1));
    Drawn();
    const QSet<QQuickItem*> before = AllItems();
    ContentSnapshot crowd;
    // 25 teams of 4: x steps by 0.4 m from 0 to 9.6 and z takes 0, 2, 4 and 6, all inside the 10
    // by 8 hall.
    for (int t = 0; t < 25; ++t) {
        TeamSnapshot team;
        team.Id = QStringLiteral("team-%1").arg(t);
        for (int i = 0; i < 4; ++i) {
            PlayerSnapshot player;
            player.Id = QStringLiteral("p%1-%2").arg(t).arg(i);
            player.PlayerNick = player.Id;
            player.HasPosition = true;
            player.X = static_cast<float>(t) * 0.4f;
            player.Z = static_cast<float>(i * 2);
            team.Players.append(player);
        }
        crowd.Teams.append(team);
    }
    map->UpdatePlayersCore(crowd);
    Drawn();
    // The hundred new players share the items that existed for one.
    EXPECT_EQ(AllItems(), before);
    EXPECT_EQ(Markers()->placedCount(), 101);
    const QImage image = window.grabWindow();
    // Each team's dot in its own colour, where the projection puts it.
    for (const int t : {3, 7, 12}) {
        // Each checked dot belongs to the team's player with i = 1, so z = 2; team 3 lies at x =
        // 1.2, team 7 at 2.8 and team 12 at 4.8. The float product matches the value stored in the
        // snapshot.
        const QPointF centre = ExpectedDotCentre(static_cast<float>(t) * 0.4f, 2);
        const QColor expected = TeamColour(QStringLiteral("team-%1").arg(t));
        EXPECT_TRUE(Near(PixelAt(image, centre), expected))
            << t << " " << PixelAt(image, centre).name().toStdString() << " "
            << expected.name().toStdString();
    }
}

// One wheel case: how many events are sent, the angle delta of each, and the zoom expected
// afterwards.
struct WheelCase
{
    int steps;
    int delta;
    double zoom;
};

class WheelZoomTest : public PlayerMapControlTest, public ::testing::WithParamInterface<WheelCase>
{
};

// Every event goes to the same pointer. The tolerance covers the inexactness of repeated
// multiplication by 1.12.
TEST_P(WheelZoomTest, StepsAreClampedToHalfAndFour)
{
    for (int i = 0; i < GetParam().steps; ++i) {
        Wheel(QPointF(100, 50), GetParam().delta);
    }
    EXPECT_NEAR(Zoom(), GetParam().zoom, 1e-9);
}

// 1.12^12 ≈ 3.896 still fits under 4, while a 13th step would give about 4.364 and is held at 4.
// Downwards, 1.12^−6 ≈ 0.507 fits, while a 7th step would reach about 0.452 and is held at 0.5.
// The 20 and 10 step cases show the limits stay put under further turns.
INSTANTIATE_TEST_SUITE_P(Steps, WheelZoomTest,
                         ::testing::Values(WheelCase{12, 120, std::pow(1.12, 12)}, WheelCase{13, 120, 4.0},
                                           WheelCase{20, 120, 4.0}, WheelCase{6, -120, std::pow(1.12, -6)},
                                           WheelCase{7, -120, 0.5}, WheelCase{10, -120, 0.5},
                                           // A wheel turn without vertical movement zooms out.
                                           WheelCase{1, 0, 1 / 1.12}));

// Zooming about p by 1.12 moves content by p − 1.12p. For p = (100, 50) that is a pan of (−12,
// −6), so the point under the pointer stays where it was.
TEST_F(PlayerMapControlTest, WheelKeepsThePointUnderThePointer)
{
    Wheel(QPointF(100, 50), 120);
    EXPECT_NEAR(Zoom(), 1.12, 1e-12);
    EXPECT_NEAR(Pan().x(), -12, 1e-9);
    EXPECT_NEAR(Pan().y(), -6, 1e-9);
}

TEST_F(PlayerMapControlTest, LeftDragPansAndRightDragIsLeftAlone)
{
    // The pan equals the pointer's travel from press to release, (250 − 200, 190 − 200) = (50,
    // −10). The intermediate move to (230, 220) adds nothing of its own.
    Mouse(QEvent::MouseButtonPress, QPointF(200, 200), Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPointF(230, 220), Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPointF(250, 190), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPointF(250, 190), Qt::LeftButton);
    EXPECT_EQ(Pan(), QPointF(50, -10));
    // A move that claims the left button is held, but follows no press, must not pan.
    Mouse(QEvent::MouseMove, QPointF(300, 300), Qt::LeftButton);
    EXPECT_EQ(Pan(), QPointF(50, -10));

    // The map leaves right presses alone, so the catcher underneath counts exactly one and the pan
    // stays put.
    Mouse(QEvent::MouseButtonPress, QPointF(200, 200), Qt::RightButton);
    Mouse(QEvent::MouseMove, QPointF(260, 260), Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, QPointF(260, 260), Qt::RightButton);
    EXPECT_EQ(Pan(), QPointF(50, -10));
    EXPECT_EQ(harness->property("rightPresses").toInt(), 1);
}

TEST_F(PlayerMapControlTest, ResizeAndReloadKeepZoomAndPan)
{
    // Sets a known zoom and a non-zero pan before the resize and the reload.
    Wheel(QPointF(100, 50), 120);
    Mouse(QEvent::MouseButtonPress, QPointF(200, 200), Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPointF(210, 205), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPointF(210, 205), Qt::LeftButton);
    const QPointF pan = Pan();

    // Resizing the harness resizes the map area, and the view model must be told the new size.
    harness->setSize(QSizeF(1000, 700));
    Settle();
    EXPECT_DOUBLE_EQ(map->Venue()->CanvasSize().width(), mapBorder->width());
    EXPECT_DOUBLE_EQ(map->Venue()->CanvasSize().height(), mapBorder->height());
    bool finished = false;
    // Connected before LoadMap, so a finish signal emitted early is not missed.
    QObject::connect(map->Venue(), &MapVenueViewModel::MapLoadFinished, [&] { finished = true; });
    map->LoadMap();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    // Neither the new area size nor the reloaded map resets the view.
    EXPECT_NEAR(Zoom(), 1.12, 1e-12);
    EXPECT_EQ(Pan(), pan);
}

TEST_F(PlayerMapControlTest, BecomingVisibleQueuesASizeUpdate)
{
    // Hides the control and puts a wrong size into the view model, to see whether becoming visible
    // corrects it.
    control->setVisible(false);
    map->Venue()->SetMapSize(10, 10);
    control->setVisible(true);
    // Straight after becoming visible the stale size is still there, because the update is queued
    // rather than done inside setVisible.
    EXPECT_DOUBLE_EQ(map->Venue()->CanvasSize().width(), 10);
    Settle();
    EXPECT_DOUBLE_EQ(map->Venue()->CanvasSize().width(), mapBorder->width());
}

TEST_F(PlayerMapControlTest, UnreadableMapShowsTheFallback)
{
    // Truncate drops the valid map entirely, so the file holds only text that is not valid JSON.
    QFile file(mapPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    file.close();
    bool finished = false;
    QObject::connect(map->Venue(), &MapVenueViewModel::MapLoadFinished, [&] { finished = true; });
    map->LoadMap();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    Settle();
    auto* status = control->findChild<QQuickItem*>(QStringLiteral("mapStatusText"));
    auto* venue = control->findChild<QQuickItem*>(QStringLiteral("venueLayer"));
    ASSERT_TRUE(status && venue);
    // The status falls back to its no-map text and the venue layer hides.
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("未加载地图"));
    EXPECT_FALSE(venue->isVisible());
    // Exactly one error line, beginning with the prefix and the map's path, is logged for the
    // failed load.
    EXPECT_EQ(log.CountStartingWith(QStringLiteral("[ERROR] Failed to load map: ") + mapPath), 1);
}

TEST_F(PlayerMapControlTest, TheVenueIsDrawnWhereTheProjectionPutsItAndFollowsAResize)
{
    // The venue picture is made after setup, so pixels are read only once it is finished.
    ASSERT_TRUE(WaitForVenuePicture());
    const QColor boundary(0xDC, 0xE6, 0xF1);
    // The hall's left side: world x = 0.
    const auto leftSide = [&] {
        const double w = mapBorder->width();
        const double h = mapBorder->height();
        // Recomputed from the current size on each call, so the same lambda finds the side after
        // the resize. x is the projection of world x = 0 without the dot's shift: in a 700 by 620
        // area the scale is 70, the hall fills the width and the side sits at x = 0.
        const double scale = std::min(w / 10.0, h / 8.0);
        // A quarter of the way down: clear of the side's length label.
        return QPointF((w / scale * 0.5 - 5.0) * scale, h / 4);
    };
    QImage image = window.grabWindow();
    EXPECT_TRUE(Near(PixelAt(image, leftSide()), boundary, 30))
        << PixelAt(image, leftSide()).name().toStdString();
    // Twenty pixels inside the hall the boundary colour must be absent, so the first check cannot
    // pass on a uniform image.
    EXPECT_FALSE(Near(PixelAt(image, leftSide() + QPointF(20, 0)), boundary, 30));

    // Remembers how many pictures exist, so the wait below needs one made for the new size rather
    // than accepting the old one.
    const int pictures = Named("venuePicture")->property("pictures").toInt();
    harness->setSize(QSizeF(700, 620));
    Settle();
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return Named("venuePicture")->property("pictures").toInt() > pictures;
    }));
    // A newer picture existing is not enough; its painting must also have finished before pixels
    // are read.
    ASSERT_TRUE(WaitForVenuePicture());
    image = window.grabWindow();
    EXPECT_TRUE(Near(PixelAt(image, leftSide()), boundary, 30))
        << PixelAt(image, leftSide()).name().toStdString();
}

TEST_F(PlayerMapControlTest, ResizeZoomAndPanMakeNoItemAgain)
{
    // A player and a finished venue picture come first, so every item they need already exists
    // when the set is taken.
    map->UpdatePlayersCore(OnePlayerAt(2, 3));
    ASSERT_TRUE(WaitForVenuePicture());
    const QSet<QQuickItem*> before = AllItems();
    harness->setSize(QSizeF(800, 560));
    Settle();
    // One notch in and one out at different pointers, a drag, then the original size again: each
    // path that changes the projection or the view.
    Wheel(QPointF(100, 50), 120);
    Wheel(QPointF(300, 200), -120);
    Mouse(QEvent::MouseButtonPress, QPointF(200, 200), Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPointF(260, 240), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPointF(260, 240), Qt::LeftButton);
    harness->setSize(QSizeF(900, 620));
    ASSERT_TRUE(WaitForVenuePicture());
    EXPECT_EQ(AllItems(), before);
}

TEST_F(PlayerMapControlTest, APlayerWithoutAPositionIsNamedInTheHeaderNotDrawn)
{
    // HasPosition is true but X is NaN, so the player has no usable position yet still counts in
    // the header.
    map->UpdatePlayersCore(OnePlayerAt(std::numeric_limits<float>::quiet_NaN(), 1, "p1", "Alice"));
    Drawn();
    auto* count = Named("playerCountText");
    auto* unpositioned = Named("unpositionedText");
    ASSERT_TRUE(count && unpositioned);
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("玩家 1"));
    EXPECT_TRUE(unpositioned->isVisible());
    EXPECT_EQ(unpositioned->property("text").toString(), QStringLiteral("无位置 1: Alice"));
    // A player without a usable position is not counted as off screen either.
    EXPECT_EQ(Markers()->offScreenCount(), 0);
    const QColor kDotRed = TeamColour(QStringLiteral("team-1"));
    // Nothing in the team's colour where a marker at the corner would be.
    const QImage image = window.grabWindow();
    for (const QPointF corner : {QPointF(5, 5), QPointF(0, 0), QPointF(53, 47)}) {
        EXPECT_FALSE(Near(PixelAt(image, corner), kDotRed, 40));
    }
    if (const QByteArray dir = qgetenv("QUVAN_SHOT_DIR"); !dir.isEmpty()) {
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/player-map-unpositioned.png"));
    }

    // The same id with a position: the hint goes, and the projected dot centre hit-tests to p1.
    map->UpdatePlayersCore(OnePlayerAt(2, 3, "p1", "Alice"));
    Drawn();
    EXPECT_FALSE(unpositioned->isVisible());
    EXPECT_EQ(Markers()->playerAt(ExpectedDotCentre(2, 3).x(), ExpectedDotCentre(2, 3).y()),
              QStringLiteral("p1"));
}

TEST_F(PlayerMapControlTest, APlayerOutOfViewIsPointedAtFromTheEdge)
{
    // x = 1000 lies far to the right of the 10 m hall.
    map->UpdatePlayersCore(OnePlayerAt(1000, 4));
    Drawn();
    auto* offScreen = Named("offScreenText");
    ASSERT_NE(offScreen, nullptr);
    EXPECT_TRUE(offScreen->isVisible());
    EXPECT_EQ(offScreen->property("text").toString(), QStringLiteral("视野外 1"));
    // The pointer stands on the right edge, inset by its margin, at the height of the player.
    const QPointF dot = ExpectedDotCentre(1000, 4);
    const double edgeX = mapBorder->width() - PlayerMarkerLayout::kEdgeMargin;
    // The pointer lies on the line from the area's centre to the projected dot. slope is that
    // line's gradient, and the pointer sits where the line meets the vertical x = width −
    // kEdgeMargin.
    const double slope = (dot.y() - mapBorder->height() / 2) / (dot.x() - mapBorder->width() / 2);
    const QPointF at(edgeX, mapBorder->height() / 2 + slope * (edgeX - mapBorder->width() / 2));
    // Hit-testing at the pointer finds the player, so the edge pointer answers like a dot.
    EXPECT_EQ(Markers()->playerAt(at.x(), at.y()), QStringLiteral("p1"));
    const QImage image = window.grabWindow();
    EXPECT_TRUE(Near(PixelAt(image, at), TeamColour(QStringLiteral("team-1")), 40))
        << PixelAt(image, at).name().toStdString();
    // The pointer names its player.
    Hover(at);
    Drawn();
    EXPECT_TRUE(Named("playerTip")->isVisible());
    EXPECT_EQ(Named("playerTipName")->property("text").toString(), QStringLiteral("Alice"));

    // Dragged into view, the dot is drawn and the pointer goes.
    map->Viewport()->PanBy(-(dot.x() - mapBorder->width() / 2), 0);
    Drawn();
    EXPECT_EQ(Markers()->offScreenCount(), 0);
    EXPECT_FALSE(offScreen->isVisible());
}

TEST_F(PlayerMapControlTest, CrowdedPlayersShowOneNameWhereTheyWouldCoverEachOther)
{
    PlayerSnapshot a;
    a.Id = QStringLiteral("a");
    a.PlayerNick = QStringLiteral("Alice");
    a.HasPosition = true;
    a.X = 5;
    a.Z = 4;
    // The copy keeps a's position and HasPosition; only the id, the name and a 0.1 m shift in x
    // change, close enough for their names to collide.
    PlayerSnapshot b = a;
    b.Id = QStringLiteral("b");
    b.PlayerNick = QStringLiteral("Bob");
    b.X = 5.1f;
    TeamSnapshot team;
    team.Players = {a, b};
    ContentSnapshot content;
    content.Teams = {team};
    map->UpdatePlayersCore(content);
    Drawn();
    EXPECT_EQ(Markers()->placedCount(), 2);
    EXPECT_EQ(Markers()->offScreenCount(), 0);
    // Both dots are drawn, but only one name label is shown.
    EXPECT_EQ(Markers()->labelCount(), 1);
}

// While the map tab is hidden the map keeps nothing per player beyond their
// latest positions: nothing is placed or drawn, and what was drawn is given back.
TEST_F(PlayerMapControlTest, AHiddenMapKeepsNothingPerPlayer)
{
    // Hidden and drawn once before the crowd arrives, so the item set is taken from the hidden
    // map.
    control->setVisible(false);
    Drawn();
    ContentSnapshot crowd;
    // 250 teams of 4 make 1000 players; x repeats over 0 to 9 and z over 0 to 3.
    for (int t = 0; t < 250; ++t) {
        TeamSnapshot team;
        team.Id = QStringLiteral("team-%1").arg(t);
        for (int i = 0; i < 4; ++i) {
            PlayerSnapshot player;
            player.Id = QStringLiteral("p%1-%2").arg(t).arg(i);
            player.PlayerNick = player.Id;
            player.HasPosition = true;
            player.X = static_cast<float>(t % 10);
            player.Z = static_cast<float>(i);
            team.Players.append(player);
        }
        crowd.Teams.append(team);
    }
    const QSet<QQuickItem*> items = AllItems();
    map->UpdatePlayersCore(crowd);
    Drawn();
    // The view model still holds all 1000 players, while the markers place none and draw no label.
    EXPECT_EQ(map->Players()->PlayerCount(), 1000);
    EXPECT_EQ(Markers()->placedCount(), 0);
    EXPECT_EQ(Markers()->labelCount(), 0);
    EXPECT_EQ(AllItems(), items);

    // Showing the map again places every player from the latest snapshot, without making items.
    control->setVisible(true);
    Drawn();
    EXPECT_EQ(Markers()->placedCount(), 1000);
    EXPECT_GT(Markers()->labelCount(), 0);
    EXPECT_EQ(AllItems(), items);

    // Hiding it once more drops the placements and labels.
    control->setVisible(false);
    Drawn();
    EXPECT_EQ(Markers()->placedCount(), 0);
    EXPECT_EQ(Markers()->labelCount(), 0);
}

// A name from outside is shown as the team list shows it: a right-to-left
// override is written as its escape and reverses nothing.
TEST_F(PlayerMapControlTest, ANameIsShownEscapedNeverReversed)
{
    // The literal is split after the first escape because \x takes every following hex digit and
    // would swallow the E of EVIL.
    map->UpdatePlayersCore(OnePlayerAt(2, 3, "p1",
                                       "abc\xE2\x80\xAE"
                                       "EVIL\xE2\x80\xAC.exe"));
    Drawn();
    const QPointF centre = ExpectedDotCentre(2, 3);
    // Hovering the dot's centre opens the tip for that player.
    Hover(centre);
    Drawn();
    ASSERT_TRUE(Named("playerTip")->isVisible());
    EXPECT_EQ(Named("playerTipName")->property("text").toString(),
              QStringLiteral("abc\\u202EEVIL\\u202C.exe"));
    // The detail line shows the team id and the position with one decimal, matching the placement
    // at (2, 3).
    EXPECT_EQ(Named("playerTipDetail")->property("text").toString(), QStringLiteral("team-1  X 2.0  Z 3.0m"));
    // Away from every player the tip goes.
    Hover(QPointF(5, 5));
    Drawn();
    EXPECT_FALSE(Named("playerTip")->isVisible());
}

// The chosen team's names always show, and its dots carry a ring.
TEST_F(PlayerMapControlTest, TheChosenTeamShowsEveryNameAndStandsOut)
{
    ContentSnapshot content;
    for (const auto& [teamId, ids] :
         {std::pair{"team-1", QStringList{"a"}}, std::pair{"team-2", QStringList{"b", "c"}}}) {
        TeamSnapshot team;
        team.Id = QString::fromLatin1(teamId);
        for (const QString& id : ids) {
            PlayerSnapshot player;
            player.Id = id;
            player.PlayerNick = id;
            player.HasPosition = true;
            // x is 5 plus 0.1 m per letter after a, so a, b and c stand at 5.0, 5.1 and 5.2 on z =
            // 4, close enough to crowd their names.
            player.X = 5 + 0.1f * static_cast<float>(id.at(0).unicode() - 'a');
            player.Z = 4;
            team.Players.append(player);
        }
        content.Teams.append(team);
    }
    map->UpdatePlayersCore(content);
    Drawn();
    // Crowded, and with no team chosen, only one name shows.
    EXPECT_EQ(Markers()->labelCount(), 1);
    // c, in team-2, sits at x = 5.2; the ring is looked for 15 pixels below its centre.
    const QPointF chosenDot = ExpectedDotCentre(5.2, 4);
    QImage image = window.grabWindow();
    const QColor ring(Qt::white);
    EXPECT_FALSE(Near(PixelAt(image, chosenDot + QPointF(0, 15)), ring, 60));

    // Choosing team-2 shows both of its names, hence two labels, and rings its dots.
    map->Players()->SetChosenTeamId(QStringLiteral("team-2"));
    Drawn();
    EXPECT_EQ(Markers()->labelCount(), 2);
    image = window.grabWindow();
    EXPECT_TRUE(Near(PixelAt(image, chosenDot + QPointF(0, 15)), ring, 60))
        << PixelAt(image, chosenDot + QPointF(0, 15)).name().toStdString();
    if (const QByteArray dir = qgetenv("QUVAN_SHOT_DIR"); !dir.isEmpty()) {
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/player-map-chosen.png"));
    }
}

TEST_F(PlayerMapControlTest, ADragMovesTheVenuePictureAndAResizeStretchesItUntilTheNextIsMade)
{
    // Starts from a finished picture, so its count and rect are stable.
    ASSERT_TRUE(WaitForVenuePicture());
    auto* picture = qobject_cast<VenuePicture*>(Named("venuePicture"));
    ASSERT_NE(picture, nullptr);
    const int pictures = picture->pictures();
    Mouse(QEvent::MouseButtonPress, QPointF(200, 200), Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPointF(260, 240), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPointF(260, 240), Qt::LeftButton);
    Settle();
    // A drag neither repaints nor makes a new picture. The existing one is only shifted by the
    // drag, (260 − 200, 240 − 200) = (60, 40).
    EXPECT_FALSE(picture->painting());
    EXPECT_EQ(picture->pictures(), pictures);
    EXPECT_EQ(picture->pan(), QPointF(60, 40));

    // Right after a resize the last picture is placed by the new projection:
    // its canvas scaled by the change of scale about the new origin.
    const QRectF before = picture->ShownRect();
    const double scaleBefore = map->Venue()->Projection().Scale();
    harness->setSize(QSizeF(600, 500));
    Settle();
    ASSERT_NE(map->Venue()->Projection().Scale(), scaleBefore);
    // k is the ratio of new to old scale, so the stretched rect should be the old size times k.
    const double k = map->Venue()->Projection().Scale() / scaleBefore;
    const QRectF stretched = picture->ShownRect();
    // Checked only while the old picture is still shown; if a new one was made during Settle, the
    // stretch can no longer be seen.
    if (picture->pictures() == pictures) {
        EXPECT_NEAR(stretched.width(), before.width() * k, 1e-6);
        EXPECT_NEAR(stretched.height(), before.height() * k, 1e-6);
    }
    ASSERT_TRUE(WaitForVenuePicture());
    EXPECT_GT(picture->pictures(), pictures);
    // The fresh picture is shown unscaled at the origin, covering MapBorder exactly.
    EXPECT_EQ(picture->ShownRect(), QRectF(QPointF(0, 0), mapBorder->size()));
}

} // namespace

// A map whose reading can be held, for the loading hint.
#include "support/FakeMapLoaderService.h"

namespace {

// Runs without the fixture, so it sets the style and renderer itself. It builds the control
// straight from its QML file, with a fake loader that can hold a load pending.
TEST(PlayerMapLoadingHintTest, ShowsWhileASlowMapLoadsAndNotForAQuickOne)
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    FakeSettingsService settings;
    FakeMapLoaderService loader;
    LoadedMapData hall;
    // The fake answers the path /hall.map with a 10 by 8 boundary.
    hall.Boundary = {{0, 0}, {10, 0}, {10, 8}, {0, 8}};
    loader.Add(QStringLiteral("/hall.map"), hall);
    PlayerMapViewModel map(settings, loader);
    // Waits until no load is running, so the timed loads below start from an idle view model.
    ASSERT_TRUE(WaitUntil([&] { return !map.Venue()->MapLoading(); }));
    QQmlEngine engine;
    PrepareQmlEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Quvan/controls/PlayerMapControl.qml")));
    std::unique_ptr<QQuickItem> control(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(&map)}})));
    ASSERT_NE(control, nullptr) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(900, 620);
    // The control has no harness to anchor it, so it is sized by hand to the window.
    control->setSize(QSizeF(900, 620));
    control->setParentItem(window.contentItem());
    window.show();
    auto* hint = control->findChild<QQuickItem*>(QStringLiteral("mapLoadingHint"));
    ASSERT_NE(hint, nullptr);

    // A load done within the moment never shows it (the fake answers at
    // once; the check holds whenever the load was that quick).
    bool shown = false;
    // Latches: shown stays true once the hint has been visible at any moment.
    QObject::connect(hint, &QQuickItem::visibleChanged, [&] { shown = shown || hint->isVisible(); });
    QElapsedTimer quick;
    quick.start();
    map.LoadMap(QStringLiteral("/hall.map"));
    ASSERT_TRUE(WaitUntil([&] { return !map.Venue()->MapLoading(); }));
    // elapsed is in milliseconds. The no-hint expectation is checked only when the load finished
    // under 300 ms, so a slow machine skips it instead of failing.
    const bool withinTheMoment = quick.elapsed() < 300;
    Settle(400);
    if (withinTheMoment) {
        EXPECT_FALSE(shown);
    }

    // A slow one shows it after a moment, until it is done.
    loader.Hold();
    map.LoadMap(QStringLiteral("/hall.map"));
    // The hint is delayed, so it is not visible straight after the load starts.
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return hint->isVisible(); }));
    // The load is still held when the hint appears, so the hint showed during the load, not after
    // it.
    EXPECT_TRUE(loader.IsHolding());
    loader.Release();
    // Releasing finishes the load, and the hint hides again.
    EXPECT_TRUE(WaitUntil([&] { return !hint->isVisible(); }));
    EXPECT_FALSE(map.Venue()->MapLoading());
}

} // namespace
