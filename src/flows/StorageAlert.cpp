/*
 * Raises at most one storage alert per stretch of trouble: waiting session rows or a stopped run
 * log raise it. The guard clears only once the rows reach zero and the log has resumed, in either
 * order.
 */
#include "flows/StorageAlert.h"

#include "flows/IAlertSink.h"

StorageAlert::StorageAlert(IAlertSink& alerts, QObject* parent) : QObject(parent), m_alerts(alerts) {}

void StorageAlert::OnSessionRowsWaiting(const QString& folder, int rows)
{
    m_rows = rows;
    if (rows > 0) {
        RaiseIfNew(folder);
    } else if (!m_logStopped) {
        // Rows are all written but the log is still stopped, so the alert stays raised and is not
        // repeated.
        m_raised = false;
    }
}

void StorageAlert::OnLogFileStopped(const QString& folder, const QString& /*reason*/)
{
    m_logStopped = true;
    RaiseIfNew(folder);
}

void StorageAlert::OnLogFileResumed(const QString& /*folder*/)
{
    m_logStopped = false;
    if (m_rows == 0) {
        m_raised = false;
    }
}

void StorageAlert::RaiseIfNew(const QString& folder)
{
    if (m_raised) {
        return;
    }
    m_raised = true;
    const bool rows = m_rows > 0;
    // The lambda captures whether rows wait at the moment of raising, so the wording does not
    // follow later changes in the row count.
    m_alerts.Raise(TranslatedAlert(AlertKind::SaveFailed, AlertSubject::None, QString(), [folder, rows] {
        return rows ? tr("无法写入 %1（磁盘已满？）：场次记录和运行日志暂存在内存中，空间恢复后自动写入")
                          .arg(folder)
                    : tr("无法写入 %1（磁盘已满？）：运行日志暂存在内存中，空间恢复后自动写入").arg(folder);
    }));
}
