/*
 * Derives a headset's floor status, and whether it is in a game, from the device row, the device's
 * newest launch record and the team list. Team ids are compared after Key, so case and surrounding
 * spaces do not matter. The clock can be passed in, and only the starting window uses it.
 */
#include "viewmodels/HeadsetFloorStatus.h"

#include "services/ILaunchParameterRecordService.h"
#include "viewmodels/DeviceItemViewModel.h"
#include "viewmodels/TeamListViewModel.h"

namespace {

QString Key(const QString& text)
{
    // " t-01 " and "T-01" give the same key.
    return text.trimmed().toUpper();
}

} // namespace

HeadsetFloorStatus::HeadsetFloorStatus(const ILaunchParameterRecordService& records,
                                       const TeamListViewModel& teams, std::function<QDateTime()> now)
    : m_records(records), m_teams(teams), m_now(std::move(now))
{
    if (!m_now) {
        // With no clock given, the local current time is used.
        m_now = [] { return QDateTime::currentDateTime(); };
    }
}

bool HeadsetFloorStatus::IsInGame(const DeviceItemViewModel& device) const
{
    const std::optional<LaunchParameterRecord> launch = m_records.LatestLaunchOnDevice(device.DeviceId());
    if (!launch) {
        return false;
    }
    const QString teamKey = Key(launch->TeamId);
    for (const TeamItemViewModel* card : m_teams.Teams()->Items()) {
        if (Key(card->Id()) == teamKey) {
            // True only when the team is listed and not closed; whether the headset is lost is not
            // checked here.
            return !m_teams.IsTeamClosed(card->Id());
        }
    }
    return false;
}

QString HeadsetFloorStatus::Of(const DeviceItemViewModel& device) const
{
    // Lost wins over every other status, whatever the launch records say.
    if (device.IsLost()) {
        return QStringLiteral("lost");
    }
    const std::optional<LaunchParameterRecord> launch = m_records.LatestLaunchOnDevice(device.DeviceId());
    if (!launch) {
        return QStringLiteral("free");
    }
    const QString teamKey = Key(launch->TeamId);
    for (const TeamItemViewModel* card : m_teams.Teams()->Items()) {
        if (Key(card->Id()) == teamKey) {
            return m_teams.IsTeamClosed(card->Id()) ? QStringLiteral("free") : QStringLiteral("in-team");
        }
    }
    // A team closed at the desk and gone from the list frees its headsets.
    if (m_teams.IsTeamClosed(launch->TeamId)) {
        return QStringLiteral("free");
    }
    // A headset counts as starting for under kStartingSeconds (60) after its launch was created:
    // 30 s ago gives "starting", 75 s ago gives "free", and an invalid creation time gives "free".
    const bool recent = launch->CreatedAt.isValid() && launch->CreatedAt.secsTo(m_now()) < kStartingSeconds;
    return recent ? QStringLiteral("starting") : QStringLiteral("free");
}
