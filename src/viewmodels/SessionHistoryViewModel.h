#pragma once

#include "models/TeamSessionRecord.h"
#include "viewmodels/Command.h"
#include "viewmodels/ObservableObject.h"
#include "viewmodels/SessionDayFigures.h"
#include "viewmodels/TeamSessionListModel.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <cstdint>
#include <functional>

class IAlertSink;
class ISessionHistoryStore;
class ReplayTimelineViewModel;
class TeamSessionTracker;

// The "场次记录" panel: the sessions of the chosen day (today at first),
// newest first, with the day's totals and busiest hour; the earlier days
// that have a record to choose from; and the export of the chosen day to a
// file the operator picks. Sessions that end while today is shown appear on
// top as soon as their row is written. Everything runs on the UI thread;
// the files are read and written by the store, off it.
class SessionHistoryViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the console")
    Q_PROPERTY(bool IsVisible READ IsVisible WRITE SetIsVisible NOTIFY IsVisibleChanged)
    Q_PROPERTY(TeamSessionListModel* Sessions READ Sessions CONSTANT)
    Q_PROPERTY(int SessionCount READ SessionCount NOTIFY SessionCountChanged)
    Q_PROPERTY(int PlayerCount READ PlayerCount NOTIFY PlayerCountChanged)
    Q_PROPERTY(QString AverageDuration READ AverageDuration NOTIFY AverageDurationChanged)
    Q_PROPERTY(int BusiestHour READ BusiestHour NOTIFY BusiestHourChanged)
    Q_PROPERTY(int BusiestHourSessionCount READ BusiestHourSessionCount NOTIFY BusiestHourSessionCountChanged)
    Q_PROPERTY(QString BusiestHourText READ BusiestHourText NOTIFY BusiestHourTextChanged)
    Q_PROPERTY(QString Today READ Today NOTIFY TodayChanged)
    Q_PROPERTY(QStringList EarlierDays READ EarlierDays NOTIFY EarlierDaysChanged)
    Q_PROPERTY(QStringList Days READ Days NOTIFY DaysChanged)
    Q_PROPERTY(
        int SelectedDayIndex READ SelectedDayIndex WRITE SetSelectedDayIndex NOTIFY SelectedDayIndexChanged)
    Q_PROPERTY(QString SelectedDay READ SelectedDay WRITE SetSelectedDay NOTIFY SelectedDayChanged)
    Q_PROPERTY(bool IsTodaySelected READ IsTodaySelected NOTIFY IsTodaySelectedChanged)
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged)
    Q_PROPERTY(QString DayStatus READ DayStatus NOTIFY DayStatusChanged)
    Q_PROPERTY(QString ExportPath READ ExportPath WRITE SetExportPath NOTIFY ExportPathChanged)
    Q_PROPERTY(
        QString SuggestedExportFileName READ SuggestedExportFileName NOTIFY SuggestedExportFileNameChanged)
    Q_PROPERTY(QString ExportStatus READ ExportStatus NOTIFY ExportStatusChanged)
    Q_PROPERTY(bool ExportSucceeded READ ExportSucceeded NOTIFY ExportSucceededChanged)
    Q_PROPERTY(QString WriteFailure READ WriteFailure NOTIFY WriteFailureChanged)
    Q_PROPERTY(QString OverwritePath READ OverwritePath NOTIFY OverwritePathChanged)
    Q_PROPERTY(QVariantList HourCounts READ HourCounts NOTIFY ChartsChanged)
    Q_PROPERTY(int MaxHourCount READ MaxHourCount NOTIFY ChartsChanged)
    Q_PROPERTY(QVariantList GapMinutes READ GapMinutes NOTIFY ChartsChanged)
    Q_PROPERTY(double MaxGapMinutes READ MaxGapMinutes NOTIFY ChartsChanged)
    Q_PROPERTY(double MedianGapMinutes READ MedianGapMinutes NOTIFY ChartsChanged)
    Q_PROPERTY(QString MedianGapText READ MedianGapText NOTIFY ChartsChanged)
    Q_PROPERTY(QString LongestGapText READ LongestGapText NOTIFY ChartsChanged)
    Q_PROPERTY(int BusySharePercent READ BusySharePercent NOTIFY ChartsChanged)
    Q_PROPERTY(QString OpeningText READ OpeningText NOTIFY ChartsChanged)
    Q_PROPERTY(QVariantList Batteries READ Batteries NOTIFY BatteriesChanged)
    Q_PROPERTY(bool CanReplay READ CanReplay CONSTANT)
    Q_PROPERTY(Command* ExportCommand READ ExportCommand CONSTANT)
    Q_PROPERTY(Command* ConfirmOverwriteCommand READ ConfirmOverwriteCommand CONSTANT)
    Q_PROPERTY(Command* CancelOverwriteCommand READ CancelOverwriteCommand CONSTANT)
    Q_PROPERTY(Command* RefreshCommand READ RefreshCommand CONSTANT)
    Q_PROPERTY(Command* AcknowledgeWriteFailureCommand READ AcknowledgeWriteFailureCommand CONSTANT)
    Q_PROPERTY(Command* CloseCommand READ CloseCommand CONSTANT)

public:
    // The local date; tests pass a fake so a day can turn.
    using DateSource = std::function<QDate()>;

    static constexpr char kDayFormat[] = "yyyy-MM-dd";

    // Starts reading the list of days and today's sessions.
    // A row that cannot be written is also raised on alerts, when given.
    SessionHistoryViewModel(ISessionHistoryStore& store, TeamSessionTracker& tracker, DateSource today = {},
                            IAlertSink* alerts = nullptr, QObject* parent = nullptr);

    // The panel is shown; opening it reads the days and the chosen day anew.
    bool IsVisible() const { return m_isVisible; }
    void SetIsVisible(bool value);
    Command* CloseCommand();

    TeamSessionListModel* Sessions() const { return m_sessions; }
    int SessionCount() const { return m_sessionCount; }
    // Players of all the day's sessions together.
    int PlayerCount() const { return m_playerCount; }
    // Mean duration of the day's sessions as H:MM:SS; "0:00:00" without any.
    QString AverageDuration() const { return m_averageDuration; }
    // The hour of the day (0 to 23) in which most sessions started, the
    // earliest of equals; -1 without sessions.
    int BusiestHour() const { return m_busiestHour; }
    int BusiestHourSessionCount() const { return m_busiestHourSessionCount; }
    // "14:00–15:00", or "无" without sessions.
    QString BusiestHourText() const { return m_busiestHourText; }
    // yyyy-MM-dd.
    QString Today() const { return m_today; }
    // Days before today that have a record, newest first, yyyy-MM-dd.
    QStringList EarlierDays() const { return m_earlierDays; }
    // Today, then the earlier days: what the day chooser offers.
    QStringList Days() const { return QStringList{m_today} + m_earlierDays; }
    // The chosen day's place in Days.
    int SelectedDayIndex() const { return static_cast<int>(Days().indexOf(m_selectedDay)); }
    void SetSelectedDayIndex(int index);
    // The day shown, yyyy-MM-dd; choosing one reads it. Text that is not a
    // date is ignored.
    QString SelectedDay() const { return m_selectedDay; }
    void SetSelectedDay(const QString& day);
    bool IsTodaySelected() const { return m_isTodaySelected; }
    bool IsLoading() const { return m_isLoading; }
    // What the operator should know about the shown day: that it could not
    // be read, or that damaged lines were left out; empty otherwise.
    QString DayStatus() const { return m_dayStatus; }

    // Where ExportCommand writes the selected day (a local path).
    QString ExportPath() const { return m_exportPath; }
    void SetExportPath(const QString& path);
    // A file name to offer in the save dialog: sessions_<day>.csv.
    QString SuggestedExportFileName() const { return m_suggestedExportFileName; }
    QString ExportStatus() const { return m_exportStatus; }
    bool ExportSucceeded() const { return m_exportSucceeded; }
    // A session whose row could not be written; stays until acknowledged.
    QString WriteFailure() const { return m_writeFailure; }

    // Exports the selected day to ExportPath; not executable while running.
    Command* ExportCommand();
    // A file the export would replace, waiting for the operator's yes or no;
    // empty when none waits.
    QString OverwritePath() const { return m_overwritePath; }
    Command* ConfirmOverwriteCommand();
    Command* CancelOverwriteCommand();

    // The day in charts, from the rows shown (see SessionDayFigures).
    QVariantList HourCounts() const;
    int MaxHourCount() const;
    QVariantList GapMinutes() const;
    double MaxGapMinutes() const;
    double MedianGapMinutes() const { return static_cast<double>(m_figures.MedianGapSeconds) / 60.0; }
    QString MedianGapText() const;
    QString LongestGapText() const;
    int BusySharePercent() const { return static_cast<int>(m_figures.ShareWithGame * 100.0 + 0.5); }
    QString OpeningText() const;
    const SessionDayFigures& Figures() const { return m_figures; }
    // Each headset's battery over the day, from the day's replay file:
    // {serial, points: [{x: 0..1 of the day, y: percent}]}.
    QVariantList Batteries() const { return m_batteries; }
    // The view's word on the charts' picture asked for by chartPictureRequested:
    // a picture that could not be written turns the export's outcome into a
    // failure that names it.
    Q_INVOKABLE void ReportChartPicture(const QString& path, bool written);
    // Headsets drawn at most, and readings kept per headset.
    static constexpr int kMaxBatteryHeadsets = 32;
    static constexpr int kMaxBatteryPoints = 1440;

    // Replays: each row's session from the day's replay file in folder.
    void SetReplay(ReplayTimelineViewModel* timeline, const QString& folder);
    bool CanReplay() const { return m_replay != nullptr; }
    // Shows the row's session on the map and closes the panel.
    Q_INVOKABLE void ReplayRow(int row);
    // Shows the first session of a replay file (another console's export).
    Q_INVOKABLE void OpenReplayFile(const QUrl& file);
    // Reads the list of days and the selected day anew (on opening the panel).
    Command* RefreshCommand();
    Command* AcknowledgeWriteFailureCommand();

    // The save dialog's choice: sets ExportPath from a file URL (or a plain
    // path) and exports; a file already there is replaced only once the
    // operator says yes (OverwritePath).
    Q_INVOKABLE void ExportTo(const QUrl& file);
    // The operator's language changed: the shown texts are made anew.
    void Retranslate();
    // Replay recording paused (a full disk): one alert until acknowledged.
    void OnReplayRecordingPaused();

Q_SIGNALS:
    void IsVisibleChanged();
    void SessionCountChanged();
    void PlayerCountChanged();
    void AverageDurationChanged();
    void BusiestHourChanged();
    void BusiestHourSessionCountChanged();
    void BusiestHourTextChanged();
    void TodayChanged();
    void EarlierDaysChanged();
    void DaysChanged();
    void SelectedDayIndexChanged();
    void SelectedDayChanged();
    void IsTodaySelectedChanged();
    void IsLoadingChanged();
    void DayStatusChanged();
    void ExportPathChanged();
    void SuggestedExportFileNameChanged();
    void ExportStatusChanged();
    void ExportSucceededChanged();
    void WriteFailureChanged();
    void OverwritePathChanged();
    void ChartsChanged();
    void BatteriesChanged();
    // After a CSV export: the view draws the charts as a picture at path
    // (beside the CSV) and answers by ReportChartPicture.
    void chartPictureRequested(const QString& path);
    // A replay was asked for: the window shows the map.
    void ReplayRequested();

private:
    // Totals over the shown rows, kept as rows come and go.
    struct Totals
    {
        int sessions = 0;
        std::int64_t players = 0;
        std::int64_t durationSeconds = 0;
        std::array<int, 24> startsPerHour{};
    };

    void OnSessionRecorded(const TeamSessionRecord& record);
    void OnSessionRecordFailed(const TeamSessionRecord& record);
    // Reads the selected day, and first the list of days when asked.
    QCoro::Task<void> LoadAsync(bool withDays);
    void StartLoad(bool withDays);
    QCoro::Task<void> ExportAsync();
    // Takes today's date; true when the day turned since it was last taken.
    bool UpdateToday();
    void AddToTotals(const TeamSessionRecord& record);
    void PublishTotals();
    void PublishDayStatus();
    void SetIsLoading(bool value)
    {
        SET_PROPERTY(m_isLoading, value, &SessionHistoryViewModel::IsLoadingChanged);
    }
    void SetEarlierDays(const QStringList& days)
    {
        SET_PROPERTY(m_earlierDays, days, &SessionHistoryViewModel::EarlierDaysChanged,
                     &SessionHistoryViewModel::DaysChanged);
    }
    void SetExportStatus(const QString& text, bool succeeded);
    void SetSelectedDate(QDate day);

    ISessionHistoryStore& m_store;
    IAlertSink* m_alerts = nullptr;
    DateSource m_clock;
    TeamSessionListModel* m_sessions;
    Totals m_totals;
    QDate m_todayDate;
    QDate m_selectedDate;
    // The day a read is under way for; invalid when none is.
    QDate m_loadingDate;
    std::uint64_t m_loadGeneration = 0;
    int m_skippedLines = 0;
    int m_failedWrites = 0;
    bool m_readFailed = false;

    int m_sessionCount = 0;
    int m_playerCount = 0;
    QString m_averageDuration = QStringLiteral("0:00:00");
    int m_busiestHour = -1;
    int m_busiestHourSessionCount = 0;
    QString m_busiestHourText;
    QString m_today;
    QStringList m_earlierDays;
    QString m_selectedDay;
    bool m_isVisible = false;
    Command* m_closeCommand = nullptr;
    bool m_isTodaySelected = true;
    bool m_isLoading = false;
    QString m_dayStatus;
    QString m_exportPath;
    QString m_suggestedExportFileName;
    QString m_exportStatus;
    bool m_exportSucceeded = false;
    QString m_writeFailure;

    QCoro::Task<void> LoadBatteriesAsync(QDate day, std::uint64_t generation);
    void PublishCharts();

    QString m_overwritePath;
    SessionDayFigures m_figures;
    QVariantList m_batteries;
    ReplayTimelineViewModel* m_replay = nullptr;
    QString m_replayFolder;
    RelayCommand* m_confirmOverwriteCommand = nullptr;
    RelayCommand* m_cancelOverwriteCommand = nullptr;
    AsyncCommand* m_exportCommand = nullptr;
    AsyncCommand* m_refreshCommand = nullptr;
    RelayCommand* m_acknowledgeWriteFailureCommand = nullptr;
};
