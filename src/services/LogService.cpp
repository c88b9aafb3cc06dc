#include "services/LogService.h"

#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>

#include <qcorofuture.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

const QString kLogsFolder = QStringLiteral("logs");
const QString kLineTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
const QString kFileTimeFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
const QString kExportTimeFormat = QStringLiteral("HH时mm分ss秒");
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr char kLineEnd[] = "\r\n";

void PrintLine(const QString& text)
{
    // One write per line keeps lines from different threads apart.
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

LogService::LogService() : LogService(QDir::currentPath(), [] { return QDateTime::currentDateTime(); }) {}

LogService::LogService(const QString& baseFolder, Clock clock) : m_baseFolder(baseFolder), m_clock(std::move(clock))
{
    if (!m_baseFolder.mkpath(kLogsFolder)) {
        throw std::runtime_error("Could not create the folder '" +
                                 m_baseFolder.filePath(kLogsFolder).toStdString() + "'");
    }
    m_logFilePath = kLogsFolder + QLatin1Char('/') + m_clock().toString(kFileTimeFormat) + QStringLiteral(".txt");
    m_writer = std::thread([this] { RunWriter(); });
}

LogService::~LogService() { Dispose(); }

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

void LogService::Log(const QString& message) { Append(QLatin1String("[INFO] "), message); }
void LogService::LogWarning(const QString& message) { Append(QLatin1String("[WARNING] "), message); }
void LogService::LogError(const QString& message) { Append(QLatin1String("[ERROR] "), message); }

void LogService::Append(QLatin1String prefix, const QString& message)
{
    const QString line = prefix + m_clock().toString(kLineTimeFormat) + QLatin1Char(' ') + message;
    PrintLine(line);
    if (!m_writerFailed.load()) {
        bool queued = false;
        {
            const std::lock_guard lock(m_queueMutex);
            if (!m_closed) {
                m_queue.push_back(line);
                queued = true;
            }
        }
        if (queued) {
            m_queueChanged.notify_one();
        }
    }
    Q_EMIT OnLogReceived(line);
}

bool LogService::QueueHasLines()
{
    const std::lock_guard lock(m_queueMutex);
    return !m_queue.empty();
}

QString LogService::ExportPathFor(const QDateTime& time) const
{
    return kLogsFolder + QStringLiteral("/log_") + time.toString(kExportTimeFormat) + QStringLiteral(".txt");
}

void LogService::WriteExport(const QString& absolutePath, const QString& text)
{
    // A failed export is not worth more than the line announcing it.
    QSaveFile file(absolutePath);
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    const QByteArray bytes = text.toUtf8();
    // A short write must not replace an earlier complete export.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

void LogService::RunWriter()
{
    QFile file(m_baseFolder.filePath(m_logFilePath));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // Without a file the log still reaches standard output and listeners.
        m_writerFailed = true;
        const std::lock_guard lock(m_queueMutex);
        m_queue.clear();
        return;
    }
    if (file.size() == 0) {
        file.write(kUtf8Bom);
        file.flush();
    }

    int batch = 0;
    std::deque<QString> taken;
    for (;;) {
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return !m_queue.empty() || m_closed; });
            if (m_queue.empty()) {
                break; // closed and everything queued before is written
            }
            taken.swap(m_queue);
        }
        while (!taken.empty()) {
            const QString line = std::move(taken.front());
            taken.pop_front();

            file.write(line.toUtf8());
            file.write(kLineEnd);

            QString exportText;
            {
                const std::lock_guard lock(m_recentMutex);
                m_recentLines += line;
                m_recentLines += QLatin1String(kLineEnd);
                if (++m_recentCount > kAutoExportLineCount) {
                    exportText = std::move(m_recentLines);
                    m_recentLines.clear();
                    m_recentCount = 0;
                }
            }

            // A line that ends its burst reaches the disk at once; a burst is
            // flushed at least every kLinesPerFlush lines.
            if (++batch >= kLinesPerFlush || (taken.empty() && !QueueHasLines())) {
                file.flush();
                batch = 0;
            }

            if (!exportText.isEmpty()) {
                const QString path = ExportPathFor(m_clock());
                PrintLine(QStringLiteral("Export log to: ") + path);
                WriteExport(m_baseFolder.filePath(path), exportText);
            }
        }
    }
    file.flush();
    file.close();
}

QCoro::Task<void> LogService::ExportLog()
{
    QString text;
    {
        const std::lock_guard lock(m_recentMutex);
        text = m_recentLines;
    }
    const QString path = ExportPathFor(m_clock());
    PrintLine(QStringLiteral("Export log to: ") + path);

    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> written = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, absolutePath = m_baseFolder.filePath(path), text] {
        WriteExport(absolutePath, text);
        promise->finish();
    });
    co_await written;
}
