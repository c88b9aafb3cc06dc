#include "viewmodels/TeamListViewModel.h"

#include "services/TeamLaunchCheck.h"

#include <QTimer>

#include <chrono>

namespace {

std::int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TeamListViewModel::TeamListViewModel(ILaunchParameterRecordService& records, Clock clock, QObject* parent)
    : ObservableObject(parent), m_records(records),
      m_clock(clock ? std::move(clock) : Clock(&SteadyMilliseconds)), m_teams(new TeamListModel(this)),
      m_timer(new QTimer(this))
{
    m_timer->setInterval(kCheckIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &TeamListViewModel::CheckTimerTick);
    m_timer->start();
}

void TeamListViewModel::SetSelectedTeam(TeamItemViewModel* team)
{
    if (m_selectedTeam == team) {
        return;
    }
    if (m_selectedTeam) {
        m_selectedTeam->SetIsSelected(false);
    }
    m_selectedTeam = team;
    if (team) {
        team->SetIsSelected(true);
        Q_EMIT OnTeamSelected(team);
    } else {
        Q_EMIT OnTeamDeselected();
    }
    Q_EMIT SelectedTeamChanged();
}

void TeamListViewModel::ToggleSelection(TeamItemViewModel* team)
{
    if (!team || m_teams->IndexOf(team) < 0) {
        return;
    }
    SetSelectedTeam(team == m_selectedTeam ? nullptr : team);
}

void TeamListViewModel::RefreshTeamDataCore(const ContentSnapshot& snapshot)
{
    const std::int64_t now = m_clock();
    const QString& contentName = snapshot.ContentName;
    for (const TeamSnapshot& team : snapshot.Teams) {
        if (team.Players.isEmpty()) {
            continue;
        }
        const QString& id = team.Id;
        TeamItemViewModel* card = m_teamsById.value(id);
        if (card) {
            card->RefreshTeamData(team, now);
        } else {
            card = new TeamItemViewModel;
            card->SetTeamData(team, contentName, now);
            m_teams->Append(card);
            m_teamsById.insert(id, card);
        }
        card->SetLaunchParameterMatched(IsLaunchParameterMatched(snapshot, team));
        const auto closed = m_closedTeams.find(id);
        if (closed != m_closedTeams.end()) {
            *closed = now;
        }
    }
}

void TeamListViewModel::MarkTeamClosed(const QString& teamId)
{
    if (teamId.trimmed().isEmpty()) {
        return;
    }
    m_closedTeams.insert(teamId, m_clock());
}

void TeamListViewModel::CheckTimerTick()
{
    const std::int64_t now = m_clock();
    for (int i = m_teams->Count() - 1; i >= 0; --i) {
        TeamItemViewModel* card = m_teams->At(i);
        const auto closed = m_closedTeams.constFind(card->Id());
        const bool silent = now - card->LastUpdateTime() > kSilentTeamLifetimeMs;
        const bool closedAndGone =
            closed != m_closedTeams.constEnd() && now - *closed > kClosedTeamLifetimeMs;
        if (silent || closedAndGone) {
            RemoveTeamCore(card);
        }
    }
}

void TeamListViewModel::RemoveTeamCore(TeamItemViewModel* team)
{
    const int index = m_teams->IndexOf(team);
    if (index < 0) {
        return;
    }
    const QString id = team->Id();
    if (m_teamsById.value(id) == team) {
        m_teamsById.remove(id);
    }
    m_closedTeams.remove(id);
    const bool wasSelected = m_selectedTeam == team;
    m_teams->RemoveAt(index);
    if (wasSelected) {
        SetSelectedTeam(nullptr);
    }
}

bool TeamListViewModel::IsLaunchParameterMatched(const ContentSnapshot& snapshot,
                                                 const TeamSnapshot& team) const
{
    return TeamLaunchCheck(m_records).IsMatched(snapshot, team);
}

QString TeamListViewModel::GetContentId(const ContentSnapshot& snapshot, const TeamSnapshot& team,
                                        const PlayerSnapshot& player)
{
    return TeamLaunchCheck::ContentIdOf(snapshot, team, player);
}
