#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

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
    // Raised on the logging thread with the finished line, once per line.
    void OnLogReceived(const QString& line);
    // Raised on the logging thread with the finished lines it has just taken,
    // in order: one signal per batch, so a burst costs a listener one call.
    // A listener that keeps them must only take them over here (a copy under
    // its own lock): this may run while the listener's owner is going away,
    // so it must touch nothing but what the connection itself holds.
    void OnLinesLogged(const QStringList& lines);
    // The log file could not be written (a full disk, a file size limit):
    // lines wait in memory, up to a bound, and are written once it can be.
    // Raised on the logging thread, once per stop.
    void OnLogFileStopped(const QString& folder, const QString& reason);
    // The log file is written again, the lines that waited included.
    void OnLogFileResumed(const QString& folder);
};
