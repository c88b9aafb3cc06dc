#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/Command.h"
#include "viewmodels/LogLineListModel.h"
#include "viewmodels/ObservableObject.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>
#include <mutex>
#include <qcorotask.h>

class IAlertSink;
class ILogService;
class LogLineInbox;

// The log overlay: takes the log service's lines in batches from any thread
// into an inbox and shows them in one change of its rows per flush interval,
// never per line. Repeated lines fold into one row with a count and the rows
// filter by level and text (LogLineListModel); the log file keeps every line.
//
// The connection to the log service holds only the inbox, never this panel:
// a batch the writer hands over while the panel is being destroyed lands in
// the inbox, which the connection keeps alive, so the order in which the
// panel and the log service go does not matter.
class LogViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(bool IsVisible READ IsVisible WRITE SetIsVisible NOTIFY IsVisibleChanged)
    Q_PROPERTY(QString LogContent READ LogContent NOTIFY LogContentChanged)
    Q_PROPERTY(QString LogFilePath READ LogFilePath NOTIFY LogFilePathChanged)
    Q_PROPERTY(int LineCount READ LineCount NOTIFY LineCountChanged)
    Q_PROPERTY(LogLineListModel* Lines READ Lines CONSTANT)
    // 0 every line, 1 warnings and errors, 2 errors only.
    Q_PROPERTY(int LevelFilter READ LevelFilter WRITE SetLevelFilter NOTIFY LevelFilterChanged)
    Q_PROPERTY(QString TextFilter READ TextFilter WRITE SetTextFilter NOTIFY TextFilterChanged)
    // What the operator's last export gave: where it went, or that it failed.
    Q_PROPERTY(QString ExportStatus READ ExportStatus NOTIFY ExportStatusChanged)
    Q_PROPERTY(bool ExportSucceeded READ ExportSucceeded NOTIFY ExportStatusChanged)
    Q_PROPERTY(Command* ExportLogCommand READ ExportLogCommand CONSTANT)
    Q_PROPERTY(Command* ClearLogCommand READ ClearLogCommand CONSTANT)
    Q_PROPERTY(Command* CloseCommand READ CloseCommand CONSTANT)

public:
    static constexpr std::chrono::milliseconds kFlushInterval{200};

    // A failed export is raised on alerts, when given.
    explicit LogViewModel(ILogService& logService, std::chrono::milliseconds flushInterval = kFlushInterval,
                          IAlertSink* alerts = nullptr, QObject* parent = nullptr);
    ~LogViewModel() override;

    bool IsVisible() const { return m_isVisible; }
    void SetIsVisible(bool value) { SET_PROPERTY(m_isVisible, value, &LogViewModel::IsVisibleChanged); }
    // The shown rows, each followed by CR LF; assembled when read.
    QString LogContent() const { return m_lines->Text(); }
    QString LogFilePath() const { return m_logFilePath; }
    int LineCount() const { return m_lineCount; }
    LogLineListModel* Lines() const { return m_lines; }
    int LevelFilter() const { return m_levelFilter; }
    void SetLevelFilter(int value);
    QString TextFilter() const { return m_textFilter; }
    void SetTextFilter(const QString& value);
    QString ExportStatus() const { return m_exportStatus; }
    bool ExportSucceeded() const { return m_exportSucceeded; }

    Command* ExportLogCommand();
    Command* ClearLogCommand();
    Command* CloseCommand();

    // Any thread: queues one finished line for the next flush.
    void OnLogReceived(const QString& line);
    // Lines waiting for the next flush.
    qsizetype WaitingLines() const;
    // UI thread: moves the waiting lines into the rows in one change.
    void FlushLogs();
    // Empties the rows and the count; waiting lines appear at the next flush.
    void ClearLog();

Q_SIGNALS:
    void IsVisibleChanged();
    void LogContentChanged();
    void LogFilePathChanged();
    void LineCountChanged();
    void LevelFilterChanged();
    void TextFilterChanged();
    void ExportStatusChanged();

private:
    void SetLineCount(int value) { SET_PROPERTY(m_lineCount, value, &LogViewModel::LineCountChanged); }
    void ApplyFilter();

    ILogService& m_logService;
    std::shared_ptr<LogLineInbox> m_inbox;
    LogLineListModel* m_lines;
    QTimer m_flushTimer;

    bool m_isVisible = false;
    QString m_logFilePath;
    int m_lineCount = 0;
    int m_levelFilter = 0;
    QString m_textFilter;

    QCoro::Task<void> ExportAsync();
    void SetExportStatus(const QString& text, bool succeeded);

    IAlertSink* m_alerts = nullptr;
    QString m_exportStatus;
    bool m_exportSucceeded = false;
    QPointer<Command> m_exportLogCommand;
    QPointer<Command> m_clearLogCommand;
    QPointer<Command> m_closeCommand;
};
