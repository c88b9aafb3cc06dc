/*
 * Loads the real main window QML over real team list, detail and main view models, with fakes for
 * the bridge, settings, headsets, ids and the window's other panels, and checks the team column by
 * pressing items and reading their properties. SetUp gives DemoQuest one stage and area, records a
 * launch for team-1's player, wires list and detail into MainViewModel and loads the window. Feed
 * and FeedMany build a ContentSnapshot, keep it as latest for the detail's snapshot getter, push
 * it through RefreshTeams and let the event loop settle. Items are found by objectName across the
 * visual tree, and presses are synthetic mouse events sent to the window.
 */
#include "app/App.h"
#include "services/LaunchParameterRecordService.h"
#include "support/EventLoopWait.h"
#include "support/FakeBridgeServerService.h"
#include "support/PanelSet.h"
#include "support/QtPrinters.h"
#include "support/RecordingLogService.h"
#include "support/TeamSnapshotBuilder.h"
#include "support/ThemeValue.h"
#include "support/launch/FakeHmdDeviceService.h"
#include "support/launch/FakeSettingsService.h"
#include "support/launch/FixedIdSource.h"
#include "viewmodels/MainViewModel.h"
#include "viewmodels/TeamDetailViewModel.h"
#include "viewmodels/TeamListViewModel.h"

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
    // Runs once for the suite, before any engine or window exists, so every test renders with the
    // Basic style and the software renderer.
    static void SetUpTestSuite()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void SetUp() override
    {
        // DemoQuest gets one stage, Lobby, with one area, Gate, the same names Feed puts on
        // team-1; the seek command later carries them.
        StageExportData stage;
        stage.StageName = QStringLiteral("Lobby");
        StageAreaExportData area;
        area.AreaName = QStringLiteral("Gate");
        stage.AreaList = {area};
        settings.contentConfigs.insert(QStringLiteral("DemoQuest"),
                                       ContentExportData{QStringLiteral("DemoQuest"), {stage}});
        // A launch record for player 101 of team-1 in content-1; team-1's card is expected as
        // matched, and team-2, which has no record, as mismatched with its warning.
        LaunchParameterRecord record;
        record.ContentId = QStringLiteral("content-1");
        record.TeamId = QStringLiteral("team-1");
        record.PlayerId = QStringLiteral("101");
        record.CreatedAt = QDateTime::currentDateTime();
        records.Record(record);

        // Starts from the fake panels and puts the real list and detail in their place.
        MainViewModel::Panels panels = others.Panels();
        panels.teamList = &list;
        panels.teamDetail = &detail;
        // The callback given to MainViewModel ignores the function it is handed, so nothing passed
        // to it runs in these tests.
        main = std::make_unique<MainViewModel>(panels, [](int, std::function<void()>) {});
        // The detail reads the current snapshot through this lambda, which is why Feed sets latest
        // before RefreshTeams.
        main->ConnectTeamPanels(list, detail, [this] { return latest; });
        ASSERT_TRUE(LoadMainWindow(engine, main.get()));
        // The engine's first root object is the main window; the assert below stops if it is not a
        // QQuickWindow.
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        ASSERT_NE(window, nullptr);
    }

    void Feed(std::int64_t spanTime, int foreignPlayers = 2)
    {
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
        Settle(30);
    }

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
    // A button of the confirmation overlay, by its text.
    QQuickItem* ConfirmButton(const QString& text) const
    {
        // Every item under each overlay is searched for an abstract button whose text matches; a
        // miss records a failure and returns null.
        for (QQuickItem* overlay : Items("confirmOverlay")) {
            QList<QQuickItem*> all;
            Collect(overlay, all);
            for (QQuickItem* item : all) {
                if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text) {
                    return item;
                }
            }
        }
        ADD_FAILURE() << "no confirmation button " << text.toStdString();
        return nullptr;
    }
    static void Collect(QQuickItem* item, QList<QQuickItem*>& all)
    {
        all.append(item);
        for (auto* child : item->childItems()) {
            Collect(child, all);
        }
    }
    // Whether item lies wholly inside the window.
    bool OnScreen(QQuickItem* item) const
    {
        // The item's own rectangle in scene coordinates, which are window coordinates, so each
        // edge is checked against the window's size and an invisible item never counts.
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return item->isVisible() && rect.top() >= 0 && rect.bottom() <= window->height() &&
               rect.left() >= 0 && rect.right() <= window->width();
    }
    void FeedMany(int teams, int playersEach = 4)
    {
        auto s = std::make_shared<ContentSnapshot>(Snapshot("DemoQuest", "content-1"));
        for (int t = 0; t < teams; ++t) {
            TeamSnapshot& team = AddTeam(*s, QStringLiteral("team-%1").arg(t),
                                         QStringLiteral("Team %1").arg(t), {}, "content-1");
            team.CurStage = "Lobby";
            team.CurArea = "Gate";
            for (int p = 0; p < playersEach; ++p) {
                PlayerSnapshot player;
                player.Id = QStringLiteral("%1-%2").arg(t).arg(p);
                player.PlayerNick = QStringLiteral("N%1").arg(p);
                team.Players.append(player);
            }
        }
        latest = s;
        main->RefreshTeams(s);
        Settle(30);
    }
    void Shot(const char* name) const
    {
        // Saves a grab only when QUVAN_SHOT_DIR is set, so screenshots are opt-in and the save's
        // result is never checked.
        if (const QByteArray dir = qgetenv("QUVAN_SHOT_DIR"); !dir.isEmpty()) {
            window->grabWindow().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') +
                                      QString::fromLatin1(name));
        }
    }
    QQuickItem* Item(const char* name) const
    {
        // Expects exactly one match; none or several adds a failure, and value(0) returns null on
        // an empty list.
        const auto found = Items(name);
        EXPECT_EQ(found.size(), 1) << name;
        return found.value(0);
    }
    void Press(QQuickItem* item)
    {
        // Clicks at the item's centre: a press with the left button held, then a release with no
        // button held, both sent to the window, then a settle so handlers have run before the
        // caller checks.
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
        Settle(30);
    }

    // The record service takes the log and the list takes the records, so these come first.
    RecordingLogService log;
    LaunchParameterRecordService records{log};
    TeamListViewModel list{records};
    FakeBridgeServerService bridge;
    FakeSettingsService settings;
    FakeHmdDeviceService hmd;
    FixedIdSource ids;
    // "结束" asks through the window's own confirmation dialog.
    TeamDetailViewModel detail{{bridge, settings, log, hmd, ids, [] { return true; }, &others.confirmDialog}};
    std::shared_ptr<const ContentSnapshot> latest;
    // The window's other panels, over fakes.
    PanelSet others;
    // Built in SetUp once the panels are chosen, hence held by pointer.
    std::unique_ptr<MainViewModel> main;
    // Declared after main, so the engine and its QML are destroyed before the view models they
    // show; window only points into the engine's objects.
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
};

TEST_F(TeamPanelsViewTest, CardsShowMatchAndMismatchInTheirColours)
{
    Feed(1000);
    // Feed(1000) gives two cards in snapshot order, team-1 then team-2.
    const auto cards = Items("teamCard");
    ASSERT_EQ(cards.size(), 2);
    // The theme's pair colour for the matched and mismatched case; they must differ or the colour
    // checks prove nothing.
    const QColor matched = ThemePairColour(engine, QStringLiteral("teamCard.background"), true);
    const QColor mismatched = ThemePairColour(engine, QStringLiteral("teamCard.background"), false);
    ASSERT_NE(matched, mismatched);
    EXPECT_EQ(cards[0]->property("color").value<QColor>(), matched);
    EXPECT_EQ(cards[1]->property("color").value<QColor>(), mismatched);
    // Each card has a warning item, shown only on team-2's card.
    const auto warnings = Items("launchWarning");
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_FALSE(warnings[0]->isVisible());
    EXPECT_TRUE(warnings[1]->isVisible());
    EXPECT_EQ(warnings[1]->property("text").toString(), TeamItemViewModel::LaunchParameterWarningText());
    const auto counts = Items("playerCount");
    // The count label is the player count followed by 人.
    EXPECT_EQ(counts[0]->property("text").toString(), QStringLiteral("1人"));
    EXPECT_EQ(counts[1]->property("text").toString(), QStringLiteral("2人"));
    EXPECT_EQ(counts[0]->property("color").value<QColor>(),
              ThemePairColour(engine, QStringLiteral("teamCard.count"), true));
    EXPECT_EQ(counts[1]->property("color").value<QColor>(),
              ThemePairColour(engine, QStringLiteral("teamCard.count"), false));
}

TEST_F(TeamPanelsViewTest, PressingCardShowsDetailAndPressingAgainHidesIt)
{
    Feed(1000);
    QQuickItem* panel = Item("teamDetailPanel");
    EXPECT_FALSE(panel->isVisible());
    // Pressing the second card selects list entry 1 and shows its detail; pressing it again clears
    // the selection to null and hides the panel.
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
    // The team is in a stage: "开始放映" asks before it starts the content over.
    Press(Item("playButton"));
    // The confirmation holds the command back: nothing has reached the bridge yet.
    ASSERT_TRUE(others.confirmDialog.IsVisible());
    EXPECT_TRUE(bridge.commands.isEmpty());
    Press(ConfirmButton(QStringLiteral("重新开始放映")));
    // Only the first seven characters are compared, the start of the last-command text.
    EXPECT_EQ(Item("lastCommandText")->property("text").toString().left(7), QStringLiteral("已发送“开始放"));
    // Each pressed once in this order; with play already confirmed, four more commands reach the
    // bridge, and closeButton only opens the confirmation.
    for (const char* button :
         {"pauseButton", "resumeButton", "seekButton", "setHeightButton", "closeButton"}) {
        Press(Item(button));
    }
    // "结束" waits for the operator's answer.
    EXPECT_EQ(bridge.commands.size(), 5);
    ASSERT_TRUE(others.confirmDialog.IsVisible());
    // No headset is connected: ending sends the end command only.
    Press(ConfirmButton(QStringLiteral("结束本队")));
    // Waits until the close command can run again, once the close has finished.
    ASSERT_TRUE(WaitUntil([this] { return detail.CloseCommand()->CanExecute(); }));
    QList<std::int32_t> codes;
    for (const auto& c : bridge.commands) {
        codes.append(c.cmd);
        EXPECT_EQ(c.teamId, QStringLiteral("team-1"));
        EXPECT_EQ(c.contentId, QStringLiteral("content-1"));
    }
    // One code per command in press order: play, pause, resume, seek, set height, then the end
    // command sent after the confirmation.
    EXPECT_EQ(codes, (QList<std::int32_t>{5, 1, 2, 3, 6, 4}));
    // The fourth command is the seek, carrying team-1's stage and area as JSON.
    EXPECT_EQ(bridge.commands[3].jsonData, QStringLiteral(R"({"stageName":"Lobby","areaName":"Gate"})"));
    // The list now marks team-1 as closed.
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
    // Ten more snapshots; the last has SpanTime 2000 and 12 foreign players.
    for (int i = 1; i <= 10; ++i) {
        Feed(1000 + i * 100, 2 + i);
    }
    // The same item pointers show the delegates and the panel were updated in place, not rebuilt.
    EXPECT_EQ(Items("teamCard"), cardsBefore);
    EXPECT_EQ(Item("stageBox"), stageBox);
    EXPECT_EQ(Item("teamProcessValue"), process);
    // SpanTime 2000 is shown as 2000-ms with its minutes and seconds, 0:02.
    EXPECT_EQ(process->property("text").toString(), QStringLiteral("2000-ms  (0:02)"));
    EXPECT_EQ(Items("playerCount")[1]->property("text").toString(), QStringLiteral("12人"));

    if (const QByteArray dir = qgetenv("QUVAN_SHOT_DIR"); !dir.isEmpty()) {
        window->grabWindow().save(QString::fromLocal8Bit(dir) + QStringLiteral("/team-column.png"));
    }
}

TEST_F(TeamPanelsViewTest, HostileNamesStayPlainTextOnOneLine)
{
    // A content name and a team name of over ten thousand characters, with markup, a control
    // character and a newline in the name.
    auto s = std::make_shared<ContentSnapshot>(Snapshot(QString(10'000, QLatin1Char('C')), "c"));
    AddTeam(*s, "t<b>", QStringLiteral("<b>bold</b>\x01\nsecond line") + QString(10'000, QLatin1Char('N')),
            {{"p", "<i>x</i>"}}, "c");
    latest = s;
    main->RefreshTeams(s);
    Settle(30);
    QQuickItem* name = Item("teamName");
    EXPECT_EQ(name->property("textFormat").toInt(), 0); // Text.PlainText
    // Only the start of the name is laid out, with its control characters
    // written out rather than breaking the line.
    const QString start = QStringLiteral("<b>bold</b>\x01\nsecond line");
    // The raw start counts toward kShownNameChars one character per character, \x01 and \n
    // included, the rest is filled with N, and the written-out escapes and an ellipsis make up the
    // shown text.
    EXPECT_EQ(name->property("text").toString(),
              QStringLiteral("<b>bold</b>\\x01\\nsecond line") +
                  QString(TeamItemViewModel::kShownNameChars - start.size(), QLatin1Char('N')) +
                  QStringLiteral("…"));
    // One line of text stays within 40 px, and the card within 400 px wide.
    EXPECT_LE(name->height(), 40);
    QQuickItem* card = Item("teamCard");
    EXPECT_LE(card->width(), 400);
}

// A thousand teams: only the cards on screen exist, they scroll, and the
// chosen team's detail with its commands stays in view wherever the cards are.
TEST_F(TeamPanelsViewTest, ThousandTeamsScrollAboveADetailThatStaysInView)
{
    // A thousand teams of four players each.
    FeedMany(1000);
    ASSERT_EQ(list.Teams()->Count(), 1000);
    const auto made = Items("teamCard");
    // Between 4 and 39 cards exist at once, so the list makes delegates only for what is near the
    // view.
    EXPECT_GT(made.size(), 3);
    EXPECT_LT(made.size(), 40);
    // The second card is team-1, so the selection and its detail belong to that team.
    Press(made[1]);
    ASSERT_NE(list.SelectedTeam(), nullptr);
    EXPECT_EQ(list.SelectedTeam()->Id(), QStringLiteral("team-1"));

    QQuickItem* cards = Item("teamCards");
    // Scrolls to the last team; the number of cards made stays bounded after scrolling too.
    QMetaObject::invokeMethod(cards, "positionViewAtEnd");
    Settle(30);
    EXPECT_LT(Items("teamCard").size(), 40);
    // The detail panel and its controls must lie wholly within the window while the cards are at
    // their end.
    for (const char* name : {"teamDetailPanel", "closeButton", "seekButton", "setHeightButton", "stageBox",
                             "areaBox", "teamMembersValue"}) {
        EXPECT_TRUE(OnScreen(Item(name))) << name;
    }
    EXPECT_TRUE(OnScreen(cards));
    // The cards keep at least 96 px of height beside the detail.
    EXPECT_GE(cards->height(), 96);
    QStringList shown;
    for (QQuickItem* name : Items("teamName")) {
        shown.append(name->property("text").toString());
    }
    // The last team's card is among those made once the list is at its end.
    EXPECT_TRUE(shown.contains(QStringLiteral("Team 999"))) << shown.join(QLatin1Char(',')).toStdString();
    Shot("team-column-1000.png");
}

TEST_F(TeamPanelsViewTest, StatusLineSaysWhereTheBridgeStands)
{
    QQuickItem* status = Item("teamColumnStatus");
    // A lost link with its address and since-time: the text gives both, the time as hh:mm:ss.
    list.SetBridgeStatus({BridgeLinkState::Lost, QStringLiteral("10.0.0.5:7799"),
                          QDateTime(QDate::currentDate(), QTime(9, 30, 5))});
    Settle(30);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(Item("teamColumnStatusText")->property("text").toString(),
              QStringLiteral("与桥接服务器 10.0.0.5:7799 的连接已断开（自 09:30:05 起），正在重新连接。"));
    // The line's colour is the theme's teamColumn.downBackground value.
    EXPECT_EQ(status->property("color").value<QColor>(),
              QColor(ThemeValue(engine, QStringLiteral("teamColumn.downBackground")).toString()));
    Shot("team-column-bridge-lost.png");

    // Connected with no teams, the line still shows, now with the no-team text.
    list.SetBridgeStatus(
        {BridgeLinkState::Connected, QStringLiteral("10.0.0.5:7799"), QDateTime::currentDateTime()});
    Settle(30);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(Item("teamColumnStatusText")->property("text").toString(),
              QStringLiteral("桥接服务器已连接，当前没有正在运行的队伍。"));
    Shot("team-column-no-team.png");
    // Once a team is in the list, the line hides.
    Feed(1000);
    EXPECT_FALSE(status->isVisible());
}

TEST_F(TeamPanelsViewTest, CardOfATeamWithAnOpenAlertCarriesTheMarker)
{
    Feed(1000);
    // Only team-2 has an open alert; each card carries a marker, shown only on that card and at
    // least 12 px wide.
    list.SetTeamsWithOpenAlerts({QStringLiteral("team-2")});
    Settle(30);
    const auto markers = Items("alertMarker");
    ASSERT_EQ(markers.size(), 2);
    EXPECT_FALSE(markers[0]->isVisible());
    EXPECT_TRUE(markers[1]->isVisible());
    EXPECT_GE(markers[1]->width(), 12);
}

// The drop-downs are as wide as the column and their lists as wide as the
// longest name, so that names show in full.
TEST_F(TeamPanelsViewTest, StageAndAreaBoxesShowTheirNamesInFull)
{
    // Names long enough to test the widths, put in place before Feed so the detail offers them.
    StageExportData stage;
    stage.StageName = QStringLiteral("Briefing room and equipment check");
    StageAreaExportData area;
    area.AreaName = QStringLiteral("North corridor beyond the second airlock door");
    stage.AreaList = {area};
    settings.contentConfigs.insert(QStringLiteral("DemoQuest"),
                                   ContentExportData{QStringLiteral("DemoQuest"), {stage}});
    Feed(1000);
    Press(Items("teamCard")[0]);
    for (const char* name : {"stageBox", "areaBox"}) {
        QQuickItem* box = Item(name);
        EXPECT_GE(box->width(), 300) << name;
        // widestName is the box's measure of its longest name; the popup is at least that wide,
        // capped at the window width less 40 px.
        const qreal widest = box->property("widestName").toReal();
        EXPECT_GT(widest, 150) << name;
        auto* popup = box->property("popup").value<QObject*>();
        ASSERT_NE(popup, nullptr);
        EXPECT_GE(popup->property("width").toReal(), std::min<qreal>(widest, window->width() - 40)) << name;
    }
    Shot("team-detail-long-names.png");
}

// While "结束" runs, each headset's requests and the time left show under
// the commands.
TEST_F(TeamPanelsViewTest, CloseProgressShowsEveryHeadset)
{
    // Two headsets that never answer, with a 300 ms timeout, so the close stays in progress long
    // enough to look at and then ends in timeouts.
    hmd.clients = {{7, QStringLiteral("10.0.0.7:5000")}, {9, QStringLiteral("10.0.0.9:5000")}};
    hmd.mode = FakeHmdDeviceService::AnswerMode::NeverAnswer;
    hmd.timeout = std::chrono::milliseconds(300);
    settings.setting->PackageName = QStringLiteral("com.quvan.demo");
    Feed(1000);
    Press(Items("teamCard")[0]);
    Press(Item("closeButton"));
    ASSERT_TRUE(others.confirmDialog.IsVisible());
    // The confirmation counts the connected headsets, here 2.
    EXPECT_TRUE(others.confirmDialog.Message().contains(QStringLiteral("全部 2 台已连接的头显")));
    Shot("team-close-confirm.png");
    // Nobody started this team here: the console cannot tell its headsets and offers all.
    Press(ConfirmButton(QStringLiteral("结束并关闭全部 2 台")));
    ASSERT_TRUE(detail.IsClosing());
    EXPECT_TRUE(Item("closeProgress")->isVisible());
    EXPECT_TRUE(Item("closeSummary")->property("text").toString().contains(QStringLiteral("最多还需")));
    const auto states = Items("closeHeadsetState");
    ASSERT_EQ(states.size(), 2);
    // The first headset's row shows its request state while no answer has come.
    EXPECT_EQ(states[0]->property("text").toString(), QStringLiteral("已发送 1/2，等待应答"));
    // The close button stays disabled while the close runs.
    EXPECT_FALSE(Item("closeButton")->isEnabled());
    EXPECT_TRUE(OnScreen(Item("closeProgress")));
    Shot("team-close-progress.png");

    // The closed team leaves the list: its close stays in view, alone.
    list.RemoveTeamCore(list.Teams()->At(0));
    Settle(30);
    EXPECT_EQ(list.SelectedTeam(), nullptr);
    EXPECT_TRUE(Item("teamDetailPanel")->isVisible());
    EXPECT_FALSE(Item("teamCommands")->isVisible());
    EXPECT_TRUE(OnScreen(Item("closeProgress")));
    EXPECT_FALSE(Item("dismissCloseButton")->isVisible());
    // Waits past the 300 ms timeout for the close to end; the second headset then reads 超时.
    ASSERT_TRUE(WaitUntil([this] { return !detail.IsClosing(); }));
    Settle(30);
    EXPECT_EQ(Items("closeHeadsetState")[1]->property("text").toString(), QStringLiteral("超时"));
    Shot("team-close-done.png");
    // Dismissing the finished close hides the panel.
    Press(Item("dismissCloseButton"));
    EXPECT_FALSE(Item("teamDetailPanel")->isVisible());
}

// However long its text, the status line is as tall as its text.
TEST_F(TeamPanelsViewTest, StatusLineIsAsTallAsItsText)
{
    // A long address while connecting, to give the line its longest text.
    list.SetBridgeStatus({BridgeLinkState::Connecting, QStringLiteral("192.168.100.200:7799"),
                          QDateTime(QDate::currentDate(), QTime(7, 25, 44))});
    Settle(30);
    QQuickItem* status = Item("teamColumnStatus");
    QQuickItem* text = Item("teamColumnStatusText");
    EXPECT_TRUE(status->isVisible());
    // Height equals the text's content height plus 16 px, within 1 px; under 80 px means it did
    // not grow beyond its text.
    EXPECT_NEAR(status->height(), text->property("contentHeight").toReal() + 16, 1);
    EXPECT_LT(status->height(), 80);
    Shot("team-column-connecting.png");
}

} // namespace

// The close lists every headset: beyond the rows shown, the rest scroll.
TEST_F(TeamPanelsViewTest, CloseResultReachesEveryHeadset)
{
    for (int id = 1; id <= 6; ++id) {
        hmd.clients.append({id, QStringLiteral("10.0.0.%1:5000").arg(id)});
    }
    Feed(1000);
    Press(Items("teamCard")[0]);
    Press(Item("closeButton"));
    // The button's text carries the headset count, here 6.
    Press(ConfirmButton(QStringLiteral("结束并关闭全部 6 台")));
    ASSERT_TRUE(WaitUntil([this] { return detail.CloseCommand()->CanExecute(); }));
    Settle(30);
    QQuickItem* rows = Item("closeHeadsets");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->property("count").toInt(), 6);
    // The list's content is taller than the list, so some rows are out of view.
    EXPECT_GT(rows->property("contentHeight").toReal(), rows->height()) << "more rows than shown";
    QQuickItem* bar = Item("closeHeadsetsScrollBar");
    ASSERT_NE(bar, nullptr) << "a scroll bar says the list goes on";
    EXPECT_TRUE(bar->isVisible());
    // Scrolled to its end, the sixth headset shows.
    rows->setProperty("contentY", rows->property("contentHeight").toReal() - rows->height());
    Settle(30);
    bool sixthShown = false;
    // A name counts as the sixth headset's only if its text contains 006 and it lies within the
    // list, with 1 px of slack at the bottom.
    for (QQuickItem* name : Items("closeHeadsetName")) {
        const QPointF top = name->mapToItem(rows, QPointF(0, 0));
        sixthShown = sixthShown || (name->property("text").toString().contains(QStringLiteral("006")) &&
                                    top.y() >= 0 && top.y() + name->height() <= rows->height() + 1);
    }
    EXPECT_TRUE(sixthShown);
}
