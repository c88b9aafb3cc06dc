/*
 * Checks a reported team against this console's launch records. Each player needs a record under
 * its own resolved content id, together with the team and player ids.
 */
#include "flows/TeamLaunchCheck.h"

#include "services/ILaunchParameterRecordService.h"

namespace {

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

bool TeamLaunchCheck::IsMatched(const ContentSnapshot& snapshot, const TeamSnapshot& team) const
{
    if (team.Players.isEmpty()) {
        return false;
    }
    for (const PlayerSnapshot& player : team.Players) {
        // One unmatched player fails the whole team. The content id falls back from player to team
        // to snapshot.
        if (!m_records.HasRecord(ContentIdOf(snapshot, team, player), team.Id, player.Id)) {
            return false;
        }
    }
    return true;
}

QString TeamLaunchCheck::ContentIdOf(const ContentSnapshot& snapshot, const TeamSnapshot& team,
                                     const PlayerSnapshot& player)
{
    if (!IsBlank(player.ContentId)) {
        return player.ContentId;
    }
    if (!IsBlank(team.ContentId)) {
        return team.ContentId;
    }
    return snapshot.Id;
}
