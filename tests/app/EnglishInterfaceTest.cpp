/*
 * Checks that switching the console to English changes texts that view models already hold, and
 * that switching back restores them. The fixture builds the window's panels, a MainViewModel over
 * them and a FleetAlertMonitor, and every test starts from a connected bridge. Each test puts the
 * panels into a state with a kept text in the default language: an unmatched team, a lost bridge,
 * a refused port, an open question or a failed save. It then installs the English catalog through
 * LanguageTranslators and calls Retranslate, which the texts need before they change. Log lines
 * are checked to stay as they are.
 */
#include "app/LanguageTranslators.h"
#include "support/PanelSet.h"
#include "viewmodels/FleetAlertMonitor.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the emissions of one signal.
template <typename Sender, typename Signal> std::shared_ptr<int> Count(Sender* sender, Signal signal)
{
    // The shared counter outlives this function: the connected lambda and the caller each hold it.
    auto count = std::make_shared<int>(0);
    QObject::connect(sender, signal, [count] { ++*count; });
    return count;
}

QLocale English()
{
    return LanguageFromSetting(QStringLiteral("en"));
}

// The window's panels with the console's own English catalog installed, as
// main installs it when the operator picks English.
class EnglishInterfaceTest : public ::testing::Test
{
protected:
    EnglishInterfaceTest()
    {
        // TheTeamColumnStatusTurnsEnglish replaces this connected status with Connecting.
        panels.teamList.SetBridgeStatus(BridgeStatus{
            BridgeLinkState::Connected, QStringLiteral("127.0.0.1:7799"), QDateTime::currentDateTime()});
    }

    // A team of two the console did not start: its card warns.
    void ShowUnmatchedTeam()
    {
        ContentSnapshot snapshot;
        snapshot.Id = QStringLiteral("c1");
        snapshot.ContentName = QStringLiteral("DemoQuest");
        TeamSnapshot team;
        team.Id = QStringLiteral("t1");
        team.TeamName = QStringLiteral("Gold");
        // The two players give the player count read back as "2 players".
        team.Players = {PlayerSnapshot{QStringLiteral("p1"), QStringLiteral("Ann")},
                        PlayerSnapshot{QStringLiteral("p2"), QStringLiteral("Bo")}};
        snapshot.Teams = {team};
        panels.teamList.RefreshTeamDataCore(snapshot);
    }

    // The bridge drops during a game: the alert list holds its alert.
    void LoseBridge()
    {
        // The monitor first sees a connection, so the false that follows is a change that raises
        // the alert.
        monitor.OnBridgeConnectionChanged(true);
        monitor.OnBridgeConnectionChanged(false);
    }

    PanelSet panels;
    // The second argument takes an int and a callback and ignores both, so nothing handed to it
    // runs in these tests.
    MainViewModel main{panels.Panels(), [](int, std::function<void()>) {}};
    FleetAlertMonitor monitor{panels.records, panels.teamList, panels.log, panels.alerts};
    LanguageTranslators translators;
};

// What each view model keeps, read back after a change of language.
struct KeptTexts
{
    QString teamColumn;
    QString playerCount;
    QString launchWarning;
    QString mapStatus;
    QString alertKind;
    QString alertMessage;
    QString numberRefusal;
    QString firstMapFilter;
};

KeptTexts Read(PanelSet& panels)
{
    // The one team shown.
    const TeamItemViewModel* card =
        panels.teamList.Teams()->Count() > 0 ? panels.teamList.Teams()->At(0) : nullptr;
    // With no alert the alert fields are read back as empty strings, as the card's are when no
    // team is shown.
    const auto* alert = panels.alerts.Alerts()->At(0);
    return {panels.teamList.StatusText(),
            card ? card->PlayerCount() : QString(),
            card ? card->LaunchParameterWarning() : QString(),
            panels.playerMap.Venue()->MapStatus(),
            alert ? alert->KindText() : QString(),
            alert ? alert->Message() : QString(),
            panels.config.BridgeServerPortField()->Error(),
            ConfigViewModel::MapFileFilters().value(0)};
}

TEST_F(EnglishInterfaceTest, TextsTheViewModelsKeepTurnEnglishAtOnce)
{
    ShowUnmatchedTeam();
    LoseBridge();
    // A port that is not a number leaves a refusal text in the field.
    panels.config.BridgeServerPortField()->Edit(QStringLiteral("abc"));
    const KeptTexts chinese = Read(panels);
    // These pin the default-language texts, so the later equalities show a change and a return.
    ASSERT_EQ(chinese.playerCount, QStringLiteral("2人"));
    ASSERT_EQ(chinese.alertMessage, QStringLiteral("桥接服务器连接已断开"));
    ASSERT_EQ(chinese.mapStatus, QStringLiteral("未加载地图"));

    // Connected before the switch, so each counter sees exactly the emissions Retranslate causes.
    const auto alertChanged = Count(panels.alerts.Alerts()->At(0), &AlertItemViewModel::TextsChanged);
    const auto filtersChanged = Count(&panels.config, &ConfigViewModel::FiltersChanged);
    // An empty result fails the test here, since nothing would be translated.
    ASSERT_FALSE(translators.Install(English()).isEmpty());
    main.Retranslate();

    const KeptTexts english = Read(panels);
    EXPECT_EQ(english.playerCount, QStringLiteral("2 players"));
    EXPECT_EQ(english.launchWarning,
              QStringLiteral("Team and player IDs do not match the launch parameters: check that the content "
                             "takes them over"));
    EXPECT_EQ(english.mapStatus, QStringLiteral("No map loaded"));
    EXPECT_EQ(english.alertKind, QStringLiteral("Bridge lost"));
    EXPECT_EQ(english.alertMessage, QStringLiteral("Bridge server connection lost"));
    EXPECT_EQ(english.numberRefusal, QStringLiteral("Port must be 1 to 65535"));
    EXPECT_EQ(english.firstMapFilter, QStringLiteral("Map files (*.obj *.map)"));
    // The views learn of every change.
    EXPECT_EQ(*alertChanged, 1);
    EXPECT_EQ(*filtersChanged, 1);

    // And back: nothing keeps the English.
    translators.Install(ConsoleLanguage());
    main.Retranslate();
    const KeptTexts again = Read(panels);
    // Comparing with the first reading shows that nothing kept the English.
    EXPECT_EQ(again.playerCount, chinese.playerCount);
    EXPECT_EQ(again.launchWarning, chinese.launchWarning);
    EXPECT_EQ(again.alertMessage, chinese.alertMessage);
    EXPECT_EQ(again.numberRefusal, chinese.numberRefusal);
}

TEST_F(EnglishInterfaceTest, TheTeamColumnStatusTurnsEnglish)
{
    // Connecting has no address and a null time.
    panels.teamList.SetBridgeStatus(BridgeStatus{BridgeLinkState::Connecting, QString(), QDateTime()});
    ASSERT_EQ(panels.teamList.StatusText(), QStringLiteral("正在连接桥接服务器…"));
    const auto statusChanged = Count(&panels.teamList, &TeamListViewModel::StatusTextChanged);
    translators.Install(English());
    main.Retranslate();
    EXPECT_EQ(panels.teamList.StatusText(), QStringLiteral("Connecting to the bridge server…"));
    EXPECT_EQ(*statusChanged, 1);
}

TEST_F(EnglishInterfaceTest, AnOpenQuestionIsAskedAgainInEnglish)
{
    TeamDetailViewModel detail{TeamDetailViewModel::Services{
        panels.bridge, panels.settings, panels.log, panels.hmd, panels.ids, {}, &panels.confirmDialog}};
    TeamSnapshot team;
    team.Id = QStringLiteral("t1");
    team.TeamName = QStringLiteral("Gold");
    detail.OnChooseTeam(team, QStringLiteral("DemoQuest"));
    // The close command opens the confirm dialog; its message must be rebuilt on Retranslate.
    detail.RequestCloseCommand()->Execute();
    ASSERT_TRUE(panels.confirmDialog.IsVisible());
    ASSERT_TRUE(panels.confirmDialog.Message().startsWith(QStringLiteral("结束队伍“Gold”？")));
    translators.Install(English());
    main.Retranslate();
    EXPECT_TRUE(panels.confirmDialog.Message().startsWith(QStringLiteral("End team \"Gold\"?")))
        << panels.confirmDialog.Message().toStdString();
}

// The operator reads English; the log and what peers receive stay as they
// are in every language.
TEST_F(EnglishInterfaceTest, LogLinesStayAsTheyAreWhileTheOperatorReadsEnglish)
{
    translators.Install(English());
    main.Retranslate();
    QStringList toasts;
    QObject::connect(&panels.devicePanel, &DevicePanelViewModel::OnToastRequested,
                     [&toasts](const QString& message, bool) { toasts.append(message); });
    // waitFor runs the start to its end; no headset is selected, so it fails.
    QCoro::waitFor(panels.devicePanel.LaunchForm()->StartGame());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Start failed: select at least one headset")});
    EXPECT_TRUE(panels.log.Contains(QStringLiteral("[WARNING] No devices selected for game start")));
    // The error line keeps the default-language text while the toast is English.
    EXPECT_TRUE(panels.log.Contains(QStringLiteral("[ERROR] 启动失败：请至少选择一台设备")))
        << panels.log.Lines().join(u'\n').toStdString();

    LoseBridge();
    EXPECT_EQ(panels.alerts.Alerts()->At(0)->Message(), QStringLiteral("Bridge server connection lost"));
    EXPECT_TRUE(panels.log.Lines().join(u'\n').contains(QStringLiteral("Bridge server connection lost")));
}

// A save that failed in Chinese keeps the system's Chinese reason out of
// the English message; the file stays named.
TEST_F(EnglishInterfaceTest, AFailedSaveTurnsEnglishWithoutTheSystemsChineseReason)
{
    // The fake settings service reports a failed save with the file's path and a reason in the
    // system's language.
    panels.settings.saveResult = {false, QStringLiteral("/srv/quvan/setting.json"),
                                  QStringLiteral("已有文件 /srv/quvan/setting.json 不可写入")};
    panels.config.SaveCommand()->Execute();
    ASSERT_TRUE(panels.config.SaveError().contains(QStringLiteral("不可写入")));

    ASSERT_FALSE(translators.Install(English()).isEmpty());
    main.Retranslate();
    const QString english = panels.config.SaveError();
    EXPECT_TRUE(english.startsWith(QStringLiteral("Settings not saved"))) << english.toStdString();
    // The path is shown with the platform's separators.
    EXPECT_TRUE(english.contains(QDir::toNativeSeparators(QStringLiteral("/srv/quvan/setting.json"))));
    // No Han character may remain anywhere in the English message.
    for (const QChar c : english) {
        EXPECT_FALSE(c.script() == QChar::Script_Han) << english.toStdString();
    }
}

} // namespace
