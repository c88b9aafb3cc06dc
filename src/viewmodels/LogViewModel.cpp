#include "viewmodels/LogViewModel.h"

#include "services/ILogService.h"
#include "flows/IAlertSink.h"

#include <QDir>

#include <algorithm>
#include <utility>

namespace {
const QString kLineEnd = QStringLiteral("\r\n");

// Length as the text box counts it: a text document keeps a CR LF pair as one
// paragraph break.
qsizetype DocumentLength(QStringView text)
{
    qsizetype pairs = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n')) {
            ++pairs;
            ++i;
        }
    }
    return text.size() - pairs;
}
} // namespace

LogViewModel::LogViewModel(ILogService& logService, std::chrono::milliseconds flushInterval,
                           IAlertSink* alerts, QObject* parent)
    : ObservableObject(parent), m_logService(logService), m_logFilePath(logService.LogFilePath()),
      m_alerts(alerts)
{
    // Direct: the line is only queued under the lock on the logging thread,
    // so a burst of lines costs the UI nothing until the next flush.
    connect(&m_logService, &ILogService::OnLogReceived, this, &LogViewModel::OnLogReceived,
            Qt::DirectConnection);
    m_flushTimer.setInterval(flushInterval);
    connect(&m_flushTimer, &QTimer::timeout, this, &LogViewModel::FlushLogs);
    m_flushTimer.start();
}

LogViewModel::~LogViewModel()
{
    // Lines arrive on other threads: stop them before the pending list and
    // its lock go away, not later in QObject's own teardown.
    disconnect(&m_logService, &ILogService::OnLogReceived, this, &LogViewModel::OnLogReceived);
}

void LogViewModel::OnLogReceived(const QString& line)
{
    std::lock_guard lock(m_pendingMutex);
    m_pendingLines.append(line);
    m_pendingChars += line.size() + kLineEnd.size();
    // With kMaxDisplayChars of newer lines behind it, the oldest line falls
    // wholly before the next flush's cut: what it would do there is done now.
    for (qsizetype oldest = m_pendingLines.constFirst().size() + kLineEnd.size();
         m_pendingChars - oldest >= kMaxDisplayChars;
         oldest = m_pendingLines.constFirst().size() + kLineEnd.size()) {
        m_droppedChars += oldest;
        m_droppedLineDelta -= static_cast<int>(m_pendingLines.constFirst().count(QLatin1Char('\n')));
        m_pendingChars -= oldest;
        m_pendingLines.removeFirst();
    }
}

qsizetype LogViewModel::PendingChars() const
{
    std::lock_guard lock(m_pendingMutex);
    return m_pendingChars;
}

void LogViewModel::FlushLogs()
{
    QStringList lines;
    qsizetype droppedChars = 0;
    {
        std::lock_guard lock(m_pendingMutex);
        if (m_pendingLines.isEmpty()) {
            return;
        }
        lines.swap(m_pendingLines);
        droppedChars = std::exchange(m_droppedChars, 0);
        m_displayedLines += std::exchange(m_droppedLineDelta, 0);
        m_pendingChars = 0;
    }

    Chunk chunk;
    qsizetype chunkChars = droppedChars;
    for (const QString& line : std::as_const(lines)) {
        chunkChars += line.size() + kLineEnd.size();
    }
    const qsizetype total = m_displayChars + chunkChars;
    // Whole steps of kTrimChars, as many as bring the text back within the bound.
    const qsizetype cut =
        total > kMaxDisplayChars ? (total - kMaxDisplayChars + kTrimChars - 1) / kTrimChars * kTrimChars : 0;
    // Lines of a burst that fall wholly before the cut are counted and dropped
    // without being copied; those dropped while pending lie before the cut too.
    qsizetype skip = cut - m_displayChars - droppedChars;
    qsizetype skipped = droppedChars;
    chunk.text.reserve(std::max<qsizetype>(0, chunkChars - droppedChars - std::max<qsizetype>(0, skip)));
    for (const QString& line : std::as_const(lines)) {
        ++m_displayedLines;
        const qsizetype size = line.size() + kLineEnd.size();
        if (skip >= size) {
            m_displayedLines -= static_cast<int>(line.count(QLatin1Char('\n'))) + 1;
            skip -= size;
            skipped += size;
            continue;
        }
        skip = 0; // the rest of the cut falls inside this line: TrimFront takes it
        chunk.text += line;
        chunk.text += kLineEnd;
    }
    chunk.documentLength = DocumentLength(chunk.text);

    const qsizetype shownBefore = m_documentLength;
    m_chunks.push_back(std::move(chunk));
    m_displayChars += chunkChars - skipped;
    m_documentLength += m_chunks.back().documentLength;

    qsizetype removedDocument = 0;
    if (cut > skipped) {
        removedDocument = TrimFront(cut - skipped);
    }
    // The text box holds the old text: it loses what was cut of it and gains
    // what is left of the new chunk.
    const qsizetype removeFromView = std::min(removedDocument, shownBefore);
    const QString appended = m_chunks.size() == 1 && m_frontOffset > 0
                                 ? m_chunks.front().text.mid(m_frontOffset)
                                 : m_chunks.back().text;
    Q_EMIT DisplayEdited(static_cast<int>(removeFromView), appended);
    Q_EMIT LogContentChanged();
    SetLineCount(m_displayedLines);
}

qsizetype LogViewModel::TrimFront(qsizetype count)
{
    qsizetype removedDocument = 0;
    while (count > 0 && !m_chunks.empty()) {
        Chunk& front = m_chunks.front();
        const qsizetype left = front.text.size() - m_frontOffset;
        if (count >= left) {
            const QStringView gone = QStringView(front.text).mid(m_frontOffset);
            m_displayedLines -= static_cast<int>(gone.count(QLatin1Char('\n')));
            const qsizetype goneDocument = DocumentLength(gone);
            removedDocument += goneDocument;
            m_documentLength -= goneDocument;
            m_displayChars -= left;
            count -= left;
            m_chunks.pop_front();
            m_frontOffset = 0;
            continue;
        }
        qsizetype end = m_frontOffset + count;
        // Never split a CR LF pair: the text box holds it as one line break.
        if (front.text.at(end - 1) == QLatin1Char('\r') && front.text.at(end) == QLatin1Char('\n')) {
            ++end;
        }
        const QStringView gone = QStringView(front.text).mid(m_frontOffset, end - m_frontOffset);
        // Only complete line breaks removed reduce the count; the oldest line
        // kept may start mid-way.
        m_displayedLines -= static_cast<int>(gone.count(QLatin1Char('\n')));
        const qsizetype goneDocument = DocumentLength(gone);
        removedDocument += goneDocument;
        m_documentLength -= goneDocument;
        front.documentLength -= goneDocument;
        m_displayChars -= gone.size();
        m_frontOffset = end;
        count = 0;
    }
    return removedDocument;
}

QString LogViewModel::LogContent() const
{
    QString text;
    text.reserve(m_displayChars);
    for (std::size_t i = 0; i < m_chunks.size(); ++i) {
        text += QStringView(m_chunks[i].text).mid(i == 0 ? m_frontOffset : 0);
    }
    return text.isNull() ? QStringLiteral("") : text;
}

void LogViewModel::ClearLog()
{
    const auto shown = static_cast<int>(m_documentLength);
    const bool hadText = m_displayChars > 0;
    m_chunks.clear();
    m_frontOffset = 0;
    m_displayChars = 0;
    m_documentLength = 0;
    m_displayedLines = 0;
    if (hadText) {
        Q_EMIT DisplayEdited(shown, QString());
        Q_EMIT LogContentChanged();
    }
    SetLineCount(0);
}

Command* LogViewModel::ExportLogCommand()
{
    if (!m_exportLogCommand) {
        // The export runs on its own; the command stays available meanwhile.
        m_exportLogCommand = new RelayCommand([this] { [[maybe_unused]] auto run = ExportAsync(); }, this);
    }
    return m_exportLogCommand;
}

QCoro::Task<void> LogViewModel::ExportAsync()
{
    QPointer<LogViewModel> self(this);
    auto exporting = m_logService.ExportLog();
    const LogExport result = co_await std::move(exporting);
    if (!self) {
        co_return;
    }
    const QString shownPath = QDir::toNativeSeparators(result.Path);
    if (result.Written) {
        SetExportStatus(tr("日志已导出到 %1").arg(shownPath), true);
        co_return;
    }
    SetExportStatus(tr("日志导出失败，请检查能否写入 %1").arg(shownPath), false);
    if (m_alerts) {
        m_alerts->Raise(TranslatedAlert(AlertKind::SaveFailed, AlertSubject::None, QString(), [shownPath] {
            return tr("日志导出失败，请检查能否写入 %1").arg(shownPath);
        }));
    }
}

void LogViewModel::SetExportStatus(const QString& text, bool succeeded)
{
    m_exportStatus = text;
    m_exportSucceeded = succeeded;
    Q_EMIT ExportStatusChanged();
}

Command* LogViewModel::ClearLogCommand()
{
    if (!m_clearLogCommand) {
        m_clearLogCommand = new RelayCommand([this] { ClearLog(); }, this);
    }
    return m_clearLogCommand;
}

Command* LogViewModel::CloseCommand()
{
    if (!m_closeCommand) {
        m_closeCommand = new RelayCommand([this] { SetIsVisible(false); }, this);
    }
    return m_closeCommand;
}
