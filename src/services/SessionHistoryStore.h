#pragma once

#include "services/ISessionHistoryStore.h"

#include "concurrency/ResultChannel.h"

#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

class ILogService;
class QThreadPool;

// The session history in the run logs' folder: "sessions_<yyyy-MM-dd>.csv"
// per day (the format is TeamSessionCsvCodec's). File work runs on one
// thread of the store's own, in the order it was asked for, so that two
// appends never interleave and a read sees every append asked for before it.
//
// An append writes the row (with the header, for a new file) in one write of
// all its bytes, then checks the file's size and reads the bytes back; when
// anything falls short (disk full, file size limit) it cuts the file back to
// its size before, so no half row stays behind. A file whose last line lacks
// its line end (written by something else) gets one first, so that a new row
// never joins a damaged one.
//
// A row that cannot be written (a full disk) waits in memory, up to
// kMaxWaitingRows, and so does every row after it, in order: the store tries
// again every retry interval and writes them once there is space. Append
// completes when its row is in the file. The waiting is announced once per
// stop, not once per row (SetWaitingListener).
class SessionHistoryStore final : public ISessionHistoryStore
{
public:
    // What waits to be written, announced when it changes: rows starts
    // waiting (Rows > 0), more rows wait, and all are written (Rows == 0).
    struct Waiting
    {
        QString Folder;
        int Rows = 0;
        QString Error; // why the last try failed, for the log
    };
    using WaitingListener = std::function<void(const Waiting&)>;

    static constexpr std::chrono::milliseconds kRetryInterval{5000};
    // Rows kept in memory at most while none can be written; later ones are
    // refused (logged whole, and Append answers false).
    static constexpr int kMaxWaitingRows = 10'000;

    // folder: where the day files are kept; created on the first append.
    SessionHistoryStore(ILogService& log, QString folder,
                        std::chrono::milliseconds retryInterval = kRetryInterval);
    // Waits a moment for file work still under way; work that takes longer
    // (a hung disk) is abandoned rather than holding up the end of the run.
    ~SessionHistoryStore() override;
    SessionHistoryStore(const SessionHistoryStore&) = delete;
    SessionHistoryStore& operator=(const SessionHistoryStore&) = delete;

    QCoro::Task<bool> Append(TeamSessionRecord record) override;
    int AppendBeforeExit(const QList<TeamSessionRecord>& records, std::chrono::milliseconds timeout) override;
    QCoro::Task<QList<QDate>> ListDays() override;
    QCoro::Task<SessionHistoryDay> ReadDay(QDate day) override;
    QCoro::Task<bool> ExportDay(QDate day, QString path) override;

    // UI thread: told whenever what waits changes.
    void SetWaitingListener(WaitingListener listener) { m_waitingListener = std::move(listener); }
    int WaitingRows() const { return static_cast<int>(m_waiting.size()); }
    // Tries the waiting rows now rather than at the next retry.
    void RetryNow();

    // The file of one day, whether or not it exists.
    QString DayFilePath(QDate day) const;

    // How long the destructor waits for file work still under way.
    static constexpr std::chrono::milliseconds kShutdownWait{5000};
    // Days listed at most (ten years of daily files).
    static constexpr int kMaxListedDays = 3660;

private:
    struct WaitingRow
    {
        TeamSessionRecord record;
        QString path;
        QByteArray row;
        ResultChannel<bool>::Sender written;
    };
    QCoro::Task<void> WriteWaiting();
    void Announce(const QString& error);

    ILogService& m_log;
    QString m_folder;
    std::deque<WaitingRow> m_waiting;
    bool m_writingWaiting = false;
    QTimer m_retry;
    WaitingListener m_waitingListener;
    // One thread: file work in order, never two at once.
    std::unique_ptr<QThreadPool> m_files;
};
