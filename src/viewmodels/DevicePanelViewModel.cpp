#include "viewmodels/DevicePanelViewModel.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QSet>

#include <exception>

namespace {

const QString kNoDeviceSelected = QStringLiteral("启动失败：请至少选择一台设备");
const QString kNoGameAnswer = QStringLiteral("启动失败：未收到设备启动回包");
const QString kNoTestAnswer = QStringLiteral("启动失败：未收到测试包启动回包");

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

QString OrEmpty(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

StartTarget TargetOf(const DeviceItemViewModel& device)
{
    return StartTarget{device.ClientId(), device.DeviceId(), device.SequenceText()};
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
    m_startFlow = new GameStartFlow(
        GameStartFlow::Services{m_services.hmd, m_services.settings, m_services.processes, m_services.log,
                                m_services.records, m_services.ids, m_services.clock},
        this);
    connect(m_startFlow, &GameStartFlow::OnToastRequested, this, &DevicePanelViewModel::OnToastRequested);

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
    // A plain choice selects that one row only.
    for (DeviceItemViewModel* item : m_devices->Items()) {
        if (item != device) {
            item->SetIsSelected(false);
        }
    }
    SetPrimary(device);
    if (device) {
        device->SetIsSelected(true);
    }
    Q_EMIT SelectedCountChanged();
}

void DevicePanelViewModel::SetPrimary(DeviceItemViewModel* device)
{
    if (m_selectedDevice == device) {
        return;
    }
    m_selectedDevice = device;
    Q_EMIT SelectedDeviceChanged();
}

void DevicePanelViewModel::ToggleSelected(DeviceItemViewModel* device)
{
    if (!device || m_devices->IndexOf(device) < 0) {
        return;
    }
    device->SetIsSelected(!device->IsSelected());
    if (device->IsSelected()) {
        SetPrimary(device);
    } else if (device == m_selectedDevice) {
        const QList<DeviceItemViewModel*> rest = SelectedDevices();
        SetPrimary(rest.isEmpty() ? nullptr : rest.front());
    }
    Q_EMIT SelectedCountChanged();
}

void DevicePanelViewModel::ClickRow(DeviceItemViewModel* device, int modifiers)
{
    if (modifiers & Qt::ControlModifier) {
        ToggleSelected(device);
    } else if (modifiers & Qt::ShiftModifier) {
        SelectRange(device);
    } else {
        SetSelectedDevice(device);
    }
}

void DevicePanelViewModel::SelectRange(DeviceItemViewModel* device)
{
    const int to = device ? m_devices->IndexOf(device) : -1;
    if (to < 0) {
        return;
    }
    const int anchor = m_selectedDevice ? m_devices->IndexOf(m_selectedDevice) : -1;
    if (anchor < 0) {
        SetSelectedDevice(device);
        return;
    }
    // The range runs from the last plain choice, which stays the anchor.
    for (int i = 0; i < m_devices->Count(); ++i) {
        m_devices->At(i)->SetIsSelected(i >= std::min(anchor, to) && i <= std::max(anchor, to));
    }
    Q_EMIT SelectedCountChanged();
}

QList<DeviceItemViewModel*> DevicePanelViewModel::SelectedDevices() const
{
    QList<DeviceItemViewModel*> selected;
    for (DeviceItemViewModel* item : m_devices->Items()) {
        if (item->IsSelected()) {
            selected.append(item);
        }
    }
    return selected;
}

int DevicePanelViewModel::SelectedCount() const
{
    return static_cast<int>(SelectedDevices().size());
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
    DeviceItemViewModel* gone = m_devices->At(index);
    const bool wasPrimary = gone == m_selectedDevice;
    const bool wasSelected = gone->IsSelected();
    m_devices->RemoveAt(index);
    if (wasPrimary) {
        const QList<DeviceItemViewModel*> rest = SelectedDevices();
        if (rest.isEmpty()) {
            SetSelectedDevice(m_devices->Count() > 0 ? m_devices->At(0) : nullptr);
        } else {
            SetPrimary(rest.front());
        }
    }
    if (wasSelected) {
        Q_EMIT SelectedCountChanged();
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
        const bool wasSelected = other->IsSelected();
        if (wasSelected) {
            device->SetIsSelected(true);
        }
        if (other == m_selectedDevice) {
            SetPrimary(device);
        }
        m_devices->RemoveAt(i);
        if (wasSelected) {
            Q_EMIT SelectedCountChanged();
        }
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

LaunchForm DevicePanelViewModel::Form() const
{
    return LaunchForm{m_nickname, m_phone, m_roomName, m_languageType, m_avatar, m_selectedNetRoleIndex};
}

QString DevicePanelViewModel::ConfiguredPackage() const
{
    const ContentControlSetting* setting = m_services.settings.Setting();
    return setting ? OrEmpty(setting->PackageName) : QStringLiteral("");
}

QCoro::Task<void> DevicePanelViewModel::StartGame()
{
    if (SelectedCount() > 1) {
        auto many = StartGameOnMany();
        co_await many;
        co_return;
    }
    const int teamCount = ParseTeamCount(m_teamCount);
    const QString teamName = QStringLiteral("T-") + m_teamId;
    if (!m_selectedDevice) {
        m_services.log.LogWarning(QStringLiteral("No devices selected for game start"));
        ReportFailure(kNoDeviceSelected);
        co_return;
    }
    // The row may go away while the flow waits; its number does not change.
    QPointer<DeviceItemViewModel> device = m_selectedDevice;
    const StartTarget target = TargetOf(*device);

    auto serverCheck = m_startFlow->EnsureContentServerStartedAsync();
    if (!co_await serverCheck) {
        co_return;
    }
    if (!device) {
        ReportFailure(kNoGameAnswer);
        co_return;
    }
    const TeamLaunch team{teamName, m_teamId, QString::number(teamCount), m_contentId, ConfiguredPackage(),
                          {}};
    auto start = m_startFlow->StartApkGame(target, team, Form());
    const bool answered = co_await start;
    if (answered) {
        Q_EMIT OnToastRequested(
            QStringLiteral("已向设备 ") + target.sequenceText + QStringLiteral(" 发送启动游戏"), true);
        Q_EMIT OnGameStartedSuccessfully();
    } else {
        ReportFailure(kNoGameAnswer);
    }
}

QCoro::Task<void> DevicePanelViewModel::StartGameOnMany()
{
    QList<StartTarget> targets;
    for (const DeviceItemViewModel* device : SelectedDevices()) {
        targets.append(TargetOf(*device));
    }
    auto serverCheck = m_startFlow->EnsureContentServerStartedAsync();
    if (!co_await serverCheck) {
        co_return;
    }
    // One team in one room: the content waits for as many players as start
    // together, even when the form asks for fewer.
    const int teamCount = std::max(ParseTeamCount(m_teamCount), static_cast<int>(targets.size()));
    const TeamLaunch team{QStringLiteral("T-") + m_teamId,
                          m_teamId,
                          QString::number(teamCount),
                          m_contentId,
                          ConfiguredPackage(),
                          m_startFlow->NextRoomId()};
    const LaunchForm form = Form();

    // Every headset's close-then-open runs at once; each task starts on creation.
    std::vector<QCoro::Task<bool>> starts;
    starts.reserve(static_cast<std::size_t>(targets.size()));
    for (const StartTarget& target : targets) {
        LaunchForm own = form;
        if (!form.nickname.isEmpty()) {
            own.nickname = form.nickname + QLatin1Char('-') + target.sequenceText;
        }
        starts.push_back(m_startFlow->StartApkGame(target, team, own));
    }
    QStringList failed;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const StartTarget& target = targets.at(static_cast<qsizetype>(i));
        const bool answered = co_await starts[i];
        m_services.log.Log(QStringLiteral("Game start on device ") + target.sequenceText +
                           QStringLiteral(" (") + target.deviceId + QStringLiteral("): ") +
                           (answered ? QStringLiteral("answered") : QStringLiteral("no answer")));
        if (!answered) {
            failed.append(target.sequenceText);
        }
    }
    const int succeeded = static_cast<int>(targets.size() - failed.size());
    if (failed.isEmpty()) {
        Q_EMIT OnToastRequested(QStringLiteral("已向 %1 台设备发送启动游戏").arg(targets.size()), true);
    } else {
        ReportFailure(QStringLiteral("启动失败：设备 %1 未收到启动回包（成功 %2 台）")
                          .arg(failed.join(QStringLiteral("、")))
                          .arg(succeeded));
    }
    if (succeeded > 0) {
        Q_EMIT OnGameStartedSuccessfully();
    }
}

QCoro::Task<void> DevicePanelViewModel::StartTestApk()
{
    if (!m_selectedDevice) {
        m_services.log.LogWarning(QStringLiteral("No devices selected for QUVAN test apk start"));
        ReportFailure(kNoDeviceSelected);
        co_return;
    }
    const StartTarget target = TargetOf(*m_selectedDevice);
    const QString teamOriginId = QString::number(m_services.ids.NextId());
    const TeamLaunch team{kTestTeamName, teamOriginId, kTestTeamCount, kTestContentId, kTestPackage, {}};
    auto start = m_startFlow->StartApkGame(target, team, Form());
    const bool answered = co_await start;
    if (answered) {
        Q_EMIT OnToastRequested(
            QStringLiteral("已向设备 ") + target.sequenceText + QStringLiteral(" 发送QUVAN测试包"), true);
    } else {
        ReportFailure(kNoTestAnswer);
    }
}
