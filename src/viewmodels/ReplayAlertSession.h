#pragma once

#include "models/Alert.h"

#include <QString>
#include <functional>
#include <optional>

// Which recorded session an alert belongs to: a team's alert to that team's
// session, a headset's to the session of the team the headset plays in, and
// what concerns the venue (the bridge lost, a save failed) to every session
// running. A headset that plays in no team has no session to mark.
namespace ReplayAlertSession {

// The team whose session the alert marks; empty for the venue's alerts;
// none when it marks no session. headsetTeam gives the team a headset (by
// serial number) plays in, or empty.
std::optional<QString> TeamOf(const Alert& alert, const std::function<QString(const QString&)>& headsetTeam);

} // namespace ReplayAlertSession
