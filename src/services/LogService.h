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
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The console's log. A caller only reads the clock and copies its message
// into its own thread's queue of pre-faulted blocks (no lock, no allocation
// and no system call while the writer is awake); one background writer takes
// every thread's lines in batches, in the order they were logged, formats
// them, echoes them on standard output, announces them (on the writer's
// thread) and appends them to logs/<start time>.txt (UTF-8 with byte-order
// mark, CR LF), so that no caller waits on formatting, the console or the
// disk. The lines written since the last export are kept and exported to
// logs/log_<time>.txt on request and after every 601 lines. Once disposed, a
// call formats, echoes and announces on the caller's thread.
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
    // One logged message in a block, followed by its UTF-16 text; records
    // start on 8-byte boundaries.
    struct Record
    {
        std::uint64_t seq; // order of the calls across threads
        qint64 msSinceEpoch;
        std::uint32_t chars;
        Level level;
    };
    // Holds the longest message kept with its header.
    static constexpr std::size_t kBlockBytes = 256 * 1024;
    struct Block
    {
        // Bytes of whole records; the caller publishes each record by this.
        std::atomic<std::size_t> published{0};
        // Set once the caller has moved on: published is then final.
        std::atomic<Block*> next{nullptr};
        alignas(16) std::byte data[kBlockBytes];
    };
    // One thread's queue: a chain of blocks, filled by that thread only and
    // emptied by the writer only, so neither side takes a lock per line.
    struct Producer
    {
        Producer() = default;
        ~Producer();
        Producer(const Producer&) = delete;
        Producer& operator=(const Producer&) = delete;

        // The calling thread's side.
        Block* tail = nullptr;
        std::size_t tailUsed = 0;
        std::uint64_t produced = 0;
        // The writer's side.
        Block* head = nullptr;
        std::size_t headRead = 0;
        std::atomic<std::uint64_t> consumed{0};

        std::atomic<bool> threadGone{false};  // its thread ended: freed once drained
        std::atomic<bool> serviceGone{false}; // the service ended: the thread drops it
    };
    struct ThreadProducers;
    // A record taken for the current batch.
    struct Taken
    {
        std::uint64_t seq;
        const Record* record;
    };
    // Where a batch ends in one producer's chain.
    struct BatchEnd
    {
        Producer* producer;
        Block* block;
        std::size_t at;
        std::uint64_t records;
    };
    // Spare blocks kept for reuse at most: a console that has had a burst
    // keeps its blocks faulted in for the next one.
    static constexpr std::size_t kSpareBlocks = 128;
    // While lines flow the writer looks for more this often, this many times,
    // before it sleeps until a caller wakes it.
    static constexpr std::chrono::microseconds kNap{500};
    static constexpr int kNapsBeforeSleep = 4;
    // Blocks the writer keeps faulted in ahead of the callers.
    static constexpr std::size_t kReadyBlocks = 4;

    Producer& ProducerOfThisThread();
    Block* TakeBlock();
    void ReturnBlock(Block* block);
    void PrefaultSpares();
    // Writer thread: gathers every record published so far into m_batch.
    void Collect();
    // Writer thread: releases what the last Collect took.
    void Release();
    bool HasUntaken();
    bool HasPublished();
    void Append(Level level, const QString& message);
    static QLatin1String PrefixOf(Level level);
    QDateTime LocalNow() const;
    qint64 Now() const; // milliseconds since the epoch
    // Writer thread: appends "yyyy-MM-dd HH:mm:ss.fff" in local time.
    void AppendStamp(QByteArray& out, qint64 msSinceEpoch);
    void RunWriter();
    void ApplyRetention(LogRetention::Limits limits);
    QString ExportPathFor(const QDateTime& time) const;
    // Whether the export was written whole.
    static bool WriteExport(const QString& absolutePath, const QByteArray& bytes);

    QDir m_baseFolder;
    Clock m_clock;
    QString m_logFilePath;
    const std::uint64_t m_id; // tells this service's queues from those of one gone before

    std::atomic<std::uint64_t> m_nextSeq{0};
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_writerSleeps{false};

    std::mutex m_producersMutex;
    std::vector<std::shared_ptr<Producer>> m_producers; // under m_producersMutex
    std::mutex m_spareMutex;
    std::vector<Block*> m_spareBlocks; // under m_spareMutex

    std::mutex m_queueMutex; // the writer's sleep and wake
    std::condition_variable m_queueChanged;
    bool m_writerGone = false;                            // under m_queueMutex
    std::optional<LogRetention::Limits> m_retentionAsked; // under m_queueMutex

    // Writer thread only.
    std::vector<std::shared_ptr<Producer>> m_collecting;
    std::vector<Taken> m_batch;
    std::vector<BatchEnd> m_batchEnds;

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
