#pragma once

#include "services/ILogService.h"

#include <QDateTime>
#include <QDir>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The console's log. A line is stamped, echoed on standard output and
// announced on the caller's thread; one background writer appends it to
// logs/<start time>.txt (UTF-8 with byte-order mark, CR LF) so that no caller
// ever waits on the disk. The lines written since the last export are kept and
// exported to logs/log_<time>.txt on request and after every 601 lines.
class LogService final : public ILogService
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // "logs" below the working directory, local wall-clock time.
    LogService();
    // "logs" below baseFolder; clock gives the local time (called from any thread).
    LogService(const QString& baseFolder, Clock clock);
    ~LogService() override;
    LogService(const LogService&) = delete;
    LogService& operator=(const LogService&) = delete;

    void Log(const QString& message) override;
    void LogWarning(const QString& message) override;
    void LogError(const QString& message) override;
    // Relative to the base folder, e.g. "logs/2024-05-01_14-03-59.txt".
    QString LogFilePath() const override { return m_logFilePath; }
    QCoro::Task<void> ExportLog() override;

    // Stops the writer after it has written the lines queued so far; lines
    // logged afterwards are echoed and announced but not written.
    void Dispose();

    // Lines that trigger an automatic export once the recent lines exceed it.
    static constexpr int kAutoExportLineCount = 600;
    // Lines written between two flushes while a burst is in progress.
    static constexpr int kLinesPerFlush = 10;

private:
    void Append(QLatin1String prefix, const QString& message);
    void RunWriter();
    bool QueueHasLines();
    QString ExportPathFor(const QDateTime& time) const;
    static void WriteExport(const QString& absolutePath, const QString& text);

    QDir m_baseFolder;
    Clock m_clock;
    QString m_logFilePath;

    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<QString> m_queue;
    bool m_closed = false;
    std::atomic<bool> m_writerFailed = false;

    std::mutex m_recentMutex;
    QString m_recentLines;
    int m_recentCount = 0;

    std::thread m_writer;
};
