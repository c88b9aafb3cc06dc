/*
 * Holds the window's panel view models and ties them together. Lazily made commands toggle panels
 * or pick the right tab, and toasts show and then hide after kToastDurationMs through the
 * scheduler. Retranslate reaches each panel that was given. Once ConnectTeamPanels has run, the
 * team list's selection, deselection and snapshot refreshes keep the team detail in step. Toast
 * and start-success requests are queued onto this object's thread before they touch any state.
 */
#include "viewmodels/MainViewModel.h"

#include "viewmodels/AlertListViewModel.h"
#include "viewmodels/ConfigViewModel.h"
#include "viewmodels/ConfirmDialogViewModel.h"
#include "viewmodels/DevicePanelViewModel.h"
#include "viewmodels/LogViewModel.h"
#include "viewmodels/PlayerMapViewModel.h"
#include "viewmodels/ReplayTimelineViewModel.h"
#include "viewmodels/SessionHistoryViewModel.h"

#include "models/ContentSnapshot.h"
#include "viewmodels/TeamDetailViewModel.h"
#include "viewmodels/TeamListViewModel.h"

#include <QMetaObject>
#include <QTimer>
#include <QVariant>

MainViewModel::MainViewModel(Panels panels, DelayScheduler scheduler, QObject* parent)
    : ObservableObject(parent), m_panels(panels), m_scheduler(std::move(scheduler))
{
    // The window always has a timeline to bind, idle unless a replay runs.
    if (!m_panels.replay) {
        m_panels.replay = new ReplayTimelineViewModel(this);
    }
    if (!m_scheduler) {
        // The default runs the action once after delayMs, with this object as the timer's context,
        // so a pending action is dropped if this object is destroyed first.
        m_scheduler = [this](int delayMs, std::function<void()> action) {
            QTimer::singleShot(delayMs, this, std::move(action));
        };
    }
}

void MainViewModel::SetSelectedRightTabIndex(int index)
{
    // Index 0 is the launch-config tab and 1 is the map tab, as the two show-tab commands set
    // them. The derived tab flags change with the index, so their signals are emitted too.
    SET_PROPERTY(m_selectedRightTabIndex, index, &MainViewModel::SelectedRightTabIndexChanged,
                 &MainViewModel::IsLaunchConfigTabSelectedChanged, &MainViewModel::IsMapTabSelectedChanged);
}

// The action counts only on the first call. The QPointer slot empties if the owned command is
// destroyed, so the next call makes a new one.
Command* MainViewModel::LazyCommand(QPointer<Command>& slot, std::function<void()> action)
{
    if (!slot) {
        slot = new RelayCommand(std::move(action), this);
    }
    return slot;
}

Command* MainViewModel::ToggleConfigCommand()
{
    return LazyCommand(m_toggleConfigCommand,
                       [this] { m_panels.config->SetIsVisible(!m_panels.config->IsVisible()); });
}

Command* MainViewModel::ToggleLogCommand()
{
    return LazyCommand(m_toggleLogCommand,
                       [this] { m_panels.log->SetIsVisible(!m_panels.log->IsVisible()); });
}

void MainViewModel::Retranslate()
{
    if (m_panels.teamList) {
        m_panels.teamList->Retranslate();
    }
    if (m_panels.teamDetail) {
        m_panels.teamDetail->Retranslate();
    }
    if (m_panels.devicePanel) {
        m_panels.devicePanel->Retranslate();
    }
    if (m_panels.confirmDialog) {
        m_panels.confirmDialog->Retranslate();
    }
    if (m_panels.playerMap) {
        m_panels.playerMap->Retranslate();
    }
    if (m_panels.config) {
        m_panels.config->Retranslate();
    }
    if (m_panels.sessionHistory) {
        m_panels.sessionHistory->Retranslate();
    }
    if (m_panels.alerts) {
        m_panels.alerts->Retranslate();
    }
    if (m_panels.replay) {
        m_panels.replay->Retranslate();
    }
    // A toast lasts seconds and its maker keeps no recipe for it: one in the
    // old language goes rather than staying mixed with the new.
    SetIsToastVisible(false);
}

Command* MainViewModel::ToggleSessionHistoryCommand()
{
    return LazyCommand(m_toggleSessionHistoryCommand, [this] {
        m_panels.sessionHistory->SetIsVisible(!m_panels.sessionHistory->IsVisible());
    });
}

Command* MainViewModel::ShowLaunchConfigTabCommand()
{
    return LazyCommand(m_showLaunchConfigTabCommand, [this] { SetSelectedRightTabIndex(0); });
}

Command* MainViewModel::ShowMapTabCommand()
{
    return LazyCommand(m_showMapTabCommand, [this] { SetSelectedRightTabIndex(1); });
}

void MainViewModel::OnToastRequested(const QString& message, bool isSuccess)
{
    // Queued to the event loop of this object's thread, so a request from another thread or from
    // the middle of an update changes the toast properties only there, and later.
    QMetaObject::invokeMethod(
        this, [this, message, isSuccess] { ShowToast(message, isSuccess); }, Qt::QueuedConnection);
}

void MainViewModel::ShowToast(const QString& message, bool isSuccess)
{
    SetToastMessage(message);
    SetIsToastSuccess(isSuccess);
    SetIsToastVisible(true);
    // Hides only if the message is still the same. If toast A is followed a second later by a
    // different toast B, B stays up when A's timer fires.
    m_scheduler(kToastDurationMs, [this, message] {
        if (m_toastMessage == message) {
            SetIsToastVisible(false);
        }
    });
}

// Until this runs, the team handlers have no panels and return at once. The latest source may be
// empty, and then a selection shows only the team's own data.
void MainViewModel::ConnectTeamPanels(TeamListViewModel& list, TeamDetailViewModel& detail,
                                      LatestSnapshotSource latest)
{
    m_teamList = &list;
    m_teamDetail = &detail;
    m_latestSnapshot = std::move(latest);
    connect(&list, &TeamListViewModel::OnTeamSelected, this, &MainViewModel::OnTeamSelected);
    connect(&list, &TeamListViewModel::OnTeamDeselected, this, &MainViewModel::OnTeamDeselected);
    connect(&detail, &TeamDetailViewModel::OnTeamClosed, this, &MainViewModel::OnTeamClosed);
    connect(&detail, &TeamDetailViewModel::OnToastRequested, this, &MainViewModel::OnToastRequested);
}

void MainViewModel::OnTeamSelected(TeamItemViewModel* team)
{
    if (!team || !m_teamDetail || !team->TeamData()) {
        return;
    }
    m_teamDetail->OnChooseTeam(*team->TeamData(), team->ContentName());
    // The fresher snapshot data is applied only while this team is still the list's selection;
    // otherwise the detail keeps the data it was chosen with.
    if (!m_teamList || m_teamList->SelectedTeam() != team) {
        return;
    }
    const std::shared_ptr<const ContentSnapshot> latest = m_latestSnapshot ? m_latestSnapshot() : nullptr;
    if (!latest) {
        return;
    }
    for (const TeamSnapshot& candidate : latest->Teams) {
        if (candidate.Id == team->Id()) {
            m_teamDetail->OnRefresh(candidate);
            return;
        }
    }
}

void MainViewModel::OnTeamDeselected()
{
    if (m_teamDetail) {
        m_teamDetail->SetIsVisible(false);
        m_teamDetail->ClearCurrentTeam();
    }
}

void MainViewModel::OnTeamClosed(const QString& teamId)
{
    if (m_teamList) {
        m_teamList->MarkTeamClosed(teamId);
    }
}

void MainViewModel::RefreshTeams(const std::shared_ptr<const ContentSnapshot>& snapshot)
{
    if (!snapshot || !m_teamList) {
        return;
    }
    // The list is refreshed first, so SelectedTeam is read after the new snapshot has been applied
    // and before the detail is matched by id.
    m_teamList->RefreshTeamDataCore(*snapshot);
    TeamItemViewModel* selected = m_teamList->SelectedTeam();
    if (!selected || !m_teamDetail) {
        return;
    }
    for (const TeamSnapshot& team : snapshot->Teams) {
        if (team.Id == selected->Id()) {
            m_teamDetail->OnRefresh(team);
            return;
        }
    }
}

void MainViewModel::OnGameStartedSuccessfully()
{
    // Queued, so the package-name lock is refreshed from the event loop rather than inside the
    // caller. Without a config panel, nothing happens.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_panels.config) {
                m_panels.config->RefreshPackageNameLock();
            }
        },
        Qt::QueuedConnection);
}
