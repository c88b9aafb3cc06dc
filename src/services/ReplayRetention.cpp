/*
 * Deletes replay day files, oldest first, until every remaining earlier day is recent enough and
 * their total fits the size limit; today's and later files are never removed.
 */
#include "services/ReplayRetention.h"

#include "services/ReplayDayFile.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace ReplayRetention {

QStringList Apply(const QString& folder, QDate today, int keepDays, std::int64_t maxBytes)
{
    std::map<QDate, QFileInfo> days;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& file : files) {
        const QDate day = ReplayDayFile::DayOf(file.fileName());
        if (day.isValid()) {
            days.emplace(day, file);
        }
    }
    std::int64_t total = 0;
    for (const auto& [day, file] : days) {
        total += file.size();
    }
    QStringList removed;
    // keepDays 14 gives today minus 13 days; values below 1 count as 1, so by age alone only today
    // stays.
    const QDate oldestKept = today.addDays(1 - std::max(1, keepDays));
    for (auto day = days.begin(); day != days.end() && day->first < today;) {
        if (day->first >= oldestKept && total <= maxBytes) {
            break;
        }
        // A file that cannot be removed is skipped and still counts toward the total, and the loop
        // moves on to newer days.
        if (!QFile::remove(day->second.absoluteFilePath())) {
            ++day;
            continue;
        }
        total -= day->second.size();
        removed.append(day->second.fileName());
        day = days.erase(day);
    }
    return removed;
}

} // namespace ReplayRetention
