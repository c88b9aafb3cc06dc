#pragma once

#include "services/ILogService.h"

// Placeholder until the file writer lands: echoes lines only.
class LogService final : public ILogService
{
    Q_OBJECT
public:
    LogService();
    void Log(const QString& message) override;
    void LogWarning(const QString& message) override;
    void LogError(const QString& message) override;
    QString LogFilePath() const override { return m_logFilePath; }
    QCoro::Task<void> ExportLog() override;

private:
    void Write(const char* prefix, const QString& message);
    QString m_logFilePath;
};
