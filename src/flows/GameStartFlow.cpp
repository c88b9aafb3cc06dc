/*
 * Starts content on headsets: makes sure a configured local content server process is running,
 * builds the launch parameter string from settings and the operator's form, records what was sent,
 * and asks the headset server to close then open the package. Each async step is a QCoro task
 * awaited in order; a headset start reports its steps to an optional observer, and failures to
 * start the server are both logged and raised as alerts. Settings may be absent, and every method
 * handles that.
 */
#include "flows/GameStartFlow.h"

#include "models/ContentArgsData.h"
#include "protocol/HmdRequestBuilder.h"
#include "protocol/LaunchParameterCodec.h"

#include <QFileInfo>

namespace {

// Logged as they stand in every language; shown translated.
const char* const kServerMissing = QT_TRANSLATE_NOOP("GameStartFlow", "启动失败：内容服务器不存在 ");
// Marked for translation without translating here: the raw text is logged, and tr() runs only when
// the alert is shown.
const char* const kServerStartFailed = QT_TRANSLATE_NOOP("GameStartFlow", "启动失败：内容服务器启动失败");

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

QString OrEmpty(const QString& text)
{
    // Turns a null string into an empty, non-null one, so fields filled from settings are never
    // null.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

GameStartFlow::GameStartFlow(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
}

// The alert keeps a lambda instead of a string, so the message is translated in whatever language
// is active when it is shown; text points at a static string and detail is captured by value.
void GameStartFlow::ReportFailure(const char* text, const QString& detail)
{
    m_services.log.LogError(QString::fromUtf8(text) + detail);
    m_services.alerts.Raise(TranslatedAlert(AlertKind::StartFailed, AlertSubject::None, QString(),
                                            [text, detail]() -> QString { return tr(text) + detail; }));
}

QString GameStartFlow::NextRoomId()
{
    return QString::number(m_services.ids.NextIntId());
}

// True when no server is configured, when it is already running, or when it starts; false when the
// file is missing or the start fails.
QCoro::Task<bool> GameStartFlow::EnsureContentServerStartedAsync()
{
    const ContentControlSetting* setting = m_services.settings.Setting();
    const QString path = setting ? setting->ContentExecutablePath : QString();
    if (IsBlank(path)) {
        co_return true; // no local server configured
    }
    if (!QFileInfo(path).isFile()) {
        ReportFailure(kServerMissing, path);
        co_return false;
    }
    const QString configuredName = setting->ProcessName;
    // With no ProcessName, "C:/srv/Server.exe" gives "Server"; completeBaseName drops only the
    // last suffix, so "game.server.exe" gives "game.server". An empty name skips the alive check
    // and starts the process.
    const QString name = QFileInfo(IsBlank(configuredName) ? path : configuredName).completeBaseName();
    if (!name.isEmpty() && m_services.processes.IsProcessAlive(name)) {
        co_return true;
    }
    m_services.log.Log(QStringLiteral("Content server is not running, starting: ") + path);
    auto start = m_services.processes.StartProcessAsync(path, QStringLiteral(""));
    const auto started = co_await start;
    if (started) {
        Q_EMIT OnToastRequested(tr("已启动内容服务器"), true);
        co_return true;
    }
    ReportFailure(kServerStartFailed, QString());
    co_return false;
}

// The record is written before the open is sent, whatever the headset answers; the device id also
// goes in as the secret key. A form without a nickname on device "12" plays as "P-12".
QCoro::Task<bool> GameStartFlow::StartApkGame(StartTarget device, TeamLaunch team, LaunchForm form,
                                              HeadsetStartObserver observer)
{
    const QString playerId = QString::number(m_services.ids.NextId());
    const QString playerNick =
        form.nickname.isEmpty() ? QStringLiteral("P-") + device.deviceId : form.nickname;
    const QString parameters =
        GenLauncherParam(team.contentId, playerId, playerNick, team.teamName, team.teamOriginId,
                         team.teamCount, device.deviceId, false, form, team.roomId);

    const ContentControlSetting* setting = m_services.settings.Setting();
    LaunchParameterRecord record;
    record.ContentId = QString::number(team.contentId);
    record.ContentName = setting ? OrEmpty(setting->ContentName) : QStringLiteral("");
    record.TeamId = team.teamOriginId;
    record.TeamName = team.teamName;
    record.PlayerId = playerId;
    record.PlayerName = playerNick;
    record.DeviceId = device.deviceId;
    record.CreatedAt = m_services.clock();
    m_services.records.Record(record);

    auto open = OpenApk(device.clientId, kPackageType, team.packageName, QStringLiteral(""), parameters,
                        std::move(observer));
    co_return co_await open;
}

// observer is taken by value and lives in the coroutine frame, so report's capture by reference
// stays valid across the awaits.
QCoro::Task<bool> GameStartFlow::OpenApk(int clientId, QString type, QString packageName, QString className,
                                         QString launcherParam, HeadsetStartObserver observer)
{
    const auto report = [&observer](HeadsetStartStep step) {
        if (observer) {
            observer(step);
        }
    };
    m_services.log.Log(QStringLiteral("Preparing to start game: Client:") + QString::number(clientId) +
                       QStringLiteral(", apk:") + packageName + QStringLiteral(", launcherParam:") +
                       launcherParam);

    // Closing first makes the package start fresh with the new parameters;
    // whether the close was answered does not matter.
    report(HeadsetStartStep::CloseSent);
    auto close = m_services.hmd.SendRequest(
        clientId, HmdRequestBuilder::Close(m_services.ids.NextStringId(), CloseLibrary{type, packageName}));
    // The close is awaited so the open follows it; its answer is discarded.
    co_await close;

    report(HeadsetStartStep::OpenSent);
    auto open = m_services.hmd.SendRequest(
        clientId, HmdRequestBuilder::Open(m_services.ids.NextStringId(),
                                          OpenLibrary{type, packageName, className, launcherParam}));
    const auto result = co_await open;
    // Success means an answer arrived, whatever its code or status, which are only logged.
    if (result && result->response) {
        const RPCResponseBase& response = *result->response;
        m_services.log.Log(QStringLiteral("Send start game response: clientid:") + QString::number(clientId) +
                           QStringLiteral(", response code:") + QString::number(response.code) +
                           QStringLiteral(" status:") +
                           (response.data ? QString::number(response.data->status) : QString()));
        report(HeadsetStartStep::Answered);
        co_return true;
    }
    // The headset server tells no reason; a headset still connected had the
    // request and let it time out.
    report(m_services.hmd.GetConnectedClientIds().contains(clientId) ? HeadsetStartStep::TimedOut
                                                                     : HeadsetStartStep::NotSent);
    m_services.log.Log(QStringLiteral("Send info to client: ") + QString::number(clientId) +
                       QStringLiteral(", network disconnected...."));
    co_return false;
}

// Returns an empty string when there are no settings. The room id defaults to the next id, and the
// room name to "Room-" plus that id.
QString GameStartFlow::GenLauncherParam(std::int64_t contentId, const QString& playerOriginId,
                                        const QString& playerNick, const QString& teamName,
                                        const QString& teamOriginId, const QString& teamCount,
                                        const QString& secretKey, bool asExecutable, const LaunchForm& form,
                                        const QString& roomId)
{
    const ContentControlSetting* setting = m_services.settings.Setting();
    if (!setting) {
        return QStringLiteral("");
    }
    // Seconds since midnight on the clock's date: 14:30:05.250 is 52 205 250 ms, giving 52205.
    const int startTime = m_services.clock().time().msecsSinceStartOfDay() / 1000;
    const QString room = roomId.isEmpty() ? NextRoomId() : roomId;
    const QString roomName = form.roomName.isEmpty() ? QStringLiteral("Room-") + room : form.roomName;

    ContentArgsDataJsonData jsonData;
    jsonData.ServerIP = setting->LogicServerIP;
    jsonData.ServerPort = setting->LogicServerPort;
    jsonData.BridgeServerIP = setting->BridgeServerIP;
    jsonData.BridgeServerPort = setting->BridgeServerPort;
    jsonData.FileUpdateURL = OrEmpty(setting->FileUpdateURL);
    jsonData.Telephone = form.phone.isEmpty() ? kDefaultTelephone : form.phone;
    jsonData.IconLink = kIconLink;
    jsonData.MaxServerIP = setting->MaxServerIP;
    jsonData.MaxServerPort = setting->MaxServerPort;
    jsonData.MaxConfigUpdateURL = kMaxConfigUpdateUrl;
    jsonData.AvatarResourceName = form.avatar;
    jsonData.AvatarSkinResourceName = form.avatar;
    jsonData.OriginX = setting->OriginX;
    jsonData.OriginY = setting->OriginY;
    jsonData.OriginRotation = setting->OriginRotation;
    // Only index 0 makes the headset the server; any other index makes it a client.
    jsonData.Netrole = form.netRoleIndex == 0 ? QStringLiteral("server") : QStringLiteral("client");
    jsonData.GameLength = setting->GameLength;
    jsonData.GameWidth = setting->GameWidth;
    jsonData.GameDuration = setting->GameDuration;

    ContentArgsData args;
    args.VenueID = kVenueId;
    args.RoomID = room;
    args.RoomName = roomName;
    args.ContentID = QString::number(contentId);
    args.ContentName = setting->ContentName;
    args.ContentVersion = kContentVersion;
    args.SecretKey = secretKey;
    args.CheckFrequency = kCheckFrequency;
    args.StartTime = QString::number(startTime);
    args.TeamOriginID = teamOriginId;
    args.TeamName = teamName;
    args.TeamCount = teamCount;
    args.PlayerOriginID = playerOriginId;
    args.PlayerNick = playerNick;
    args.LanguageType = form.languageType;
    args.JsonData = jsonData;

    // The same fields go out either as executable arguments or as the APK's parameter string.
    return asExecutable ? LaunchParameterCodec::ToExeArgs(args) : LaunchParameterCodec::ToApkArgs(args);
}
