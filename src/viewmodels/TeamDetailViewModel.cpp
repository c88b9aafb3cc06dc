#include "viewmodels/TeamDetailViewModel.h"

#include "protocol/HmdMessageCodec.h"
#include "protocol/HmdRequestBuilder.h"
#include "services/IBridgeServerService.h"
#include "services/IHmdDeviceService.h"
#include "services/IIdSource.h"
#include "services/ILogService.h"
#include "services/ISettingsService.h"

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

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

TeamDetailViewModel::TeamDetailViewModel(Services services, QObject* parent)
    : ObservableObject(parent), m_services(std::move(services))
{
    if (!m_services.isBridgeConnected) {
        m_services.isBridgeConnected = [] { return true; };
    }
}

// ---- shown values ----

void TeamDetailViewModel::OnChooseTeam(const SyncTeamData& team, const QString& contentName)
{
    m_currentTeam = team;
    SET_PROPERTY(m_teamName, Text(team.teamname()), &TeamDetailViewModel::TeamNameChanged);
    SET_PROPERTY(m_contentName, contentName, &TeamDetailViewModel::ContentNameChanged);
    SetTeamStage(team);
    SetTeamMembers(GetMembers(team));
    SetTeamProcess(QString::number(team.spantime()));
    SetOptions(contentName);
    m_lastMemberCount = team.players_size();
    SetIsVisible(true);
}

void TeamDetailViewModel::OnRefresh(const SyncTeamData& team)
{
    if (!m_isVisible) {
        return;
    }
    SetTeamProcess(QString::number(team.spantime()) + QStringLiteral("-ms"));
    SetTeamStage(team);
    if (team.players_size() != m_lastMemberCount) {
        m_lastMemberCount = team.players_size();
        SetTeamMembers(GetMembers(team));
    }
}

void TeamDetailViewModel::SetTeamStage(const SyncTeamData& team)
{
    SET_PROPERTY(m_teamStage, Text(team.curstage()) + QLatin1Char('-') + Text(team.curarea()),
                 &TeamDetailViewModel::TeamStageChanged);
}

QString TeamDetailViewModel::GetMembers(const SyncTeamData& team)
{
    QStringList nicks;
    nicks.reserve(team.players_size());
    for (const SyncPlayerData& player : team.players()) {
        nicks.append(Text(player.playernick()));
    }
    return nicks.join(QLatin1Char(':'));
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

AsyncCommand* TeamDetailViewModel::CloseCommand()
{
    if (!m_closeCommand) {
        m_closeCommand = new AsyncCommand([this] { return Close(); }, this);
    }
    return m_closeCommand;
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
    const SyncTeamData& team = *m_currentTeam;
    QString contentId = Text(team.contentid());
    if (IsBlank(contentId)) {
        contentId = QStringLiteral("");
        for (const SyncPlayerData& player : team.players()) {
            if (!IsBlank(Text(player.contentid()))) {
                contentId = Text(player.contentid());
                break;
            }
        }
    }
    const QString teamId = Text(team.id());
    if (IsBlank(contentId) || IsBlank(teamId)) {
        m_services.log.LogError(QStringLiteral("Cannot send control command ") + QString::number(code) +
                                QStringLiteral(": contentID or teamID is empty. contentID:") +
                                Excerpt(contentId) + QStringLiteral(", teamID:") + Excerpt(teamId));
        Q_EMIT OnToastRequested(kNotSentNoIds, false);
        return false;
    }
    const QString data = IsBlank(jsonData) ? kEmptyJson : jsonData;
    // A command while the bridge is down would be dropped by the bridge
    // client without a trace; the operator has to learn that it did not go out.
    if (!m_services.isBridgeConnected()) {
        ReportNotSent(code, QStringLiteral("the bridge server is not connected"), kNotSentBridgeDown);
        return false;
    }
    try {
        m_services.bridge.SendControlCommand(contentId, teamId, code, data);
    } catch (const std::exception& error) {
        ReportNotSent(code, QString::fromUtf8(error.what()), kNotSentFailure);
        return false;
    }
    return true;
}

void TeamDetailViewModel::ReportNotSent(std::int32_t code, const QString& reason, const QString& operatorText)
{
    m_services.log.LogError(QStringLiteral("Control command ") + QString::number(code) +
                            QStringLiteral(" for team ") + Excerpt(Text(m_currentTeam->id())) +
                            QStringLiteral(" not sent: ") + reason);
    Q_EMIT OnToastRequested(operatorText, false);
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
    const QString teamId = Text(m_currentTeam->id());
    SendTeamControlCommand(kClose, kEmptyJson);
    // The list must learn of the close whether or not the command went out.
    Q_EMIT OnTeamClosed(teamId);

    const QStringList packages = ClosePackages();
    if (packages.isEmpty()) {
        co_return;
    }
    QPointer<TeamDetailViewModel> self(this);
    const QList<int> clients = m_services.hmd.GetConnectedClientIds();
    for (const int client : clients) {
        for (const QString& package : packages) {
            try {
                RPCRequest request = BuildCloseRequest(package);
                // Named task: GCC 12 mishandles temporaries inside a co_await expression.
                auto sending = m_services.hmd.SendRequest(client, std::move(request));
                co_await std::move(sending);
                if (!self) {
                    co_return;
                }
                m_services.log.Log(QStringLiteral("Sent closeLibrary ") + package +
                                   QStringLiteral(" to device ") + QString::number(client));
            } catch (const std::exception& error) {
                if (!self) {
                    co_return;
                }
                m_services.log.LogError(QStringLiteral("Failed to send closeLibrary ") + package +
                                        QStringLiteral(" to device ") + QString::number(client) +
                                        QStringLiteral(": ") + QString::fromUtf8(error.what()));
            }
        }
    }
}
