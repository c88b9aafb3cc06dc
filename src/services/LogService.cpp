#include "services/LogService.h"

#include <QDateTime>
#include <cstdio>

LogService::LogService()
    : m_logFilePath(QStringLiteral("logs/") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
                    QStringLiteral(".txt"))
{
}

void LogService::Write(const char* prefix, const QString& message)
{
    const QString line = QString::fromLatin1(prefix) +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                         QLatin1Char(' ') + message;
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    Q_EMIT OnLogReceived(line);
}

void LogService::Log(const QString& message) { Write("[INFO] ", message); }
void LogService::LogWarning(const QString& message) { Write("[WARNING] ", message); }
void LogService::LogError(const QString& message) { Write("[ERROR] ", message); }

QCoro::Task<void> LogService::ExportLog() { co_return; }
