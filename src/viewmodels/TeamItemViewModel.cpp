/*
 * Fills and refreshes one team card from bridge snapshots, and raises the notify signals that the
 * card's bound texts depend on. SetTeamData sets the id and the names once. RefreshTeamData later
 * replaces only the stored snapshot, the player count and the report time.
 */
#include "viewmodels/TeamItemViewModel.h"

QString TeamItemViewModel::FormatPlayerCount(int count)
{
    return tr("%1人").arg(count);
}

QString TeamItemViewModel::LaunchParameterWarningText()
{
    return tr("队伍及玩家ID与启播参数不匹配，请检查是否正确接入启播参数");
}

// A view re-reads a tr() text only when its notify signal fires. The warning is signalled only
// while it is shown, because a matched card's warning is empty in every language.
void TeamItemViewModel::Retranslate()
{
    Q_EMIT PlayerCountChanged();
    if (!m_isLaunchParameterMatched) {
        Q_EMIT LaunchParameterWarningChanged();
    }
}

void TeamItemViewModel::SetTeamData(const TeamSnapshot& team, const QString& contentName, std::int64_t now)
{
    m_teamData = team;
    SET_PROPERTY(m_id, team.Id, &TeamItemViewModel::IdChanged);
    SET_PROPERTY(m_teamName, team.TeamName, &TeamItemViewModel::TeamNameChanged);
    SET_PROPERTY(m_contentName, contentName, &TeamItemViewModel::ContentNameChanged);
    SetPlayerCount(static_cast<int>(team.Players.size()));
    m_lastUpdateTime = now;
}

void TeamItemViewModel::RefreshTeamData(const TeamSnapshot& team, std::int64_t now)
{
    // The comparison runs before the snapshot is overwritten. With no earlier data the span counts
    // as changed, so the first refresh signals SpanTimeMs.
    const bool spanChanged = !m_teamData || m_teamData->SpanTime != team.SpanTime;
    m_teamData = team;
    if (spanChanged) {
        Q_EMIT SpanTimeMsChanged();
    }
    SetPlayerCount(static_cast<int>(team.Players.size()));
    m_lastUpdateTime = now;
}

void TeamItemViewModel::SetLaunchParameterMatched(bool matched)
{
    // Both signals are passed because LaunchParameterWarning is derived from the matched flag and
    // has no setter of its own.
    SET_PROPERTY(m_isLaunchParameterMatched, matched, &TeamItemViewModel::IsLaunchParameterMatchedChanged,
                 &TeamItemViewModel::LaunchParameterWarningChanged);
}
