#include "services/LogService.h"

#include "concurrency/OffThread.h"
#include "protocol/BoundedExcerpt.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QStringEncoder>

#include <chrono>
#include <cstdio>
#include <cstring>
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

} // namespace

LogService::LogService() : LogService(QDir::currentPath(), Clock{}) {}

LogService::LogService(const QString& baseFolder, Clock clock)
    : m_baseFolder(baseFolder), m_clock(std::move(clock))
{
    if (!m_baseFolder.mkpath(kLogsFolder)) {
        throw std::runtime_error("Could not create the folder '" +
                                 m_baseFolder.filePath(kLogsFolder).toStdString() + "'");
    }
    m_logFilePath =
        kLogsFolder + QLatin1Char('/') + LocalNow().toString(kFileTimeFormat) + QStringLiteral(".txt");
    m_writer = std::thread([this] { RunWriter(); });
}

LogService::~LogService()
{
    Dispose();
}

void LogService::Dispose()
{
    {
        const std::lock_guard lock(m_queueMutex);
        m_closed = true;
    }
    m_queueChanged.notify_all();
    if (m_writer.joinable()) {
        m_writer.join();
    }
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
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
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
    bool queued = false;
    bool wake = false;
    {
        const std::lock_guard lock(m_queueMutex);
        if (!m_closed) {
            // Only a writer that waits needs waking; a busy one takes this
            // line with the rest of its next batch.
            wake = m_writerWaits;
            const auto size = static_cast<std::size_t>(kept.size() + cutMark.size());
            if (m_queue.chunks.empty() || m_queue.used + size > kChunkChars) {
                if (m_spareChunks.empty()) {
                    m_queue.chunks.push_back(std::unique_ptr<Chunk>(new Chunk)); // left uninitialised
                } else {
                    m_queue.chunks.push_back(std::move(m_spareChunks.back()));
                    m_spareChunks.pop_back();
                }
                m_queue.used = 0;
            }
            char16_t* at = m_queue.chunks.back()->data() + m_queue.used;
            std::memcpy(at, kept.data(), static_cast<std::size_t>(kept.size()) * sizeof(char16_t));
            std::memcpy(at + kept.size(), cutMark.constData(),
                        static_cast<std::size_t>(cutMark.size()) * sizeof(char16_t));
            m_queue.entries.push_back(Entry{now, level, static_cast<std::uint32_t>(m_queue.chunks.size() - 1),
                                            static_cast<std::uint32_t>(m_queue.used),
                                            static_cast<std::uint32_t>(size)});
            m_queue.used += size;
            queued = true;
        }
    }
    if (queued) {
        if (wake) {
            m_queueChanged.notify_one();
        }
        return;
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

bool LogService::QueueHasLines()
{
    const std::lock_guard lock(m_queueMutex);
    return !m_queue.entries.empty();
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
    Queue taken;
    QByteArray line;   // the finished line being written, UTF-8
    QStringList lines; // the batch for OnLinesLogged
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (;;) {
        WriteEcho(echo);       // everything taken so far is on the console before the writer waits
        taken.entries.clear(); // keeps its capacity: the next swap hands it to the callers
        std::optional<LogRetention::Limits> retentionAsked;
        {
            std::unique_lock lock(m_queueMutex);
            const auto ready = [this] { return !m_queue.entries.empty() || m_closed || m_retentionAsked; };
            m_writerWaits = true;
            if (stopped) {
                m_queueChanged.wait_for(lock, kRetryInterval, ready);
            } else {
                m_queueChanged.wait(lock, ready);
            }
            m_writerWaits = false;
            if (m_queue.entries.empty() && m_closed) {
                break; // closed and everything queued before is written
            }
            // The written blocks go back for the callers to reuse.
            for (auto& chunk : taken.chunks) {
                if (m_spareChunks.size() < kSpareChunks) {
                    m_spareChunks.push_back(std::move(chunk));
                }
            }
            taken.chunks.clear();
            taken.used = 0;
            std::swap(taken, m_queue);
            retentionAsked = std::exchange(m_retentionAsked, std::nullopt);
        }
        if (retentionAsked && toFile) {
            retention = retentionAsked;
            writtenSinceRetention = 0;
            ApplyRetention(*retention);
        }
        if (taken.entries.empty()) {
            writePending(false); // a quiet moment while stopped: try again
            continue;
        }
        const bool listened = isSignalConnected(announce);
        const bool batchListened = isSignalConnected(announceBatch);
        for (std::size_t i = 0; i < taken.entries.size(); ++i) {
            const Entry& entry = taken.entries[i];
            const QStringView message(taken.chunks[entry.chunk]->data() + entry.at,
                                      static_cast<qsizetype>(entry.size));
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
            if (++batch >= kLinesPerFlush || (i + 1 == taken.entries.size() && !QueueHasLines())) {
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
        if (!QueueHasLines()) {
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
