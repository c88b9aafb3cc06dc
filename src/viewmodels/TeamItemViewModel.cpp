#include "viewmodels/TeamItemViewModel.h"

QString TeamItemViewModel::FormatPlayerCount(int count)
{
    return QString::number(count) + QStringLiteral("人");
}

void TeamItemViewModel::SetTeamData(const TeamSnapshot& team, const QString& contentName, std::int64_t now)
{
    m_teamData = team;
    SET_PROPERTY(m_id, team.Id, &TeamItemViewModel::IdChanged);
    SET_PROPERTY(m_teamName, team.TeamName, &TeamItemViewModel::TeamNameChanged);
    SET_PROPERTY(m_contentName, contentName, &TeamItemViewModel::ContentNameChanged);
    SetPlayerCount(FormatPlayerCount(static_cast<int>(team.Players.size())));
    m_lastUpdateTime = now;
}

void TeamItemViewModel::RefreshTeamData(const TeamSnapshot& team, std::int64_t now)
{
    m_teamData = team;
    SetPlayerCount(FormatPlayerCount(static_cast<int>(team.Players.size())));
    m_lastUpdateTime = now;
}

void TeamItemViewModel::SetLaunchParameterMatched(bool matched)
{
    SET_PROPERTY(m_isLaunchParameterMatched, matched, &TeamItemViewModel::IsLaunchParameterMatchedChanged);
    SET_PROPERTY(m_launchParameterWarning, matched ? QStringLiteral("") : kLaunchParameterWarning,
                 &TeamItemViewModel::LaunchParameterWarningChanged);
}
