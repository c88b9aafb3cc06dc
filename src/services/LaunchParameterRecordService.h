#pragma once

#include "services/ILaunchParameterRecordService.h"
#include "services/ILogService.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <chrono>
#include <functional>

class LaunchParameterRecordService final : public ILaunchParameterRecordService
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr std::chrono::milliseconds kRecordLifetime = std::chrono::hours(6);
    static constexpr std::chrono::milliseconds kCleanupInterval = std::chrono::minutes(5);

    // clock: the current time (any time spec: only ages are taken); tests
    // pass a fixed one.
    explicit LaunchParameterRecordService(ILogService& log, Clock clock = {});

    void Record(const LaunchParameterRecord& record) override;
    bool HasRecord(const QString& contentId, const QString& teamId, const QString& playerId) override;
    void CleanupExpiredRecords() override;
    std::optional<LaunchParameterRecord> LatestLaunchOnDevice(const QString& deviceId) const override;
    QList<LaunchParameterRecord> LaunchesOfTeam(const QString& teamId) const override;

    static QString BuildKey(const QString& contentId, const QString& teamId, const QString& playerId);
    int Count() const;

private:
    ILogService& m_log;
    Clock m_clock;
    mutable QMutex m_mutex;
    // Keys are stored folded to upper case, so lookups ignore letter case.
    QHash<QString, LaunchParameterRecord> m_records;
    QDateTime m_lastCleanup; // invalid until the first pass
};
