/*
 * Keeps the chosen day's sessions, totals, charts and battery series in step with the session
 * store and the tracker. Every read runs through LoadAsync, which takes a fresh m_loadGeneration
 * and drops its results once a newer read has begun. Meanwhile m_loadingDate tells
 * OnSessionRecorded whether a new row will arrive with the read or belongs on top. UpdateToday
 * notices a day turn, and a panel that showed the old today then moves to the new one. Each
 * command is made on first request as a child of this object.
 */
#include "viewmodels/SessionHistoryViewModel.h"

#include "flows/IAlertSink.h"

#include "concurrency/OffThread.h"
#include "protocol/TeamSessionCsvCodec.h"
#include "services/ISessionHistoryStore.h"
#include "services/ReplayDayFile.h"
#include "services/ReplayIndex.h"
#include "viewmodels/ReplayTimelineViewModel.h"
#include "viewmodels/TeamSessionTracker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointF>

#include <algorithm>
#include <climits>

#include <qcorotask.h>

namespace {

// Uses kDayFormat, so the text matches what SetSelectedDay parses back; an invalid date gives an
// empty string.
QString DayText(QDate day)
{
    return day.toString(QLatin1String(SessionHistoryViewModel::kDayFormat));
}

} // namespace

// Without a date source, the system's current date is used; the initial busiest-hour text is the
// same one PublishTotals shows for a day without sessions.
SessionHistoryViewModel::SessionHistoryViewModel(ISessionHistoryStore& store, TeamSessionTracker& tracker,
                                                 DateSource today, IAlertSink* alerts, QObject* parent)
    : ObservableObject(parent), m_store(store), m_alerts(alerts),
      m_clock(today ? std::move(today) : DateSource([] { return QDate::currentDate(); })),
      m_sessions(new TeamSessionListModel(this)), m_busiestHourText(tr("无"))
{
    // The chosen day's place moves when either the day or the list does.
    connect(this, &SessionHistoryViewModel::SelectedDayChanged, this,
            &SessionHistoryViewModel::SelectedDayIndexChanged);
    // Days starts with today, so a new list can change the chosen day's place even when the day
    // itself stays.
    connect(this, &SessionHistoryViewModel::DaysChanged, this,
            &SessionHistoryViewModel::SelectedDayIndexChanged);
    // On this first call m_todayDate is still invalid, so the date is taken without counting as a
    // turn, and the selection set next is today.
    UpdateToday();
    SetSelectedDate(m_todayDate);
    connect(&tracker, &TeamSessionTracker::OnSessionRecorded, this,
            &SessionHistoryViewModel::OnSessionRecorded);
    connect(&tracker, &TeamSessionTracker::OnSessionRecordFailed, this,
            &SessionHistoryViewModel::OnSessionRecordFailed);
    // Fetches the list of days and today's rows together.
    StartLoad(true);
}

// Text that does not parse, or the day already shown, returns with no read; a new day reloads only
// its rows, not the list of days.
void SessionHistoryViewModel::SetSelectedDay(const QString& day)
{
    const QDate date = QDate::fromString(day, QLatin1String(kDayFormat));
    if (!date.isValid() || date == m_selectedDate) {
        return;
    }
    SetSelectedDate(date);
    StartLoad(false);
}

// Sets only the texts derived from the day; the caller decides whether a read follows.
void SessionHistoryViewModel::SetSelectedDate(QDate day)
{
    m_selectedDate = day;
    SET_PROPERTY(m_selectedDay, DayText(day), &SessionHistoryViewModel::SelectedDayChanged);
    SET_PROPERTY(m_isTodaySelected, day == m_todayDate, &SessionHistoryViewModel::IsTodaySelectedChanged);
    SET_PROPERTY(m_suggestedExportFileName,
                 QStringLiteral("sessions_") + DayText(day) + QStringLiteral(".csv"),
                 &SessionHistoryViewModel::SuggestedExportFileNameChanged);
}

void SessionHistoryViewModel::SetExportPath(const QString& path)
{
    SET_PROPERTY(m_exportPath, path, &SessionHistoryViewModel::ExportPathChanged);
}

// An index outside Days, such as -1 from a chooser with nothing chosen, is ignored; index 0 is
// today.
void SessionHistoryViewModel::SetSelectedDayIndex(int index)
{
    const QStringList days = Days();
    if (index >= 0 && index < days.size()) {
        SetSelectedDay(days.at(index));
    }
}

// The panel refreshes only when SET_PROPERTY reports a change and the new value is true, so hiding
// it reads nothing.
void SessionHistoryViewModel::SetIsVisible(bool value)
{
    if (SET_PROPERTY(m_isVisible, value, &SessionHistoryViewModel::IsVisibleChanged) && value) {
        RefreshCommand()->Execute();
    }
}

// Created on first request and parented to this object; every command getter below follows the
// same pattern.
Command* SessionHistoryViewModel::CloseCommand()
{
    if (!m_closeCommand) {
        m_closeCommand = new RelayCommand([this] { SetIsVisible(false); }, this);
    }
    return m_closeCommand;
}

Command* SessionHistoryViewModel::ExportCommand()
{
    if (!m_exportCommand) {
        m_exportCommand = new AsyncCommand([this] { return ExportAsync(); }, this);
    }
    return m_exportCommand;
}

// If the day turned while the old today was shown, the panel follows to the new today, while an
// earlier chosen day stays. Either way, the list of days and the day are read anew.
Command* SessionHistoryViewModel::RefreshCommand()
{
    if (!m_refreshCommand) {
        m_refreshCommand = new AsyncCommand(
            [this] {
                const QDate previousToday = m_todayDate;
                if (UpdateToday() && m_selectedDate == previousToday) {
                    SetSelectedDate(m_todayDate);
                }
                return LoadAsync(true);
            },
            this);
    }
    return m_refreshCommand;
}

// Resetting the counter makes the next failure's message count from 1 again.
Command* SessionHistoryViewModel::AcknowledgeWriteFailureCommand()
{
    if (!m_acknowledgeWriteFailureCommand) {
        m_acknowledgeWriteFailureCommand = new RelayCommand(
            [this] {
                m_failedWrites = 0;
                SET_PROPERTY(m_writeFailure, QString(), &SessionHistoryViewModel::WriteFailureChanged);
            },
            this);
    }
    return m_acknowledgeWriteFailureCommand;
}

// A local file URL becomes a plain path, and other URLs their string form. An existing file stores
// its absolute native path in OverwritePath and waits for the operator, with nothing exported yet.
// An empty path goes on to ExportAsync, which reports it.
void SessionHistoryViewModel::ExportTo(const QUrl& file)
{
    SetExportPath(file.isLocalFile() ? file.toLocalFile() : file.toString(QUrl::PreferLocalFile));
    const QString path = m_exportPath.trimmed();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        SET_PROPERTY(m_overwritePath, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                     &SessionHistoryViewModel::OverwritePathChanged);
        return;
    }
    ExportCommand()->Execute();
}

Command* SessionHistoryViewModel::ConfirmOverwriteCommand()
{
    if (!m_confirmOverwriteCommand) {
        m_confirmOverwriteCommand = new RelayCommand(
            [this] {
                // A confirmation with no question pending does nothing.
                if (m_overwritePath.isEmpty()) {
                    return;
                }
                // The question is cleared before the export starts.
                SET_PROPERTY(m_overwritePath, QString(), &SessionHistoryViewModel::OverwritePathChanged);
                ExportCommand()->Execute();
            },
            this);
    }
    return m_confirmOverwriteCommand;
}

Command* SessionHistoryViewModel::CancelOverwriteCommand()
{
    if (!m_cancelOverwriteCommand) {
        m_cancelOverwriteCommand = new RelayCommand(
            [this] {
                SET_PROPERTY(m_overwritePath, QString(), &SessionHistoryViewModel::OverwritePathChanged);
            },
            this);
    }
    return m_cancelOverwriteCommand;
}

// CanReplay is declared CONSTANT, so views are not told when this call changes it.
void SessionHistoryViewModel::SetReplay(ReplayTimelineViewModel* timeline, const QString& folder)
{
    m_replay = timeline;
    m_replayFolder = folder;
}

void SessionHistoryViewModel::ReplayRow(int row)
{
    // Rows outside the list model's range, or a panel without a timeline, are ignored.
    if (!m_replay || row < 0 || row >= m_sessions->Count()) {
        return;
    }
    const TeamSessionRecord& record = m_sessions->At(row);
    // The replay file is named after the record's date; the session is found by team id and start
    // date-time.
    m_replay->OpenSession(QDir(m_replayFolder).filePath(ReplayDayFile::FileName(record.Date)), record.TeamId,
                          QDateTime(record.Date, record.StartTime));
    SetIsVisible(false);
    Q_EMIT ReplayRequested();
}

void SessionHistoryViewModel::OpenReplayFile(const QUrl& file)
{
    if (!m_replay) {
        return;
    }
    m_replay->OpenFile(file);
    SetIsVisible(false);
    Q_EMIT ReplayRequested();
}

// PublishTotals also recomputes the charts; the totals themselves stay as they are.
void SessionHistoryViewModel::Retranslate()
{
    PublishTotals();
    PublishDayStatus();
    m_sessions->Retranslate();
}

// On a day turn the whole view is read anew rather than patched, since the list of days changes
// too.
void SessionHistoryViewModel::OnSessionRecorded(const TeamSessionRecord& record)
{
    const QDate previousToday = m_todayDate;
    if (UpdateToday()) {
        // The day turned: yesterday joins the earlier days, and a panel that
        // showed today moves on to the new one.
        if (m_selectedDate == previousToday) {
            SetSelectedDate(m_todayDate);
        }
        StartLoad(true);
        return;
    }
    const QString day = DayText(record.Date);
    // Day texts in yyyy-MM-dd order the same way as the dates, so std::greater keeps the list
    // newest first.
    if (record.Date < m_todayDate && !m_earlierDays.contains(day)) {
        // A session begun before midnight is written to its own day's file.
        QStringList days = m_earlierDays;
        days.append(day);
        std::sort(days.begin(), days.end(), std::greater<>());
        SetEarlierDays(days);
    }
    // The store appends and reads one after the other, in order: a row
    // announced while a read of its day is under way was written before that
    // read ran, so the read's rows hold it; one announced after the read's
    // result came was written after it, and goes on top here.
    if (record.Date != m_selectedDate || m_loadingDate == record.Date) {
        return;
    }
    // Prepend keeps newest first, and the totals grow by this one row instead of being recounted.
    m_sessions->Prepend(record);
    AddToTotals(record);
    PublishTotals();
}

void SessionHistoryViewModel::OnSessionRecordFailed(const TeamSessionRecord& record)
{
    // The count grows until AcknowledgeWriteFailureCommand resets it; the team's id stands in for
    // an empty team name.
    ++m_failedWrites;
    const QString team = record.TeamName.isEmpty() ? record.TeamId : record.TeamName;
    SET_PROPERTY(
        m_writeFailure,
        tr("有 %1 场记录未能写入文件，最近一场：队伍 %2（%3 开始）。请检查磁盘空间和日志文件夹的写入权限。")
            .arg(m_failedWrites)
            .arg(team, record.StartTime.toString(QStringLiteral("HH:mm:ss"))),
        &SessionHistoryViewModel::WriteFailureChanged);
    // Without an alert sink, only the WriteFailure text reports the failure.
    if (m_alerts) {
        Alert alert;
        alert.Kind = AlertKind::SaveFailed;
        alert.Subject = AlertSubject::Team;
        alert.SubjectId = record.TeamId;
        alert.Message = tr("场次记录未能写入：队伍 %1（%2 开始）")
                            .arg(team, record.StartTime.toString(QStringLiteral("HH:mm:ss")));
        m_alerts->Raise(alert);
    }
}

void SessionHistoryViewModel::OnReplayRecordingPaused()
{
    if (!m_alerts) {
        return;
    }
    // The message goes to the alert as a function returning tr text, not as a ready string.
    m_alerts->Raise(TranslatedAlert(AlertKind::SaveFailed, AlertSubject::None, QString(), [] {
        return tr("回放录制已暂停：无法写入回放文件（磁盘已满？）。腾出空间后会自动继续。");
    }));
}

// QCoro::connect with an empty callback lets the coroutine run to its end with no caller awaiting
// it, tied to this object as context.
void SessionHistoryViewModel::StartLoad(bool withDays)
{
    auto loading = LoadAsync(withDays);
    QCoro::connect(std::move(loading), this, [] {});
}

QCoro::Task<void> SessionHistoryViewModel::LoadAsync(bool withDays)
{
    // The generation and the day are taken before the first await, so a later choice of day makes
    // this read stale.
    const std::uint64_t generation = ++m_loadGeneration;
    const QDate day = m_selectedDate;
    // While this is set, OnSessionRecorded leaves rows of this day to the read.
    m_loadingDate = day;
    // A stale read never clears IsLoading; only the newest read does, so the flag stays true until
    // that read finishes.
    SetIsLoading(true);
    if (withDays) {
        auto listing = m_store.ListDays();
        const QList<QDate> days = co_await std::move(listing);
        // The newest listing arrives last; a newer read does not make it stale.
        QStringList earlier;
        for (const QDate& listed : days) {
            // Today and any later listed day are left out, since Days always puts today first.
            if (listed < m_todayDate) {
                earlier.append(DayText(listed));
            }
        }
        SetEarlierDays(earlier);
    }
    if (generation != m_loadGeneration) {
        co_return; // another day was chosen meanwhile; its read shows
    }
    auto reading = m_store.ReadDay(day);
    const SessionHistoryDay read = co_await std::move(reading);
    if (generation != m_loadGeneration) {
        co_return;
    }
    // Cleared before the rows are replaced, so rows announced from now on go on top.
    m_loadingDate = QDate();
    m_sessions->ReplaceAll(read.Rows);
    // The totals are rebuilt from the read rows alone, dropping anything added for an older
    // selection.
    m_totals = {};
    for (const TeamSessionRecord& record : read.Rows) {
        AddToTotals(record);
    }
    {
        // Batteries load on their own with the same generation, so a stale battery result is
        // dropped too.
        auto batteries = LoadBatteriesAsync(day, generation);
        QCoro::connect(std::move(batteries), this, [] {});
    }
    m_readFailed = read.ReadFailed;
    m_skippedLines = read.SkippedLines;
    PublishTotals();
    PublishDayStatus();
    SetIsLoading(false);
}

QCoro::Task<void> SessionHistoryViewModel::ExportAsync()
{
    // An empty or all-blank path reports the missing choice and exports nothing.
    const QString path = m_exportPath.trimmed();
    if (path.isEmpty()) {
        SetExportStatus(tr("请先选择导出文件"), false);
        co_return;
    }
    // The day is taken before awaiting, so choosing another day during the export neither changes
    // the file nor its message.
    const QDate day = m_selectedDate;
    SetExportStatus(tr("正在导出…"), false);
    auto exporting = m_store.ExportDay(day, path);
    const bool exported = co_await std::move(exporting);
    const QString shownPath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (exported) {
        // The day's charts go beside the CSV, drawn by the view.
        SetExportStatus(tr("已将 %1 的场次记录导出到 %2").arg(DayText(day), shownPath), true);
        // The day's charts go beside the CSV, drawn by the view.
        Q_EMIT chartPictureRequested(QFileInfo(path).absolutePath() + QLatin1Char('/') +
                                     QFileInfo(path).completeBaseName() + QStringLiteral("_charts.png"));
    } else {
        SetExportStatus(tr("导出失败，请检查能否写入 %1").arg(shownPath), false);
    }
}

void SessionHistoryViewModel::ReportChartPicture(const QString& path, bool written)
{
    // A written picture leaves the success message as it is; a failed one replaces it and clears
    // ExportSucceeded.
    if (!written) {
        SetExportStatus(tr("场次记录已导出，但图表图片无法写入 %1").arg(QDir::toNativeSeparators(path)),
                        false);
    }
}

void SessionHistoryViewModel::SetExportStatus(const QString& text, bool succeeded)
{
    SET_PROPERTY(m_exportStatus, text, &SessionHistoryViewModel::ExportStatusChanged);
    SET_PROPERTY(m_exportSucceeded, succeeded, &SessionHistoryViewModel::ExportSucceededChanged);
}

bool SessionHistoryViewModel::UpdateToday()
{
    // The first call returns false because m_todayDate is still invalid; later calls return true
    // only when the date differs.
    const QDate today = m_clock();
    if (today == m_todayDate) {
        return false;
    }
    const bool turned = m_todayDate.isValid();
    m_todayDate = today;
    // Both TodayChanged and DaysChanged follow, since Days begins with today.
    SET_PROPERTY(m_today, DayText(today), &SessionHistoryViewModel::TodayChanged,
                 &SessionHistoryViewModel::DaysChanged);
    SET_PROPERTY(m_isTodaySelected, m_selectedDate == today,
                 &SessionHistoryViewModel::IsTodaySelectedChanged);
    return turned;
}

void SessionHistoryViewModel::AddToTotals(const TeamSessionRecord& record)
{
    ++m_totals.sessions;
    // Negative player counts and durations add 0; a row with an invalid start still counts as a
    // session but falls into no hour.
    m_totals.players += std::max(0, record.PlayerCount);
    m_totals.durationSeconds += std::max<std::int64_t>(0, record.DurationSeconds);
    if (record.StartTime.isValid()) {
        ++m_totals.startsPerHour[static_cast<std::size_t>(record.StartTime.hour())];
    }
}

void SessionHistoryViewModel::PublishCharts()
{
    // The figures are recomputed from every row in the list model on each publish, not kept
    // incrementally.
    QList<TeamSessionRecord> rows;
    rows.reserve(m_sessions->Count());
    for (int i = 0; i < m_sessions->Count(); ++i) {
        rows.append(m_sessions->At(i));
    }
    m_figures = SessionDayFigures::Of(rows);
    Q_EMIT ChartsChanged();
}

QVariantList SessionHistoryViewModel::HourCounts() const
{
    QVariantList counts;
    for (const int count : m_figures.SessionsPerHour) {
        counts.append(count);
    }
    return counts;
}

int SessionHistoryViewModel::MaxHourCount() const
{
    // The array always holds 24 counts, so max_element never returns end; a day without sessions
    // gives 0.
    return *std::max_element(m_figures.SessionsPerHour.cbegin(), m_figures.SessionsPerHour.cend());
}

QVariantList SessionHistoryViewModel::GapMinutes() const
{
    QVariantList gaps;
    for (const std::int64_t seconds : m_figures.GapsSeconds) {
        // Seconds become fractional minutes, so 90 seconds gives 1.5.
        gaps.append(static_cast<double>(seconds) / 60.0);
    }
    return gaps;
}

double SessionHistoryViewModel::MaxGapMinutes() const
{
    return static_cast<double>(m_figures.LongestGapSeconds) / 60.0;
}

QString SessionHistoryViewModel::MedianGapText() const
{
    return TeamSessionCsvCodec::FormatDuration(m_figures.MedianGapSeconds);
}

QString SessionHistoryViewModel::LongestGapText() const
{
    return TeamSessionCsvCodec::FormatDuration(m_figures.LongestGapSeconds);
}

QString SessionHistoryViewModel::OpeningText() const
{
    return TeamSessionCsvCodec::FormatDuration(m_figures.OpeningSeconds);
}

QCoro::Task<void> SessionHistoryViewModel::LoadBatteriesAsync(QDate day, std::uint64_t generation)
{
    // Without a timeline, m_batteries keeps whatever it held before.
    if (!m_replay) {
        co_return;
    }
    const QString path = QDir(m_replayFolder).filePath(ReplayDayFile::FileName(day));
    // The lambda captures only copies of path and day and touches no member of this object.
    auto reading = OffThread([path, day] {
        QVariantList series;
        QFile file(path);
        // A file that cannot be opened yields an empty series.
        if (!file.open(QIODevice::ReadOnly)) {
            return series;
        }
        const ReplayIndex index = ReplayIndex::Build(file);
        const std::int64_t dayStart = QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
        QHash<QString, QVariantList> points;
        QStringList order;
        for (const ReplayBatteryReading& reading : index.Batteries) {
            auto found = points.find(reading.Serial);
            if (found == points.end()) {
                // Once 32 headsets are known, a new serial's readings are skipped, while known
                // headsets keep collecting.
                if (points.size() >= kMaxBatteryHeadsets) {
                    continue;
                }
                order.append(reading.Serial);
                found = points.insert(reading.Serial, {});
            }
            // Readings past 1440 for one headset are dropped.
            if (found->size() < kMaxBatteryPoints) {
                // x is the share of the day, so a reading at 06:00 gives 21,600,000 / 86,400,000 =
                // 0.25, clamped to 0–1; the percent is clamped to 0–100.
                found->append(QPointF(std::clamp((reading.TimeMs - dayStart) / 86'400'000.0, 0.0, 1.0),
                                      std::clamp(reading.Percent, 0, 100)));
            }
        }
        // order keeps serials in the order they were first seen, since QHash iteration order is
        // not defined.
        for (const QString& serial : std::as_const(order)) {
            QVariantMap entry;
            // Each serial shown is cut to 40 characters.
            entry.insert(QStringLiteral("serial"), serial.left(40));
            entry.insert(QStringLiteral("points"), points.value(serial));
            series.append(entry);
        }
        return series;
    });
    QVariantList series = co_await std::move(reading);
    if (generation != m_loadGeneration) {
        co_return;
    }
    m_batteries = std::move(series);
    Q_EMIT BatteriesChanged();
}

void SessionHistoryViewModel::PublishTotals()
{
    PublishCharts();
    const Totals& t = m_totals;
    int busiest = -1;
    int busiestCount = 0;
    for (int hour = 0; hour < 24; ++hour) {
        const int count = t.startsPerHour[static_cast<std::size_t>(hour)];
        // Strictly greater, so the earliest of tied hours wins; with no starts busiest stays -1.
        if (count > busiestCount) {
            busiest = hour;
            busiestCount = count;
        }
    }
    // Hours are zero-padded: 9 gives "09:00–10:00", and 23 gives "23:00–24:00".
    const QString busiestText = busiest < 0 ? tr("无")
                                            : tr("%1:00–%2:00")
                                                  .arg(busiest, 2, 10, QLatin1Char('0'))
                                                  .arg(busiest + 1, 2, 10, QLatin1Char('0'));
    const QString average = TeamSessionCsvCodec::FormatDuration(
        t.sessions > 0 ? (t.durationSeconds + t.sessions / 2) / t.sessions : 0);
    SET_PROPERTY(m_sessionCount, t.sessions, &SessionHistoryViewModel::SessionCountChanged);
    // Players are summed as 64-bit and capped at INT_MAX for the int property.
    SET_PROPERTY(m_playerCount, static_cast<int>(std::min<std::int64_t>(t.players, INT_MAX)),
                 &SessionHistoryViewModel::PlayerCountChanged);
    SET_PROPERTY(m_averageDuration, average, &SessionHistoryViewModel::AverageDurationChanged);
    SET_PROPERTY(m_busiestHour, busiest, &SessionHistoryViewModel::BusiestHourChanged);
    SET_PROPERTY(m_busiestHourSessionCount, busiestCount,
                 &SessionHistoryViewModel::BusiestHourSessionCountChanged);
    SET_PROPERTY(m_busiestHourText, busiestText, &SessionHistoryViewModel::BusiestHourTextChanged);
}

void SessionHistoryViewModel::PublishDayStatus()
{
    QString status;
    // A failed read takes precedence over skipped lines; neither leaves the status empty.
    if (m_readFailed) {
        status = tr("这一天的记录读取失败，详见日志");
    } else if (m_skippedLines > 0) {
        status = tr("有 %1 行损坏的记录已跳过，详见日志").arg(m_skippedLines);
    }
    SET_PROPERTY(m_dayStatus, status, &SessionHistoryViewModel::DayStatusChanged);
}
