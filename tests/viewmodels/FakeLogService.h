#pragma once

#include "services/ILogService.h"

// Stands in for the log service: lines are announced as given, exports counted.
class FakeLogService final : public ILogService
{
public:
    void Log(const QString& message) override { Q_EMIT OnLogReceived(message); }
    void LogWarning(const QString& message) override { Q_EMIT OnLogReceived(message); }
    void LogError(const QString& message) override { Q_EMIT OnLogReceived(message); }
    QString LogFilePath() const override { return QStringLiteral("logs/2026-01-02_03-04-05.txt"); }
    QCoro::Task<void> ExportLog() override
    {
        ++exportCount;
        co_return;
    }

    int exportCount = 0;
};
