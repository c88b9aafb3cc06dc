/*
 * Does the recorder's work on its own thread. Calls from the service stamp the current time and
 * pass events to m_recorder. A sample timer has the recorder sample at each interval, and a flush
 * timer encodes the collected events into one chunk and appends it to the day's file. The day file
 * is opened or switched lazily, only when there is something to write or a session number is
 * needed. Write or open failures pause recording until a later append succeeds, and retention runs
 * at start, on each day change and every few flushes.
 */
#include "services/ReplayRecorderWorker.h"

#include "concurrency/NetworkThread.h"
#include "protocol/ReplayChunkCodec.h"
#include "protocol/ReplayFormat.h"
#include "services/ILogService.h"
#include "services/ReplayRetention.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>

namespace {

// The default clock in milliseconds since the epoch, used when the options bring no clock of their
// own.
std::int64_t SystemNow()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

ReplayRecorderWorker::ReplayRecorderWorker(ILogService& log, Options options)
    : m_log(log), m_options(std::move(options)), m_file(m_options.Folder)
{
    if (!m_options.Now) {
        m_options.Now = &SystemNow;
    }
}

ReplayRecorderWorker::~ReplayRecorderWorker()
{
    m_file.Close();
}

// Must run on the worker's thread. The timers are children of the worker, so they live and die
// with it.
void ReplayRecorderWorker::Start()
{
    m_sampleTimer = new QTimer(this);
    m_sampleTimer->setInterval(m_options.SampleInterval);
    connect(m_sampleTimer, &QTimer::timeout, this, &ReplayRecorderWorker::Sample);
    m_sampleTimer->start();
    m_flushTimer = new QTimer(this);
    m_flushTimer->setInterval(m_options.FlushInterval);
    connect(m_flushTimer, &QTimer::timeout, this, &ReplayRecorderWorker::Flush);
    m_flushTimer->start();
    // Old files are pruned once at start, before any recording, using the clock's current date.
    ApplyRetention(QDateTime::fromMSecsSinceEpoch(m_options.Now()).date());
    // The timers stop when the thread finishes, so none fires during teardown.
    OnThreadFinish(this, [this] { StopTimers(); });
}

void ReplayRecorderWorker::StopTimers()
{
    if (m_sampleTimer) {
        m_sampleTimer->stop();
    }
    if (m_flushTimer) {
        m_flushTimer->stop();
    }
}

void ReplayRecorderWorker::OnSnapshot(std::shared_ptr<const ContentSnapshot> snapshot,
                                      const QString& venueMapPath)
{
    m_recorder.OnSnapshot(std::move(snapshot), m_options.Now(), venueMapPath);
}

void ReplayRecorderWorker::OnCommand(const QString& teamId, int code, const QString& text,
                                     const QString& source)
{
    m_recorder.OnCommand(teamId, code, text, source, m_options.Now());
}

void ReplayRecorderWorker::OnTeamClosed(const QString& teamId)
{
    m_recorder.OnTeamClosed(teamId, m_options.Now());
}

void ReplayRecorderWorker::OnAlert(const QString& teamId, const QString& subject, const QString& message)
{
    m_recorder.OnAlert(teamId, subject, message, m_options.Now());
}

void ReplayRecorderWorker::OnBattery(const QString& serial, int percent)
{
    m_recorder.OnBattery(serial, percent, m_options.Now());
}

void ReplayRecorderWorker::SetLimits(int keepDays, std::int64_t maxBytes)
{
    m_options.KeepDays = keepDays;
    m_options.MaxBytes = maxBytes;
}

void ReplayRecorderWorker::Sample()
{
    const std::int64_t now = m_options.Now();
    // New sessions are numbered after those the day's file already holds.
    if (m_recorder.HasPendingPlayers() && !EnsureDayFile(now)) {
        m_recorder.DropPending();
        return;
    }
    m_recorder.Sample(now);
}

bool ReplayRecorderWorker::EnsureDayFile(std::int64_t now)
{
    // The day follows the local date of now, so the first write after local midnight switches
    // files.
    const QDate today = QDateTime::fromMSecsSinceEpoch(now).date();
    if (m_file.IsOpen() && m_file.Day() == today) {
        return true;
    }
    // Sessions running across midnight go on in the new day's file.
    m_repeatOpenSessions = m_repeatOpenSessions || m_file.IsOpen();
    const ReplayDayFile::Opened opened = m_file.Open(today, now);
    if (!opened.Ok) {
        Pause(opened.Error);
        return false;
    }
    if (opened.CutBytes > 0) {
        m_log.LogWarning(QStringLiteral("Replay: %1 bytes of a torn last chunk cut from %2")
                             .arg(opened.CutBytes)
                             .arg(m_file.Path()));
    }
    // Numbering continues after the highest session found in the opened file; the number is 0 for
    // a new file.
    m_recorder.ContinueNumbersAfter(opened.LastSession);
    ApplyRetention(today);
    return true;
}

void ReplayRecorderWorker::Flush()
{
    const std::int64_t now = m_options.Now();
    QList<ReplayEvent> events = m_recorder.TakeEvents();
    // The events are taken out first. If no session is open and nothing happened, the flush ends
    // without creating a file.
    if (events.isEmpty() && m_recorder.OpenSessionCount() == 0) {
        return; // no team plays: no file is made for an empty day
    }
    if (!EnsureDayFile(now)) {
        return;
    }
    // Retention also runs every RetentionEveryFlushes flushes, and the counter is reset in
    // ApplyRetention.
    if (++m_flushesSinceRetention >= m_options.RetentionEveryFlushes) {
        ApplyRetention(m_file.Day());
    }
    // After a pause or a day change, the open sessions are described again so that the new stretch
    // of file can be read on its own.
    if (m_paused || m_repeatOpenSessions) {
        QList<ReplayEvent> preamble = m_recorder.OpenSessionsPreamble(now);
        if (!preamble.isEmpty()) {
            // The preamble describes the moment now; what came before it in
            // this second was already stamped earlier and goes first.
            events.append(preamble);
            // The stable sort keeps events with equal times in the order they were added, so the
            // preamble comes after earlier events of the same millisecond.
            std::stable_sort(events.begin(), events.end(),
                             [](const ReplayEvent& a, const ReplayEvent& b) { return a.TimeMs < b.TimeMs; });
        }
    }
    if (events.isEmpty()) {
        return;
    }
    const QByteArray chunk = ReplayFormat::FrameChunk(ReplayChunkCodec::Encode(events));
    // When the append fails, the events taken above are not kept. The next successful flush
    // restates the open sessions because m_paused is set.
    if (!m_file.Append(chunk)) {
        Pause(QStringLiteral("cannot write %1 (disk full?)").arg(m_file.Path()));
        return;
    }
    m_repeatOpenSessions = false;
    if (m_paused) {
        m_paused = false;
        m_log.Log(QStringLiteral("Replay: recording resumed in %1").arg(m_file.Path()));
        Q_EMIT RecordingResumed();
    }
}

// Pause logs and signals only once per pause; further failures are silent until a successful Flush
// clears m_paused.
void ReplayRecorderWorker::Pause(const QString& reason)
{
    if (m_paused) {
        return;
    }
    m_paused = true;
    m_log.LogError(QStringLiteral("Replay: recording paused: %1").arg(reason));
    Q_EMIT RecordingPaused(reason);
}

// Each removed file is logged with the limits in force. MaxBytes is shifted right by 20 to give
// megabytes, so 524288000 shows as 500.
void ReplayRecorderWorker::ApplyRetention(QDate today)
{
    m_flushesSinceRetention = 0;
    const QStringList removed =
        ReplayRetention::Apply(m_options.Folder, today, m_options.KeepDays, m_options.MaxBytes);
    for (const QString& name : removed) {
        m_log.Log(QStringLiteral("Replay: removed %1 (keeping %2 days, %3 MB at most)")
                      .arg(name)
                      .arg(m_options.KeepDays)
                      .arg(m_options.MaxBytes >> 20));
    }
}

// The timers stop first so no sample or flush runs in between. A last sample and the sessions'
// ends are then written in one final flush before the file is closed.
void ReplayRecorderWorker::Finish(int endCode)
{
    StopTimers();
    m_recorder.Sample(m_options.Now());
    m_recorder.EndAll(m_options.Now(), endCode);
    Flush();
    m_file.Close();
}
