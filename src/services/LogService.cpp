#include "services/LogService.h"

#include "concurrency/OffThread.h"
#include "protocol/BoundedExcerpt.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QStringEncoder>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace {

const QString kLogsFolder = QStringLiteral("logs");
const QString kLineTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
// The line stamp up to its milliseconds, which change for every line.
const QString kLineSecondFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.");
const QString kFileTimeFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
const QString kExportTimeFormat = QStringLiteral("HH时mm分ss秒");
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr char kLineEnd[] = "\r\n";
// Echoed lines are handed to standard output together, at the latest when the
// writer waits for more or this many bytes are gathered.
constexpr qsizetype kEchoBatchBytes = 64 * 1024;

void PrintLine(const QString& text)
{
    // One write per line keeps lines from different threads apart.
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

void WriteEcho(QByteArray& echo)
{
    if (!echo.isEmpty()) {
        std::fwrite(echo.constData(), 1, static_cast<size_t>(echo.size()), stdout);
        std::fflush(stdout);
        echo.resize(0); // keeps the buffer for the next batch
    }
}

std::atomic<std::uint64_t> g_nextServiceId{1};

} // namespace

// The queues the calling thread fills, one per service it has logged to. The
// last one used is found without a search.
struct LogService::ThreadProducers
{
    std::uint64_t lastId = 0;
    Producer* last = nullptr;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Producer>>> all;

    ThreadProducers() = default;
    ThreadProducers(const ThreadProducers&) = delete;
    ThreadProducers& operator=(const ThreadProducers&) = delete;
    ~ThreadProducers()
    {
        for (auto& [id, producer] : all) {
            producer->threadGone.store(true, std::memory_order_release);
        }
    }
};

LogService::Producer::~Producer()
{
    for (Block* block = head; block != nullptr;) {
        Block* next = block->next.load(std::memory_order_relaxed);
        delete block;
        block = next;
    }
}

LogService::LogService() : LogService(QDir::currentPath(), Clock{}) {}

LogService::LogService(const QString& baseFolder, Clock clock)
    : m_baseFolder(baseFolder), m_clock(std::move(clock)), m_id(g_nextServiceId.fetch_add(1))
{
    if (!m_baseFolder.mkpath(kLogsFolder)) {
        throw std::runtime_error("Could not create the folder '" +
                                 m_baseFolder.filePath(kLogsFolder).toStdString() + "'");
    }
    m_logFilePath =
        kLogsFolder + QLatin1Char('/') + LocalNow().toString(kFileTimeFormat) + QStringLiteral(".txt");
    PrefaultSpares();
    m_writer = std::thread([this] { RunWriter(); });
}

LogService::~LogService()
{
    Dispose();
    const std::lock_guard lock(m_producersMutex);
    for (auto& producer : m_producers) {
        producer->serviceGone.store(true, std::memory_order_release);
    }
    m_producers.clear();
    for (Block* block : m_spareBlocks) {
        delete block;
    }
    m_spareBlocks.clear();
}

void LogService::Dispose()
{
    {
        const std::lock_guard lock(m_queueMutex);
        m_closed.store(true);
    }
    m_queueChanged.notify_all();
    if (m_writer.joinable()) {
        m_writer.join();
    }
}

LogService::Block* LogService::TakeBlock()
{
    {
        const std::lock_guard lock(m_spareMutex);
        if (!m_spareBlocks.empty()) {
            Block* block = m_spareBlocks.back();
            m_spareBlocks.pop_back();
            return block;
        }
    }
    return new Block; // its text left uninitialised
}

void LogService::ReturnBlock(Block* block)
{
    block->published.store(0, std::memory_order_relaxed);
    block->next.store(nullptr, std::memory_order_relaxed);
    {
        const std::lock_guard lock(m_spareMutex);
        if (m_spareBlocks.size() < kSpareBlocks) {
            m_spareBlocks.push_back(block);
            return;
        }
    }
    delete block;
}

void LogService::PrefaultSpares()
{
    // Written once, so a caller that moves to a spare block takes no page
    // faults while it copies into it.
    for (;;) {
        {
            const std::lock_guard lock(m_spareMutex);
            if (m_spareBlocks.size() >= kReadyBlocks) {
                return;
            }
        }
        auto* block = new Block;
        std::memset(block->data, 0, sizeof(block->data));
        const std::lock_guard lock(m_spareMutex);
        m_spareBlocks.push_back(block);
    }
}

LogService::Producer& LogService::ProducerOfThisThread()
{
    thread_local ThreadProducers mine;
    if (mine.lastId == m_id) {
        return *mine.last;
    }
    for (auto& [id, producer] : mine.all) {
        if (id == m_id) {
            mine.lastId = id;
            mine.last = producer.get();
            return *producer;
        }
    }
    std::erase_if(mine.all, [](const auto& entry) {
        return entry.second->serviceGone.load(std::memory_order_acquire);
    });
    auto producer = std::make_shared<Producer>();
    producer->head = producer->tail = TakeBlock();
    {
        const std::lock_guard lock(m_producersMutex);
        m_producers.push_back(producer);
    }
    mine.all.emplace_back(m_id, producer);
    mine.lastId = m_id;
    mine.last = producer.get();
    return *producer;
}

void LogService::Log(const QString& message)
{
    Append(Level::Info, message);
}
void LogService::LogWarning(const QString& message)
{
    Append(Level::Warning, message);
}
void LogService::LogError(const QString& message)
{
    Append(Level::Error, message);
}

QDateTime LogService::LocalNow() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

qint64 LogService::Now() const
{
    if (m_clock) {
        return m_clock().toMSecsSinceEpoch();
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

QLatin1String LogService::PrefixOf(Level level)
{
    switch (level) {
    case Level::Warning:
        return QLatin1String("[WARNING] ");
    case Level::Error:
        return QLatin1String("[ERROR] ");
    case Level::Info:
        break;
    }
    return QLatin1String("[INFO] ");
}

void LogService::Append(Level level, const QString& message)
{
    // The caller's whole share: the time of the call and one queue entry.
    const qint64 now = Now();
    QStringView kept(message);
    QString cutMark;
    if (message.size() > kMaxMessageChars) {
        kept = kept.first(message.at(kMaxMessageChars - 1).isHighSurrogate() ? kMaxMessageChars - 1
                                                                             : kMaxMessageChars);
        cutMark = CutMark(Utf8SizeOf(message));
    }
    if (!m_closed.load(std::memory_order_acquire)) {
        Producer& producer = ProducerOfThisThread();
        const auto chars = static_cast<std::size_t>(kept.size() + cutMark.size());
        const std::size_t size = (sizeof(Record) + chars * sizeof(char16_t) + 7) & ~std::size_t{7};
        if (producer.tailUsed + size > kBlockBytes) {
            Block* next = TakeBlock();
            producer.tail->next.store(next, std::memory_order_release);
            producer.tail = next;
            producer.tailUsed = 0;
        }
        std::byte* at = producer.tail->data + producer.tailUsed;
        const Record record{m_nextSeq.fetch_add(1, std::memory_order_relaxed), now,
                            static_cast<std::uint32_t>(chars), level};
        std::memcpy(at, &record, sizeof(Record));
        auto* text = reinterpret_cast<char16_t*>(at + sizeof(Record));
        std::memcpy(text, kept.data(), static_cast<std::size_t>(kept.size()) * sizeof(char16_t));
        if (!cutMark.isEmpty()) {
            std::memcpy(text + kept.size(), cutMark.constData(),
                        static_cast<std::size_t>(cutMark.size()) * sizeof(char16_t));
        }
        producer.tailUsed += size;
        const std::uint64_t index = ++producer.produced;
        producer.tail->published.store(producer.tailUsed, std::memory_order_release);
        // Only a writer that sleeps needs waking; an awake one takes this line
        // with the rest of its next batch. The fence pairs with the writer's
        // before it looks for lines a last time and sleeps.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!m_writerSleeps.load(std::memory_order_relaxed)) {
            return;
        }
        {
            const std::lock_guard lock(m_queueMutex);
            if (!m_writerGone) {
                m_queueChanged.notify_one();
                return;
            }
            if (producer.consumed.load(std::memory_order_acquire) >= index) {
                return; // written before the writer stopped
            }
        }
        // Logged while the service was disposed, after the writer's last look.
    }
    // Disposed: no writer is left, so the caller echoes and announces.
    const QString line = PrefixOf(level) + QDateTime::fromMSecsSinceEpoch(now).toString(kLineTimeFormat) +
                         QLatin1Char(' ') + kept + cutMark;
    PrintLine(line);
    Q_EMIT OnLogReceived(line);
}

void LogService::AppendStamp(QByteArray& out, qint64 msSinceEpoch)
{
    const qint64 second = msSinceEpoch >= 0 ? msSinceEpoch / 1000 : (msSinceEpoch - 999) / 1000;
    const auto milliseconds = static_cast<int>(msSinceEpoch - second * 1000);
    // Local time changes its offset only on whole seconds, so one conversion
    // serves every line of the same second.
    if (second != m_stampSecond) {
        m_stampSecond = second;
        m_stampPrefix = QDateTime::fromMSecsSinceEpoch(second * 1000).toString(kLineSecondFormat).toLatin1();
    }
    out += m_stampPrefix;
    const char digits[3] = {static_cast<char>('0' + milliseconds / 100),
                            static_cast<char>('0' + milliseconds / 10 % 10),
                            static_cast<char>('0' + milliseconds % 10)};
    out.append(digits, 3);
}

void LogService::Collect()
{
    m_batch.clear();
    m_batchEnds.clear();
    {
        const std::lock_guard lock(m_producersMutex);
        m_collecting = m_producers;
    }
    for (const auto& shared : m_collecting) {
        Producer& producer = *shared;
        Block* block = producer.head;
        std::size_t at = producer.headRead;
        std::uint64_t records = 0;
        for (;;) {
            // next before published: once next is set, published is final.
            Block* next = block->next.load(std::memory_order_acquire);
            const std::size_t published = block->published.load(std::memory_order_acquire);
            while (at < published) {
                const auto* record = reinterpret_cast<const Record*>(block->data + at);
                m_batch.push_back(Taken{record->seq, record});
                at += (sizeof(Record) + record->chars * sizeof(char16_t) + 7) & ~std::size_t{7};
                ++records;
            }
            if (next == nullptr) {
                break;
            }
            block = next;
            at = 0;
        }
        if (records > 0 || block != producer.head) {
            m_batchEnds.push_back(BatchEnd{&producer, block, at, records});
        }
    }
    // Each thread's lines are in order; lines of several threads are merged.
    if (m_batchEnds.size() > 1) {
        std::sort(m_batch.begin(), m_batch.end(),
                  [](const Taken& a, const Taken& b) { return a.seq < b.seq; });
    }
}

void LogService::Release()
{
    for (const BatchEnd& end : m_batchEnds) {
        Producer& producer = *end.producer;
        while (producer.head != end.block) {
            Block* done = producer.head;
            producer.head = done->next.load(std::memory_order_acquire);
            ReturnBlock(done);
        }
        producer.headRead = end.at;
        producer.consumed.fetch_add(end.records, std::memory_order_release);
    }
    m_batch.clear();
    m_batchEnds.clear();
    // Queues of threads that have ended go once empty.
    bool ended = false;
    for (const auto& producer : m_collecting) {
        ended = ended || producer->threadGone.load(std::memory_order_acquire);
    }
    m_collecting.clear();
    if (ended) {
        const std::lock_guard lock(m_producersMutex);
        std::erase_if(m_producers, [](const std::shared_ptr<Producer>& producer) {
            return producer->threadGone.load(std::memory_order_acquire) &&
                   producer->head->next.load(std::memory_order_acquire) == nullptr &&
                   producer->headRead == producer->head->published.load(std::memory_order_acquire);
        });
    }
}

bool LogService::HasUntaken()
{
    for (const BatchEnd& end : m_batchEnds) {
        if (end.block->next.load(std::memory_order_acquire) != nullptr ||
            end.block->published.load(std::memory_order_acquire) > end.at) {
            return true;
        }
    }
    return false;
}

bool LogService::HasPublished()
{
    const std::lock_guard lock(m_producersMutex);
    for (const auto& producer : m_producers) {
        if (producer->head->next.load(std::memory_order_acquire) != nullptr ||
            producer->head->published.load(std::memory_order_acquire) > producer->headRead) {
            return true;
        }
    }
    return false;
}

QString LogService::ExportPathFor(const QDateTime& time) const
{
    return kLogsFolder + QStringLiteral("/log_") + time.toString(kExportTimeFormat) + QStringLiteral(".txt");
}

bool LogService::WriteExport(const QString& absolutePath, const QByteArray& bytes)
{
    // Exports within one second share a name: the new one replaces the old
    // only once it is written whole, so a full disk never leaves a torn
    // export behind. No sync to disk: the lines are in the run's log file
    // already, and during a burst an export follows every 601 lines. Only the
    // operator's own export says whether it was written.
    const QString partPath = absolutePath + QStringLiteral(".part");
    QFile part(partPath);
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        return false;
    }
    const bool written = part.write(bytes) == bytes.size();
    part.close();
    std::error_code error;
    if (written) {
        std::filesystem::rename(partPath.toStdU16String(), absolutePath.toStdU16String(), error);
    }
    if (!written || error) {
        QFile::remove(partPath);
        return false;
    }
    return true;
}

void LogService::KeepWithin(LogRetention::Limits limits)
{
    {
        const std::lock_guard lock(m_queueMutex);
        m_retentionAsked = limits;
    }
    m_queueChanged.notify_one();
}

void LogService::ApplyRetention(LogRetention::Limits limits)
{
    const QString folder = m_baseFolder.filePath(kLogsFolder);
    const LogRetention::Outcome outcome =
        LogRetention::Apply(folder, QFileInfo(m_logFilePath).fileName(), limits, LocalNow());
    if (outcome.Removed > 0) {
        Append(Level::Info, QStringLiteral("Log retention: removed %1 old log files (%2 MB) from %3, keeping "
                                           "%4 days and at most %5 MB")
                                .arg(outcome.Removed)
                                .arg(static_cast<double>(outcome.RemovedBytes) / (1024.0 * 1024.0), 0, 'f', 1)
                                .arg(QDir::toNativeSeparators(folder))
                                .arg(limits.KeepDays)
                                .arg(limits.MaxBytes / (1024 * 1024)));
    }
    if (!outcome.Failed.isEmpty()) {
        Append(Level::Warning,
               QStringLiteral("Log retention: %1 old log files could not be removed, first: %2")
                   .arg(outcome.Failed.size())
                   .arg(QDir::toNativeSeparators(outcome.Failed.constFirst())));
    }
}

void LogService::RunWriter()
{
    QFile file(m_baseFolder.filePath(m_logFilePath));
    // Without a file the log still reaches standard output and listeners, and
    // the recent lines stay empty.
    // Unbuffered: the writer gathers a flush's worth of lines itself and hands
    // them to the system in one write.
    const bool toFile = file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    if (toFile && file.size() == 0) {
        file.write(kUtf8Bom);
    }
    const QString shownFile = QDir::toNativeSeparators(QFileInfo(file.fileName()).absoluteFilePath());
    const QString shownFolder = QDir::toNativeSeparators(QFileInfo(file.fileName()).absolutePath());
    const QMetaMethod announce = QMetaMethod::fromSignal(&ILogService::OnLogReceived);
    const QMetaMethod announceBatch = QMetaMethod::fromSignal(&ILogService::OnLinesLogged);

    // Lines not yet in the file: since the last flush, or, while the file
    // cannot be written, since writing stopped.
    QByteArray pendingFile;
    bool stopped = false;
    qint64 nextTry = 0; // while stopped: the earliest next write, ms since the epoch
    QString stoppedAt;  // local time of the stop, as lines stamp it
    qint64 notHeld = 0; // lines that did not fit in memory while stopped
    std::optional<LogRetention::Limits> retention;
    qint64 writtenSinceRetention = 0;

    // Hands the pending lines to the file; on a short write keeps the rest
    // and tries again no sooner than kRetryInterval later.
    const auto writePending = [&](bool force) {
        if (pendingFile.isEmpty() || (stopped && !force && Now() < nextTry)) {
            return;
        }
        file.unsetError();
        const qint64 written = file.write(pendingFile);
        if (written > 0) {
            pendingFile.remove(0, written);
            writtenSinceRetention += written;
        }
        if (pendingFile.isEmpty()) {
            if (stopped) {
                stopped = false;
                Q_EMIT OnLogFileResumed(shownFolder);
                Append(Level::Warning,
                       QStringLiteral("Log file %1 is written again: the lines logged since %2 waited in "
                                      "memory and are above%3")
                           .arg(shownFile, stoppedAt,
                                notHeld > 0
                                    ? QStringLiteral("; %1 lines did not fit and are missing").arg(notHeld)
                                    : QString()));
                notHeld = 0;
            }
            if (retention && writtenSinceRetention >= std::max<qint64>(1, retention->MaxBytes / 8)) {
                writtenSinceRetention = 0;
                ApplyRetention(*retention);
            }
            return;
        }
        nextTry = Now() + kRetryInterval.count();
        if (!stopped) {
            stopped = true;
            stoppedAt = LocalNow().toString(kLineTimeFormat);
            const QString reason = file.errorString();
            Q_EMIT OnLogFileStopped(shownFolder, reason);
            Append(Level::Error,
                   QStringLiteral("Log file %1 cannot be written from %2 on (%3): lines wait in "
                                  "memory, up to %4 MB, and are written once it can be")
                       .arg(shownFile, stoppedAt, reason)
                       .arg(kMaxHeldBytes / (1024 * 1024)));
        }
    };

    QByteArray echo; // lines for standard output, each ended by LF
    // The last automatic export of the current second, not yet written.
    QByteArray pendingExport;
    QString pendingExportPath;
    qint64 pendingExportAt = 0;
    const auto writeExport = [&] {
        if (pendingExportPath.isEmpty()) {
            return;
        }
        const QString path = std::exchange(pendingExportPath, QString());
        // The operator's export of the same second came later and replaced it.
        const qint64 manual = m_manualExportAt.load();
        if (manual >= pendingExportAt && ExportPathFor(QDateTime::fromMSecsSinceEpoch(manual)) == path) {
            return;
        }
        WriteEcho(echo);
        PrintLine(QStringLiteral("Export log to: ") + path);
        WriteExport(m_baseFolder.filePath(path), pendingExport);
    };

    int batch = 0;
    QByteArray line;   // the finished line being written, UTF-8
    QStringList lines; // the batch for OnLinesLogged
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    int naps = 0; // short waits for more lines since the last batch
    for (;;) {
        WriteEcho(echo); // everything taken so far is on the console before the writer waits
        std::optional<LogRetention::Limits> retentionAsked;
        {
            const std::lock_guard lock(m_queueMutex);
            retentionAsked = std::exchange(m_retentionAsked, std::nullopt);
        }
        if (retentionAsked && toFile) {
            retention = retentionAsked;
            writtenSinceRetention = 0;
            ApplyRetention(*retention);
        }
        Collect();
        if (m_batch.empty()) {
            Release();           // drops the queues of threads that have ended
            writePending(false); // a quiet moment while stopped: try again
            PrefaultSpares();
            // While lines flow the writer looks again shortly, so callers
            // need not wake it; after a quiet while it sleeps until woken.
            if (naps < kNapsBeforeSleep && !m_closed.load()) {
                ++naps;
                std::this_thread::sleep_for(kNap);
                continue;
            }
            std::unique_lock lock(m_queueMutex);
            m_writerSleeps.store(true);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            const auto ready = [this] { return HasPublished() || m_closed.load() || m_retentionAsked; };
            if (!HasPublished() && m_closed.load()) {
                // Closed and everything logged before is taken: a caller that
                // finds the writer sleeping now handles its line itself.
                m_writerGone = true;
                break;
            }
            if (stopped) {
                m_queueChanged.wait_for(lock, kRetryInterval, ready);
            } else {
                m_queueChanged.wait(lock, ready);
            }
            m_writerSleeps.store(false);
            continue;
        }
        naps = 0;
        const bool listened = isSignalConnected(announce);
        const bool batchListened = isSignalConnected(announceBatch);
        for (std::size_t i = 0; i < m_batch.size(); ++i) {
            const Record& entry = *m_batch[i].record;
            const QStringView message(reinterpret_cast<const char16_t*>(
                                          reinterpret_cast<const std::byte*>(&entry) + sizeof(Record)),
                                      static_cast<qsizetype>(entry.chars));
            line.resize(0);
            const QLatin1String prefix = PrefixOf(entry.level);
            line.append(prefix.data(), prefix.size());
            AppendStamp(line, entry.msSinceEpoch);
            line += ' ';
            const qsizetype textAt = line.size();
            line.resize(textAt + toUtf8.requiredSpace(message.size()));
            char* end = toUtf8.appendToBuffer(line.data() + textAt, message);
            line.resize(end - line.constData());

            echo.append(line.constData(), line.size());
            echo.append('\n');
            if (echo.size() >= kEchoBatchBytes) {
                WriteEcho(echo);
            }
            if (listened || batchListened) {
                QString text = QString::fromUtf8(line);
                if (listened) {
                    Q_EMIT OnLogReceived(text);
                }
                if (batchListened) {
                    lines.append(std::move(text));
                }
            }
            if (!toFile) {
                continue;
            }

            if (!stopped || pendingFile.size() < kMaxHeldBytes) {
                pendingFile += line;
                pendingFile += kLineEnd;
            } else {
                ++notHeld;
            }

            bool exportDue = false;
            {
                const std::lock_guard lock(m_recentMutex);
                m_recentLines += line;
                m_recentLines += kLineEnd;
                if (++m_recentCount > kAutoExportLineCount) {
                    // Copied, so both buffers keep their capacity for the next round.
                    pendingExport.resize(0);
                    pendingExport.append(m_recentLines.constData(), m_recentLines.size());
                    m_recentLines.resize(0);
                    m_recentCount = 0;
                    exportDue = true;
                }
            }

            // A line that ends its burst reaches the disk at once; a burst is
            // flushed at least every kLinesPerFlush lines.
            if (++batch >= kLinesPerFlush || (i + 1 == m_batch.size() && !HasUntaken())) {
                writePending(false);
                batch = 0;
            }

            if (exportDue) {
                // Exports of one second share a file name and each replaced
                // the one before: in a burst only the second's last is
                // written, when the second changes or the burst ends.
                const QString path = ExportPathFor(LocalNow());
                if (path != pendingExportPath) {
                    writeExport();
                }
                pendingExportPath = path;
                pendingExportAt = Now();
            }
        }
        const bool more = HasUntaken();
        Release();
        if (!more) {
            writeExport();
        }
        if (!lines.isEmpty()) {
            Q_EMIT OnLinesLogged(lines);
            lines.clear();
        }
    }
    writeExport();
    WriteEcho(echo);
    if (toFile) {
        writePending(true);
        file.close();
    }
}

QCoro::Task<LogExport> LogService::ExportLog()
{
    QByteArray text;
    {
        const std::lock_guard lock(m_recentMutex);
        text = m_recentLines;
    }
    const QDateTime now = LocalNow();
    m_manualExportAt = now.toMSecsSinceEpoch();
    const QString path = ExportPathFor(now);
    PrintLine(QStringLiteral("Export log to: ") + path);

    auto writing = OffThread(
        [absolutePath = m_baseFolder.filePath(path), text] { return WriteExport(absolutePath, text); });
    const bool written = co_await std::move(writing);
    co_return LogExport{path, written};
}
