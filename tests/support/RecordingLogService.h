#pragma once

#include "services/ILogService.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

// Keeps every line, prefixed with its level, for the test to inspect; safe
// to call from the network thread.
class RecordingLogService final : public ILogService
{
public:
    void Log(const QString& message) override { Add(QStringLiteral("[INFO] ") + message); }
    void LogWarning(const QString& message) override { Add(QStringLiteral("[WARNING] ") + message); }
    void LogError(const QString& message) override { Add(QStringLiteral("[ERROR] ") + message); }
    QString LogFilePath() const override { return {}; }
    QCoro::Task<void> ExportLog() override { co_return; }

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
        QMutexLocker lock(&m_mutex);
        m_lines.append(line);
    }
    mutable QMutex m_mutex;
    QStringList m_lines;
};
