#include "viewmodels/LogViewModel.h"

#include "flows/IAlertSink.h"
#include "services/ILogService.h"
#include "viewmodels/LogLineInbox.h"

#include <QDir>

#include <algorithm>
#include <utility>

LogViewModel::LogViewModel(ILogService& logService, std::chrono::milliseconds flushInterval,
                           IAlertSink* alerts, QObject* parent)
    : ObservableObject(parent), m_logService(logService), m_inbox(std::make_shared<LogLineInbox>()),
      m_lines(new LogLineListModel(this)), m_logFilePath(logService.LogFilePath()), m_alerts(alerts)
{
    // On the writer's thread, holding only the inbox: see the class comment.
    // The connection's context is the log service, not this panel: a direct
    // connection whose receiver is destroyed on another thread while the
    // writer calls it may run a freed slot, and so may a disconnect. The
    // connection therefore lives as long as the log service, and the panel
    // only closes its inbox when it goes.
    connect(
        &m_logService, &ILogService::OnLinesLogged, &m_logService,
        [inbox = m_inbox](const QStringList& lines) { inbox->Put(lines); }, Qt::DirectConnection);
    m_flushTimer.setInterval(flushInterval);
    connect(&m_flushTimer, &QTimer::timeout, this, &LogViewModel::FlushLogs);
    m_flushTimer.start();
}

LogViewModel::~LogViewModel()
{
    m_inbox->Close();
}

void LogViewModel::OnLogReceived(const QString& line)
{
    m_inbox->Put(line);
}

qsizetype LogViewModel::WaitingLines() const
{
    return m_inbox->Waiting();
}

void LogViewModel::FlushLogs()
{
    qint64 dropped = 0;
    const QStringList lines = m_inbox->Take(dropped);
    if (lines.isEmpty()) {
        return;
    }
    m_lines->Add(lines);
    Q_EMIT LogContentChanged();
    SetLineCount(static_cast<int>(m_lines->LineCount()));
}

void LogViewModel::ClearLog()
{
    const bool hadRows = m_lines->rowCount() > 0;
    m_lines->Clear();
    if (hadRows) {
        Q_EMIT LogContentChanged();
    }
    SetLineCount(0);
}

void LogViewModel::SetLevelFilter(int value)
{
    value = std::clamp(value, 0, 2);
    if (value == m_levelFilter) {
        return;
    }
    m_levelFilter = value;
    ApplyFilter();
    Q_EMIT LevelFilterChanged();
}

void LogViewModel::SetTextFilter(const QString& value)
{
    if (value == m_textFilter) {
        return;
    }
    m_textFilter = value;
    ApplyFilter();
    Q_EMIT TextFilterChanged();
}

void LogViewModel::ApplyFilter()
{
    m_lines->SetFilter(static_cast<LogLineListModel::Level>(m_levelFilter), m_textFilter.trimmed());
    Q_EMIT LogContentChanged();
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
