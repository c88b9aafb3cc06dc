#include "viewmodels/DevicePanelViewModel.h"

#include "models/ContentArgsData.h"
#include "protocol/HRequestFunction.h"
#include "protocol/LaunchParameterCodec.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>
#include <QSet>

#include <exception>

namespace {

const QString kNoDeviceSelected = QStringLiteral("启动失败：请至少选择一台设备");
const QString kNoGameAnswer = QStringLiteral("启动失败：未收到设备启动回包");
const QString kNoTestAnswer = QStringLiteral("启动失败：未收到测试包启动回包");
const QString kServerMissing = QStringLiteral("启动失败：内容服务器不存在 ");
const QString kServerStartFailed = QStringLiteral("启动失败：内容服务器启动失败");
const QString kServerStarted = QStringLiteral("已启动内容服务器");

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

QString OrEmpty(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

DevicePanelViewModel::DevicePanelViewModel(Services services, QObject* parent)
    : ObservableObject(parent), m_services(std::move(services)), m_devices(new DeviceListModel(this)),
      m_livenessTimer(new QTimer(this))
{
    if (!m_services.clock) {
        m_services.clock = [] { return QDateTime::currentDateTime(); };
    }
    if (!m_services.monotonicMs) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        m_services.monotonicMs = [started] { return started->elapsed(); };
    }
    m_contentId = m_services.ids.NextIntId();

    // The headset server raises these on its network threads; queued
    // connections run every handler whole on the UI thread.
    connect(
        &m_services.hmd, &IHmdDeviceService::OnNewDevice, this,
        [this](const HmdSocketClientInfo& client) { AddOrUpdateDevice(client); }, Qt::QueuedConnection);
    connect(
        &m_services.hmd, &IHmdDeviceService::OnDeviceStatusUpdate, this,
        [this](int clientId, const HmdState& state) { HandleStatusUpdate(clientId, state); },
        Qt::QueuedConnection);
    connect(
        &m_services.hmd, &IHmdDeviceService::OnDeviceDisconnected, this,
        [this](int clientId) { HandleDisconnected(clientId); }, Qt::QueuedConnection);

    RefreshConnectedDevices();

    m_livenessTimer->setInterval(kLivenessIntervalMs);
    connect(m_livenessTimer, &QTimer::timeout, this, &DevicePanelViewModel::RefreshLiveness);
    m_livenessTimer->start();
}

void DevicePanelViewModel::RefreshLiveness()
{
    const std::int64_t now = m_services.monotonicMs();
    for (DeviceItemViewModel* device : m_devices->Items()) {
        device->RefreshLiveness(now);
    }
}

// ---- device list ----

int DevicePanelViewModel::IndexOfClient(int clientId) const
{
    const auto& items = m_devices->Items();
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i)->ClientId() == clientId) {
            return i;
        }
    }
    return -1;
}

void DevicePanelViewModel::SetSelectedDevice(DeviceItemViewModel* device)
{
    if (m_selectedDevice == device) {
        return;
    }
    DeviceItemViewModel* previous = m_selectedDevice;
    m_selectedDevice = device;
    if (previous) {
        previous->SetIsSelected(false);
    }
    if (device) {
        device->SetIsSelected(true);
    }
    Q_EMIT SelectedDeviceChanged();
}

void DevicePanelViewModel::RefreshConnectedDevices()
{
    const QList<HmdSocketClientInfo> snapshot = m_services.hmd.GetConnectedClients();
    QMetaObject::invokeMethod(
        this,
        [this, snapshot] {
            QSet<int> connected;
            for (const auto& client : snapshot) {
                AddOrUpdateDevice(client);
                connected.insert(client.Id);
            }
            for (int i = m_devices->Count() - 1; i >= 0; --i) {
                if (!connected.contains(m_devices->At(i)->ClientId())) {
                    m_devices->RemoveAt(i);
                }
            }
        },
        Qt::QueuedConnection);
}

void DevicePanelViewModel::AddOrUpdateDevice(const HmdSocketClientInfo& client)
{
    const int index = IndexOfClient(client.Id);
    DeviceItemViewModel* device = nullptr;
    if (index < 0) {
        device = new DeviceItemViewModel();
        // A headset's silence is counted from its connection until it reports.
        device->MarkReported(m_services.monotonicMs());
        m_devices->Append(device);
    } else {
        device = m_devices->At(index);
    }
    device->SetDeviceInfo(client);
    if (!m_selectedDevice) {
        SetSelectedDevice(device);
    }
}

void DevicePanelViewModel::HandleStatusUpdate(int clientId, const HmdState& state)
{
    const int index = IndexOfClient(clientId);
    if (index < 0) {
        return;
    }
    DeviceItemViewModel* device = m_devices->At(index);
    device->UpdateDeviceInfo(state);
    device->MarkReported(m_services.monotonicMs());
    MergeDevicesBySn(device);
}

void DevicePanelViewModel::HandleDisconnected(int clientId)
{
    const int index = IndexOfClient(clientId);
    if (index < 0) {
        return;
    }
    const bool wasSelected = m_devices->At(index) == m_selectedDevice;
    m_devices->RemoveAt(index);
    if (wasSelected) {
        SetSelectedDevice(m_devices->Count() > 0 ? m_devices->At(0) : nullptr);
    }
}

void DevicePanelViewModel::MergeDevicesBySn(DeviceItemViewModel* device)
{
    const QString serial = device->DeviceId();
    if (IsBlank(serial)) {
        return;
    }
    // The row that just reported wins: a headset that reconnected under a new
    // client number replaces its stale row.
    for (int i = m_devices->Count() - 1; i >= 0; --i) {
        DeviceItemViewModel* other = m_devices->At(i);
        if (other == device || other->DeviceId().compare(serial, Qt::CaseInsensitive) != 0) {
            continue;
        }
        m_services.log.Log(QStringLiteral("Duplicate device SN detected: ") + serial +
                           QStringLiteral(", keeping client ") + QString::number(device->ClientId()) +
                           QStringLiteral(", removing client ") + QString::number(other->ClientId()));
        if (other == m_selectedDevice) {
            SetSelectedDevice(device);
        }
        m_devices->RemoveAt(i);
    }
}

// ---- commands ----

QCoro::Task<void> DevicePanelViewModel::RunGuarded(QCoro::Task<void> flow, const char* what)
{
    // An unexpected failure ends this start only; the console keeps running.
    try {
        co_await std::move(flow);
    } catch (const std::exception& e) {
        m_services.log.LogError(QString::fromLatin1(what) + QStringLiteral(" failed: ") +
                                QString::fromUtf8(e.what()));
    }
}

AsyncCommand* DevicePanelViewModel::StartGameCommand()
{
    if (!m_startGameCommand) {
        m_startGameCommand = new AsyncCommand([this] { return RunGuarded(StartGame(), "Game start"); }, this);
    }
    return m_startGameCommand;
}

AsyncCommand* DevicePanelViewModel::StartTestApkCommand()
{
    if (!m_startTestApkCommand) {
        m_startTestApkCommand =
            new AsyncCommand([this] { return RunGuarded(StartTestApk(), "QUVAN test apk start"); }, this);
    }
    return m_startTestApkCommand;
}

// ---- start flows ----

int DevicePanelViewModel::ParseTeamCount(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

void DevicePanelViewModel::ReportFailure(const QString& text)
{
    m_services.log.LogError(text);
    Q_EMIT OnToastRequested(text, false);
}

QCoro::Task<void> DevicePanelViewModel::StartGame()
{
    const int teamCount = ParseTeamCount(m_teamCount);
    const QString teamName = QStringLiteral("T-") + m_teamId;
    if (!m_selectedDevice) {
        m_services.log.LogWarning(QStringLiteral("No devices selected for game start"));
        ReportFailure(kNoDeviceSelected);
        co_return;
    }
    // The row may go away while the flow waits; its number does not change.
    QPointer<DeviceItemViewModel> device = m_selectedDevice;
    const QString sequence = device->SequenceText();

    if (!co_await EnsureContentServerStartedAsync()) {
        co_return;
    }
    if (!device) {
        ReportFailure(kNoGameAnswer);
        co_return;
    }
    const ContentControlSetting* setting = m_services.settings.Setting();
    const QString packageName = setting ? OrEmpty(setting->PackageName) : QStringLiteral("");
    auto start =
        StartApkGame(device, teamName, m_teamId, QString::number(teamCount), m_contentId, packageName);
    const bool answered = co_await start;
    if (answered) {
        Q_EMIT OnToastRequested(QStringLiteral("已向设备 ") + sequence + QStringLiteral(" 发送启动游戏"),
                                true);
        Q_EMIT OnGameStartedSuccessfully();
    } else {
        ReportFailure(kNoGameAnswer);
    }
}

QCoro::Task<void> DevicePanelViewModel::StartTestApk()
{
    if (!m_selectedDevice) {
        m_services.log.LogWarning(QStringLiteral("No devices selected for QUVAN test apk start"));
        ReportFailure(kNoDeviceSelected);
        co_return;
    }
    DeviceItemViewModel* device = m_selectedDevice;
    const QString sequence = device->SequenceText();
    const QString teamOriginId = QString::number(m_services.ids.NextId());
    auto start =
        StartApkGame(device, kTestTeamName, teamOriginId, kTestTeamCount, kTestContentId, kTestPackage);
    const bool answered = co_await start;
    if (answered) {
        Q_EMIT OnToastRequested(QStringLiteral("已向设备 ") + sequence + QStringLiteral(" 发送QUVAN测试包"),
                                true);
    } else {
        ReportFailure(kNoTestAnswer);
    }
}

QCoro::Task<bool> DevicePanelViewModel::EnsureContentServerStartedAsync()
{
    const ContentControlSetting* setting = m_services.settings.Setting();
    const QString path = setting ? setting->ContentExecutablePath : QString();
    if (IsBlank(path)) {
        co_return true; // no local server configured
    }
    if (!QFileInfo(path).isFile()) {
        ReportFailure(kServerMissing + path);
        co_return false;
    }
    const QString configuredName = setting->ProcessName;
    const QString name = QFileInfo(IsBlank(configuredName) ? path : configuredName).completeBaseName();
    if (!name.isEmpty() && m_services.processes.IsProcessAlive(name)) {
        co_return true;
    }
    m_services.log.Log(QStringLiteral("Content server is not running, starting: ") + path);
    auto start = m_services.processes.StartProcessAsync(path, QStringLiteral(""));
    const auto started = co_await start;
    if (started) {
        Q_EMIT OnToastRequested(kServerStarted, true);
        co_return true;
    }
    ReportFailure(kServerStartFailed);
    co_return false;
}

QCoro::Task<bool> DevicePanelViewModel::StartApkGame(DeviceItemViewModel* device, QString teamName,
                                                     QString teamOriginId, QString teamCount,
                                                     std::int64_t contentId, QString packageName)
{
    // Everything read from the row is read before the first wait.
    const int clientId = device->ClientId();
    const QString deviceId = device->DeviceId();
    const QString playerId = QString::number(m_services.ids.NextId());
    const QString playerNick = m_nickname.isEmpty() ? QStringLiteral("P-") + deviceId : m_nickname;
    const QString parameters =
        GenLauncherParam(contentId, playerId, playerNick, teamName, teamOriginId, teamCount, deviceId, false);

    const ContentControlSetting* setting = m_services.settings.Setting();
    LaunchParameterRecord record;
    record.ContentId = QString::number(contentId);
    record.ContentName = setting ? OrEmpty(setting->ContentName) : QStringLiteral("");
    record.TeamId = teamOriginId;
    record.TeamName = teamName;
    record.PlayerId = playerId;
    record.PlayerName = playerNick;
    record.DeviceId = deviceId;
    record.CreatedAt = m_services.clock();
    m_services.records.Record(record);

    auto open = OpenApk(clientId, kPackageType, packageName, QStringLiteral(""), parameters);
    co_return co_await open;
}

RPCRequest DevicePanelViewModel::BuildRequest(std::variant<std::monostate, OpenLibrary, CloseLibrary> params,
                                              const std::optional<QString>& function)
{
    RPCRequestBase request;
    request.params = std::move(params);
    request.id = 0;
    request.uuid = m_services.ids.NextStringId();
    request.timeout = kRequestTimeoutSeconds;
    // An unregistered kind goes out without "function".
    request.function = function.value_or(QString());
    return RPCRequest{request};
}

QCoro::Task<bool> DevicePanelViewModel::OpenApk(int clientId, QString type, QString packageName,
                                                QString className, QString launcherParam)
{
    m_services.log.Log(QStringLiteral("Preparing to start game: Client:") + QString::number(clientId) +
                       QStringLiteral(", apk:") + packageName + QStringLiteral(", launcherParam:") +
                       launcherParam);

    // Closing first makes the package start fresh with the new parameters;
    // whether the close was answered does not matter.
    auto close = m_services.hmd.SendRequest(
        clientId, BuildRequest(CloseLibrary{type, packageName},
                               HRequestFunction::Shared().GetFunctionName<CloseLibraryRequest>()));
    co_await close;

    auto open = m_services.hmd.SendRequest(
        clientId, BuildRequest(OpenLibrary{type, packageName, className, launcherParam},
                               HRequestFunction::Shared().GetFunctionName<OpenLibraryRequest>()));
    const auto result = co_await open;
    if (result && result->response) {
        const RPCResponseBase& response = *result->response;
        m_services.log.Log(QStringLiteral("Send start game response: clientid:") + QString::number(clientId) +
                           QStringLiteral(", response code:") + QString::number(response.code) +
                           QStringLiteral(" status:") +
                           (response.data ? QString::number(response.data->status) : QString()));
        co_return true;
    }
    m_services.log.Log(QStringLiteral("Send info to client: ") + QString::number(clientId) +
                       QStringLiteral(", network disconnected...."));
    co_return false;
}

QString DevicePanelViewModel::GenLauncherParam(std::int64_t contentId, const QString& playerOriginId,
                                               const QString& playerNick, const QString& teamName,
                                               const QString& teamOriginId, const QString& teamCount,
                                               const QString& secretKey, bool asExecutable)
{
    const ContentControlSetting* setting = m_services.settings.Setting();
    if (!setting) {
        return QStringLiteral("");
    }
    const int startTime = m_services.clock().time().msecsSinceStartOfDay() / 1000;
    const QString roomId = QString::number(m_services.ids.NextIntId());
    const QString roomName = m_roomName.isEmpty() ? QStringLiteral("Room-") + roomId : m_roomName;

    ContentArgsDataJsonData jsonData;
    jsonData.ServerIP = setting->LogicServerIP;
    jsonData.ServerPort = setting->LogicServerPort;
    jsonData.BridgeServerIP = setting->BridgeServerIP;
    jsonData.BridgeServerPort = setting->BridgeServerPort;
    jsonData.FileUpdateURL = OrEmpty(setting->FileUpdateURL);
    jsonData.Telephone = m_phone.isEmpty() ? kDefaultTelephone : m_phone;
    jsonData.IconLink = kIconLink;
    jsonData.MaxServerIP = setting->MaxServerIP;
    jsonData.MaxServerPort = setting->MaxServerPort;
    jsonData.MaxConfigUpdateURL = kMaxConfigUpdateUrl;
    jsonData.AvatarResourceName = m_avatar;
    jsonData.AvatarSkinResourceName = m_avatar;
    jsonData.OriginX = setting->OriginX;
    jsonData.OriginY = setting->OriginY;
    jsonData.OriginRotation = setting->OriginRotation;
    jsonData.Netrole = m_selectedNetRoleIndex == 0 ? QStringLiteral("server") : QStringLiteral("client");
    jsonData.GameLength = setting->GameLength;
    jsonData.GameWidth = setting->GameWidth;
    jsonData.GameDuration = setting->GameDuration;

    ContentArgsData args;
    args.VenueID = kVenueId;
    args.RoomID = roomId;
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
    args.LanguageType = m_languageType;
    args.JsonData = jsonData;

    return asExecutable ? LaunchParameterCodec::ToExeArgs(args) : LaunchParameterCodec::ToApkArgs(args);
}
