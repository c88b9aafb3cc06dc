/*
 * Drives a replay's timeline: an open, the play clock and each seek end in a frame read on a
 * one-thread pool, whose result reaches the map as FrameReady. m_generation counts opens and
 * returns to live; each async step notes it before awaiting and drops its result if it moved, so a
 * late read never paints over a newer session or the live map. At most one frame read runs at a
 * time; requests meanwhile only set m_frameWanted.
 */
#include "viewmodels/ReplayTimelineViewModel.h"

#include "concurrency/OffThread.h"
#include "protocol/TeamSessionCsvCodec.h"
#include "services/ReplayPlayback.h"
#include "services/ReplaySessionExport.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>

#include <qcorotask.h>

namespace {

QString LocalTime(std::int64_t ms, const char* format)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QLatin1String(format));
}

QString KindName(ReplayEventKind kind)
{
    switch (kind) {
    case ReplayEventKind::Command:
        return QStringLiteral("command");
    case ReplayEventKind::Stage:
        return QStringLiteral("stage");
    default:
        return QStringLiteral("alert");
    }
}

} // namespace

ReplayTimelineViewModel::ReplayTimelineViewModel(QObject* parent)
    : ObservableObject(parent), m_pool(std::make_unique<QThreadPool>())
{
    // One reader at a time: the replay file is read in the order asked.
    m_pool->setMaxThreadCount(1);
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &ReplayTimelineViewModel::OnTick);
}

ReplayTimelineViewModel::~ReplayTimelineViewModel()
{
    // Stops the clock and waits for the pool's work here, while every other member still exists;
    // m_pool, declared first, is destroyed last.
    m_tick.stop();
    m_pool->waitForDone();
}

double ReplayTimelineViewModel::Position() const
{
    // Inactive reads 0; DurationMs is at least 1, so even a session with no length divides safely
    // into a ratio.
    return m_active ? static_cast<double>(m_offsetMs) / static_cast<double>(DurationMs()) : 0.0;
}

QString ReplayTimelineViewModel::SessionDay() const
{
    return m_active ? LocalTime(m_session.StartMs, "yyyy-MM-dd") : QString();
}

QString ReplayTimelineViewModel::StartText() const
{
    return m_active ? LocalTime(m_session.StartMs, "HH:mm:ss") : QString();
}

QString ReplayTimelineViewModel::EndText() const
{
    return m_active ? LocalTime(m_session.EndMs, "HH:mm:ss") : QString();
}

QString ReplayTimelineViewModel::MomentText() const
{
    return m_active ? LocalTime(MomentMs(), "HH:mm:ss") : QString();
}

QString ReplayTimelineViewModel::ElapsedText() const
{
    // Whole seconds: 65 400 ms gives 65.
    return TeamSessionCsvCodec::FormatDuration(m_offsetMs / 1000);
}

QString ReplayTimelineViewModel::DurationText() const
{
    return TeamSessionCsvCodec::FormatDuration(m_active ? DurationMs() / 1000 : 0);
}

QString ReplayTimelineViewModel::SuggestedExportFileName() const
{
    QString team = m_session.TeamId;
    // A name for the file system: letters, digits and a few marks only.
    for (QChar& c : team) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_')) {
            c = QLatin1Char('_');
        }
    }
    // The team is cut to 40 characters; "Red Team/2", for example, becomes "Red_Team_2" before the
    // start time is added.
    return QStringLiteral("replay_%1_%2.qvr")
        .arg(team.left(40), LocalTime(m_session.StartMs, "yyyy-MM-dd_HH-mm-ss"));
}

void ReplayTimelineViewModel::Start(QCoro::Task<void>&& task)
{
    // Runs the task without the caller waiting; the empty callback ignores its end, and this is
    // only its context.
    QCoro::connect(std::move(task), this, [] {});
}

void ReplayTimelineViewModel::OpenSession(const QString& dayFile, const QString& teamId,
                                          const QDateTime& start)
{
    // A day file holds many sessions, so the one wanted is found by team and start.
    Start(OpenAsync(dayFile, teamId, start.toMSecsSinceEpoch(), false));
}

void ReplayTimelineViewModel::OpenFile(const QUrl& file)
{
    // A URL that is not a local file passes on as text and may then fail as missing.
    Start(OpenAsync(file.isLocalFile() ? file.toLocalFile() : file.toString(QUrl::PreferLocalFile), QString(),
                    0, true));
}

QCoro::Task<void> ReplayTimelineViewModel::OpenAsync(QString path, QString teamId, std::int64_t startMs,
                                                     bool firstSession)
{
    // Taking a new generation here makes any open or frame read still running drop its result.
    const std::uint64_t generation = ++m_generation;
    SET_PROPERTY(m_loading, true, &ReplayTimelineViewModel::IsLoadingChanged);
    SetStatus(QString());
    auto opening = OffThread(
        [path, teamId, startMs, firstSession] {
            Opened opened;
            if (!QFileInfo::exists(path)) {
                // "missing" and "no session" are markers read back on the UI thread below.
                opened.error = QStringLiteral("missing");
                return opened;
            }
            // Only the chosen session's chunks are unpacked: the first frame
            // of a session late in a long day does not wait for the whole day.
            auto playback = std::make_shared<ReplayPlayback>(
                path, ReplayFocus{teamId, startMs, kStartToleranceMs, firstSession});
            const ReplayIndex& index = playback->Index();
            if (!index.Ok) {
                opened.error = index.Error;
                return opened;
            }
            // A replay file shows its first session; a day file is searched by team and start
            // within the tolerance.
            const ReplaySessionInfo* session =
                firstSession ? (index.Sessions.isEmpty() ? nullptr : &index.Sessions.constFirst())
                             : index.FindSession(teamId, startMs, kStartToleranceMs);
            if (!session) {
                opened.error = QStringLiteral("no session");
                return opened;
            }
            opened.session = *session;
            // Skipped bytes in a damaged file only warn; the session still opens.
            if (index.SkippedBytes > 0) {
                opened.damage = QString::number(index.SkippedBytes);
            }
            opened.playback = std::move(playback);
            return opened;
        },
        m_pool.get());
    const Opened opened = co_await std::move(opening);
    // A newer open or a return to live came meanwhile: this result is dropped, and its playback
    // with it.
    if (generation != m_generation) {
        co_return;
    }
    SET_PROPERTY(m_loading, false, &ReplayTimelineViewModel::IsLoadingChanged);
    if (!opened.playback) {
        // Each known error gets its own message; any other is shown cut to 120 characters.
        if (opened.error == QStringLiteral("missing")) {
            SetStatus(tr("找不到这一场的回放文件"));
        } else if (opened.error == QStringLiteral("no session")) {
            SetStatus(tr("回放文件中没有这一场的记录"));
        } else if (opened.error.contains(QStringLiteral("newer console"))) {
            SetStatus(tr("这个回放文件由更新版本的控制台写入，无法打开"));
        } else {
            SetStatus(tr("无法打开回放文件：%1").arg(opened.error.left(120)));
        }
        co_return;
    }
    m_playback = opened.playback;
    m_session = opened.session;
    m_damage = opened.damage;
    // A new session always starts at its beginning, paused.
    m_offsetMs = 0;
    BuildMarks();
    if (!m_damage.isEmpty()) {
        SetStatus(tr("回放文件末尾有 %1 字节损坏，已跳过").arg(m_damage));
    }
    // Opening while already replaying switches sessions without a second IsActiveChanged.
    const bool wasActive = m_active;
    m_active = true;
    if (!wasActive) {
        Q_EMIT IsActiveChanged();
    }
    Q_EMIT SessionChanged();
    Q_EMIT PositionChanged();
    // ReplayStarted and the clock come before the first frame is asked for.
    Q_EMIT ReplayStarted(m_session.VenueMapPath);
    SetPlaying(false);
    m_tick.start();
    RequestFrame();
}

void ReplayTimelineViewModel::BuildMarks()
{
    m_marks.clear();
    for (const ReplayMark& mark : std::as_const(m_session.Marks)) {
        QVariantMap entry;
        entry.insert(
            QStringLiteral("position"),
            std::clamp(static_cast<double>(mark.TimeMs - m_session.StartMs) / DurationMs(), 0.0, 1.0));
        entry.insert(QStringLiteral("kind"), KindName(mark.Kind));
        entry.insert(QStringLiteral("text"), mark.Text.left(120));
        entry.insert(QStringLiteral("time"), LocalTime(mark.TimeMs, "HH:mm:ss"));
        m_marks.append(entry);
    }
}

void ReplayTimelineViewModel::TogglePlay()
{
    if (!m_active) {
        return;
    }
    if (!m_playing && m_offsetMs >= DurationMs()) {
        SetOffset(0); // played to the end: starts again
    }
    SetPlaying(!m_playing);
}

void ReplayTimelineViewModel::SetSpeed(int speed)
{
    // Any other speed is ignored.
    if (speed == 1 || speed == 4 || speed == 16) {
        SET_PROPERTY(m_speed, speed, &ReplayTimelineViewModel::SpeedChanged);
    }
}

void ReplayTimelineViewModel::SeekToPosition(double position)
{
    if (!m_active) {
        return;
    }
    // Example: 0.25 on a 600 000 ms session seeks to 150 000 ms.
    SetOffset(static_cast<std::int64_t>(std::clamp(position, 0.0, 1.0) * static_cast<double>(DurationMs())));
}

void ReplayTimelineViewModel::JumpToMark(int index)
{
    if (!m_active || index < 0 || index >= m_session.Marks.size()) {
        return;
    }
    // A mark before the start gives a negative offset, which SetOffset raises to 0.
    SetOffset(m_session.Marks.at(index).TimeMs - m_session.StartMs);
}

void ReplayTimelineViewModel::BackToLive()
{
    if (!m_active) {
        return;
    }
    // A read still running then sees a stale generation, and its frame never reaches the map.
    ++m_generation;
    m_tick.stop();
    SetPlaying(false);
    m_active = false;
    m_playback.reset();
    m_session = {};
    m_marks.clear();
    m_offsetMs = 0;
    SetStatus(QString());
    SET_PROPERTY(m_exportStatus, QString(), &ReplayTimelineViewModel::ExportStatusChanged);
    Q_EMIT IsActiveChanged();
    Q_EMIT SessionChanged();
    Q_EMIT PositionChanged();
    // ReplayEnded comes last, when every property already reads as inactive.
    Q_EMIT ReplayEnded();
}

void ReplayTimelineViewModel::ExportTo(const QUrl& file)
{
    if (m_active && m_playback) {
        Start(ExportAsync(file.isLocalFile() ? file.toLocalFile() : file.toString(QUrl::PreferLocalFile)));
    }
}

QCoro::Task<void> ReplayTimelineViewModel::ExportAsync(QString path)
{
    SET_PROPERTY(m_exportStatus, tr("正在导出回放…"), &ReplayTimelineViewModel::ExportStatusChanged);
    // The worker gets the file path and session number by value, not m_playback itself.
    auto exporting = OffThread([from = m_playback->Path(), session = m_session.Number,
                                path] { return ReplaySessionExport::Export(from, session, path); },
                               m_pool.get());
    const QString error = co_await std::move(exporting);
    // The message shows the absolute path with the platform's separators, whether the export
    // worked or not.
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    SET_PROPERTY(m_exportStatus,
                 error.isEmpty() ? tr("回放已导出到 %1").arg(shown)
                                 : tr("导出回放失败，请检查能否写入 %1").arg(shown),
                 &ReplayTimelineViewModel::ExportStatusChanged);
}

void ReplayTimelineViewModel::Retranslate()
{
    // Views read every session and position text again.
    Q_EMIT SessionChanged();
    Q_EMIT PositionChanged();
}

void ReplayTimelineViewModel::OnTick()
{
    if (m_playing) {
        // Each 100 ms tick moves speed × 100 ms: at ×16, 1 600 ms; with 10 000 ms length and
        // offset 9 000, next is 10 600, clamped to 10 000, and playing stops.
        const std::int64_t next = m_offsetMs + static_cast<std::int64_t>(kTickMs) * m_speed;
        SetOffset(std::min(next, DurationMs()));
        if (m_offsetMs >= DurationMs()) {
            SetPlaying(false);
        }
        return;
    }
    // Paused, a frame is read again every 10 ticks; any RequestFrame resets the count.
    m_sinceRefreshMs += kTickMs;
    if (m_sinceRefreshMs >= kStillRefreshMs) {
        RequestFrame();
    }
}

void ReplayTimelineViewModel::SetOffset(std::int64_t offsetMs)
{
    // The frame is asked for even when the offset did not move, so seeking to the same spot shows
    // that moment anew.
    offsetMs = std::clamp<std::int64_t>(offsetMs, 0, DurationMs());
    if (offsetMs != m_offsetMs) {
        m_offsetMs = offsetMs;
        Q_EMIT PositionChanged();
    }
    RequestFrame();
}

void ReplayTimelineViewModel::SetPlaying(bool playing)
{
    SET_PROPERTY(m_playing, playing, &ReplayTimelineViewModel::IsPlayingChanged);
}

void ReplayTimelineViewModel::SetStatus(const QString& status)
{
    SET_PROPERTY(m_status, status, &ReplayTimelineViewModel::StatusChanged);
}

void ReplayTimelineViewModel::RequestFrame()
{
    m_sinceRefreshMs = 0;
    // Only a flag is kept, not the offset: the follow-up reads m_offsetMs as it then is, skipping
    // moments passed meanwhile.
    if (m_frameInFlight) {
        m_frameWanted = true; // the newest moment is read once this read ends
        return;
    }
    Start(ReadFrameAsync(m_offsetMs));
}

QCoro::Task<void> ReplayTimelineViewModel::ReadFrameAsync(std::int64_t offsetMs)
{
    // Nothing to read after a return to live.
    if (!m_playback) {
        co_return;
    }
    const std::uint64_t generation = m_generation;
    // Set before the await, so a request during the read only marks it wanted.
    m_frameInFlight = true;
    m_frameWanted = false;
    auto reading =
        OffThread([playback = m_playback, session = m_session,
                   moment = m_session.StartMs + offsetMs] { return playback->StateAt(session, moment); },
                  m_pool.get());
    const ContentSnapshot frame = co_await std::move(reading);
    // Cleared before the generation test, or a stale read would block every later one.
    m_frameInFlight = false;
    if (generation != m_generation) {
        co_return;
    }
    Q_EMIT FrameReady(frame);
    // One more read, for the newest offset wanted meanwhile.
    if (m_frameWanted) {
        RequestFrame();
    }
}
