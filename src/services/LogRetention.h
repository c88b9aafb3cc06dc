#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Keeps the log folder within an age and a size: run logs
// ("<yyyy-MM-dd_HH-mm-ss>.txt") and exports ("log_<time>.txt") older than
// KeepDays are removed, then the oldest of the rest until all of them
// together take at most MaxBytes. The current run's file is never removed;
// session history files and anything else in the folder are left alone.
class LogRetention
{
public:
    struct Limits
    {
        int KeepDays = 30;
        qint64 MaxBytes = qint64{1024} * 1024 * 1024;
    };
    struct Outcome
    {
        int Removed = 0;
        qint64 RemovedBytes = 0;
        // Files that should have gone but could not be removed.
        QStringList Failed;
    };

    // folder: the log folder; currentFile: the file name of this run's log.
    static Outcome Apply(const QString& folder, const QString& currentFile, Limits limits,
                         const QDateTime& now);
    // Whether name is a run log or an export of the console's.
    static bool IsLogFileName(const QString& name);
};
