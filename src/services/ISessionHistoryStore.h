#pragma once

#include "models/TeamSessionRecord.h"

#include <QDate>
#include <QList>
#include <QString>
#include <chrono>

#include <qcorotask.h>

// The sessions of one day as the store read them from that day's file.
struct SessionHistoryDay
{
    QDate Day;
    // In file order, which is the order the sessions ended in.
    QList<TeamSessionRecord> Rows;
    // The file could not be read (it may exist); Rows is empty then.
    bool ReadFailed = false;
    // Damaged lines that were skipped (each is logged, up to a limit).
    int SkippedLines = 0;
    // The file holds more than a day's reading keeps; the rest was left unread.
    bool Truncated = false;
};

// The console's session history: one file per day, one row per team
// session, kept beside the run logs. Every file operation runs off the
// calling thread; the results come back to it. A failure is logged and
// answered with false or an empty result; a row is in its file whole or not
// at all.
class ISessionHistoryStore
{
public:
    virtual ~ISessionHistoryStore() = default;

    // Appends the session to the file of the day it started on; true once
    // the whole row is there.
    virtual QCoro::Task<bool> Append(TeamSessionRecord record) = 0;
    // For the end of the run, when no event loop will take a result any
    // more: appends the sessions, after every append still under way, and
    // returns once they are written or timeout has passed. Returns how many
    // were written.
    virtual int AppendBeforeExit(const QList<TeamSessionRecord>& records,
                                 std::chrono::milliseconds timeout) = 0;
    // The days that have a file, newest first.
    virtual QCoro::Task<QList<QDate>> ListDays() = 0;
    // The sessions of one day; none when the day has no file.
    virtual QCoro::Task<SessionHistoryDay> ReadDay(QDate day) = 0;
    // Writes the day's sessions, as read, to path as a file of the same
    // format; the file there is replaced only once the new one is complete.
    virtual QCoro::Task<bool> ExportDay(QDate day, QString path) = 0;
};
