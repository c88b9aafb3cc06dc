/*
 * Loads the real main window with a team list and team detail model, while the other panels use
 * fakes from PanelSet. Feed builds a snapshot with team-1, which matches a recorded launch, and
 * team-2, which has none. It passes the snapshot through MainViewModel::RefreshTeams. Tests find
 * items by objectName, press them with synthetic mouse events, and check colours, visibility,
 * texts and the commands sent to the fake bridge.
 */
#include "app/App.h"
#include "services/LaunchParameterRecordService.h"
#include "support/EventLoopWait.h"
#include "support/PanelSet.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeHmdDeviceService.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/FixedIdSource.h"
#include "viewmodels/FakeBridgeServerService.h"
#include "viewmodels/MainViewModel.h"
#include "viewmodels/QtPrinters.h"
#include "viewmodels/TeamDetailViewModel.h"
#include "viewmodels/TeamListViewModel.h"
#include "viewmodels/TeamSnapshotBuilder.h"

#include <QColor>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The team column of the real main window over the real team view models:
// a team started from this console and a foreign one.
class TeamPanelsViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void SetUp() override
    {
        // The content config gives DemoQuest the stage Lobby with area Gate, which team-1 reports
        // as its position and which the seek command carries.
        StageExportData stage;
        stage.StageName = QStringLiteral("Lobby");
        StageAreaExportData area;
        area.AreaName = QStringLiteral("Gate");
        stage.AreaList = {area};
        settings.contentConfigs.insert(QStringLiteral("DemoQuest"),
                                       ContentExportData{QStringLiteral("DemoQuest"), {stage}});
        // This record makes team-1 a team started from this console, matching player 101 in
        // content-1; team-2 has no record.
        LaunchParameterRecord record;
        record.ContentId = QStringLiteral("content-1");
        record.TeamId = QStringLiteral("team-1");
        record.PlayerId = QStringLiteral("101");
        record.CreatedAt = QDateTime::currentDateTime();
        records.Record(record);

        MainViewModel::Panels panels = others.Panels();
        panels.teamList = &list;
        panels.teamDetail = &detail;
        // The callback given here drops whatever it is handed.
        main = std::make_unique<MainViewModel>(panels, [](int, std::function<void()>) {});
        // The detail panel reads the newest snapshot through latest, which Feed updates before
        // each refresh.
        main->ConnectTeamPanels(list, detail, [this] { return latest; });
        ASSERT_TRUE(LoadMainWindow(engine, main.get()));
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        ASSERT_NE(window, nullptr);
    }

    void Feed(std::int64_t spanTime, int foreignPlayers = 2)
    {
        // team-1 holds player 101 in content-1, matching the record; team-2 gets foreignPlayers
        // players with ids 200, 201 and so on.
        auto s = std::make_shared<ContentSnapshot>(Snapshot("DemoQuest", "content-1"));
        TeamSnapshot& mine = AddTeam(*s, "team-1", "Team 1", {{"101", "Ann", "content-1"}}, "content-1");
        mine.CurStage = "Lobby";
        mine.CurArea = "Gate";
        mine.SpanTime = spanTime;
        TeamSnapshot& foreign = AddTeam(*s, "team-2", "Team 2", {}, "content-1");
        for (int i = 0; i < foreignPlayers; ++i) {
            PlayerSnapshot p;
            p.Id = QStringLiteral("20%1").arg(i);
            p.PlayerNick = QStringLiteral("F%1").arg(i);
            foreign.Players.append(p);
        }
        latest = s;
        main->RefreshTeams(s);
        // Gives QML 30 ms to apply the refresh before items are inspected.
        Settle(30);
    }

    // Depth-first, parent before children, so items come back in visual tree order.
    static void Find(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
    {
        if (item->objectName() == name) {
            found.append(item);
        }
        for (auto* child : item->childItems()) {
            Find(child, name, found);
        }
    }
    QList<QQuickItem*> Items(const char* name) const
    {
        QList<QQuickItem*> found;
        Find(window->contentItem(), QString::fromLatin1(name), found);
        return found;
    }
    // Fails the test unless exactly one item has the name; returns nullptr when none does.
    QQuickItem* Item(const char* name) const
    {
        const auto found = Items(name);
        EXPECT_EQ(found.size(), 1) << name;
        return found.value(0);
    }
    void Press(QQuickItem* item)
    {
        // Press and release at the item's centre, in scene coordinates, sent to the window so
        // normal event delivery picks the target.
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
        Settle(30);
    }

    RecordingLogService log;
    LaunchParameterRecordService records{log};
    TeamListViewModel list{records};
    FakeBridgeServerService bridge;
    FakeSettingsService settings;
    FakeHmdDeviceService hmd;
    FixedIdSource ids;
    TeamDetailViewModel detail{{bridge, settings, log, hmd, ids, [] { return true; }}};
    std::shared_ptr<const ContentSnapshot> latest;
    // The window's other panels, over fakes.
    PanelSet others;
    std::unique_ptr<MainViewModel> main;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
};

TEST_F(TeamPanelsViewTest, CardsShowMatchAndMismatchInTheirColours)
{
    Feed(1000);
    const auto cards = Items("teamCard");
    ASSERT_EQ(cards.size(), 2);
    // The first card is the team started here and the second the foreign one; each gets its own
    // colour.
    EXPECT_EQ(cards[0]->property("color").value<QColor>(), QColor(QStringLiteral("#0E3A68")));
    EXPECT_EQ(cards[1]->property("color").value<QColor>(), QColor(QStringLiteral("#351B28")));
    const auto warnings = Items("launchWarning");
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_FALSE(warnings[0]->isVisible());
    // Only the foreign team shows the launch-parameter warning.
    EXPECT_TRUE(warnings[1]->isVisible());
    EXPECT_EQ(warnings[1]->property("text").toString(), TeamItemViewModel::kLaunchParameterWarning);
    const auto counts = Items("playerCount");
    EXPECT_EQ(counts[0]->property("text").toString(), QStringLiteral("1人"));
    EXPECT_EQ(counts[1]->property("text").toString(), QStringLiteral("2人"));
    EXPECT_EQ(counts[1]->property("color").value<QColor>(), QColor(QStringLiteral("#FF9A9A")));
}

TEST_F(TeamPanelsViewTest, PressingCardShowsDetailAndPressingAgainHidesIt)
{
    Feed(1000);
    QQuickItem* panel = Item("teamDetailPanel");
    EXPECT_FALSE(panel->isVisible());
    // Pressing the foreign card selects it and shows its details; pressing it again clears the
    // selection and hides the panel.
    Press(Items("teamCard")[1]);
    EXPECT_EQ(list.SelectedTeam(), list.Teams()->At(1));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(Item("teamNameValue")->property("text").toString(), QStringLiteral("Team 2"));
    Press(Items("teamCard")[1]);
    EXPECT_EQ(list.SelectedTeam(), nullptr);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(TeamPanelsViewTest, ButtonsSendTheirCommands)
{
    Feed(1000);
    Press(Items("teamCard")[0]);
    for (const char* button :
         {"playButton", "pauseButton", "resumeButton", "seekButton", "setHeightButton", "closeButton"}) {
        Press(Item(button));
    }
    // The commands complete asynchronously; waiting until Close can run again means the last
    // command has finished.
    ASSERT_TRUE(WaitUntil([this] { return detail.CloseCommand()->CanExecute(); }));
    QList<std::int32_t> codes;
    for (const auto& c : bridge.commands) {
        codes.append(c.cmd);
        EXPECT_EQ(c.teamId, QStringLiteral("team-1"));
        EXPECT_EQ(c.contentId, QStringLiteral("content-1"));
    }
    // One command code per button, in the order they were pressed, each aimed at team-1 in
    // content-1.
    EXPECT_EQ(codes, (QList<std::int32_t>{5, 1, 2, 3, 6, 4}));
    // The fourth command, from seekButton, carries the stage and area set up in SetUp.
    EXPECT_EQ(bridge.commands[3].jsonData, QStringLiteral(R"({"stageName":"Lobby","areaName":"Gate"})"));
    EXPECT_TRUE(list.IsTeamClosed(QStringLiteral("team-1")));
}

// Counts and progress change the shown texts; the cards and the panel stay
// the very same items.
TEST_F(TeamPanelsViewTest, SnapshotsUpdateCardsAndDetailInPlace)
{
    Feed(1000);
    Press(Items("teamCard")[0]);
    const auto cardsBefore = Items("teamCard");
    QQuickItem* stageBox = Item("stageBox");
    QQuickItem* process = Item("teamProcessValue");
    // Ten snapshots raise the span time to 2000 and the foreign players to 12, so the last texts
    // are checked against those values.
    for (int i = 1; i <= 10; ++i) {
        Feed(1000 + i * 100, 2 + i);
    }
    // The same item pointers show that cards and the panel were updated, not rebuilt.
    EXPECT_EQ(Items("teamCard"), cardsBefore);
    EXPECT_EQ(Item("stageBox"), stageBox);
    EXPECT_EQ(Item("teamProcessValue"), process);
    EXPECT_EQ(process->property("text").toString(), QStringLiteral("2000-ms"));
    EXPECT_EQ(Items("playerCount")[1]->property("text").toString(), QStringLiteral("12人"));

    if (const QByteArray dir = qgetenv("QUVAN_SHOT_DIR"); !dir.isEmpty()) {
        window->grabWindow().save(QString::fromLocal8Bit(dir) + QStringLiteral("/team-column.png"));
    }
}

TEST_F(TeamPanelsViewTest, HostileNamesStayPlainTextOnOneLine)
{
    // Names 10,000 characters long, markup and control characters must not turn into rich text or
    // grow the card.
    auto s = std::make_shared<ContentSnapshot>(Snapshot(QString(10'000, QLatin1Char('C')), "c"));
    AddTeam(*s, "t<b>", QStringLiteral("<b>bold</b>\x01\nsecond line") + QString(10'000, QLatin1Char('N')),
            {{"p", "<i>x</i>"}}, "c");
    latest = s;
    main->RefreshTeams(s);
    Settle(30);
    QQuickItem* name = Item("teamName");
    // 0 is the value the check treats as plain text, so the markup is shown literally.
    EXPECT_EQ(name->property("textFormat").toInt(), 0); // Text.PlainText
    EXPECT_LE(name->height(), 40);
    QQuickItem* card = Item("teamCard");
    EXPECT_LE(card->width(), 400);
}

} // namespace
