/*
 * Maps an alert's subject to a team through the given lookup, keeping apart an empty team (the
 * whole venue) and no team (no session).
 */
#include "viewmodels/ReplayAlertSession.h"

std::optional<QString> ReplayAlertSession::TeamOf(const Alert& alert,
                                                  const std::function<QString(const QString&)>& headsetTeam)
{
    switch (alert.Subject) {
    case AlertSubject::Team:
        return alert.SubjectId;
    case AlertSubject::Headset: {
        const QString team = headsetTeam(alert.SubjectId);
        if (team.isEmpty()) {
            return std::nullopt;
        }
        return team;
    }
    case AlertSubject::None:
        break;
    }
    // A None subject falls through to an empty string: every running session.
    return QString();
}
