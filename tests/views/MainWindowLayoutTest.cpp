/*
 * Resizes the shown main window through the three sizes in kSizes and checks that named items stay
 * on screen, that the text inputs keep a minimum width, that no text under the device panel is
 * truncated in either language, and that team cards stay whole in their viewport with the detail
 * panel open. Items are found by object name through the ShownMainWindow fixture, whose OnScreen
 * and Within helpers test geometry.
 */
#include "app/LanguageTranslators.h"
#include "support/QtPrinters.h"
#include "support/ShownMainWindow.h"
#include "viewmodels/TeamItemViewModel.h"

#include <QSize>

namespace {

// The main window at the sizes an operator runs it, from the smallest it
// allows up to a full-HD screen: what the turnaround needs stays on screen
// without scrolling and whole, and the team column keeps room for its cards.
class MainWindowLayoutTest : public ShownMainWindow
{
protected:
    // Texts under item that the toolkit had to cut short.
    static void CollectTruncated(QQuickItem* item, QStringList& cut)
    {
        // Only visible items count, so hidden texts that would be cut do not fail the check.
        if (item->isVisible() && item->property("truncated").toBool()) {
            cut.append(item->property("text").toString());
        }
        for (auto* child : item->childItems()) {
            CollectTruncated(child, cut);
        }
    }

    // Cards wholly inside the cards' viewport.
    int WholeCards()
    {
        QQuickItem* cards = Item("teamCards");
        int whole = 0;
        for (QQuickItem* card : Items("teamCard")) {
            // Each teamCard delegate adds one only when Within places it inside teamCards; a card
            // partly outside adds nothing.
            whole += Within(card, cards) ? 1 : 0;
        }
        return whole;
    }
};

// The smallest allowed size, the window's starting size and full HD.
const QSize kSizes[] = {{1024, 700}, {1295, 823}, {1920, 1080}};

TEST_F(MainWindowLayoutTest, TheSmallestWindowIs1024By700)
{
    EXPECT_EQ(window->minimumSize(), QSize(1024, 700));
}

TEST_F(MainWindowLayoutTest, TabsStartButtonsAndLaunchFieldsShowWholeAtEverySizeInBothLanguages)
{
    LanguageTranslators translators;
    // Runs once in the console's language and once in English, installing each before the checks.
    for (const QLocale& language : {ConsoleLanguage(), LanguageFromSetting(QStringLiteral("en"))}) {
        translators.Install(language);
        // Both the view model and the QML engine are retranslated, so C++ and QML strings switch
        // together.
        main->Retranslate();
        engine.retranslate();
        // The map, once opened, takes no room from the launch tab.
        main->ShowMapTabCommand()->Execute();
        Settle(30);
        main->ShowLaunchConfigTabCommand()->Execute();
        for (const QSize& size : kSizes) {
            Resize(size.width(), size.height());
            // Tags each failure with size and locale name.
            const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " " +
                                   language.name().toStdString();
            for (const char* name : {"launchTabSelected", "mapTab", "startGameButton", "startTestApkButton",
                                     "nicknameInput", "phoneInput", "teamIdInput", "teamCountInput",
                                     "playerCountInput", "roomNameInput", "netRoleInput", "languageTypeInput",
                                     "alertsButton", "configButton", "sessionHistoryButton", "logButton"}) {
                EXPECT_TRUE(OnScreen(Item(name))) << name << " at " << at;
            }
            for (const char* field : {"nicknameInput", "phoneInput", "roomNameInput"}) {
                // 110 is the smallest width each free-text field may shrink to.
                EXPECT_GE(Item(field)->width(), 110) << field << " at " << at;
            }
            QStringList cut;
            CollectTruncated(Item("devicePanelHost"), cut);
            EXPECT_TRUE(cut.isEmpty()) << at << ": " << cut.join(QStringLiteral(" | ")).toStdString();
        }
    }
    // Puts the console language back so later tests in the process see the default translations.
    translators.Install(ConsoleLanguage());
}

TEST_F(MainWindowLayoutTest, TheMapTabFitsTheWindowAtEverySize)
{
    main->ShowMapTabCommand()->Execute();
    for (const QSize& size : kSizes) {
        Resize(size.width(), size.height());
        EXPECT_TRUE(OnScreen(Item("playerMapHost"))) << size.width();
        EXPECT_TRUE(OnScreen(Item("mapTabSelected"))) << size.width();
    }
}

TEST_F(MainWindowLayoutTest, FiveCardsShowWithTheDetailOpenAtTheDefaultSize)
{
    FeedTeams(8);
    Resize(1295, 823);
    // Choosing the first of eight teams opens the detail panel; at the starting size at least five
    // cards must still show whole, with both detail buttons on screen.
    panels.teamList.ToggleSelection(qobject_cast<TeamItemViewModel*>(panels.teamList.Teams()->At(0)));
    Settle(30);
    ASSERT_TRUE(Item("teamDetailPanel")->isVisible());
    Shot("layout-default-detail.png");
    EXPECT_GE(WholeCards(), 5);
    EXPECT_TRUE(OnScreen(Item("closeButton")));
    EXPECT_TRUE(OnScreen(Item("setHeightButton")));
}

TEST_F(MainWindowLayoutTest, TheChosenCardStaysInViewWhenTheDetailOpens)
{
    FeedTeams(8);
    for (const QSize& size : kSizes) {
        Resize(size.width(), size.height());
        // Index 7 is the last card and 4 one in the middle; opening the detail must keep the
        // chosen card whole inside the viewport.
        for (int index : {7, 4}) {
            auto* team = qobject_cast<TeamItemViewModel*>(panels.teamList.Teams()->At(index));
            panels.teamList.SetSelectedTeam(team);
            Settle(30);
            QQuickItem* chosen = nullptr;
            for (QQuickItem* card : Items("teamCard")) {
                // The card is matched by its team property rather than by its place in the Items
                // list.
                if (card->property("team").value<QObject*>() == team) {
                    chosen = card;
                }
            }
            ASSERT_NE(chosen, nullptr) << index;
            EXPECT_TRUE(Within(chosen, Item("teamCards"))) << "card " << index << " at " << size.width();
            EXPECT_TRUE(OnScreen(Item("closeButton")));
        }
    }
}

} // namespace
