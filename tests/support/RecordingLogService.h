#pragma once

#include "services/ILogService.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <atomic>

// Stands in for the log service in every suite. Each line is kept as
// "[LEVEL] message" (INFO, WARNING or ERROR) and announced as the log
// service announces its lines; safe to call from any thread.
class RecordingLogService final : public ILogService
{
public:
    void Log(const QString& message) override { Add(QStringLiteral("[INFO] ") + message); }
    void LogWarning(const QString& message) override { Add(QStringLiteral("[WARNING] ") + message); }
    void LogError(const QString& message) override { Add(QStringLiteral("[ERROR] ") + message); }
    QString LogFilePath() const override { return filePath; }
    QCoro::Task<LogExport> ExportLog() override
    {
        ++m_exports;
        co_return LogExport{exportPath, exportWritten};
    }

    // What LogFilePath answers.
    QString filePath = QStringLiteral("logs/2026-01-02_03-04-05.txt");
    // What ExportLog answers.
    QString exportPath = QStringLiteral("logs/log_2026-01-02_03-04-06.txt");
    bool exportWritten = true;

    // Announces a finished line as it is, without keeping it: for the readers
    // of OnLogReceived, which see the log service's stamped lines.
    void Announce(const QString& line)
    {
        Q_EMIT OnLogReceived(line);
        Q_EMIT OnLinesLogged(QStringList{line});
    }

    // Every line kept so far, oldest first.
    QStringList Lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    bool Contains(const QString& line) const { return Lines().contains(line); }
    int Count(const QString& line) const { return static_cast<int>(Lines().count(line)); }
    QStringList LinesStartingWith(const QString& prefix) const
    {
        QStringList found;
        for (const QString& line : Lines()) {
            if (line.startsWith(prefix)) {
                found.append(line);
            }
        }
        return found;
    }
    int CountStartingWith(const QString& prefix) const
    {
        return static_cast<int>(LinesStartingWith(prefix).size());
    }
    // Forgets the lines kept so far.
    void Clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }
    // How many times ExportLog was called.
    int ExportCount() const { return m_exports.load(); }

private:
    void Add(const QString& line)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_lines.append(line);
        }
        Q_EMIT OnLogReceived(line);
        Q_EMIT OnLinesLogged(QStringList{line});
    }
    mutable QMutex m_mutex;
    QStringList m_lines;
    std::atomic<int> m_exports{0};
};
