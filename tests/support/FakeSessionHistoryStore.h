/*
 * Holds session history in memory as a map from day to records, and each coroutine finishes
 * without suspending. Append keeps every attempt in appended; when failAppends is set it answers
 * false and leaves days unchanged. AppendBeforeExit stores every record it gets and keeps the
 * timeout it was given. ListDays answers the latest day first.
 */
#pragma once

#include "services/ISessionHistoryStore.h"

#include <QList>
#include <QMap>
#include <algorithm>

// Keeps the session history in memory; every operation completes at once.
class FakeSessionHistoryStore final : public ISessionHistoryStore
{
public:
    QCoro::Task<bool> Append(TeamSessionRecord record) override
    {
        // Kept before the failure check, so a failed append still shows what was tried.
        appended.append(record);
        if (failAppends) {
            co_return false;
        }
        days[record.Date].append(record);
        co_return true;
    }
    int AppendBeforeExit(const QList<TeamSessionRecord>& records, std::chrono::milliseconds timeout) override
    {
        exitRecords += records;
        exitTimeout = timeout;
        for (const TeamSessionRecord& record : records) {
            days[record.Date].append(record);
        }
        return static_cast<int>(records.size());
    }
    QCoro::Task<QList<QDate>> ListDays() override
    {
        QList<QDate> list = days.keys();
        // QMap keeps its keys in ascending order, so reversing them puts the latest day first.
        std::reverse(list.begin(), list.end());
        co_return list;
    }
    QCoro::Task<SessionHistoryDay> ReadDay(QDate day) override
    {
        ++reads;
        SessionHistoryDay result;
        result.Day = day;
        result.Rows = days.value(day);
        result.ReadFailed = failReads;
        // A failed read sets ReadFailed and returns no rows, while the stored day keeps its
        // records for later reads.
        if (failReads) {
            result.Rows.clear();
        }
        co_return result;
    }
    QCoro::Task<bool> ExportDay(QDate day, QString path) override
    {
        exports.append({day, path});
        co_return !failExports;
    }

    QMap<QDate, QList<TeamSessionRecord>> days;
    QList<TeamSessionRecord> appended;
    QList<TeamSessionRecord> exitRecords;
    std::chrono::milliseconds exitTimeout{0};
    QList<std::pair<QDate, QString>> exports;
    int reads = 0;
    bool failAppends = false;
    bool failReads = false;
    bool failExports = false;
};
