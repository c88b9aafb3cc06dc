#pragma once

#include "models/LaunchParameterRecord.h"

#include <QList>
#include <QString>
#include <optional>

// Remembers for six hours which content, team and player ids this console
// handed to content, so that bridge data can be matched against them.
// Safe to use from several threads.
class ILaunchParameterRecordService
{
public:
    virtual ~ILaunchParameterRecordService() = default;

    virtual void Record(const LaunchParameterRecord& record) = 0;
    // True when a launch with these ids (trimmed, any letter case) is known.
    virtual bool HasRecord(const QString& contentId, const QString& teamId, const QString& playerId) = 0;
    virtual void CleanupExpiredRecords() = 0;
    // The newest launch on the headset with this serial number (trimmed, any
    // letter case) that is still within the record lifetime; nothing when
    // there is none. Only reads: no cleanup pass runs.
    virtual std::optional<LaunchParameterRecord> LatestLaunchOnDevice(const QString& deviceId) const = 0;
    // Every launch into the team with this id (trimmed, any letter case)
    // still within the record lifetime, oldest first. Only reads.
    virtual QList<LaunchParameterRecord> LaunchesOfTeam(const QString& teamId) const = 0;
};
