#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/Command.h"
#include "viewmodels/ObservableObject.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <deque>
#include <mutex>
#include <qcorotask.h>

class IAlertSink;
class ILogService;

// The log overlay: collects the log service's lines from any thread and
// shows them in one UI change per flush interval, never per line, with the
// shown text bounded so the text box stays responsive. The text box is not
// bound to LogContent: it follows DisplayEdited, which carries only what a
// flush removes from the front and appends at the end, so a flush costs what
// it adds, not a new layout of the whole text.
class LogViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(bool IsVisible READ IsVisible WRITE SetIsVisible NOTIFY IsVisibleChanged)
    Q_PROPERTY(QString LogContent READ LogContent NOTIFY LogContentChanged)
    Q_PROPERTY(QString LogFilePath READ LogFilePath NOTIFY LogFilePathChanged)
    Q_PROPERTY(int LineCount READ LineCount NOTIFY LineCountChanged)
    // What the operator's last export gave: where it went, or that it failed.
    Q_PROPERTY(QString ExportStatus READ ExportStatus NOTIFY ExportStatusChanged)
    Q_PROPERTY(bool ExportSucceeded READ ExportSucceeded NOTIFY ExportStatusChanged)
    Q_PROPERTY(Command* ExportLogCommand READ ExportLogCommand CONSTANT)
    Q_PROPERTY(Command* ClearLogCommand READ ClearLogCommand CONSTANT)
    Q_PROPERTY(Command* CloseCommand READ CloseCommand CONSTANT)

public:
    static constexpr std::chrono::milliseconds kFlushInterval{200};
    // Above this many characters the oldest characters are dropped in steps of
    // kTrimChars until the shown text is back within the bound.
    static constexpr qsizetype kMaxDisplayChars = 50000;
    static constexpr qsizetype kTrimChars = 10000;

    // A failed export is raised on alerts, when given.
    explicit LogViewModel(ILogService& logService, std::chrono::milliseconds flushInterval = kFlushInterval,
                          IAlertSink* alerts = nullptr, QObject* parent = nullptr);
    ~LogViewModel() override;

    bool IsVisible() const { return m_isVisible; }
    void SetIsVisible(bool value) { SET_PROPERTY(m_isVisible, value, &LogViewModel::IsVisibleChanged); }
    // The shown text, each line followed by CR LF; assembled when read.
    QString LogContent() const;
    QString LogFilePath() const { return m_logFilePath; }
    int LineCount() const { return m_lineCount; }
    QString ExportStatus() const { return m_exportStatus; }
    bool ExportSucceeded() const { return m_exportSucceeded; }

    Command* ExportLogCommand();
    Command* ClearLogCommand();
    Command* CloseCommand();

    // Any thread: queues one finished line for the next flush. Lines that the
    // next flush would cut whole, because at least kMaxDisplayChars of newer
    // lines wait behind them, are counted and dropped at once, so a burst
    // while the UI thread is busy holds no more than the panel can show.
    void OnLogReceived(const QString& line);
    // Characters of the lines waiting for the next flush.
    qsizetype PendingChars() const;
    // UI thread: moves the queued lines into the shown text in one change.
    void FlushLogs();
    // Empties the shown text and the count; queued lines appear at the next flush.
    void ClearLog();

Q_SIGNALS:
    void IsVisibleChanged();
    void LogContentChanged();
    void LogFilePathChanged();
    void LineCountChanged();
    void ExportStatusChanged();
    // For the text box: remove removeCount characters from the front (counted
    // as a text document counts them, a CR LF pair as one), then append text.
    void DisplayEdited(int removeCount, const QString& appendText);

private:
    // One flush's worth of shown text, with what trimming needs to know of it.
    struct Chunk
    {
        QString text;
        qsizetype documentLength = 0; // a CR LF pair counts once
    };
    // Drops the oldest `count` characters; returns their document length.
    qsizetype TrimFront(qsizetype count);
    void SetLineCount(int value) { SET_PROPERTY(m_lineCount, value, &LogViewModel::LineCountChanged); }

    ILogService& m_logService;
    mutable std::mutex m_pendingMutex;
    QStringList m_pendingLines;
    qsizetype m_pendingChars = 0; // of m_pendingLines, each with its CR LF
    // Lines dropped before the flush: their characters and what they change
    // the line count by (+1 each, less the line feeds they hold).
    qsizetype m_droppedChars = 0;
    int m_droppedLineDelta = 0;
    std::deque<Chunk> m_chunks;
    qsizetype m_frontOffset = 0; // characters already dropped from the first chunk
    qsizetype m_displayChars = 0;
    qsizetype m_documentLength = 0;
    int m_displayedLines = 0;
    QTimer m_flushTimer;

    bool m_isVisible = false;
    QString m_logFilePath;
    int m_lineCount = 0;

    QCoro::Task<void> ExportAsync();
    void SetExportStatus(const QString& text, bool succeeded);

    IAlertSink* m_alerts = nullptr;
    QString m_exportStatus;
    bool m_exportSucceeded = false;
    QPointer<Command> m_exportLogCommand;
    QPointer<Command> m_clearLogCommand;
    QPointer<Command> m_closeCommand;
};
