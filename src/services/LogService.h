#pragma once

#include "services/ILogService.h"
#include "services/LogRetention.h"

#include <QDateTime>
#include <QDir>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The console's log. The caller only takes the time and queues the message;
// one background writer, in queue order, formats the line, echoes it on
// standard output, announces it (OnLogReceived, on the writer's thread) and
// appends it to logs/<start time>.txt (UTF-8 with byte-order mark, CR LF), so
// that no caller waits on formatting, the console or the disk. The lines
// written since the last export are kept and exported to logs/log_<time>.txt
// on request and after every 601 lines. Once disposed, a call formats, echoes
// and announces on the caller's thread.
//
// Listeners get the lines in batches (OnLinesLogged, one signal per batch);
// OnLogReceived, per line, is raised only while something listens to it.
// When the file cannot be written (a full disk), the lines wait in memory, up
// to kMaxHeldBytes, and the writer tries again every kRetryInterval; the log
// says where writing stopped and that it resumed. The writer also keeps the
// log folder within a retention (KeepWithin), at start and as the run grows.
class LogService final : public ILogService
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // "logs" below the working directory, local wall-clock time.
    LogService();
    // "logs" below baseFolder; clock gives the local time (called from any
    // thread); an empty clock reads the system's wall clock.
    LogService(const QString& baseFolder, Clock clock);
    ~LogService() override;
    LogService(const LogService&) = delete;
    LogService& operator=(const LogService&) = delete;

    void Log(const QString& message) override;
    void LogWarning(const QString& message) override;
    void LogError(const QString& message) override;
    // Relative to the base folder, e.g. "logs/2024-05-01_14-03-59.txt".
    QString LogFilePath() const override { return m_logFilePath; }
    QCoro::Task<LogExport> ExportLog() override;

    // Stops the writer after it has written the lines queued so far; lines
    // logged afterwards are echoed and announced but not written.
    void Dispose();

    // Any thread: the writer removes old log files to keep the folder within
    // limits, now and again each time this run has written another eighth
    // of MaxBytes.
    void KeepWithin(LogRetention::Limits limits);

    // Lines that cannot be written wait in memory up to this many bytes; the
    // lines beyond are counted and named when writing resumes.
    static constexpr qsizetype kMaxHeldBytes = 64 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kRetryInterval{1000};

    // Lines that trigger an automatic export once the recent lines exceed it.
    static constexpr int kAutoExportLineCount = 600;
    // Lines written between two flushes while a burst is in progress.
    static constexpr int kLinesPerFlush = 10;
    // A longer message keeps its first kMaxMessageChars characters, followed
    // by "… (N bytes)": outside texts are quoted as bounded excerpts where
    // the message is built, and this keeps one that was not from costing the
    // queue, the console and the log panel its whole size.
    static constexpr qsizetype kMaxMessageChars = 64 * 1024;

private:
    enum class Level : quint8
    {
        Info,
        Warning,
        Error
    };
    struct Entry
    {
        qint64 msSinceEpoch;
        Level level;
        std::uint32_t chunk; // the message's place in Queue::chunks
        std::uint32_t at;
        std::uint32_t size;
    };
    // Messages are copied into fixed blocks of text rather than held as
    // QStrings: a call then shares no reference count with the writer, and a
    // burst never copies what it queued before to grow a buffer. The writer
    // hands the blocks back once written, so a console that has logged a
    // while allocates nothing per line.
    static constexpr std::size_t kChunkChars = 128 * 1024; // holds the longest message kept
    using Chunk = std::array<char16_t, kChunkChars>;
    struct Queue
    {
        std::vector<Entry> entries;
        std::vector<std::unique_ptr<Chunk>> chunks;
        std::size_t used = 0; // of the last chunk
    };
    // Blocks kept for reuse at most (the rest of a burst's are freed).
    static constexpr std::size_t kSpareChunks = 32;

    void Append(Level level, const QString& message);
    static QLatin1String PrefixOf(Level level);
    QDateTime LocalNow() const;
    qint64 Now() const; // milliseconds since the epoch
    // Writer thread: appends "yyyy-MM-dd HH:mm:ss.fff" in local time.
    void AppendStamp(QByteArray& out, qint64 msSinceEpoch);
    void RunWriter();
    bool QueueHasLines();
    void ApplyRetention(LogRetention::Limits limits);
    QString ExportPathFor(const QDateTime& time) const;
    // Whether the export was written whole.
    static bool WriteExport(const QString& absolutePath, const QByteArray& bytes);

    QDir m_baseFolder;
    Clock m_clock;
    QString m_logFilePath;

    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    Queue m_queue;                                     // swapped whole with the writer's drained one
    std::vector<std::unique_ptr<Chunk>> m_spareChunks; // under m_queueMutex
    bool m_closed = false;
    bool m_writerWaits = false;                           // under m_queueMutex
    std::optional<LogRetention::Limits> m_retentionAsked; // under m_queueMutex

    // When the operator last exported, ms since the epoch.
    std::atomic<qint64> m_manualExportAt{std::numeric_limits<qint64>::min()};

    std::mutex m_recentMutex;
    QByteArray m_recentLines; // UTF-8, as exported
    int m_recentCount = 0;

    // Writer thread only: the date and time text of the second last formatted.
    qint64 m_stampSecond = std::numeric_limits<qint64>::min();
    QByteArray m_stampPrefix;

    std::thread m_writer;
};
