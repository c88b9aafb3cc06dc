#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/Command.h"
#include "viewmodels/ObservableObject.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

struct ContentSnapshot;
class AlertListViewModel;
class ConfigViewModel;
class ConfirmDialogViewModel;
class DevicePanelViewModel;
class LogViewModel;
class PlayerMapViewModel;
class ReplayTimelineViewModel;
class SessionHistoryViewModel;
class TeamDetailViewModel;
class TeamItemViewModel;
class TeamListViewModel;
class TipsViewModel;

// The window's own state: the selected tab, the toast, the bridge
// connection dot, and the panel view models the views bind to.
class MainViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(int SelectedRightTabIndex READ SelectedRightTabIndex WRITE SetSelectedRightTabIndex NOTIFY
                   SelectedRightTabIndexChanged)
    Q_PROPERTY(
        bool IsLaunchConfigTabSelected READ IsLaunchConfigTabSelected NOTIFY IsLaunchConfigTabSelectedChanged)
    Q_PROPERTY(bool IsMapTabSelected READ IsMapTabSelected NOTIFY IsMapTabSelectedChanged)
    Q_PROPERTY(bool IsToastVisible READ IsToastVisible WRITE SetIsToastVisible NOTIFY IsToastVisibleChanged)
    Q_PROPERTY(QString ToastMessage READ ToastMessage WRITE SetToastMessage NOTIFY ToastMessageChanged)
    Q_PROPERTY(bool IsToastSuccess READ IsToastSuccess WRITE SetIsToastSuccess NOTIFY IsToastSuccessChanged)
    Q_PROPERTY(bool IsDevicePanelVisible READ IsDevicePanelVisible WRITE SetIsDevicePanelVisible NOTIFY
                   IsDevicePanelVisibleChanged)
    Q_PROPERTY(bool IsConnected READ IsConnected WRITE SetIsConnected NOTIFY IsConnectedChanged)
    // The bridge is connected but sends snapshot frames that cannot be decoded.
    Q_PROPERTY(bool IsBridgeDataUndecodable READ IsBridgeDataUndecodable WRITE SetIsBridgeDataUndecodable
                   NOTIFY IsBridgeDataUndecodableChanged)

    Q_PROPERTY(TeamListViewModel* TeamList READ TeamList CONSTANT)
    Q_PROPERTY(TeamDetailViewModel* TeamDetail READ TeamDetail CONSTANT)
    Q_PROPERTY(DevicePanelViewModel* DevicePanel READ DevicePanel CONSTANT)
    Q_PROPERTY(TipsViewModel* Tips READ Tips CONSTANT)
    Q_PROPERTY(ConfirmDialogViewModel* ConfirmDialog READ ConfirmDialog CONSTANT)
    Q_PROPERTY(PlayerMapViewModel* PlayerMap READ PlayerMap CONSTANT)
    Q_PROPERTY(LogViewModel* Log READ Log CONSTANT)
    Q_PROPERTY(ConfigViewModel* Config READ Config CONSTANT)
    Q_PROPERTY(SessionHistoryViewModel* SessionHistory READ SessionHistory CONSTANT)
    Q_PROPERTY(AlertListViewModel* Alerts READ Alerts CONSTANT)
    Q_PROPERTY(ReplayTimelineViewModel* Replay READ Replay CONSTANT)
    Q_MOC_INCLUDE("viewmodels/ReplayTimelineViewModel.h")
    Q_MOC_INCLUDE("viewmodels/AlertListViewModel.h")
    Q_MOC_INCLUDE("viewmodels/ConfigViewModel.h")
    Q_MOC_INCLUDE("viewmodels/ConfirmDialogViewModel.h")
    Q_MOC_INCLUDE("viewmodels/DevicePanelViewModel.h")
    Q_MOC_INCLUDE("viewmodels/LogViewModel.h")
    Q_MOC_INCLUDE("viewmodels/PlayerMapViewModel.h")
    Q_MOC_INCLUDE("viewmodels/SessionHistoryViewModel.h")
    Q_MOC_INCLUDE("viewmodels/TeamDetailViewModel.h")
    Q_MOC_INCLUDE("viewmodels/TeamListViewModel.h")
    Q_MOC_INCLUDE("viewmodels/TipsViewModel.h")

    Q_PROPERTY(Command* ToggleConfigCommand READ ToggleConfigCommand CONSTANT)
    Q_PROPERTY(Command* ToggleLogCommand READ ToggleLogCommand CONSTANT)
    Q_PROPERTY(Command* ToggleSessionHistoryCommand READ ToggleSessionHistoryCommand CONSTANT)
    Q_PROPERTY(Command* ShowLaunchConfigTabCommand READ ShowLaunchConfigTabCommand CONSTANT)
    Q_PROPERTY(Command* ShowMapTabCommand READ ShowMapTabCommand CONSTANT)

public:
    // Runs an action once after a delay on the UI thread; tests pass a fake.
    using DelayScheduler = std::function<void(int delayMs, std::function<void()> action)>;

    // The panel view models the window shows; the window binds each one.
    struct Panels
    {
        TeamListViewModel* teamList = nullptr;
        TeamDetailViewModel* teamDetail = nullptr;
        DevicePanelViewModel* devicePanel = nullptr;
        TipsViewModel* tips = nullptr;
        ConfirmDialogViewModel* confirmDialog = nullptr;
        PlayerMapViewModel* playerMap = nullptr;
        LogViewModel* log = nullptr;
        ConfigViewModel* config = nullptr;
        SessionHistoryViewModel* sessionHistory = nullptr;
        AlertListViewModel* alerts = nullptr;
        ReplayTimelineViewModel* replay = nullptr;
    };

    static constexpr int kToastDurationMs = 3000;

    explicit MainViewModel(Panels panels, DelayScheduler scheduler = {}, QObject* parent = nullptr);

    int SelectedRightTabIndex() const { return m_selectedRightTabIndex; }
    void SetSelectedRightTabIndex(int index);
    bool IsLaunchConfigTabSelected() const { return m_selectedRightTabIndex == 0; }
    bool IsMapTabSelected() const { return m_selectedRightTabIndex == 1; }
    bool IsToastVisible() const { return m_isToastVisible; }
    void SetIsToastVisible(bool value)
    {
        SET_PROPERTY(m_isToastVisible, value, &MainViewModel::IsToastVisibleChanged);
    }
    QString ToastMessage() const { return m_toastMessage; }
    void SetToastMessage(const QString& value)
    {
        SET_PROPERTY(m_toastMessage, value, &MainViewModel::ToastMessageChanged);
    }
    bool IsToastSuccess() const { return m_isToastSuccess; }
    void SetIsToastSuccess(bool value)
    {
        SET_PROPERTY(m_isToastSuccess, value, &MainViewModel::IsToastSuccessChanged);
    }
    bool IsDevicePanelVisible() const { return m_isDevicePanelVisible; }
    void SetIsDevicePanelVisible(bool value)
    {
        SET_PROPERTY(m_isDevicePanelVisible, value, &MainViewModel::IsDevicePanelVisibleChanged);
    }
    bool IsConnected() const { return m_isConnected; }
    void SetIsConnected(bool value)
    {
        SET_PROPERTY(m_isConnected, value, &MainViewModel::IsConnectedChanged);
    }
    bool IsBridgeDataUndecodable() const { return m_isBridgeDataUndecodable; }
    void SetIsBridgeDataUndecodable(bool value)
    {
        SET_PROPERTY(m_isBridgeDataUndecodable, value, &MainViewModel::IsBridgeDataUndecodableChanged);
    }

    TeamListViewModel* TeamList() const { return m_panels.teamList; }
    TeamDetailViewModel* TeamDetail() const { return m_panels.teamDetail; }
    DevicePanelViewModel* DevicePanel() const { return m_panels.devicePanel; }
    TipsViewModel* Tips() const { return m_panels.tips; }
    ConfirmDialogViewModel* ConfirmDialog() const { return m_panels.confirmDialog; }
    PlayerMapViewModel* PlayerMap() const { return m_panels.playerMap; }
    LogViewModel* Log() const { return m_panels.log; }
    ConfigViewModel* Config() const { return m_panels.config; }
    SessionHistoryViewModel* SessionHistory() const { return m_panels.sessionHistory; }
    AlertListViewModel* Alerts() const { return m_panels.alerts; }
    ReplayTimelineViewModel* Replay() const { return m_panels.replay; }

    // The newest bridge snapshot, or null; read when a team is chosen.
    using LatestSnapshotSource = std::function<std::shared_ptr<const ContentSnapshot>()>;
    // Wires the team list and the team detail: choosing a card shows its
    // detail, deselecting hides it, a closed team is marked in the list.
    void ConnectTeamPanels(TeamListViewModel& list, TeamDetailViewModel& detail, LatestSnapshotSource latest);
    void OnTeamSelected(TeamItemViewModel* team);
    void OnTeamDeselected();
    void OnTeamClosed(const QString& teamId);
    // UI thread, with every processed snapshot: merges it into the team list
    // and refreshes the chosen team's detail.
    void RefreshTeams(const std::shared_ptr<const ContentSnapshot>& snapshot);

    // The operator's language changed: every panel makes the texts it holds anew.
    void Retranslate();

    Command* ToggleConfigCommand();
    Command* ToggleLogCommand();
    Command* ToggleSessionHistoryCommand();
    Command* ShowLaunchConfigTabCommand();
    Command* ShowMapTabCommand();

public Q_SLOTS:
    // Any thread: shows the toast for 3 s on the UI thread. A newer toast keeps
    // its own full time; a repeat of the same text is hidden by the first timer.
    void OnToastRequested(const QString& message, bool isSuccess);
    void OnRequestClose() { SetIsDevicePanelVisible(false); }
    // Any thread: the configuration panel re-evaluates its package-name lock
    // on the UI thread.
    void OnGameStartedSuccessfully();

Q_SIGNALS:
    void SelectedRightTabIndexChanged();
    void IsLaunchConfigTabSelectedChanged();
    void IsMapTabSelectedChanged();
    void IsToastVisibleChanged();
    void ToastMessageChanged();
    void IsToastSuccessChanged();
    void IsDevicePanelVisibleChanged();
    void IsConnectedChanged();
    void IsBridgeDataUndecodableChanged();

private:
    void ShowToast(const QString& message, bool isSuccess);
    Command* LazyCommand(QPointer<Command>& slot, std::function<void()> action);

    Panels m_panels;
    QPointer<TeamListViewModel> m_teamList;
    QPointer<TeamDetailViewModel> m_teamDetail;
    LatestSnapshotSource m_latestSnapshot;
    DelayScheduler m_scheduler;
    int m_selectedRightTabIndex = 0;
    bool m_isToastVisible = false;
    QString m_toastMessage = QStringLiteral("");
    bool m_isToastSuccess = true;
    bool m_isDevicePanelVisible = true;
    bool m_isConnected = false;
    bool m_isBridgeDataUndecodable = false;

    QPointer<Command> m_toggleConfigCommand;
    QPointer<Command> m_toggleLogCommand;
    QPointer<Command> m_toggleSessionHistoryCommand;
    QPointer<Command> m_showLaunchConfigTabCommand;
    QPointer<Command> m_showMapTabCommand;
};
