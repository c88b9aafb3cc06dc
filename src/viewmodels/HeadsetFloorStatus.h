#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

class DeviceItemViewModel;
class ILaunchParameterRecordService;
class TeamListViewModel;

// What the floor staff need to know of a headset at a glance: "free" to
// hand out, "starting" its content, playing "in-team", or "lost" (it
// stopped reporting). Composed from what the device list, the launch
// records and the team list know; the one place to teach further states.
class HeadsetFloorStatus
{
public:
    // A launch whose team the bridge has not reported within this long is
    // no longer starting.
    static constexpr qint64 kStartingSeconds = 60;

    HeadsetFloorStatus(const ILaunchParameterRecordService& records, const TeamListViewModel& teams,
                       std::function<QDateTime()> now = {});

    QString Of(const DeviceItemViewModel& device) const;
    // Whether the headset's newest launch belongs to a team still playing,
    // lost or not: the monitoring's "in a game".
    bool IsInGame(const DeviceItemViewModel& device) const;

private:
    const ILaunchParameterRecordService& m_records;
    const TeamListViewModel& m_teams;
    std::function<QDateTime()> m_now;
};
