/*
 * Records finished team sessions as CSV rows, one file per day, and reads, lists and exports those
 * files. All file work runs on a pool of one thread, so tasks run one at a time in the order
 * queued; coroutines await them on the caller's thread. When an append fails, that row and every
 * later one wait in memory in order; a timer retries from the oldest, and each caller's task
 * completes when its row is written. AppendBeforeExit writes waiting and given rows synchronously
 * within a time limit, and the destructor logs what still waits.
 */
#include "services/SessionHistoryStore.h"

#include "concurrency/OffThread.h"
#include "protocol/BoundedExcerpt.h"
#include "protocol/TeamSessionCsvCodec.h"
#include "services/ILogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace Codec = TeamSessionCsvCodec;

namespace {

const QString kFilePrefix = QStringLiteral("sessions_");
const QString kFileSuffix = QStringLiteral(".csv");
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

struct WriteOutcome
{
    bool Ok = false;
    QString Error; // English, for the log
};

// Exists false with no Error means the day has no file: an empty day.
struct ReadOutcome
{
    Codec::DecodedDay Decoded;
    bool Exists = false;
    QString Error; // set when the file exists but could not be read
    bool TooLarge = false;
};

// Appends one row to path, whole or not at all. Runs on the store's thread.
WriteOutcome AppendRow(const QString& path, const QByteArray& row)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return {false, QStringLiteral("the folder could not be created")};
    }
    QFile file(path);
    // Unbuffered: the row goes to the system in one write, not in pieces.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        return {false, file.errorString()};
    }
    // The size before is where the file is cut back to if the row does not land whole.
    const qint64 before = file.size();
    QByteArray bytes;
    if (before == 0) {
        // A new file starts with the codec's file start before its first row.
        bytes = Codec::FileStart();
    } else {
        char last = '\n';
        if (!file.seek(before - 1) || file.read(&last, 1) != 1) {
            return {false, file.errorString()};
        }
        // A file not ending in a newline gets a CRLF first, so the row starts its own line.
        if (last != '\n') {
            bytes = QByteArrayLiteral("\r\n");
        }
    }
    bytes += row;
    const qint64 written = file.write(bytes);
    // Whole means the write reported every byte and the file grew by exactly that many.
    bool whole = written == bytes.size() && file.size() == before + bytes.size();
    if (whole) {
        // What the system took is what the file now holds.
        whole = file.seek(before) && file.read(bytes.size()) == bytes;
    }
    if (whole) {
        return {true, {}};
    }
    QString error = file.errorString();
    // A short write is reported with its counts, e.g. "only 40 of 120 bytes could be written".
    if (written >= 0 && written < bytes.size()) {
        error = QStringLiteral("only %1 of %2 bytes could be written (%3)")
                    .arg(written)
                    .arg(bytes.size())
                    .arg(error);
    }
    if (before == 0) {
        // A day file that never held a row would list an empty day.
        file.close();
        // A file that cannot be removed is at least emptied.
        if (!file.remove()) {
            file.resize(0);
        }
    } else if (!file.resize(before)) {
        error += QStringLiteral("; the file could not be cut back to its size before: ") + file.errorString();
    }
    return {false, error};
}

ReadOutcome ReadDayFile(const QString& path)
{
    ReadOutcome outcome;
    QFile file(path);
    if (!file.exists()) {
        return outcome;
    }
    outcome.Exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.Error = file.errorString();
        return outcome;
    }
    // At most kMaxFileBytes are read; a larger file is marked TooLarge below.
    QByteArray bytes = file.read(Codec::kMaxFileBytes);
    if (file.error() != QFileDevice::NoError) {
        outcome.Error = file.errorString();
        return outcome;
    }
    if (!file.atEnd()) {
        // Only whole lines of what fits are read.
        outcome.TooLarge = true;
        // Cutting after the last newline drops a partial last line; with no newline at all,
        // lastIndexOf gives -1, so nothing is kept.
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
    }
    outcome.Decoded = Codec::Decode(bytes);
    return outcome;
}

WriteOutcome WriteExport(const QString& path, const QByteArray& bytes)
{
    // Written beside the target and renamed over it once complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {false, file.errorString()};
    }
    // commit() does not notice a write that stopped short; a flush does.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        // Cancelling leaves the file at the target path untouched.
        file.cancelWriting();
        return {false, error};
    }
    if (!file.commit()) {
        return {false, file.errorString()};
    }
    return {true, {}};
}

QString EndText(TeamSessionEnd end)
{
    switch (end) {
    case TeamSessionEnd::Closed:
        return QStringLiteral("closed");
    case TeamSessionEnd::Expired:
        return QStringLiteral("expired");
    case TeamSessionEnd::RunningAtExit:
        return QStringLiteral("running at exit");
    }
    // Reached only for a value outside the enum's cases; it gives an empty text.
    return {};
}

QString Describe(const TeamSessionRecord& record)
{
    return QStringLiteral("team ") + BoundedExcerpt(record.TeamId) + QStringLiteral(" (") +
           BoundedExcerpt(record.TeamName) + QStringLiteral("), started ") +
           record.Date.toString(kDayFormat) + QLatin1Char(' ') +
           record.StartTime.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(", ") +
           EndText(record.End) + QStringLiteral(" after ") + Codec::FormatDuration(record.DurationSeconds);
}

} // namespace

SessionHistoryStore::SessionHistoryStore(ILogService& log, QString folder,
                                         std::chrono::milliseconds retryInterval)
    : m_log(log), m_folder(std::move(folder)), m_files(std::make_unique<QThreadPool>())
{
    // With one thread, file tasks run in submission order, so rows for the same file never
    // interleave.
    m_files->setMaxThreadCount(1);
    m_files->setObjectName(QStringLiteral("session history"));
    m_retry.setInterval(retryInterval);
    // While started, the timer calls RetryNow once per retryInterval.
    QObject::connect(&m_retry, &QTimer::timeout, [this] { RetryNow(); });
}

SessionHistoryStore::~SessionHistoryStore()
{
    // What could not be written is at least in the log, whole.
    for (const WaitingRow& waiting : m_waiting) {
        m_log.LogError(QStringLiteral("Session history: not recorded for want of space: ") +
                       Describe(waiting.record));
    }
    // Waits up to kShutdownWait for file tasks still queued or running.
    if (!m_files->waitForDone(static_cast<int>(kShutdownWait.count()))) {
        // The pool's own destructor would wait without end. Its work holds
        // copies of what it needs, nothing of this store.
        m_log.LogError(QStringLiteral("Session history: file work still under way at exit was abandoned"));
        (void)m_files.release();
    }
}

QString SessionHistoryStore::DayFilePath(QDate day) const
{
    return QDir(m_folder).filePath(kFilePrefix + day.toString(kDayFormat) + kFileSuffix);
}

QCoro::Task<bool> SessionHistoryStore::Append(TeamSessionRecord record)
{
    const QString path = DayFilePath(record.Date);
    const QByteArray row = Codec::EncodeRow(record);
    // A row is written directly only when nothing waits; otherwise it would overtake rows queued
    // before it.
    if (m_waiting.empty()) {
        // Named tasks throughout: GCC 12 mishandles temporaries inside a co_await expression.
        auto appending = OffThread([path, row] { return AppendRow(path, row); }, m_files.get());
        const WriteOutcome outcome = co_await std::move(appending);
        if (outcome.Ok) {
            m_log.Log(QStringLiteral("Session recorded in ") + QDir::toNativeSeparators(path) +
                      QStringLiteral(": ") + Describe(record));
            co_return true;
        }
        // Checked again after the await: if another Append queued a row meanwhile, that failure
        // was already logged.
        if (m_waiting.empty()) {
            m_log.LogError(QStringLiteral("Session history: could not record the session of ") +
                           Describe(record) + QStringLiteral(" in ") + QDir::toNativeSeparators(path) +
                           QStringLiteral(": ") + outcome.Error +
                           QStringLiteral("; it waits in memory with the sessions after it and is written "
                                          "once the folder can take it"));
        }
        // Up to kMaxWaitingRows rows wait; the caller's task awaits the channel and completes when
        // WriteWaiting sends true, while an empty result counts as false.
        if (static_cast<int>(m_waiting.size()) < kMaxWaitingRows) {
            auto [sender, receiver] = ResultChannel<bool>::Create();
            m_waiting.push_back(WaitingRow{record, path, row, std::move(sender)});
            Announce(outcome.Error);
            m_retry.start();
            const std::optional<bool> written = co_await std::move(receiver);
            co_return written.value_or(false);
        }
    } else if (static_cast<int>(m_waiting.size()) < kMaxWaitingRows) {
        // Behind rows that wait: written after them, in order.
        auto [sender, receiver] = ResultChannel<bool>::Create();
        m_waiting.push_back(WaitingRow{record, path, row, std::move(sender)});
        // An empty error tells the listener only the new number waiting.
        Announce(QString());
        const std::optional<bool> written = co_await std::move(receiver);
        co_return written.value_or(false);
    }
    // Once kMaxWaitingRows wait, a further row is only logged and its task returns false.
    m_log.LogError(QStringLiteral("Session history: %1 sessions already wait for space; not recorded: ")
                       .arg(m_waiting.size()) +
                   Describe(record));
    co_return false;
}

void SessionHistoryStore::RetryNow()
{
    // One WriteWaiting pass at a time; a tick while one runs does nothing.
    if (!m_writingWaiting && !m_waiting.empty()) {
        auto writing = WriteWaiting();
        // The task runs on without being awaited here.
        QCoro::connect(std::move(writing), &m_retry, [] {});
    }
}

QCoro::Task<void> SessionHistoryStore::WriteWaiting()
{
    m_writingWaiting = true;
    int written = 0;
    QString error;
    while (!m_waiting.empty()) {
        // Copies, not references: the front row is popped only after its write succeeds, and
        // Append may push rows while this awaits.
        const QString path = m_waiting.front().path;
        const QByteArray row = m_waiting.front().row;
        auto appending = OffThread([path, row] { return AppendRow(path, row); }, m_files.get());
        const WriteOutcome outcome = co_await std::move(appending);
        // The first failure ends the pass; the rest keep their order for the next tick.
        if (!outcome.Ok) {
            error = outcome.Error;
            break;
        }
        WaitingRow done = std::move(m_waiting.front());
        m_waiting.pop_front();
        ++written;
        m_log.Log(QStringLiteral("Session recorded in ") + QDir::toNativeSeparators(path) +
                  QStringLiteral(": ") + Describe(done.record));
        // Completes that row's Append task with true.
        done.written.Send(true);
    }
    m_writingWaiting = false;
    // All written: the timer stops and the listener hears nothing waits; with some written, it
    // gets the new count and the latest error; with none written, nothing is announced.
    if (m_waiting.empty()) {
        m_retry.stop();
        m_log.Log(QStringLiteral("Session history: the %1 sessions that waited for space are recorded in ")
                      .arg(written) +
                  QDir::toNativeSeparators(m_folder));
        Announce(QString());
    } else if (written > 0) {
        Announce(error);
    }
}

void SessionHistoryStore::Announce(const QString& error)
{
    // The listener is optional; without one nothing is announced.
    if (m_waitingListener) {
        m_waitingListener(
            Waiting{QDir::toNativeSeparators(m_folder), static_cast<int>(m_waiting.size()), error});
    }
}

int SessionHistoryStore::AppendBeforeExit(const QList<TeamSessionRecord>& sessions,
                                          std::chrono::milliseconds timeout)
{
    // Sessions that waited for space go first, in their order.
    QList<TeamSessionRecord> records;
    for (const WaitingRow& waiting : m_waiting) {
        records.append(waiting.record);
    }
    records += sessions;
    // The waiting rows are now in records; the retry timer stops so no further pass starts from
    // it.
    m_waiting.clear();
    m_retry.stop();
    struct Results
    {
        std::mutex lock;
        QList<std::pair<int, WriteOutcome>> done; // record index, outcome
    };
    auto results = std::make_shared<Results>();
    for (int i = 0; i < records.size(); ++i) {
        const QString path = DayFilePath(records[i].Date);
        const QByteArray row = Codec::EncodeRow(records[i]);
        // Each task holds copies of its path and row plus the shared results, which outlive this
        // call if the wait times out.
        m_files->start([results, i, path, row] {
            WriteOutcome outcome = AppendRow(path, row);
            const std::lock_guard guard(results->lock);
            results->done.append({i, std::move(outcome)});
        });
    }
    // Blocks up to timeout for every task in the pool, not only these.
    const bool finished = m_files->waitForDone(static_cast<int>(timeout.count()));
    QList<std::pair<int, WriteOutcome>> done;
    {
        const std::lock_guard guard(results->lock);
        // Copied under the lock, since tasks still running after a timeout may append.
        done = results->done;
    }
    int written = 0;
    // Outcomes are taken in completion order, which with one thread is record order.
    for (const auto& [index, outcome] : done) {
        const TeamSessionRecord& record = records[index];
        if (outcome.Ok) {
            ++written;
            m_log.Log(QStringLiteral("Session recorded in ") +
                      QDir::toNativeSeparators(DayFilePath(record.Date)) + QStringLiteral(": ") +
                      Describe(record));
        } else {
            m_log.LogError(QStringLiteral("Session history: could not record the session of ") +
                           Describe(record) + QStringLiteral(": ") + outcome.Error);
        }
    }
    if (!finished) {
        // E.g. 5 records with 3 outcomes gives "2 of 5 sessions were not written".
        m_log.LogError(
            QStringLiteral("Session history: %1 of %2 sessions were not written within %3 ms at exit")
                .arg(records.size() - done.size())
                .arg(records.size())
                .arg(timeout.count()));
    }
    return written;
}

QCoro::Task<QList<QDate>> SessionHistoryStore::ListDays()
{
    const QString folder = m_folder;
    auto listing = OffThread(
        [folder] {
            QList<QDate> found;
            // Sorting names in reverse puts the newest day first, since yyyy-MM-dd sorts like the
            // date.
            const QStringList names = QDir(folder).entryList(
                {kFilePrefix + QStringLiteral("[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]") + kFileSuffix},
                QDir::Files, QDir::Name | QDir::Reversed);
            for (const QString& name : names) {
                const QDate day =
                    QDate::fromString(name.mid(kFilePrefix.size(), kDayFormat.size()), kDayFormat);
                // Names that fit the pattern but are no real date, such as month 13, are skipped.
                if (day.isValid()) {
                    found.append(day);
                }
                // At most kMaxListedDays days, the newest ones, are listed.
                if (found.size() >= kMaxListedDays) {
                    break;
                }
            }
            return found;
        },
        m_files.get());
    co_return co_await std::move(listing);
}

QCoro::Task<SessionHistoryDay> SessionHistoryStore::ReadDay(QDate day)
{
    const QString path = DayFilePath(day);
    auto reading = OffThread([path] { return ReadDayFile(path); }, m_files.get());
    ReadOutcome outcome = co_await std::move(reading);
    SessionHistoryDay result;
    result.Day = day;
    const QString shownPath = QDir::toNativeSeparators(path);
    // An unreadable file gives ReadFailed and no rows; a missing file has no Error and reads as an
    // empty day.
    if (!outcome.Error.isEmpty()) {
        m_log.LogError(QStringLiteral("Session history: could not read ") + shownPath + QStringLiteral(": ") +
                       outcome.Error);
        result.ReadFailed = true;
        co_return result;
    }
    const Codec::DecodedDay& decoded = outcome.Decoded;
    if (decoded.HeaderMissing) {
        m_log.LogWarning(
            QStringLiteral("Session history ") + shownPath +
            QStringLiteral(": the header row is missing; the rows were read in the usual order"));
    }
    for (const Codec::SkippedLine& skipped : decoded.Skipped) {
        m_log.LogWarning(QStringLiteral("Session history ") + shownPath + QStringLiteral(": line ") +
                         QString::number(skipped.LineNumber) + QStringLiteral(" skipped (") +
                         skipped.Problem + QStringLiteral("): ") + skipped.Excerpt);
    }
    // SkippedCount counts every damaged line, Skipped holds the details given; 25 counted with 20
    // listed logs "5 more".
    if (decoded.SkippedCount > decoded.Skipped.size()) {
        m_log.LogWarning(QStringLiteral("Session history ") + shownPath + QStringLiteral(": ") +
                         QString::number(decoded.SkippedCount - decoded.Skipped.size()) +
                         QStringLiteral(" more damaged lines skipped"));
    }
    if (decoded.Truncated || outcome.TooLarge) {
        m_log.LogWarning(QStringLiteral("Session history ") + shownPath +
                         QStringLiteral(": only the first %1 sessions or %2 bytes were read")
                             .arg(Codec::kMaxRows)
                             .arg(Codec::kMaxFileBytes));
    }
    result.Rows = std::move(outcome.Decoded.Rows);
    result.SkippedLines = decoded.SkippedCount;
    result.Truncated = decoded.Truncated || outcome.TooLarge;
    co_return result;
}

QCoro::Task<bool> SessionHistoryStore::ExportDay(QDate day, QString path)
{
    auto reading = ReadDay(day);
    const SessionHistoryDay read = co_await std::move(reading);
    // A day that could not be read exports nothing; a missing day exports a file of no rows.
    if (read.ReadFailed) {
        co_return false;
    }
    // The rows are encoded again rather than copied, so skipped damaged lines do not carry over.
    const QByteArray bytes = Codec::EncodeFile(read.Rows);
    auto writing = OffThread([path, bytes] { return WriteExport(path, bytes); }, m_files.get());
    const WriteOutcome outcome = co_await std::move(writing);
    if (outcome.Ok) {
        m_log.Log(QStringLiteral("Session history of ") + day.toString(kDayFormat) +
                  QStringLiteral(" exported to ") + QDir::toNativeSeparators(path) + QStringLiteral(" (") +
                  QString::number(read.Rows.size()) + QStringLiteral(" sessions)"));
    } else {
        m_log.LogError(QStringLiteral("Session history: could not export ") + day.toString(kDayFormat) +
                       QStringLiteral(" to ") + QDir::toNativeSeparators(path) + QStringLiteral(": ") +
                       outcome.Error);
    }
    co_return outcome.Ok;
}
