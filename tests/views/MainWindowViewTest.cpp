/*
 * Loads the main window QML through LoadMainWindow over a MainViewModel built on a PanelSet of
 * view models, then drives those view models or the buttons' bound commands and reads what the
 * window shows by object name. The hide scheduler given to MainViewModel only stores its action in
 * pendingHide, so the toast test chooses when the toast hides. Tests check that the log, config
 * and alert overlays do not exist before they are first opened, then cover title and sizes, tab
 * switching, the connection dot, the toast, the confirm dialog, tips and the alert header.
 */
#include "app/App.h"
#include "support/PanelSet.h"
#include "support/QtPrinters.h"
#include "viewmodels/Converters.h"

#include <QColor>
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Loads the real main window over real panel view models and checks that
// what the window shows follows them.
class MainWindowViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Chosen once for the suite, before the engine makes the window.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void SetUp() override
    {
        main = std::make_unique<MainViewModel>(
            panels.Panels(), [this](int, std::function<void()> action) { pendingHide = std::move(action); });
        ASSERT_TRUE(LoadMainWindow(engine, main.get()));
        // The first root object must be the window; a load yielding another type fails here.
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        ASSERT_NE(window, nullptr);
    }

    QObject* Find(const char* name)
    {
        // A missing name records a non-fatal failure and null is still returned; callers
        // dereference the result, so it is used only for items that should exist.
        auto* found = window->findChild<QObject*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Overlays are made when first shown: one not made yet is not visible.
    bool Visible(const char* name)
    {
        auto* found = window->findChild<QObject*>(QString::fromLatin1(name));
        return found && found->property("visible").toBool();
    }
    QColor Color(const char* name, const char* property = "color")
    {
        // property defaults to color; border colours are read through the border object instead.
        return Find(name)->property(property).value<QColor>();
    }
    Command* CommandOf(const char* buttonName)
    {
        // Tests compare this with the view model's command, so a click and Execute reach the same
        // object.
        return Find(buttonName)->property("command").value<Command*>();
    }

    PanelSet panels;
    // These refer into panels, which is declared first and so is built before them.
    RecordingLogService& log = panels.log;
    LogViewModel& logPanel = panels.logPanel;
    TipsViewModel& tips = panels.tips;
    ConfirmDialogViewModel& confirmDialog = panels.confirmDialog;
    ConfigViewModel& config = panels.config;
    AlertListViewModel& alerts = panels.alerts;
    std::function<void()> pendingHide;
    // Declared before engine, so the engine and its window are destroyed while the view model is
    // still alive.
    std::unique_ptr<MainViewModel> main;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
};

TEST_F(MainWindowViewTest, TheWindowHasItsTitleAndSizes)
{
    EXPECT_EQ(window->title(), QStringLiteral("QUVAN播控模拟器"));
    EXPECT_EQ(window->width(), 1295);
    EXPECT_EQ(window->height(), 823);
    EXPECT_EQ(window->minimumSize(), QSize(1024, 700));
    EXPECT_FALSE(window->icon().isNull());
}

TEST_F(MainWindowViewTest, TheLogButtonTogglesTheLogOverlay)
{
    ASSERT_EQ(CommandOf("logButton"), main->ToggleLogCommand());
    EXPECT_EQ(window->findChild<QObject*>(QStringLiteral("logOverlay")), nullptr) << "made when first opened";
    CommandOf("logButton")->Execute();
    EXPECT_TRUE(Visible("logOverlay"));
    CommandOf("logButton")->Execute();
    EXPECT_FALSE(Visible("logOverlay"));
}

TEST_F(MainWindowViewTest, TheConfigButtonTogglesTheConfigurationPanel)
{
    ASSERT_EQ(CommandOf("configButton"), main->ToggleConfigCommand());
    EXPECT_EQ(window->findChild<QObject*>(QStringLiteral("configPanel")), nullptr)
        << "made when first opened";
    CommandOf("configButton")->Execute();
    EXPECT_TRUE(config.IsVisible());
    EXPECT_TRUE(Visible("configPanel"));
}

TEST_F(MainWindowViewTest, TheLogOverlayShowsLinesPathAndCount)
{
    logPanel.SetIsVisible(true);
    log.Log(QStringLiteral("2026-01-02 03:04:05.006 Bridge connected"));
    logPanel.FlushLogs();
    EXPECT_EQ(Find("logList")->property("count").toInt(), 1);
    // A line without a level comes back in LogContent with the [INFO] prefix and a CR LF ending.
    EXPECT_EQ(logPanel.LogContent(), QStringLiteral("[INFO] 2026-01-02 03:04:05.006 Bridge connected\r\n"));
    EXPECT_EQ(Find("lineCount")->property("text").toString(), QStringLiteral("共 1 行"));
    EXPECT_EQ(Find("logFilePath")->property("text").toString(),
              QStringLiteral("日志文件: logs/2026-01-02_03-04-05.txt"));
}

TEST_F(MainWindowViewTest, TheLogListFollowsTheBoundedRows)
{
    logPanel.SetIsVisible(true);
    QObject* list = Find("logList");
    int logged = 0;
    // Eight flushes of 300 lines, 2400 in all; after each the list holds min(logged, kMaxEntries),
    // so past the cap old rows give way.
    for (int flush = 0; flush < 8; ++flush) {
        for (int i = 0; i < 300; ++i) {
            // Some entries span several lines, with CR LF or LF inside.
            log.Log(QStringLiteral("line %1 ").arg(logged++) + QString(150, QLatin1Char('z')) +
                    (i % 50 == 0 ? QStringLiteral("\r\ncontinued\nagain") : QString()));
        }
        logPanel.FlushLogs();
        ASSERT_EQ(list->property("count").toInt(), std::min(logged, LogLineListModel::kMaxEntries))
            << "after flush " << flush;
    }
    // Clearing empties the list to 0.
    logPanel.ClearLogCommand()->Execute();
    EXPECT_EQ(list->property("count").toInt(), 0);
}

TEST_F(MainWindowViewTest, TheTabsSwitchTheContentAndTheSelectedButton)
{
    // Each tab has a plain and a selected button; one of each pair is visible, and the content
    // hosts swap with them.
    EXPECT_TRUE(Visible("devicePanelHost"));
    EXPECT_FALSE(Visible("playerMapHost"));
    EXPECT_TRUE(Visible("launchTabSelected"));
    EXPECT_FALSE(Visible("launchTab"));
    EXPECT_FALSE(Visible("mapTabSelected"));
    EXPECT_TRUE(Visible("mapTab"));

    ASSERT_EQ(CommandOf("mapTab"), main->ShowMapTabCommand());
    CommandOf("mapTab")->Execute();
    EXPECT_FALSE(Visible("devicePanelHost"));
    EXPECT_TRUE(Visible("playerMapHost"));
    EXPECT_FALSE(Visible("launchTabSelected"));
    EXPECT_TRUE(Visible("launchTab"));
    EXPECT_TRUE(Visible("mapTabSelected"));
    EXPECT_FALSE(Visible("mapTab"));

    ASSERT_EQ(CommandOf("launchTab"), main->ShowLaunchConfigTabCommand());
    CommandOf("launchTab")->Execute();
    EXPECT_TRUE(Visible("devicePanelHost"));
}

TEST_F(MainWindowViewTest, TheConnectionDotFollowsTheBridgeState)
{
    EXPECT_EQ(Color("connectionDot"), Converters::kDisconnectedColor);
    main->SetIsConnected(true);
    EXPECT_EQ(Color("connectionDot"), Converters::kConnectedColor);
}

TEST_F(MainWindowViewTest, TheToastShowsItsStateInItsColours)
{
    EXPECT_FALSE(Visible("toast"));
    main->OnToastRequested(QStringLiteral("已向设备 1 发送启动游戏"), true);
    // The toast change arrives through posted events, delivered here before the check.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(Visible("toast"));
    // Success and failure show distinct border and dot colours.
    EXPECT_EQ(Find("toast")->property("border").value<QObject*>()->property("color").value<QColor>(),
              QColor(0x08, 0xD8, 0xB6));
    EXPECT_EQ(Color("toastDot"), Converters::kDefaultTrueColor);

    main->OnToastRequested(QStringLiteral("启动失败"), false);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Find("toast")->property("border").value<QObject*>()->property("color").value<QColor>(),
              QColor(0xD9, 0x5B, 0x5B));
    EXPECT_EQ(Color("toastDot"), Converters::kDefaultFalseColor);

    // pendingHide holds the hide scheduled by the last toast; calling it hides the toast at once.
    ASSERT_TRUE(pendingHide);
    pendingHide();
    EXPECT_FALSE(Visible("toast"));
}

TEST_F(MainWindowViewTest, TheConfirmDialogAndTipsFollowTheirViewModels)
{
    EXPECT_FALSE(Visible("confirmOverlay"));
    confirmDialog.SetMessage(QStringLiteral("确定关闭吗？"));
    confirmDialog.SetIsVisible(true);
    EXPECT_TRUE(Visible("confirmOverlay"));
    EXPECT_EQ(Find("confirmMessage")->property("text").toString(), QStringLiteral("确定关闭吗？"));
    confirmDialog.CancelCommand()->Execute();
    EXPECT_FALSE(Visible("confirmOverlay"));

    EXPECT_FALSE(Visible("tipsStrip"));
    tips.ShowTip(QStringLiteral("电量低"), false);
    // Delivers the posted change before the strip is checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(Visible("tipsStrip"));
    EXPECT_EQ(Find("tipsText")->property("text").toString(), QStringLiteral("电量低"));
}

// Delegates belong to the visual tree, not to their view's QObject children.
void CollectItems(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
{
    // Depth first over childItems, appending every item whose objectName equals name.
    if (item->objectName() == name) {
        found.append(item);
    }
    for (QQuickItem* child : item->childItems()) {
        CollectItems(child, name, found);
    }
}

TEST_F(MainWindowViewTest, TheHeaderCountsOpenAlertsOnBothTabsAndOpensTheirList)
{
    QObject* button = Find("alertsButton");
    ASSERT_EQ(CommandOf("alertsButton"), alerts.ToggleCommand());
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("提醒 0"));
    EXPECT_EQ(button->property("styleClass").toString(), QStringLiteral("secondary"));

    // Two open alerts turn the button text count to 2 and its style to danger.
    alerts.Raise(Alert{AlertKind::HeadsetLost, AlertSubject::Headset, QStringLiteral("QVSIM0003"),
                       QStringLiteral("设备 003 在游戏中断开连接")});
    alerts.Raise(
        Alert{AlertKind::BridgeLost, AlertSubject::None, QString(), QStringLiteral("桥接服务器连接已断开")});
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("提醒 2"));
    EXPECT_EQ(button->property("styleClass").toString(), QStringLiteral("danger"));
    main->ShowMapTabCommand()->Execute();
    EXPECT_TRUE(Visible("alertsButton")) << "the header stays on the map tab";
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("提醒 2"));

    EXPECT_EQ(window->findChild<QObject*>(QStringLiteral("alertsOverlay")), nullptr)
        << "made when first opened";
    CommandOf("alertsButton")->Execute();
    ASSERT_TRUE(Visible("alertsOverlay"));
    EXPECT_EQ(Find("alertOpenCount")->property("text").toString(), QStringLiteral("未确认 2 条"));
    auto* overlay = window->findChild<QQuickItem*>(QStringLiteral("alertsOverlay"));
    // Lets the list create its delegates before they are collected.
    QCoreApplication::processEvents();
    QList<QQuickItem*> messages;
    CollectItems(overlay, QStringLiteral("alertMessage"), messages);
    ASSERT_EQ(messages.size(), 2);
    QStringList texts;
    for (QQuickItem* message : messages) {
        texts.append(message->property("text").toString());
    }
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("桥接服务器连接已断开"),
                                  QStringLiteral("设备 003 在游戏中断开连接")}));

    // "确认" on one row acknowledges that alert.
    QList<QQuickItem*> acknowledge;
    CollectItems(overlay, QStringLiteral("acknowledgeButton"), acknowledge);
    ASSERT_EQ(acknowledge.size(), 2);
    // Clicking the first row's button leaves one open alert whichever row it is, and the header
    // count follows.
    QMetaObject::invokeMethod(acknowledge.front(), "clicked");
    EXPECT_EQ(alerts.OpenCount(), 1);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("提醒 1"));

    // With nothing open, the empty text shows and the button returns to the secondary style;
    // CloseCommand hides the overlay.
    alerts.AcknowledgeAllCommand()->Execute();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Visible("noAlertsText"));
    EXPECT_EQ(button->property("styleClass").toString(), QStringLiteral("secondary"));
    alerts.CloseCommand()->Execute();
    EXPECT_FALSE(Visible("alertsOverlay"));
}

} // namespace
