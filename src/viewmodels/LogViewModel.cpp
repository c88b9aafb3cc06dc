#include "viewmodels/LogViewModel.h"

#include "services/ILogService.h"

namespace {
const QString kLineEnd = QStringLiteral("\r\n");
}

LogViewModel::LogViewModel(ILogService& logService, std::chrono::milliseconds flushInterval, QObject* parent)
    : ObservableObject(parent), m_logService(logService), m_logFilePath(logService.LogFilePath())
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
}

void LogViewModel::FlushLogs()
{
    QStringList lines;
    {
        std::lock_guard lock(m_pendingMutex);
        if (m_pendingLines.isEmpty()) {
            return;
        }
        lines.swap(m_pendingLines);
    }

    for (const QString& line : std::as_const(lines)) {
        m_displayBuffer += line;
        m_displayBuffer += kLineEnd;
        ++m_displayedLines;
    }

    if (m_displayBuffer.size() > kMaxDisplayChars) {
        // The cut is by characters, so the oldest line kept may start mid-way;
        // only complete line breaks removed reduce the count.
        const auto removedBreaks = QStringView(m_displayBuffer).left(kTrimChars).count(QLatin1Char('\n'));
        m_displayBuffer.remove(0, kTrimChars);
        m_displayedLines -= static_cast<int>(removedBreaks);
    }

    SetLogContent(m_displayBuffer);
    SetLineCount(m_displayedLines);
}

void LogViewModel::ClearLog()
{
    m_displayBuffer.clear();
    m_displayedLines = 0;
    SetLogContent(QStringLiteral(""));
    SetLineCount(0);
}

Command* LogViewModel::ExportLogCommand()
{
    if (!m_exportLogCommand) {
        // The export runs on its own; the command stays available meanwhile.
        m_exportLogCommand =
            new RelayCommand([this] { [[maybe_unused]] auto run = m_logService.ExportLog(); }, this);
    }
    return m_exportLogCommand;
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
