/*
 * Backs the team detail panel. It shows the chosen team's name, content, stage, members and stage
 * and area choices, sends control commands for that team to the bridge, and closes the team's
 * content on headsets with a progress row for each headset. OnChooseTeam and OnRefresh feed in
 * team snapshots. Every command goes through SendTeamControlCommand, which checks the ids and the
 * bridge connection and records the last command. Close is a coroutine: it sends the close
 * command, then drives TeamCloseFlow through an observer that updates the rows, while
 * m_closeTicker refreshes the countdown. Confirm dialogs capture the team id and act only if that
 * team is still the one shown.
 */
#include "viewmodels/TeamDetailViewModel.h"

#include "flows/IAlertSink.h"
#include "protocol/HmdMessageCodec.h"
#include "protocol/HmdRequestBuilder.h"
#include "services/IBridgeServerService.h"
#include "services/IHmdDeviceService.h"
#include "services/IIdSource.h"
#include "services/ILogService.h"
#include "services/ISettingsService.h"
#include "viewmodels/ConfirmDialogViewModel.h"
#include "viewmodels/DeviceItemViewModel.h"
#include "viewmodels/ShownText.h"

#include <chrono>
#include <exception>
#include <utility>

namespace {

// Ids and names come from the bridge; a log line quotes at most this much of one.
constexpr qsizetype kLogExcerptChars = 80;

// Example: a 100-character id is logged as its first 80 characters followed by "...".
QString Excerpt(const QString& text)
{
    return text.size() <= kLogExcerptChars ? text : text.left(kLogExcerptChars) + QStringLiteral("...");
}

// Whitespace-only text counts as blank, the same as empty.
bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// The steady clock keeps elapsed-time differences correct even if the wall clock is changed.
std::int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TeamDetailViewModel::TeamDetailViewModel(Services services, QObject* parent)
    : ObservableObject(parent), m_services(std::move(services)),
      m_closeHeadsets(new ViewModelList<TeamCloseHeadsetViewModel>(this)), m_closeTicker(new QTimer(this))
{
    // Defaults when the caller supplies none: the bridge is treated as connected, elapsed time
    // comes from the steady clock, and local time is the current time.
    if (!m_services.isBridgeConnected) {
        m_services.isBridgeConnected = [] { return true; };
    }
    if (!m_services.clock) {
        m_services.clock = &SteadyMilliseconds;
    }
    if (!m_services.localTime) {
        m_services.localTime = [] { return QDateTime::currentDateTime(); };
    }
    // The close flow is given the same services this view model holds and is parented to this.
    m_closeFlow = new TeamCloseFlow(TeamCloseFlow::Services{m_services.hmd, m_services.settings,
                                                            m_services.log, m_services.ids,
                                                            m_services.records, m_services.serialOfClient},
                                    this);
    m_closeTicker->setInterval(kCloseTickMs);
    // The ticker only refreshes the countdown text. BeginCloseProgress starts it and
    // EndCloseProgress stops it.
    connect(m_closeTicker, &QTimer::timeout, this, &TeamDetailViewModel::UpdateCloseSummary);
}

// ---- shown values ----

void TeamDetailViewModel::OnChooseTeam(const TeamSnapshot& team, const QString& contentName)
{
    // The outcome of an ended close stays until another team is shown; a
    // close still running stays in view whichever team is chosen.
    if (!m_currentTeam || m_currentTeam->Id != team.Id) {
        // DismissClose returns early while a close runs, which is what keeps a running close on
        // screen.
        DismissClose();
        // What was last sent concerns the team it was sent to.
        if (m_lastCommand != 0) {
            // Reset and signalled only if a command was recorded, so an empty state emits nothing.
            m_lastCommand = 0;
            m_lastCommandSent = false;
            m_lastCommandAt = {};
            Q_EMIT LastCommandChanged();
        }
    }
    m_currentTeam = team;
    SET_PROPERTY(m_teamName, team.TeamName, &TeamDetailViewModel::TeamNameChanged);
    SET_PROPERTY(m_contentName, contentName, &TeamDetailViewModel::ContentNameChanged);
    // SetOptions runs after the members are shown. It resets the stage index to 0 and reloads the
    // areas for the new content.
    SetTeamStage(team);
    ShowMembers(team);
    m_spanTimeMs = team.SpanTime;
    SetTeamProcess(QString::number(team.SpanTime));
    SetOptions(contentName);
    // Remembered so OnRefresh rebuilds the member text only when the player count changes.
    m_lastMemberCount = static_cast<int>(team.Players.size());
    SetIsVisible(true);
}

QString TeamDetailViewModel::ShownTeamName() const
{
    return ShownText(m_teamName, kShownValueChars);
}

QString TeamDetailViewModel::ShownContentName() const
{
    return ShownText(m_contentName, kShownValueChars);
}

QString TeamDetailViewModel::ShownTeamStage() const
{
    return ShownText(m_teamStage, kShownValueChars);
}

void TeamDetailViewModel::OnRefresh(const TeamSnapshot& team)
{
    // Refreshes arriving while the panel is hidden are ignored. The next OnChooseTeam sets every
    // value.
    if (!m_isVisible) {
        return;
    }
    m_spanTimeMs = team.SpanTime;
    SetTeamProcess(QString::number(team.SpanTime) + QStringLiteral("-ms"));
    SetTeamStage(team);
    // Only a change in the player count redraws the members; the stage and process are updated on
    // every refresh.
    if (team.Players.size() != m_lastMemberCount) {
        m_lastMemberCount = static_cast<int>(team.Players.size());
        ShowMembers(team);
    }
}

void TeamDetailViewModel::SetTeamStage(const TeamSnapshot& team)
{
    // Example: stage "S1" in area "A2" is shown as "S1-A2".
    SET_PROPERTY(m_teamStage, team.CurStage + QLatin1Char('-') + team.CurArea,
                 &TeamDetailViewModel::TeamStageChanged);
}

QString TeamDetailViewModel::GetMembers(const TeamSnapshot& team)
{
    return MembersText(JoinedNicks(team), team.Players.size());
}

QString TeamDetailViewModel::JoinedNicks(const TeamSnapshot& team)
{
    // At most kShownMembers nicks are listed, each cut to kShownNickChars.
    const qsizetype shown = std::min<qsizetype>(team.Players.size(), kShownMembers);
    QStringList nicks;
    nicks.reserve(shown);
    for (qsizetype i = 0; i < shown; ++i) {
        nicks.append(ShownText(team.Players.at(i).PlayerNick, kShownNickChars));
    }
    return nicks.join(QLatin1Char(':'));
}

QString TeamDetailViewModel::MembersText(const QString& nicks, qsizetype total)
{
    // The "and N in all" suffix is added only when some players are left out of the list.
    if (total > kShownMembers) {
        return nicks + tr(" 等共 %1 人").arg(total);
    }
    return nicks;
}

void TeamDetailViewModel::ShowMembers(const TeamSnapshot& team)
{
    // The nicks and the total are kept so that Retranslate can rebuild the suffix in the new
    // language without the snapshot.
    m_memberNicks = JoinedNicks(team);
    m_memberTotal = team.Players.size();
    SetTeamMembers(MembersText(m_memberNicks, m_memberTotal));
}

void TeamDetailViewModel::Retranslate()
{
    SetTeamMembers(MembersText(m_memberNicks, m_memberTotal));
    for (TeamCloseHeadsetViewModel* headset : m_closeHeadsets->Items()) {
        headset->Retranslate();
    }
    UpdateCloseSummary();
}

QString TeamDetailViewModel::NotSentBridgeDown()
{
    return tr("指令未发送：桥接服务器未连接");
}

QString TeamDetailViewModel::NotSentFailure()
{
    return tr("指令未发送：发送失败");
}

QString TeamDetailViewModel::NotSentNoIds()
{
    return tr("指令未发送：队伍缺少内容ID或队伍ID");
}

void TeamDetailViewModel::SetOptions(const QString& contentName)
{
    QStringList stages;
    // The lookup goes through the per-name cache. A missing config leaves the stage list empty and
    // logs an error.
    m_contentConfig = ContentConfigOf(contentName);
    if (m_contentConfig) {
        for (const StageExportData& stage : m_contentConfig->StageList) {
            stages.append(stage.StageName);
        }
    } else {
        m_services.log.LogError(
            QStringLiteral("Error: Setting stage dropdown exception, bridge server content name: ") +
            Excerpt(contentName) + QStringLiteral(", does not match local content config"));
    }
    SET_PROPERTY(m_stages, stages, &TeamDetailViewModel::StagesChanged);
    // The areas follow the stage even when the index stays 0.
    SET_PROPERTY(m_selectedStageIndex, 0, &TeamDetailViewModel::SelectedStageIndexChanged);
    // Called directly because SET_PROPERTY triggers nothing when the index was already 0.
    OnStageChanged(0);
}

std::optional<ContentExportData> TeamDetailViewModel::ContentConfigOf(const QString& contentName)
{
    // A content's stage export is read once, as the bridge session checks
    // it once: choosing teams one after another reads no file.
    const auto cached = m_contentConfigs.constFind(contentName);
    if (cached != m_contentConfigs.constEnd()) {
        return *cached;
    }
    std::optional<ContentExportData> config = m_services.settings.LoadContentConfig(contentName);
    // A missing config (nullopt) is cached too, so a content with no export is looked up only
    // once.
    m_contentConfigs.insert(contentName, config);
    return config;
}

void TeamDetailViewModel::SetSelectedStageIndex(int index)
{
    // Areas are rebuilt only when the index actually changes.
    if (SET_PROPERTY(m_selectedStageIndex, index, &TeamDetailViewModel::SelectedStageIndexChanged)) {
        OnStageChanged(index);
    }
}

void TeamDetailViewModel::OnStageChanged(int index)
{
    QStringList areas;
    // An index outside the stage list, or no config at all, gives an empty area list.
    if (m_contentConfig && index >= 0 && index < m_contentConfig->StageList.size()) {
        for (const StageAreaExportData& area : m_contentConfig->StageList.at(index).AreaList) {
            areas.append(area.AreaName);
        }
    }
    SetAreas(areas);
    SetSelectedAreaIndex(0);
}

// ---- commands ----

RelayCommand* TeamDetailViewModel::LazyCommand(QPointer<RelayCommand>& slot,
                                               void (TeamDetailViewModel::*action)())
{
    // Each slot gets one command on first request. The command calls the stored member function on
    // this.
    if (!slot) {
        slot = new RelayCommand([this, action] { (this->*action)(); }, this);
    }
    return slot;
}

RelayCommand* TeamDetailViewModel::PlayCommand()
{
    return LazyCommand(m_playCommand, &TeamDetailViewModel::Play);
}

RelayCommand* TeamDetailViewModel::PauseCommand()
{
    return LazyCommand(m_pauseCommand, &TeamDetailViewModel::Pause);
}

RelayCommand* TeamDetailViewModel::ResumeCommand()
{
    return LazyCommand(m_resumeCommand, &TeamDetailViewModel::Resume);
}

RelayCommand* TeamDetailViewModel::SeekCommand()
{
    return LazyCommand(m_seekCommand, &TeamDetailViewModel::Seek);
}

RelayCommand* TeamDetailViewModel::SetHeightCommand()
{
    return LazyCommand(m_setHeightCommand, &TeamDetailViewModel::SetHeight);
}

RelayCommand* TeamDetailViewModel::DismissCloseCommand()
{
    return LazyCommand(m_dismissCloseCommand, &TeamDetailViewModel::DismissClose);
}

void TeamDetailViewModel::DismissClose()
{
    // A running close cannot be dismissed. Its rows and summary stay until it ends.
    if (m_isClosing) {
        return;
    }
    m_closeShown = false;
    m_closeHeadsets->Clear();
    SetCloseSummary(QString());
}

RelayCommand* TeamDetailViewModel::RequestCloseCommand()
{
    return LazyCommand(m_requestCloseCommand, &TeamDetailViewModel::RequestClose);
}

RelayCommand* TeamDetailViewModel::RequestPlayCommand()
{
    return LazyCommand(m_requestPlayCommand, &TeamDetailViewModel::RequestPlay);
}

AsyncCommand* TeamDetailViewModel::CloseCommand()
{
    if (!m_closeCommand) {
        m_closeCommand = new AsyncCommand([this] { return Close(); }, this);
    }
    return m_closeCommand;
}

QString TeamDetailViewModel::CloseQuestion() const
{
    // With no team shown, the question is empty.
    if (!m_currentTeam) {
        return {};
    }
    return CloseQuestion(ShownText(m_teamName, kShownTeamNameChars), m_closeFlow->HeadsetsOf(*m_currentTeam));
}

QString TeamDetailViewModel::CloseQuestion(const QString& name, const TeamHeadsets& headsets)
{
    // The cases are checked in order: no connected headset, headsets of unknown ownership, none of
    // the team's own still connected, and finally own and other headsets counted separately.
    const QString all = QString::number(headsets.all.size());
    if (headsets.all.isEmpty()) {
        return tr("结束队伍“%1”？\n将向内容发送结束指令；当前没有已连接的头显。").arg(name);
    }
    if (!headsets.isKnown) {
        return tr("结束队伍“%1”？\n将向内容发送结束指令，并在全部 %2 台已连接的头显上关闭内容："
                  "无法确定本队用的是哪些头显（本队不是全部从本控制台启动的），其他队伍也会结束。")
            .arg(name, all);
    }
    if (headsets.own.isEmpty()) {
        return tr("结束队伍“%1”？\n将向内容发送结束指令；本队的头显都已断开。").arg(name);
    }
    return tr("结束队伍“%1”？\n将向内容发送结束指令，并在本队的 %2 台头显上关闭内容；"
              "其余 %3 台已连接的头显不受影响。")
        .arg(name, QString::number(headsets.own.size()),
             QString::number(headsets.all.size() - headsets.own.size()));
}

void TeamDetailViewModel::RequestClose()
{
    // Ignored while the close command cannot execute, for example while a close is already
    // running.
    if (!m_currentTeam || (m_closeCommand && !m_closeCommand->CanExecute())) {
        return;
    }
    ConfirmDialogViewModel* dialog = m_services.confirmDialog;
    // With no dialog, the close starts at once with the current scope, which is OwnWhenKnown
    // unless set otherwise.
    if (!dialog) {
        CloseCommand()->Execute();
        return;
    }
    QPointer<TeamDetailViewModel> self(this);
    const QString teamId = m_currentTeam->Id;
    const TeamHeadsets headsets = m_closeFlow->HeadsetsOf(*m_currentTeam);
    // Each dialog action first checks that this object still exists and that the same team is
    // still shown. Otherwise it does nothing.
    const auto closeWith = [self, teamId](CloseScope scope) {
        return [self, teamId, scope] {
            if (self && self->m_currentTeam && self->m_currentTeam->Id == teamId) {
                self->SetCloseScope(scope);
                self->CloseCommand()->Execute();
            }
        };
    };
    // Asked about the team and the headsets of this moment, in whichever
    // language the operator reads it.
    dialog->SetMessage([name = ShownText(m_teamName, kShownTeamNameChars), headsets] {
        return CloseQuestion(name, headsets);
    });
    const qsizetype all = headsets.all.size();
    if (headsets.isKnown) {
        // The team's own headsets by default; every connected one, which
        // ends every other group too, one click away.
        dialog->SetConfirmText([own = headsets.own.size()] {
            return own > 0 ? tr("结束本队（%1 台）").arg(own) : tr("结束本队");
        });
        dialog->SetConfirmAction(closeWith(CloseScope::Own));
        // The alternative of closing every headset is offered only when other connected headsets
        // exist beyond the team's own.
        if (all > headsets.own.size()) {
            dialog->SetAlternative([all] { return tr("关闭全部 %1 台").arg(all); },
                                   closeWith(CloseScope::All));
        }
    } else {
        dialog->SetConfirmText(
            [all] { return all > 0 ? tr("结束并关闭全部 %1 台").arg(all) : tr("结束本队"); });
        // When the team's headsets are unknown, the only choice is to close on all of them.
        dialog->SetConfirmAction(closeWith(CloseScope::All));
    }
    dialog->SetCancelAction({});
    dialog->SetIsVisible(true);
}

bool TeamDetailViewModel::IsUnderWay() const
{
    // A team counts as under way if its snapshot has a span time or a non-blank stage, or if the
    // latest refresh reported a span time.
    return m_currentTeam &&
           (m_currentTeam->SpanTime > 0 || !IsBlank(m_currentTeam->CurStage) || m_spanTimeMs > 0);
}

void TeamDetailViewModel::RequestPlay()
{
    if (!m_currentTeam) {
        return;
    }
    ConfirmDialogViewModel* dialog = m_services.confirmDialog;
    // With no dialog, or when the team has not started, play is sent without asking.
    if (!dialog || !IsUnderWay()) {
        Play();
        return;
    }
    QPointer<TeamDetailViewModel> self(this);
    const QString teamId = m_currentTeam->Id;
    // Playing again starts the content over from its first stage.
    dialog->SetMessage([name = ShownText(m_teamName, kShownTeamNameChars),
                        stage = ShownText(m_teamStage, kShownValueChars)] {
        return tr("队伍“%1”已在进行中（%2）。\n重新“开始放映”会让内容从第一关重新开始，确定吗？")
            .arg(name, stage);
    });
    dialog->SetConfirmText([] { return tr("重新开始放映"); });
    dialog->SetConfirmAction([self, teamId] {
        if (self && self->m_currentTeam && self->m_currentTeam->Id == teamId) {
            self->Play();
        }
    });
    dialog->SetCancelAction({});
    dialog->SetIsVisible(true);
}

void TeamDetailViewModel::Play()
{
    if (m_currentTeam) {
        SendTeamControlCommand(kPlay, kEmptyJson);
    }
}

void TeamDetailViewModel::Pause()
{
    if (m_currentTeam) {
        SendTeamControlCommand(kPause, kEmptyJson);
    }
}

void TeamDetailViewModel::Resume()
{
    if (m_currentTeam) {
        SendTeamControlCommand(kResume, kEmptyJson);
    }
}

// Sends for another team by swapping it in as the current team for one call, then restoring the
// shown team. The last-command record still notes this send.
bool TeamDetailViewModel::SendTeamControlCommandFor(const TeamSnapshot& team, std::int32_t code)
{
    std::optional<TeamSnapshot> shown = std::exchange(m_currentTeam, team);
    const bool sent = SendTeamControlCommand(code, kEmptyJson);
    m_currentTeam = std::move(shown);
    return sent;
}

void TeamDetailViewModel::SetHeight()
{
    if (m_currentTeam) {
        SendTeamControlCommand(kSetHeight, kEmptyJson);
    }
}

void TeamDetailViewModel::Seek()
{
    // Seek needs a stage selected within the list. Without one, nothing is sent.
    if (!m_currentTeam || m_stages.isEmpty() || m_selectedStageIndex < 0 ||
        m_selectedStageIndex >= m_stages.size()) {
        return;
    }
    SeekData seek;
    seek.stageName = m_stages.at(m_selectedStageIndex);
    // An invalid or missing area selection sends an empty area name with the stage.
    seek.areaName = !m_areas.isEmpty() && m_selectedAreaIndex >= 0 && m_selectedAreaIndex < m_areas.size()
                        ? m_areas.at(m_selectedAreaIndex)
                        : QStringLiteral("");
    SendTeamControlCommand(kSeek, QString::fromStdString(HmdMessageCodec::Encode(seek)));
}

bool TeamDetailViewModel::SendTeamControlCommand(std::int32_t code, const QString& jsonData)
{
    if (!m_currentTeam) {
        return false;
    }
    const TeamSnapshot& team = *m_currentTeam;
    QString contentId = team.ContentId;
    // A blank team content id falls back to the first player with a non-blank one.
    if (IsBlank(contentId)) {
        contentId = QStringLiteral("");
        for (const PlayerSnapshot& player : team.Players) {
            if (!IsBlank(player.ContentId)) {
                contentId = player.ContentId;
                break;
            }
        }
    }
    const QString teamId = team.Id;
    if (IsBlank(contentId) || IsBlank(teamId)) {
        m_services.log.LogError(QStringLiteral("Cannot send control command ") + QString::number(code) +
                                QStringLiteral(": contentID or teamID is empty. contentID:") +
                                Excerpt(contentId) + QStringLiteral(", teamID:") + Excerpt(teamId));
        Q_EMIT OnToastRequested(NotSentNoIds(), false);
        // The toast is shown now. The alert takes the text function so it can be rebuilt in
        // another language.
        RaiseAlert(AlertKind::CommandNotSent, teamId, &NotSentNoIds);
        NoteCommand(code, false);
        return false;
    }
    // Blank data is replaced by kEmptyJson, so the bridge never receives an empty payload.
    const QString data = IsBlank(jsonData) ? kEmptyJson : jsonData;
    // A command while the bridge is down would be dropped by the bridge
    // client without a trace; the operator has to learn that it did not go out.
    if (!m_services.isBridgeConnected()) {
        ReportNotSent(code, QStringLiteral("the bridge server is not connected"), &NotSentBridgeDown);
        NoteCommand(code, false);
        return false;
    }
    try {
        // A send that throws is reported and recorded as not sent, and no exception leaves this
        // method.
        m_services.bridge.SendControlCommand(contentId, teamId, code, data);
    } catch (const std::exception& error) {
        ReportNotSent(code, QString::fromUtf8(error.what()), &NotSentFailure);
        NoteCommand(code, false);
        return false;
    }
    NoteCommand(code, true);
    return true;
}

void TeamDetailViewModel::NoteCommand(std::int32_t code, bool sent)
{
    // Failed commands are recorded too, so the operator sees that the last command did not go out.
    m_lastCommand = code;
    m_lastCommandSent = sent;
    m_lastCommandAt = m_services.localTime();
    // Every command is news, even the same one again.
    Q_EMIT LastCommandChanged();
}

void TeamDetailViewModel::ReportNotSent(std::int32_t code, const QString& reason, QString (*operatorText)())
{
    m_services.log.LogError(QStringLiteral("Control command ") + QString::number(code) +
                            QStringLiteral(" for team ") + Excerpt(m_currentTeam->Id) +
                            QStringLiteral(" not sent: ") + reason);
    // operatorText is a function, so the alert can repeat the reason later in whatever language is
    // current.
    Q_EMIT OnToastRequested(operatorText(), false);
    RaiseAlert(AlertKind::CommandNotSent, m_currentTeam->Id, operatorText);
}

void TeamDetailViewModel::RaiseAlert(AlertKind kind, const QString& teamId, std::function<QString()> message)
{
    // Without an alert sink, only the toast and the log report the problem.
    if (!m_services.alerts) {
        return;
    }
    // The team name comes from the current team when the ids match. Otherwise it comes from the
    // team being closed, as when a close alert arrives after another team was chosen.
    const QString name = ShownText(
        m_currentTeam && m_currentTeam->Id == teamId ? m_teamName : m_closingTeamName, kShownTeamNameChars);
    // The current text and a function that rebuilds it are both passed with the alert.
    auto text = [name, message = std::move(message)] { return tr("队伍“%1”：%2").arg(name, message()); };
    m_services.alerts->Raise(Alert{kind, AlertSubject::Team, teamId, text(), text});
}

QStringList TeamDetailViewModel::ClosePackages() const
{
    return m_closeFlow->ClosePackages();
}

QCoro::Task<void> TeamDetailViewModel::Close()
{
    // The scope is read and reset to OwnWhenKnown, so a scope chosen in the dialog applies to this
    // close only.
    const CloseScope scope = std::exchange(m_closeScope, CloseScope::OwnWhenKnown);
    if (!m_currentTeam) {
        co_return;
    }
    const QString teamId = m_currentTeam->Id;
    const QString teamName = m_teamName;
    const TeamHeadsets headsets = m_closeFlow->HeadsetsOf(*m_currentTeam);
    // The close goes ahead even if this command was not sent. Its outcome has already been
    // reported and recorded.
    SendTeamControlCommand(kClose, kEmptyJson);
    // The list must learn of the close whether or not the command went out.
    Q_EMIT OnTeamClosed(teamId);

    const QStringList packages = ClosePackages();
    // With no packages to close, no headset is contacted and no progress rows are shown.
    if (packages.isEmpty()) {
        co_return;
    }
    // OwnWhenKnown closes only the team's headsets when they are known, and falls back to every
    // connected headset when they are not.
    const bool ownOnly = scope == CloseScope::Own || (scope == CloseScope::OwnWhenKnown && headsets.isKnown);
    const QList<HmdSocketClientInfo> clients = ownOnly ? headsets.own : headsets.all;
    m_services.log.Log(QStringLiteral("Closing team ") + Excerpt(teamId) + QStringLiteral(" on ") +
                       QString::number(clients.size()) + QStringLiteral(" of ") +
                       QString::number(headsets.all.size()) + QStringLiteral(" connected headsets") +
                       (ownOnly ? QStringLiteral(" (the team's own)") : QString()));
    QPointer<TeamDetailViewModel> self(this);
    QList<int> clientIds;
    for (const HmdSocketClientInfo& client : clients) {
        clientIds.append(client.Id);
    }
    if (m_services.headsetsClosing) {
        // Told that these clients are closing, with true here and false once the close flow ends.
        m_services.headsetsClosing(clientIds, true);
    }
    BeginCloseProgress(teamName, clients, static_cast<int>(packages.size()));
    CloseObserver observer;
    // Each sent request lowers the count still to send and records when it went out, for the
    // countdown.
    observer.sent = [this](int headset, int package) {
        m_closeHeadsets->At(headset)->MarkSent(package);
        --m_closeRequestsLeft;
        m_closeRequestSentAt = m_services.clock();
        UpdateCloseSummary();
    };
    // An answered request only updates its row. A failure or time-out also raises a CloseFailed
    // alert naming the headset and the package.
    observer.ended = [this, teamId, clients, packages](int row, int package, CloseRequestOutcome outcome) {
        // No request is awaiting an answer, so the countdown stops adding the time left on one.
        m_closeRequestSentAt = 0;
        TeamCloseHeadsetViewModel* headset = m_closeHeadsets->At(row);
        switch (outcome) {
        case CloseRequestOutcome::Answered:
            headset->Record(TeamCloseHeadsetViewModel::Outcome::Answered);
            return;
        case CloseRequestOutcome::Failed:
            headset->Record(TeamCloseHeadsetViewModel::Outcome::Failed);
            break;
        case CloseRequestOutcome::TimedOut:
            headset->Record(TeamCloseHeadsetViewModel::Outcome::TimedOut);
            break;
        }
        const bool timedOut = outcome == CloseRequestOutcome::TimedOut;
        RaiseAlert(AlertKind::CloseFailed, teamId,
                   [timedOut, client = clients.at(row),
                    name = ShownText(packages.at(package), kShownTeamNameChars)] {
                       const QString what =
                           timedOut ? tr("%1上的 %2 关闭请求超时，未收到应答") : tr("%1上的 %2 关闭请求失败");
                       return what.arg(HeadsetLabel(client), name);
                   });
    };
    auto closing = m_closeFlow->CloseContentOn(clients, packages, std::move(observer));
    // The object may be destroyed while the close runs. The QPointer check stops the code from
    // touching it afterwards.
    const int unconfirmed = co_await std::move(closing);
    if (!self) {
        co_return;
    }
    if (m_services.headsetsClosing) {
        m_services.headsetsClosing(clientIds, false);
    }
    EndCloseProgress();
    // A toast reports how many headsets never confirmed the close.
    if (unconfirmed > 0) {
        Q_EMIT OnToastRequested(
            tr("结束队伍“%1”：%2 台头显未确认关闭内容")
                .arg(ShownText(teamName, kShownTeamNameChars), QString::number(unconfirmed)),
            false);
    }
}

// ---- close progress ----

void TeamDetailViewModel::BeginCloseProgress(const QString& teamName,
                                             const QList<HmdSocketClientInfo>& clients, int packages)
{
    m_closeHeadsets->Clear();
    m_closeShown = true;
    m_closingTeamName = teamName;
    for (const HmdSocketClientInfo& client : clients) {
        m_closeHeadsets->Append(
            new TeamCloseHeadsetViewModel([client] { return HeadsetLabel(client); }, packages));
    }
    // Every headset gets every package: 3 headsets and 2 packages make 6 requests.
    m_closeRequestsLeft = static_cast<int>(clients.size()) * packages;
    m_closeRequestSentAt = 0;
    SetIsClosing(true);
    UpdateCloseSummary();
    m_closeTicker->start();
}

QString TeamDetailViewModel::HeadsetLabel(const HmdSocketClientInfo& client)
{
    // Takes the part before the first ':', so "host:port" becomes "host". An empty endpoint gives
    // the label without an address.
    const QString address = client.RemoteEndPoint.section(QLatin1Char(':'), 0, 0);
    // Numbered as the device list numbers its rows.
    const QString number = DeviceItemViewModel::FormatSequence(client.Id);
    return address.isEmpty() ? tr("设备 %1").arg(number) : tr("设备 %1（%2）").arg(number, address);
}

void TeamDetailViewModel::EndCloseProgress()
{
    m_closeTicker->stop();
    m_closeRequestsLeft = 0;
    m_closeRequestSentAt = 0;
    SetIsClosing(false);
    UpdateCloseSummary();
}

void TeamDetailViewModel::UpdateCloseSummary()
{
    const QString name = ShownText(m_closingTeamName, kShownTeamNameChars);
    const QList<TeamCloseHeadsetViewModel*> headsets = m_closeHeadsets->Items();
    if (headsets.isEmpty()) {
        // With no rows, there is no text while closing or after a dismiss. Otherwise the text says
        // no connected headset needed closing.
        SetCloseSummary(m_isClosing || !m_closeShown
                            ? QString()
                            : tr("队伍“%1”已结束；没有已连接的头显需要关闭内容。").arg(name));
        return;
    }
    if (m_isClosing) {
        // Requests go one after the other, each waiting up to its time-out.
        const std::int64_t timeoutMs = std::int64_t{HmdRequestBuilder::kTimeoutSeconds} * 1000;
        // With a time-out of T seconds, 2 requests still to send and one sent 4 s ago give 2T + (T
        // − 4) seconds. The time left on the sent request never drops below 0.
        std::int64_t remainingMs = static_cast<std::int64_t>(m_closeRequestsLeft) * timeoutMs;
        if (m_closeRequestSentAt != 0) {
            remainingMs += std::max<std::int64_t>(0, timeoutMs - (m_services.clock() - m_closeRequestSentAt));
        }
        // Milliseconds are rounded up, so 1001 ms shows as 2 seconds and the countdown never reads
        // 0 too early.
        const std::int64_t remainingSeconds = (remainingMs + 999) / 1000;
        const auto finished =
            std::count_if(headsets.begin(), headsets.end(),
                          [](const TeamCloseHeadsetViewModel* h) { return h->IsFinished(); });
        SetCloseSummary(tr("正在结束队伍“%1”：%2/%3 台头显已完成，最多还需 %4 秒")
                            .arg(name, QString::number(finished), QString::number(headsets.size()),
                                 QString::number(remainingSeconds)));
        return;
    }
    qsizetype answered = 0;
    qsizetype failed = 0;
    qsizetype timedOut = 0;
    // Each row is counted once: as answered, else as failed if any request failed, else as timed
    // out.
    for (const TeamCloseHeadsetViewModel* headset : headsets) {
        if (headset->IsAnswered()) {
            ++answered;
        } else if (headset->HasFailure()) {
            ++failed;
        } else {
            ++timedOut;
        }
    }
    SetCloseSummary(
        tr("队伍“%1”已结束：%2 台头显已应答，%3 台失败，%4 台超时")
            .arg(name, QString::number(answered), QString::number(failed), QString::number(timedOut)));
}
