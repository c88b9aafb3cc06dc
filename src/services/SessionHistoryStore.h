#pragma once

#include "services/ISessionHistoryStore.h"

#include <QString>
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
class SessionHistoryStore final : public ISessionHistoryStore
{
public:
    // folder: where the day files are kept; created on the first append.
    SessionHistoryStore(ILogService& log, QString folder);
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

    // The file of one day, whether or not it exists.
    QString DayFilePath(QDate day) const;

    // How long the destructor waits for file work still under way.
    static constexpr std::chrono::milliseconds kShutdownWait{5000};
    // Days listed at most (ten years of daily files).
    static constexpr int kMaxListedDays = 3660;

private:
    ILogService& m_log;
    QString m_folder;
    // One thread: file work in order, never two at once.
    std::unique_ptr<QThreadPool> m_files;
};
