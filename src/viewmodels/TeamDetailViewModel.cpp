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

namespace {

// Ids and names come from the bridge; a log line quotes at most this much of one.
constexpr qsizetype kLogExcerptChars = 80;

QString Excerpt(const QString& text)
{
    return text.size() <= kLogExcerptChars ? text : text.left(kLogExcerptChars) + QStringLiteral("...");
}

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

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
    if (!m_services.isBridgeConnected) {
        m_services.isBridgeConnected = [] { return true; };
    }
    if (!m_services.clock) {
        m_services.clock = &SteadyMilliseconds;
    }
    m_closeTicker->setInterval(kCloseTickMs);
    connect(m_closeTicker, &QTimer::timeout, this, &TeamDetailViewModel::UpdateCloseSummary);
}

// ---- shown values ----

void TeamDetailViewModel::OnChooseTeam(const TeamSnapshot& team, const QString& contentName)
{
    // The outcome of an ended close stays until another team is shown; a
    // close still running stays in view whichever team is chosen.
    if (!m_currentTeam || m_currentTeam->Id != team.Id) {
        DismissClose();
    }
    m_currentTeam = team;
    SET_PROPERTY(m_teamName, team.TeamName, &TeamDetailViewModel::TeamNameChanged);
    SET_PROPERTY(m_contentName, contentName, &TeamDetailViewModel::ContentNameChanged);
    SetTeamStage(team);
    ShowMembers(team);
    SetTeamProcess(QString::number(team.SpanTime));
    SetOptions(contentName);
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
    if (!m_isVisible) {
        return;
    }
    SetTeamProcess(QString::number(team.SpanTime) + QStringLiteral("-ms"));
    SetTeamStage(team);
    if (team.Players.size() != m_lastMemberCount) {
        m_lastMemberCount = static_cast<int>(team.Players.size());
        ShowMembers(team);
    }
}

void TeamDetailViewModel::SetTeamStage(const TeamSnapshot& team)
{
    SET_PROPERTY(m_teamStage, team.CurStage + QLatin1Char('-') + team.CurArea,
                 &TeamDetailViewModel::TeamStageChanged);
}

QString TeamDetailViewModel::GetMembers(const TeamSnapshot& team)
{
    return MembersText(JoinedNicks(team), team.Players.size());
}

QString TeamDetailViewModel::JoinedNicks(const TeamSnapshot& team)
{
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
    if (total > kShownMembers) {
        return nicks + tr(" 等共 %1 人").arg(total);
    }
    return nicks;
}

void TeamDetailViewModel::ShowMembers(const TeamSnapshot& team)
{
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
    m_contentConfig = m_services.settings.LoadContentConfig(contentName);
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
    OnStageChanged(0);
}

void TeamDetailViewModel::SetSelectedStageIndex(int index)
{
    if (SET_PROPERTY(m_selectedStageIndex, index, &TeamDetailViewModel::SelectedStageIndexChanged)) {
        OnStageChanged(index);
    }
}

void TeamDetailViewModel::OnStageChanged(int index)
{
    QStringList areas;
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

AsyncCommand* TeamDetailViewModel::CloseCommand()
{
    if (!m_closeCommand) {
        m_closeCommand = new AsyncCommand([this] { return Close(); }, this);
    }
    return m_closeCommand;
}

QString TeamDetailViewModel::CloseQuestion() const
{
    return CloseQuestion(ShownText(m_teamName, kShownTeamNameChars),
                         m_services.hmd.GetConnectedClientIds().size());
}

QString TeamDetailViewModel::CloseQuestion(const QString& name, qsizetype headsets)
{
    if (headsets == 0) {
        return tr("结束队伍“%1”？\n将向内容发送结束指令；当前没有已连接的头显。").arg(name);
    }
    return tr("结束队伍“%1”？\n将向内容发送结束指令，并在全部 %2 "
              "台已连接的头显上关闭内容（不只是本队的头显）。")
        .arg(name, QString::number(headsets));
}

void TeamDetailViewModel::RequestClose()
{
    if (!m_currentTeam || (m_closeCommand && !m_closeCommand->CanExecute())) {
        return;
    }
    ConfirmDialogViewModel* dialog = m_services.confirmDialog;
    if (!dialog) {
        CloseCommand()->Execute();
        return;
    }
    QPointer<TeamDetailViewModel> self(this);
    const QString teamId = m_currentTeam->Id;
    // Asked about the team and the headsets of this moment, in whichever
    // language the operator reads it.
    dialog->SetMessage(
        [name = ShownText(m_teamName, kShownTeamNameChars),
         headsets = m_services.hmd.GetConnectedClientIds().size()] { return CloseQuestion(name, headsets); });
    dialog->SetConfirmAction([self, teamId] {
        if (self && self->m_currentTeam && self->m_currentTeam->Id == teamId) {
            self->CloseCommand()->Execute();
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
    if (!m_currentTeam || m_stages.isEmpty() || m_selectedStageIndex < 0 ||
        m_selectedStageIndex >= m_stages.size()) {
        return;
    }
    SeekData seek;
    seek.stageName = m_stages.at(m_selectedStageIndex);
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
        RaiseAlert(AlertKind::CommandNotSent, teamId, &NotSentNoIds);
        return false;
    }
    const QString data = IsBlank(jsonData) ? kEmptyJson : jsonData;
    // A command while the bridge is down would be dropped by the bridge
    // client without a trace; the operator has to learn that it did not go out.
    if (!m_services.isBridgeConnected()) {
        ReportNotSent(code, QStringLiteral("the bridge server is not connected"), &NotSentBridgeDown);
        return false;
    }
    try {
        m_services.bridge.SendControlCommand(contentId, teamId, code, data);
    } catch (const std::exception& error) {
        ReportNotSent(code, QString::fromUtf8(error.what()), &NotSentFailure);
        return false;
    }
    return true;
}

void TeamDetailViewModel::ReportNotSent(std::int32_t code, const QString& reason, QString (*operatorText)())
{
    m_services.log.LogError(QStringLiteral("Control command ") + QString::number(code) +
                            QStringLiteral(" for team ") + Excerpt(m_currentTeam->Id) +
                            QStringLiteral(" not sent: ") + reason);
    Q_EMIT OnToastRequested(operatorText(), false);
    RaiseAlert(AlertKind::CommandNotSent, m_currentTeam->Id, operatorText);
}

void TeamDetailViewModel::RaiseAlert(AlertKind kind, const QString& teamId, std::function<QString()> message)
{
    if (!m_services.alerts) {
        return;
    }
    const QString name = ShownText(
        m_currentTeam && m_currentTeam->Id == teamId ? m_teamName : m_closingTeamName, kShownTeamNameChars);
    auto text = [name, message = std::move(message)] { return tr("队伍“%1”：%2").arg(name, message()); };
    m_services.alerts->Raise(Alert{kind, AlertSubject::Team, teamId, text(), text});
}

QStringList TeamDetailViewModel::ClosePackages() const
{
    QStringList packages;
    if (const ContentControlSetting* setting = m_services.settings.Setting()) {
        packages.append(setting->PackageName);
    }
    packages.append(kTestPackage);
    QStringList result;
    for (const QString& package : packages) {
        if (!IsBlank(package) && !result.contains(package)) {
            result.append(package);
        }
    }
    return result;
}

RPCRequest TeamDetailViewModel::BuildCloseRequest(const QString& packageName)
{
    return HmdRequestBuilder::Close(m_services.ids.NextStringId(),
                                    CloseLibrary{HmdRequestBuilder::kApkType, packageName});
}

QCoro::Task<void> TeamDetailViewModel::Close()
{
    if (!m_currentTeam) {
        co_return;
    }
    const QString teamId = m_currentTeam->Id;
    const QString teamName = m_teamName;
    SendTeamControlCommand(kClose, kEmptyJson);
    // The list must learn of the close whether or not the command went out.
    Q_EMIT OnTeamClosed(teamId);

    const QStringList packages = ClosePackages();
    if (packages.isEmpty()) {
        co_return;
    }
    QPointer<TeamDetailViewModel> self(this);
    const QList<HmdSocketClientInfo> clients = m_services.hmd.GetConnectedClients();
    BeginCloseProgress(teamName, clients, static_cast<int>(packages.size()));
    int unconfirmed = 0;
    for (qsizetype row = 0; row < clients.size(); ++row) {
        const int client = clients.at(row).Id;
        TeamCloseHeadsetViewModel* headset = m_closeHeadsets->At(static_cast<int>(row));
        for (qsizetype i = 0; i < packages.size(); ++i) {
            const QString& package = packages.at(i);
            headset->MarkSent(static_cast<int>(i));
            --m_closeRequestsLeft;
            m_closeRequestSentAt = m_services.clock();
            UpdateCloseSummary();
            TeamCloseHeadsetViewModel::Outcome outcome = TeamCloseHeadsetViewModel::Outcome::Answered;
            try {
                RPCRequest request = BuildCloseRequest(package);
                // Named task: GCC 12 mishandles temporaries inside a co_await expression.
                auto sending = m_services.hmd.SendRequest(client, std::move(request));
                const std::optional<RPCResponse> answer = co_await std::move(sending);
                if (!self) {
                    co_return;
                }
                m_services.log.Log(QStringLiteral("Sent closeLibrary ") + package +
                                   QStringLiteral(" to device ") + QString::number(client));
                if (!answer) {
                    // No answer: the headset went away (a failure) or kept
                    // silent until the time-out.
                    const bool gone = !m_services.hmd.GetConnectedClientIds().contains(client);
                    outcome = gone ? TeamCloseHeadsetViewModel::Outcome::Failed
                                   : TeamCloseHeadsetViewModel::Outcome::TimedOut;
                    m_services.log.LogWarning(
                        QStringLiteral("No answer to closeLibrary ") + package +
                        QStringLiteral(" from device ") + QString::number(client) +
                        (gone ? QStringLiteral(": device disconnected") : QStringLiteral(": timed out")));
                }
            } catch (const std::exception& error) {
                if (!self) {
                    co_return;
                }
                outcome = TeamCloseHeadsetViewModel::Outcome::Failed;
                m_services.log.LogError(QStringLiteral("Failed to send closeLibrary ") + package +
                                        QStringLiteral(" to device ") + QString::number(client) +
                                        QStringLiteral(": ") + QString::fromUtf8(error.what()));
            }
            m_closeRequestSentAt = 0;
            headset->Record(outcome);
            if (outcome != TeamCloseHeadsetViewModel::Outcome::Answered) {
                const bool timedOut = outcome == TeamCloseHeadsetViewModel::Outcome::TimedOut;
                RaiseAlert(
                    AlertKind::CloseFailed, teamId,
                    [timedOut, headset = clients.at(row), package = ShownText(package, kShownTeamNameChars)] {
                        const QString what = timedOut ? tr("%1上的 %2 关闭请求超时，未收到应答")
                                                      : tr("%1上的 %2 关闭请求失败");
                        return what.arg(HeadsetLabel(headset), package);
                    });
            }
        }
        unconfirmed += headset->IsAnswered() ? 0 : 1;
    }
    EndCloseProgress();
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
    m_closeRequestsLeft = static_cast<int>(clients.size()) * packages;
    m_closeRequestSentAt = 0;
    SetIsClosing(true);
    UpdateCloseSummary();
    m_closeTicker->start();
}

QString TeamDetailViewModel::HeadsetLabel(const HmdSocketClientInfo& client)
{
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
        SetCloseSummary(m_isClosing || !m_closeShown
                            ? QString()
                            : tr("队伍“%1”已结束；没有已连接的头显需要关闭内容。").arg(name));
        return;
    }
    if (m_isClosing) {
        // Requests go one after the other, each waiting up to its time-out.
        const std::int64_t timeoutMs = std::int64_t{HmdRequestBuilder::kTimeoutSeconds} * 1000;
        std::int64_t remainingMs = static_cast<std::int64_t>(m_closeRequestsLeft) * timeoutMs;
        if (m_closeRequestSentAt != 0) {
            remainingMs += std::max<std::int64_t>(0, timeoutMs - (m_services.clock() - m_closeRequestSentAt));
        }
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
