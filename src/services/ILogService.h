#pragma once

#include <QObject>
#include <QString>

#include <qcorotask.h>

// The console's log: every line is stamped, echoed on standard output,
// announced through OnLogReceived and written to this run's log file.
// Callable from any thread; never waits on file I/O.
// What an export of the recent lines gave.
struct LogExport
{
    QString Path;
    bool Written = false;
};

class ILogService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ILogService() override = default;

    virtual void Log(const QString& message) = 0;
    virtual void LogWarning(const QString& message) = 0;
    virtual void LogError(const QString& message) = 0;
    virtual QString LogFilePath() const = 0;
    // Writes the recent lines to logs/log_<time>.txt; completes when written,
    // with the file's path (relative to the log folder) and whether it was.
    virtual QCoro::Task<LogExport> ExportLog() = 0;

Q_SIGNALS:
    // Raised on the logging thread with the finished line.
    void OnLogReceived(const QString& line);
};
