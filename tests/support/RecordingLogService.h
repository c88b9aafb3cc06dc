#pragma once

#include "services/ILogService.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

// Keeps every line, prefixed with its level, for the test to inspect, and
// announces it as the log service does; safe to call from any thread.
class RecordingLogService final : public ILogService
{
public:
    void Log(const QString& message) override { Add(QStringLiteral("[INFO] ") + message); }
    void LogWarning(const QString& message) override { Add(QStringLiteral("[WARNING] ") + message); }
    void LogError(const QString& message) override { Add(QStringLiteral("[ERROR] ") + message); }
    QString LogFilePath() const override { return filePath; }
    QCoro::Task<void> ExportLog() override { co_return; }

    // What LogFilePath answers.
    QString filePath = QStringLiteral("logs/2026-01-02_03-04-05.txt");

    QStringList Lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    bool Contains(const QString& line) const { return Lines().contains(line); }
    int CountStartingWith(const QString& prefix) const
    {
        int n = 0;
        for (const QString& line : Lines()) {
            n += line.startsWith(prefix) ? 1 : 0;
        }
        return n;
    }

private:
    void Add(const QString& line)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_lines.append(line);
        }
        Q_EMIT OnLogReceived(line);
    }
    mutable QMutex m_mutex;
    QStringList m_lines;
};
