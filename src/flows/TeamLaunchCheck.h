#pragma once

#include "models/ContentSnapshot.h"

#include <QString>

class ILaunchParameterRecordService;

// Whether a team the bridge reports was launched from this console: every
// one of its players with the content, team and player ids this console
// handed to the content. The team list flags teams that fail it; the session
// history records it.
class TeamLaunchCheck final
{
public:
    explicit TeamLaunchCheck(ILaunchParameterRecordService& records) : m_records(records) {}

    // False for a team without players.
    bool IsMatched(const ContentSnapshot& snapshot, const TeamSnapshot& team) const;
    // The player's content id, else the team's, else the snapshot's.
    static QString ContentIdOf(const ContentSnapshot& snapshot, const TeamSnapshot& team,
                               const PlayerSnapshot& player);

private:
    ILaunchParameterRecordService& m_records;
};
