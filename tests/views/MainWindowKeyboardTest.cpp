/*
 * Sends key presses to the real main window, built by the ShownMainWindow fixture over a panel
 * set, and checks the view models and the focused item afterwards. The fixture's helpers send
 * keys, let events settle, find items by object name and test whether one item lies inside
 * another; headsets and teams are fed through it and alerts raised on the alert list before the
 * keys that act on them. Ask opens the confirmation dialog with actions that write answer, so each
 * dialog test can tell which action ran. State is read from the panels and the main view model
 * rather than from pixels, except for the focus ring's border colour and width.
 */
#include "support/QtPrinters.h"
#include "support/ShownMainWindow.h"
#include "support/ThemeValue.h"
#include "viewmodels/DeviceItemViewModel.h"
#include "viewmodels/TeamItemViewModel.h"

#include <QColor>
#include <functional>

namespace {

// The operator's keyboard on the real main window: dialogs and panels answer
// Escape and Enter and keep Tab inside, every control shows that it has the
// keyboard, the lists move with the arrow keys and choose with Space, and the
// window's shortcuts reach the tabs, the panels, the start and the alerts.
class MainWindowKeyboardTest : public ShownMainWindow
{
protected:
    // The item that receives keys; null when nothing in the window has focus, which tests assert
    // against before reading a name.
    QQuickItem* Focused() const { return window->activeFocusItem(); }

    // The dialog asks; its answer is recorded.
    void Ask()
    {
        // Cleared first, so a key that runs neither action leaves it empty instead of a previous
        // answer.
        answer.clear();
        panels.confirmDialog.SetMessage(QStringLiteral("结束队伍 Team 1？"));
        panels.confirmDialog.SetConfirmAction([this] { answer = QStringLiteral("confirmed"); });
        panels.confirmDialog.SetCancelAction([this] { answer = QStringLiteral("cancelled"); });
        panels.confirmDialog.SetIsVisible(true);
        // Lets the overlay appear and take focus before the first key is sent.
        Settle(30);
    }

    // Read from the theme through the engine, so the check follows whatever colour the theme
    // defines.
    QColor FocusRingColour() { return ThemeValue(engine, QStringLiteral("focusRing.color")).value<QColor>(); }

    QString answer;
};

TEST_F(MainWindowKeyboardTest, TheConfirmationTakesEnterForItsDefaultAndEscapeForCancel)
{
    Ask();
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(Focused()->objectName(), QStringLiteral("confirmButton"))
        << "the default button has the keyboard";
    // Return on the default button runs the confirm action and hides the dialog.
    Key(Qt::Key_Return);
    EXPECT_EQ(answer, QStringLiteral("confirmed"));
    EXPECT_FALSE(panels.confirmDialog.IsVisible());

    Ask();
    Key(Qt::Key_Escape);
    EXPECT_EQ(answer, QStringLiteral("cancelled"));
    EXPECT_FALSE(panels.confirmDialog.IsVisible());

    // Enter on the focused "取消" presses it, not the default.
    Ask();
    // One Tab moves from the default button to cancel; Key_Enter is the keypad key, so this also
    // checks it is handled like Return.
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focused()->objectName(), QStringLiteral("confirmCancelButton"));
    Key(Qt::Key_Enter);
    EXPECT_EQ(answer, QStringLiteral("cancelled"));
}

TEST_F(MainWindowKeyboardTest, TabAndShiftTabStayInsideAnOpenDialog)
{
    Ask();
    QQuickItem* overlay = Item("confirmOverlay");
    QSet<QQuickItem*> reached;
    // Three Tabs then three Shift+Tabs; with two buttons focus must cycle between them inside the
    // overlay, so exactly two items are reached.
    for (int i = 0; i < 6; ++i) {
        // Backtab is the key Qt reports for Shift+Tab, so the modifier is sent with it.
        Key(i < 3 ? Qt::Key_Tab : Qt::Key_Backtab, i < 3 ? Qt::NoModifier : Qt::ShiftModifier);
        ASSERT_NE(Focused(), nullptr);
        EXPECT_TRUE(Inside(Focused(), overlay))
            << "step " << i << ": " << Focused()->objectName().toStdString();
        reached.insert(Focused());
    }
    EXPECT_EQ(reached.size(), 2) << "both buttons, round and round";
}

TEST_F(MainWindowKeyboardTest, ShortcutsOpenEachPanelAndEscapeClosesIt)
{
    struct Case
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> shown;
    };
    // Each case pairs an Alt shortcut with the visibility flag of the panel it opens; Escape must
    // close that panel before the next case, so panels never stack.
    const Case cases[] = {
        {"alerts", Qt::Key_A, Qt::AltModifier, [this] { return panels.alerts.IsVisible(); }},
        {"configuration", Qt::Key_C, Qt::AltModifier, [this] { return panels.config.IsVisible(); }},
        {"session history", Qt::Key_H, Qt::AltModifier, [this] { return panels.sessionHistory.IsVisible(); }},
        {"log", Qt::Key_L, Qt::AltModifier, [this] { return panels.logPanel.IsVisible(); }},
    };
    for (const Case& c : cases) {
        Key(c.key, c.modifiers);
        EXPECT_TRUE(c.shown()) << c.name;
        // The panel must hold focus for the Escape that follows to reach it.
        EXPECT_NE(Focused(), nullptr) << c.name << ": the panel takes the keyboard";
        Key(Qt::Key_Escape);
        EXPECT_FALSE(c.shown()) << c.name;
    }
}

TEST_F(MainWindowKeyboardTest, ShortcutsSwitchTabsAndTheKeyListNamesThem)
{
    // Ctrl+2 selects the map tab and Ctrl+1 the launch tab.
    Key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(main->IsMapTabSelected());
    Key(Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(main->IsLaunchConfigTabSelected());

    // Both ? and F1 open the shortcut list; it must name at least ten keys, none empty, with no
    // action text cut short.
    Key(Qt::Key_Question);
    ASSERT_TRUE(Visible("shortcutListOverlay"));
    const auto keys = Items("shortcutKeys");
    EXPECT_GE(keys.size(), 10);
    for (QQuickItem* text : keys) {
        EXPECT_FALSE(text->property("text").toString().isEmpty());
    }
    for (QQuickItem* text : Items("shortcutAction")) {
        EXPECT_FALSE(text->property("truncated").toBool()) << text->property("text").toString().toStdString();
    }
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Visible("shortcutListOverlay"));
    Key(Qt::Key_F1);
    EXPECT_TRUE(Visible("shortcutListOverlay"));
}

TEST_F(MainWindowKeyboardTest, AQuestionHoldsTheWindowsShortcutsBack)
{
    // With the question open, Ctrl+2 and Alt+L do nothing: the tab stays on launch, the log panel
    // stays closed and the dialog stays up.
    Ask();
    Key(Qt::Key_2, Qt::ControlModifier);
    Key(Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(main->IsLaunchConfigTabSelected());
    EXPECT_FALSE(panels.logPanel.IsVisible());
    EXPECT_TRUE(panels.confirmDialog.IsVisible());
}

TEST_F(MainWindowKeyboardTest, ArrowKeysAndSpaceChooseHeadsets)
{
    ConnectHeadsets(4);
    Key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_NE(Focused(), nullptr);
    EXPECT_TRUE(Inside(Focused(), Item("deviceList")));
    DeviceListViewModel* list = panels.devicePanel.DeviceList();
    // Ctrl+D leaves the current row on 001. Down to 002 and Space chooses it alone; Down twice to
    // 004 and Ctrl+Space adds it, two chosen; Up three times back to 001 and Shift+Space takes 001
    // to 004, four chosen.
    Key(Qt::Key_Down);
    Key(Qt::Key_Space);
    ASSERT_NE(list->SelectedDevice(), nullptr);
    EXPECT_EQ(list->SelectedDevice()->SequenceText(), QStringLiteral("002"));
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(list->SelectedCount(), 2) << "Ctrl adds 004";
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    Key(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(list->SelectedCount(), 4) << "Shift chooses the range from the last choice, 001 to 004";

    // The current row shows while the list has the keyboard.
    int shown = 0;
    // Only rings inside deviceList count, since other lists may have their own keyboardCurrent
    // items.
    for (QQuickItem* ring : Items("keyboardCurrent")) {
        shown += ring->isVisible() && Inside(ring, Item("deviceList")) ? 1 : 0;
    }
    EXPECT_EQ(shown, 1);
}

TEST_F(MainWindowKeyboardTest, CtrlEnterStartsOnTheChosenHeadsets)
{
    ConnectHeadsets(2);
    Key(Qt::Key_D, Qt::ControlModifier);
    // Down and Space choose the second headset, so the start below must go to client id 2.
    Key(Qt::Key_Down);
    Key(Qt::Key_Space);
    Key(Qt::Key_I, Qt::ControlModifier);
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(Focused()->objectName(), QStringLiteral("teamIdInput"));
    for (char typed : {'A', '7'}) {
        // keyClick types characters into the focused field; the launch form's TeamId follows it
        // after settling.
        QTest::keyClick(window, typed);
    }
    Settle(20);
    EXPECT_EQ(panels.devicePanel.LaunchForm()->TeamId(), QStringLiteral("A7"));
    Key(Qt::Key_Return, Qt::ControlModifier);
    // The send may happen after the key returns, so the test waits for the fake headset service to
    // record one.
    EXPECT_TRUE(WaitUntil([this] { return !panels.hmd.sent.isEmpty(); }));
    ASSERT_FALSE(panels.hmd.sent.isEmpty());
    EXPECT_EQ(panels.hmd.sent.constFirst().clientId, 2);
}

TEST_F(MainWindowKeyboardTest, ArrowKeysAndSpaceChooseTeams)
{
    FeedTeams(3);
    Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_NE(Focused(), nullptr);
    EXPECT_TRUE(Inside(Focused(), Item("teamCards")));
    // Ctrl+T starts at team-1. Down and Space choose team-2 and open its detail; Space again lets
    // it go; Down to team-3 and Return chooses it; Escape lets it go and closes the detail.
    Key(Qt::Key_Down);
    Key(Qt::Key_Space);
    ASSERT_NE(panels.teamList.SelectedTeam(), nullptr);
    EXPECT_EQ(panels.teamList.SelectedTeam()->Id(), QStringLiteral("team-2"));
    EXPECT_TRUE(panels.teamDetail.IsVisible());
    Key(Qt::Key_Space);
    EXPECT_EQ(panels.teamList.SelectedTeam(), nullptr) << "Space again lets the team go";
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    ASSERT_NE(panels.teamList.SelectedTeam(), nullptr);
    EXPECT_EQ(panels.teamList.SelectedTeam()->Id(), QStringLiteral("team-3"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(panels.teamList.SelectedTeam(), nullptr) << "Escape lets it go too";
    EXPECT_FALSE(panels.teamDetail.IsVisible());
}

TEST_F(MainWindowKeyboardTest, SpaceAcknowledgesTheCurrentAlertAndShortcutAcknowledgesAll)
{
    for (int i = 1; i <= 3; ++i) {
        // Three HeadsetLost alerts with serials QVSIM0001 to QVSIM0003; Alt+A opens the list with
        // focus in it.
        panels.alerts.Raise(Alert{AlertKind::HeadsetLost,
                                  AlertSubject::Headset,
                                  QStringLiteral("QVSIM000%1").arg(i),
                                  QStringLiteral("设备在游戏中断开连接"),
                                  {}});
    }
    Key(Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(panels.alerts.IsVisible());
    ASSERT_NE(Focused(), nullptr);
    EXPECT_TRUE(Inside(Focused(), Item("alertList")));
    // Down and Space acknowledge one alert, leaving 2 open; Ctrl+Shift+A then acknowledges the
    // rest.
    Key(Qt::Key_Down);
    Key(Qt::Key_Space);
    EXPECT_EQ(panels.alerts.OpenCount(), 2);
    Key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(panels.alerts.OpenCount(), 0);
}

TEST_F(MainWindowKeyboardTest, EveryKindOfControlShowsTheKeyboardInTheThemesColour)
{
    const QColor ring = FocusRingColour();
    ASSERT_TRUE(ring.isValid());
    Key(Qt::Key_C, Qt::AltModifier);
    // Buttons, a text box and a drop-down of the configuration panel, one
    // after the other: the one with the keyboard shows it, the one before no longer.
    QObject* before = nullptr;
    // Focus moves by forceActiveFocus with TabFocusReason, as Tab would give it; each control's
    // border must take the ring colour at width 2 or more, and the previous control's border must
    // lose it.
    for (const char* name :
         {"configCloseButton", "bridgeServerIpBox", "languageBox", "resetIpButton", "configSaveButton"}) {
        QQuickItem* control = Item(name);
        ASSERT_NE(control, nullptr) << name;
        // Background and border are reached as properties, so a control without a bordered
        // background fails here by name.
        auto* background = control->property("background").value<QQuickItem*>();
        ASSERT_NE(background, nullptr) << name;
        auto* border = background->property("border").value<QObject*>();
        ASSERT_NE(border, nullptr) << name;
        control->forceActiveFocus(Qt::TabFocusReason);
        Settle(20);
        EXPECT_EQ(border->property("color").value<QColor>(), ring) << name;
        EXPECT_GE(border->property("width").toReal(), 2) << name;
        if (before) {
            EXPECT_NE(before->property("color").value<QColor>(), ring) << name;
        }
        before = border;
    }
}

} // namespace
