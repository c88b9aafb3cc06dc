#pragma once

#include <QObject>
#include <QString>

class IAlertSink;

// One alert while the log folder cannot be written (a full disk), naming the
// folder and what waits in memory for it, however many session rows and log
// lines pile up meanwhile. Once everything that waited is written the next
// stop is a new alert. UI thread.
class StorageAlert final : public QObject
{
    Q_OBJECT
public:
    explicit StorageAlert(IAlertSink& alerts, QObject* parent = nullptr);

    // The session history: rows waiting (0 once all are written).
    void OnSessionRowsWaiting(const QString& folder, int rows);
    // The run log stopped or resumed (the log service's signals, queued).
    void OnLogFileStopped(const QString& folder, const QString& reason);
    void OnLogFileResumed(const QString& folder);

private:
    void RaiseIfNew(const QString& folder);

    IAlertSink& m_alerts;
    bool m_raised = false;
    bool m_logStopped = false;
    int m_rows = 0;
};
