/*
 * Keeps the launches this console recorded, guarded by m_mutex, in a map keyed by the trimmed,
 * upper-cased "content|team|player" text. Record and HasRecord first run CleanupExpiredRecords. It
 * sweeps out records older than kRecordLifetime, at most once per kCleanupInterval. The read-only
 * lookups skip expired records themselves, so an unswept record never counts. Every time comes
 * from the injected clock, read before the mutex is taken.
 */
#include "services/LaunchParameterRecordService.h"

#include <QMutexLocker>

#include <algorithm>
#include <utility>

namespace {

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Ordinal, case-insensitive: each UTF-16 unit by its simple upper-case
// mapping, so "ß" stays one character and never matches "SS".
QString FoldKey(const QString& key)
{
    QString folded = key;
    for (QChar& c : folded) {
        c = c.toUpper();
    }
    return folded;
}

} // namespace

LaunchParameterRecordService::LaunchParameterRecordService(ILogService& log, Clock clock)
    : m_log(log), m_clock(std::move(clock))
{
    // An empty clock falls back to the system's UTC time, so a caller may pass none.
    if (!m_clock) {
        // Ages are differences of instants; the UTC clock gives the same
        // answers as local time without a time-zone lookup, and it is read
        // for every player of every snapshot.
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    }
}

QString LaunchParameterRecordService::BuildKey(const QString& contentId, const QString& teamId,
                                               const QString& playerId)
{
    // Each id is trimmed before joining, so " A1 ", "t", "p" and "A1", "t", "p" give the same key
    // "A1|t|p".
    return contentId.trimmed() + QLatin1Char('|') + teamId.trimmed() + QLatin1Char('|') + playerId.trimmed();
}

void LaunchParameterRecordService::Record(const LaunchParameterRecord& record)
{
    if (IsBlank(record.ContentId) || IsBlank(record.TeamId) || IsBlank(record.PlayerId)) {
        m_log.LogWarning(
            QStringLiteral("Skip launch parameter record because content id, team id or player id is empty"));
        return;
    }
    // Runs before the lock is taken, because it locks m_mutex itself.
    CleanupExpiredRecords();
    {
        QMutexLocker lock(&m_mutex);
        // Inserting under an existing key replaces the earlier record with the same three ids,
        // whatever their letter case.
        m_records.insert(FoldKey(BuildKey(record.ContentId, record.TeamId, record.PlayerId)), record);
    }
    // Logged after the lock is released, so the mutex is never held across the log service.
    m_log.Log(QStringLiteral("Launch parameter recorded: content:") + record.ContentId + QLatin1Char('/') +
              record.ContentName + QStringLiteral(", team:") + record.TeamId + QLatin1Char('/') +
              record.TeamName + QStringLiteral(", player:") + record.PlayerId + QLatin1Char('/') +
              record.PlayerName + QStringLiteral(", device:") + record.DeviceId);
}

bool LaunchParameterRecordService::HasRecord(const QString& contentId, const QString& teamId,
                                             const QString& playerId)
{
    if (IsBlank(contentId) || IsBlank(teamId) || IsBlank(playerId)) {
        return false;
    }
    CleanupExpiredRecords();
    QMutexLocker lock(&m_mutex);
    return m_records.contains(FoldKey(BuildKey(contentId, teamId, playerId)));
}

void LaunchParameterRecordService::CleanupExpiredRecords()
{
    const QDateTime now = m_clock();
    QMutexLocker lock(&m_mutex);
    // m_lastCleanup is invalid until the first sweep, so the first call always sweeps; later calls
    // within kCleanupInterval of that sweep return at once.
    if (m_lastCleanup.isValid() && m_lastCleanup.msecsTo(now) < kCleanupInterval.count()) {
        return;
    }
    m_lastCleanup = now;
    for (auto it = m_records.begin(); it != m_records.end();) {
        // A record exactly six hours old still counts.
        if (it->CreatedAt.msecsTo(now) > kRecordLifetime.count()) {
            it = m_records.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<LaunchParameterRecord>
LaunchParameterRecordService::LatestLaunchOnDevice(const QString& deviceId) const
{
    const QString serial = FoldKey(deviceId.trimmed());
    if (serial.isEmpty()) {
        return std::nullopt;
    }
    const QDateTime now = m_clock();
    QMutexLocker lock(&m_mutex);
    std::optional<LaunchParameterRecord> latest;
    for (const LaunchParameterRecord& record : std::as_const(m_records)) {
        // An expired record still waiting for its cleanup pass no longer counts.
        if (record.CreatedAt.msecsTo(now) > kRecordLifetime.count() ||
            FoldKey(record.DeviceId.trimmed()) != serial) {
            continue;
        }
        // Strictly newer only: of two records with the same CreatedAt, the one met first in the
        // map's iteration stays.
        if (!latest || record.CreatedAt > latest->CreatedAt) {
            latest = record;
        }
    }
    return latest;
}

QList<LaunchParameterRecord> LaunchParameterRecordService::LaunchesOfTeam(const QString& teamId) const
{
    const QString team = FoldKey(teamId.trimmed());
    if (team.isEmpty()) {
        return {};
    }
    const QDateTime now = m_clock();
    QList<LaunchParameterRecord> launches;
    {
        QMutexLocker lock(&m_mutex);
        for (const LaunchParameterRecord& record : std::as_const(m_records)) {
            if (record.CreatedAt.msecsTo(now) <= kRecordLifetime.count() &&
                FoldKey(record.TeamId.trimmed()) == team) {
                launches.append(record);
            }
        }
    }
    // Sorted after the lock is released; the stable sort keeps map order among launches with equal
    // CreatedAt.
    std::stable_sort(launches.begin(), launches.end(),
                     [](const LaunchParameterRecord& a, const LaunchParameterRecord& b) {
                         return a.CreatedAt < b.CreatedAt;
                     });
    return launches;
}

int LaunchParameterRecordService::Count() const
{
    // Counts expired records not yet swept as well, since no cleanup runs here.
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_records.size());
}
