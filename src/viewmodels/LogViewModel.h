#pragma once

#include "viewmodels/Command.h"
#include "viewmodels/ObservableObject.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <mutex>

class ILogService;

// The log overlay: collects the log service's lines from any thread and
// shows them in one UI change per flush interval, never per line, with the
// shown text bounded so the text box stays responsive.
class LogViewModel final : public ObservableObject
{
    Q_OBJECT
    Q_PROPERTY(bool IsVisible READ IsVisible WRITE SetIsVisible NOTIFY IsVisibleChanged)
    Q_PROPERTY(QString LogContent READ LogContent NOTIFY LogContentChanged)
    Q_PROPERTY(QString LogFilePath READ LogFilePath NOTIFY LogFilePathChanged)
    Q_PROPERTY(int LineCount READ LineCount NOTIFY LineCountChanged)
    Q_PROPERTY(Command* ExportLogCommand READ ExportLogCommand CONSTANT)
    Q_PROPERTY(Command* ClearLogCommand READ ClearLogCommand CONSTANT)
    Q_PROPERTY(Command* CloseCommand READ CloseCommand CONSTANT)

public:
    static constexpr std::chrono::milliseconds kFlushInterval{200};
    // Above this many characters the oldest kTrimChars are dropped per flush.
    static constexpr qsizetype kMaxDisplayChars = 50000;
    static constexpr qsizetype kTrimChars = 10000;

    explicit LogViewModel(ILogService& logService, std::chrono::milliseconds flushInterval = kFlushInterval,
                          QObject* parent = nullptr);
    ~LogViewModel() override;

    bool IsVisible() const { return m_isVisible; }
    void SetIsVisible(bool value) { SET_PROPERTY(m_isVisible, value, &LogViewModel::IsVisibleChanged); }
    QString LogContent() const { return m_logContent; }
    QString LogFilePath() const { return m_logFilePath; }
    int LineCount() const { return m_lineCount; }

    Command* ExportLogCommand();
    Command* ClearLogCommand();
    Command* CloseCommand();

    // Any thread: queues one finished line for the next flush.
    void OnLogReceived(const QString& line);
    // UI thread: moves the queued lines into the shown text in one change.
    void FlushLogs();
    // Empties the shown text and the count; queued lines appear at the next flush.
    void ClearLog();

Q_SIGNALS:
    void IsVisibleChanged();
    void LogContentChanged();
    void LogFilePathChanged();
    void LineCountChanged();

private:
    void SetLogContent(const QString& value)
    {
        SET_PROPERTY(m_logContent, value, &LogViewModel::LogContentChanged);
    }
    void SetLineCount(int value) { SET_PROPERTY(m_lineCount, value, &LogViewModel::LineCountChanged); }

    ILogService& m_logService;
    std::mutex m_pendingMutex;
    QStringList m_pendingLines;
    QString m_displayBuffer;
    int m_displayedLines = 0;
    QTimer m_flushTimer;

    bool m_isVisible = false;
    QString m_logContent = QStringLiteral("");
    QString m_logFilePath;
    int m_lineCount = 0;

    QPointer<Command> m_exportLogCommand;
    QPointer<Command> m_clearLogCommand;
    QPointer<Command> m_closeCommand;
};
