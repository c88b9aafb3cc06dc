#pragma once

#include <QtQml/qqmlregistration.h>

#include "flows/TeamCloseFlow.h"
#include "models/Alert.h"
#include "models/ContentExportData.h"
#include "models/ContentSnapshot.h"
#include "models/HmdMessages.h"
#include "viewmodels/Command.h"
#include "viewmodels/ObservableObject.h"
#include "viewmodels/TeamCloseHeadsetViewModel.h"
#include "viewmodels/ViewModelList.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

#include <qcorotask.h>

class ConfirmDialogViewModel;
class IAlertSink;
class IBridgeServerService;
class IHmdDeviceService;
class IIdSource;
class ILaunchParameterRecordService;
class ILogService;
class ISettingsService;

// The detail panel of the chosen team: its content, progress, time and
// members (the first few, and how many in all), and the six control
// commands the operator sends it through the bridge, with the last one sent
// and when. Ending a team asks first: by default the content is closed on
// the team's own headsets (TeamCloseFlow finds them), or on every connected
// headset when the operator chooses so or the team's own cannot be told;
// how each headset's close requests stand shows while they run. "开始放映"
// on a team already under way asks first too. Failures go to the log, the
// toast and, when given one, the alert list. The close's progress stays in
// view after its team has left the list (which a closed team soon does),
// until dismissed or another team is chosen. Runs on the UI thread.
class TeamDetailViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(QString TeamName READ TeamName NOTIFY TeamNameChanged)
    Q_PROPERTY(QString ContentName READ ContentName NOTIFY ContentNameChanged)
    Q_PROPERTY(QString TeamStage READ TeamStage NOTIFY TeamStageChanged)
    Q_PROPERTY(QString TeamProcess READ TeamProcess NOTIFY TeamProcessChanged)
    Q_PROPERTY(QString TeamMembers READ TeamMembers NOTIFY TeamMembersChanged)
    // The team's time in its current area in milliseconds, for the m:ss beside TeamProcess.
    Q_PROPERTY(double SpanTimeMs READ SpanTimeMs NOTIFY TeamProcessChanged)
    // The last command for the shown team: its code (0: none yet), whether
    // it went out and the local time it was sent or refused.
    Q_PROPERTY(int LastCommand READ LastCommand NOTIFY LastCommandChanged)
    Q_PROPERTY(bool LastCommandSent READ LastCommandSent NOTIFY LastCommandChanged)
    Q_PROPERTY(QDateTime LastCommandAt READ LastCommandAt NOTIFY LastCommandChanged)
    // The texts above, cut for the screen (see ShownText).
    Q_PROPERTY(QString ShownTeamName READ ShownTeamName NOTIFY TeamNameChanged)
    Q_PROPERTY(QString ShownContentName READ ShownContentName NOTIFY ContentNameChanged)
    Q_PROPERTY(QString ShownTeamStage READ ShownTeamStage NOTIFY TeamStageChanged)
    Q_PROPERTY(bool IsVisible READ IsVisible WRITE SetIsVisible NOTIFY IsVisibleChanged)
    Q_PROPERTY(QStringList Stages READ Stages NOTIFY StagesChanged)
    Q_PROPERTY(int SelectedStageIndex READ SelectedStageIndex WRITE SetSelectedStageIndex NOTIFY
                   SelectedStageIndexChanged)
    Q_PROPERTY(QStringList Areas READ Areas NOTIFY AreasChanged)
    Q_PROPERTY(int SelectedAreaIndex READ SelectedAreaIndex WRITE SetSelectedAreaIndex NOTIFY
                   SelectedAreaIndexChanged)
    Q_PROPERTY(Command* PlayCommand READ PlayCommand CONSTANT)
    Q_PROPERTY(Command* PauseCommand READ PauseCommand CONSTANT)
    Q_PROPERTY(Command* ResumeCommand READ ResumeCommand CONSTANT)
    Q_PROPERTY(Command* CloseCommand READ CloseCommand CONSTANT)
    Q_PROPERTY(Command* SeekCommand READ SeekCommand CONSTANT)
    Q_PROPERTY(Command* SetHeightCommand READ SetHeightCommand CONSTANT)
    // "结束": asks for confirmation, then runs CloseCommand.
    Q_PROPERTY(Command* RequestCloseCommand READ RequestCloseCommand CONSTANT)
    // "开始放映": asks first when the team is already under way.
    Q_PROPERTY(Command* RequestPlayCommand READ RequestPlayCommand CONSTANT)
    // Hides the outcome of an ended close.
    Q_PROPERTY(Command* DismissCloseCommand READ DismissCloseCommand CONSTANT)
    Q_PROPERTY(ViewModelListModel* CloseHeadsets READ CloseHeadsets CONSTANT)
    Q_PROPERTY(bool IsClosing READ IsClosing NOTIFY IsClosingChanged)
    Q_PROPERTY(QString CloseSummary READ CloseSummary NOTIFY CloseSummaryChanged)

public:
    // The bridge's control command codes.
    enum ControlCode : std::int32_t
    {
        kPause = 1,
        kResume = 2,
        kSeek = 3,
        kClose = 4,
        kPlay = 5,
        kSetHeight = 6,
    };

    struct Services
    {
        IBridgeServerService& bridge;
        ISettingsService& settings;
        ILogService& log;
        IHmdDeviceService& hmd;
        IIdSource& ids;
        // Whether the bridge connection is up; a command is not sent while it is down.
        std::function<bool()> isBridgeConnected;
        // Where "结束" asks first; without one it closes at once.
        ConfirmDialogViewModel* confirmDialog = nullptr;
        // Where failures are kept until acknowledged; without one, toast and log only.
        IAlertSink* alerts = nullptr;
        // Monotonic milliseconds, for how long the close may still take; tests pass a fake.
        std::function<std::int64_t()> clock = {};
        // Which headsets were started into which team; without them "结束"
        // cannot tell a team's own headsets and offers every connected one.
        ILaunchParameterRecordService* records = nullptr;
        // The serial number a connected headset reported (the device list's).
        std::function<QString(int clientId)> serialOfClient = {};
        // The local time a command went out; tests pass a fixed one.
        std::function<QDateTime()> localTime = {};
        // Told which headsets (client numbers) a close works on, when it
        // begins (true) and ends (false), so no start goes there meanwhile.
        std::function<void(const QList<int>& clientIds, bool closing)> headsetsClosing = {};
    };

    // Where "结束" closes the content.
    enum class CloseScope
    {
        // The team's own headsets when they are known, else every connected one.
        OwnWhenKnown,
        Own,
        All,
    };

    static inline const QString kTestPackage = QStringLiteral("com.quvan.test");
    static inline const QString kEmptyJson = QStringLiteral("{}");
    // The member line names this many players at most, each cut to kShownNickChars.
    static constexpr int kShownMembers = 8;
    static constexpr qsizetype kShownNickChars = 24;
    // Team names quoted in the confirmation and the close texts.
    static constexpr qsizetype kShownTeamNameChars = 40;
    // Names and progress in the detail's rows, which show about this many.
    static constexpr qsizetype kShownValueChars = 80;
    static constexpr int kCloseTickMs = 1000;
    // Why a command did not go out, in the operator's language.
    static QString NotSentBridgeDown();
    static QString NotSentFailure();
    static QString NotSentNoIds();

    explicit TeamDetailViewModel(Services services, QObject* parent = nullptr);

    QString TeamName() const { return m_teamName; }
    QString ContentName() const { return m_contentName; }
    QString TeamStage() const { return m_teamStage; }
    QString TeamProcess() const { return m_teamProcess; }
    QString TeamMembers() const { return m_teamMembers; }
    double SpanTimeMs() const { return static_cast<double>(m_spanTimeMs); }
    int LastCommand() const { return m_lastCommand; }
    bool LastCommandSent() const { return m_lastCommandSent; }
    QDateTime LastCommandAt() const { return m_lastCommandAt; }
    QString ShownTeamName() const;
    QString ShownContentName() const;
    QString ShownTeamStage() const;
    bool IsVisible() const { return m_isVisible; }
    void SetIsVisible(bool value)
    {
        SET_PROPERTY(m_isVisible, value, &TeamDetailViewModel::IsVisibleChanged);
    }
    QStringList Stages() const { return m_stages; }
    int SelectedStageIndex() const { return m_selectedStageIndex; }
    // A new value refills Areas.
    void SetSelectedStageIndex(int index);
    QStringList Areas() const { return m_areas; }
    int SelectedAreaIndex() const { return m_selectedAreaIndex; }
    void SetSelectedAreaIndex(int index)
    {
        SET_PROPERTY(m_selectedAreaIndex, index, &TeamDetailViewModel::SelectedAreaIndexChanged);
    }

    // Forgets the chosen team: every command does nothing afterwards.
    void ClearCurrentTeam() { m_currentTeam.reset(); }

    RelayCommand* PlayCommand();
    RelayCommand* PauseCommand();
    RelayCommand* ResumeCommand();
    AsyncCommand* CloseCommand();
    RelayCommand* SeekCommand();
    RelayCommand* SetHeightCommand();
    RelayCommand* RequestCloseCommand();
    RelayCommand* RequestPlayCommand();
    RelayCommand* DismissCloseCommand();
    TeamCloseFlow* CloseFlow() const { return m_closeFlow; }

    // The headsets of the running (or last) close, one row each.
    ViewModelList<TeamCloseHeadsetViewModel>* CloseHeadsets() const { return m_closeHeadsets; }
    bool IsClosing() const { return m_isClosing; }
    // The close at a glance: whose, how far, and how long it may still take;
    // empty when no close is shown.
    QString CloseSummary() const { return m_closeSummary; }
    // The question "结束" asks, about the team's own and all connected headsets.
    QString CloseQuestion() const;
    // The operator's language changed: the member line, the close and its
    // headsets are described anew.
    void Retranslate();
    // Recomputes CloseSummary (how long the close may still take); the
    // close's one-second ticker runs it while the close lasts.
    void UpdateCloseSummary();

    void OnChooseTeam(const TeamSnapshot& team, const QString& contentName);
    // Opens the confirmation of "结束" for the chosen team (or closes at once
    // without a dialog); a confirmation for a team no longer chosen does nothing.
    void RequestClose();
    // "开始放映": sends at once to a team not yet under way, else asks first.
    void RequestPlay();
    // Whether the chosen team is under way: the bridge reports it in a stage
    // or with time spent in its area.
    bool IsUnderWay() const;
    // Hides the outcome of an ended close; a running close stays in view.
    void DismissClose();
    // Shows a newer copy of the chosen team; commands keep addressing the team as chosen.
    void OnRefresh(const TeamSnapshot& team);
    void SetOptions(const QString& contentName);
    void OnStageChanged(int index);
    // The first kShownMembers nicknames joined by ":", and the number of
    // players when there are more; its cost does not grow with the team.
    static QString GetMembers(const TeamSnapshot& team);

    void Play();
    void Pause();
    void Resume();
    void Seek();
    void SetHeight();
    QCoro::Task<void> Close();
    // Where the next run of CloseCommand closes the content; the choice in
    // the confirmation sets it.
    void SetCloseScope(CloseScope scope) { m_closeScope = scope; }
    // Sends one control command for the chosen team; returns whether it went out.
    bool SendTeamControlCommand(std::int32_t code, const QString& jsonData);
    // The same for a team other than the one shown (a floor tablet's pause
    // or resume): the same checks, log lines and alerts as the desk's buttons.
    bool SendTeamControlCommandFor(const TeamSnapshot& team, std::int32_t code);
    // The configured package, then the test package; blanks and repeats dropped.
    QStringList ClosePackages() const;

Q_SIGNALS:
    void OnTeamClosed(const QString& teamId);
    // A command that could not be sent; shown as the window's toast.
    void OnToastRequested(const QString& message, bool isSuccess);

    void TeamNameChanged();
    void ContentNameChanged();
    void TeamStageChanged();
    void TeamProcessChanged();
    void TeamMembersChanged();
    void IsVisibleChanged();
    void StagesChanged();
    void SelectedStageIndexChanged();
    void AreasChanged();
    void SelectedAreaIndexChanged();
    void IsClosingChanged();
    void CloseSummaryChanged();
    void LastCommandChanged();

private:
    void SetTeamStage(const TeamSnapshot& team);
    void SetTeamMembers(const QString& value)
    {
        SET_PROPERTY(m_teamMembers, value, &TeamDetailViewModel::TeamMembersChanged);
    }
    void SetTeamProcess(const QString& value)
    {
        SET_PROPERTY(m_teamProcess, value, &TeamDetailViewModel::TeamProcessChanged);
    }
    void SetAreas(const QStringList& value)
    {
        SET_PROPERTY(m_areas, value, &TeamDetailViewModel::AreasChanged);
    }
    // operatorText makes the reason in the operator's current language.
    void ReportNotSent(std::int32_t code, const QString& reason, QString (*operatorText)());
    // message makes the text in the operator's current language; the alert
    // says it again in a language chosen later.
    void RaiseAlert(AlertKind kind, const QString& teamId, std::function<QString()> message);
    static QString CloseQuestion(const QString& shownName, const TeamHeadsets& headsets);
    void NoteCommand(std::int32_t code, bool sent);
    // The stage list of a content, read once per content name.
    std::optional<ContentExportData> ContentConfigOf(const QString& contentName);
    static QString MembersText(const QString& nicks, qsizetype total);
    static QString JoinedNicks(const TeamSnapshot& team);
    void ShowMembers(const TeamSnapshot& team);
    void BeginCloseProgress(const QString& teamName, const QList<HmdSocketClientInfo>& clients, int packages);
    // How the close lists a headset: its client number and address.
    static QString HeadsetLabel(const HmdSocketClientInfo& client);
    void EndCloseProgress();
    void SetIsClosing(bool value)
    {
        SET_PROPERTY(m_isClosing, value, &TeamDetailViewModel::IsClosingChanged);
    }
    void SetCloseSummary(const QString& value)
    {
        SET_PROPERTY(m_closeSummary, value, &TeamDetailViewModel::CloseSummaryChanged);
    }
    RelayCommand* LazyCommand(QPointer<RelayCommand>& slot, void (TeamDetailViewModel::*action)());

    Services m_services;
    QString m_teamName = QStringLiteral("");
    QString m_contentName = QStringLiteral("");
    QString m_teamStage = QStringLiteral("");
    QString m_teamProcess = QStringLiteral("");
    QString m_teamMembers = QStringLiteral("");
    bool m_isVisible = false;
    QStringList m_stages;
    int m_selectedStageIndex = 0;
    QStringList m_areas;
    int m_selectedAreaIndex = 0;

    std::optional<TeamSnapshot> m_currentTeam;
    // What the member line was made of: the shown nicknames and the team's size.
    QString m_memberNicks;
    qsizetype m_memberTotal = 0;
    std::optional<ContentExportData> m_contentConfig;
    // Stage lists by content name: a selection reads no file once its content was read.
    QHash<QString, std::optional<ContentExportData>> m_contentConfigs;
    int m_lastMemberCount = 0;
    std::int64_t m_spanTimeMs = 0;
    int m_lastCommand = 0;
    bool m_lastCommandSent = false;
    QDateTime m_lastCommandAt;
    TeamCloseFlow* m_closeFlow = nullptr;
    CloseScope m_closeScope = CloseScope::OwnWhenKnown;

    QPointer<RelayCommand> m_playCommand;
    QPointer<RelayCommand> m_pauseCommand;
    QPointer<RelayCommand> m_resumeCommand;
    QPointer<AsyncCommand> m_closeCommand;
    QPointer<RelayCommand> m_seekCommand;
    QPointer<RelayCommand> m_setHeightCommand;
    QPointer<RelayCommand> m_requestCloseCommand;
    QPointer<RelayCommand> m_requestPlayCommand;
    QPointer<RelayCommand> m_dismissCloseCommand;

    // The close flow's progress.
    ViewModelList<TeamCloseHeadsetViewModel>* m_closeHeadsets;
    QTimer* m_closeTicker;
    bool m_isClosing = false;
    // A close was run for the team shown (its outcome stays in view).
    bool m_closeShown = false;
    QString m_closeSummary;
    QString m_closingTeamName;
    // Requests not yet sent, and when the one awaited now went out (0: none).
    int m_closeRequestsLeft = 0;
    std::int64_t m_closeRequestSentAt = 0;
};
