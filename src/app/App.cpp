#include "app/App.h"

#include "app/FileDialogLook.h"
#include "concurrency/NetworkThread.h"
#include "floorview/FloorViewServer.h"
#include "flows/StorageAlert.h"
#include "platform/AppFolderLayout.h"
#include "platform/FreedMemoryWatch.h"
#include "platform/GraphicsDevice.h"
#include "platform/PlatformAppFolders.h"
#include "platform/PlatformNetworkAdapterProvider.h"
#include "platform/ProcessServiceFactory.h"
#include "services/BridgeServerService.h"
#include "services/BridgeSession.h"
#include "services/BroadcastService.h"
#include "services/HmdDeviceService.h"
#include "services/IdGenerateSource.h"
#include "services/LaunchParameterRecordService.h"
#include "services/LogService.h"
#include "services/MapLoaderService.h"
#include "services/ProcessLauncherService.h"
#include "services/ReplayCommandRecorder.h"
#include "services/ReplayRecorderService.h"
#include "services/SessionHistoryStore.h"
#include "services/SettingsService.h"
#include "viewmodels/AlertListViewModel.h"
#include "viewmodels/ConfigViewModel.h"
#include "viewmodels/ConfirmDialogViewModel.h"
#include "viewmodels/DeviceItemViewModel.h"
#include "viewmodels/DevicePanelViewModel.h"
#include "viewmodels/FleetAlertMonitor.h"
#include "viewmodels/FloorViewController.h"
#include "viewmodels/FloorViewPublisher.h"
#include "viewmodels/LogViewModel.h"
#include "viewmodels/MainViewModel.h"
#include "viewmodels/MapFeed.h"
#include "viewmodels/PlayerMapViewModel.h"
#include "viewmodels/ReplayAlertSession.h"
#include "viewmodels/ReplayTimelineViewModel.h"
#include "viewmodels/RobotPanelViewModel.h"
#include "viewmodels/ServerLauncherViewModel.h"
#include "viewmodels/SessionHistoryViewModel.h"
#include "viewmodels/TeamDetailViewModel.h"
#include "viewmodels/TeamListViewModel.h"
#include "viewmodels/TeamSessionTracker.h"
#include "viewmodels/TipsViewModel.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQml>

// The views and the view model types, linked into the program.
Q_IMPORT_QML_PLUGIN(QuvanPlugin)
Q_IMPORT_QML_PLUGIN(Quvan_ViewModelsPlugin)

struct App::Graph
{
    // Declaration order is construction order; destruction runs backwards.
    std::unique_ptr<NetworkThread> networkThread;
    // The bridge's socket and snapshot decoding, apart from the headsets'.
    std::unique_ptr<NetworkThread> bridgeThread;
    // The floor view's sockets, apart from the headsets' and the bridge's.
    std::unique_ptr<NetworkThread> floorViewThread;
    std::shared_ptr<IAppFolders> appFolders;
    std::shared_ptr<INetworkAdapterProvider> networkAdapters;
    std::unique_ptr<SettingsService> settings;
    std::unique_ptr<LogService> log;
    std::unique_ptr<BridgeServerService> bridge;
    std::unique_ptr<HmdDeviceService> hmdDevices;
    std::unique_ptr<BroadcastService> broadcast;
    std::unique_ptr<MapLoaderService> mapLoader;
    std::unique_ptr<ProcessLauncherService> processLauncher;
    std::unique_ptr<LaunchParameterRecordService> launchRecords;
    std::unique_ptr<IdGenerateSource> ids;
    std::unique_ptr<TipsViewModel> tips;
    std::unique_ptr<ConfirmDialogViewModel> confirmDialog;
    // Every view model that reports failures the operator must acknowledge
    // is given this list as its IAlertSink; made before them, it outlives them.
    std::unique_ptr<AlertListViewModel> alerts;
    std::unique_ptr<LogViewModel> logPanel;
    std::unique_ptr<BridgeSession> bridgeSession;
    // Every team session recorded for replay; team commands pass through the
    // recorder on their way to the bridge.
    std::unique_ptr<ReplayRecorderService> replayRecorder;
    std::unique_ptr<ReplayCommandRecorder> replayCommands;
    std::unique_ptr<DevicePanelViewModel> devicePanel;
    std::unique_ptr<RobotPanelViewModel> robotPanel;
    std::unique_ptr<ServerLauncherViewModel> serverLauncher;
    std::unique_ptr<TeamListViewModel> teamList;
    std::unique_ptr<TeamDetailViewModel> teamDetail;
    std::unique_ptr<PlayerMapViewModel> playerMap;
    std::unique_ptr<ReplayTimelineViewModel> replayTimeline;
    std::unique_ptr<MapFeed> mapFeed;
    std::unique_ptr<ConfigViewModel> config;
    std::unique_ptr<::MainViewModel> main;
    std::unique_ptr<FleetAlertMonitor> fleetAlerts;
    std::unique_ptr<SessionHistoryStore> sessionHistory;
    std::unique_ptr<StorageAlert> storageAlert;
    std::unique_ptr<TeamSessionTracker> sessionTracker;
    std::unique_ptr<SessionHistoryViewModel> sessionHistoryPanel;
    std::unique_ptr<FreedMemoryWatch> freedMemory;
    std::unique_ptr<FloorViewServer> floorView;
    std::unique_ptr<FloorViewPublisher> floorViewPublisher;
    std::unique_ptr<FloorViewController> floorViewController;
};

App::App() : m_graph(std::make_unique<Graph>()) {}

App::~App()
{
    // No worker may run while what it uses goes away: the network threads
    // stop first, then the graph is taken down in reverse order.
    if (m_graph->networkThread) {
        m_graph->networkThread->Stop();
    }
    if (m_graph->bridgeThread) {
        m_graph->bridgeThread->Stop();
    }
    if (m_graph->floorViewThread) {
        m_graph->floorViewThread->Stop();
    }
}

void App::Build()
{
    Graph& g = *m_graph;
    g.networkThread = std::make_unique<NetworkThread>();
    g.bridgeThread = std::make_unique<NetworkThread>(QStringLiteral("bridge"));
    g.floorViewThread = std::make_unique<NetworkThread>(QStringLiteral("floorview"));
    g.appFolders = CreatePlatformAppFolders();
    g.networkAdapters = CreatePlatformNetworkAdapterProvider();
    g.settings = std::make_unique<SettingsService>(g.networkAdapters, g.appFolders);
    // No clock of its own: a log call then reads the system clock only, and
    // the writer turns it into local time.
    g.log = std::make_unique<LogService>(g.appFolders->LogBaseFolder(), LogService::Clock{});
    g.log->Log(DescribeAppFolders(*g.appFolders));
    if (const ContentControlSetting* setting = g.settings->Setting()) {
        // The writer removes the oldest run logs beyond the retention, off this thread.
        g.log->KeepWithin({setting->LogKeepDays, qint64{setting->LogMaxMB} * 1024 * 1024});
    } else {
        g.log->KeepWithin({});
    }
    g.bridge = std::make_unique<BridgeServerService>(*g.log, g.bridgeThread->Thread());
    g.hmdDevices = std::make_unique<HmdDeviceService>(*g.log, g.networkThread->Thread());
    g.broadcast = std::make_unique<BroadcastService>(*g.log, *g.networkAdapters, g.networkThread->Thread());
    g.mapLoader = std::make_unique<MapLoaderService>(*g.log, g.appFolders->DataFolders());
    g.processLauncher = std::make_unique<ProcessLauncherService>(*g.log, CreateProcessService());
    g.launchRecords = std::make_unique<LaunchParameterRecordService>(*g.log);
    g.ids = std::make_unique<IdGenerateSource>(IDGenerate::Shared());

    g.tips = std::make_unique<TipsViewModel>();
    g.confirmDialog = std::make_unique<ConfirmDialogViewModel>();
    g.alerts = std::make_unique<AlertListViewModel>();
    g.logPanel = std::make_unique<LogViewModel>(*g.log, LogViewModel::kFlushInterval, g.alerts.get());
    BridgeSession::Options bridgeOptions;
    bridgeOptions.ProcessingThread = g.bridgeThread->Thread();
    g.bridgeSession =
        std::make_unique<BridgeSession>(*g.bridge, *g.settings, *g.log, std::move(bridgeOptions));
    // Replays are kept in replays/ beside the run logs, one file per day.
    const QString logsFolder =
        QFileInfo(QDir(g.appFolders->LogBaseFolder()).filePath(g.log->LogFilePath())).absolutePath();
    const QString replaysFolder =
        QDir(QFileInfo(logsFolder).absolutePath()).filePath(QStringLiteral("replays"));
    const ContentControlSetting* loaded = g.settings->Setting();
    g.replayRecorder = std::make_unique<ReplayRecorderService>(
        *g.log, replaysFolder, loaded ? loaded->ReplayDays : ContentControlSetting::kDefaultReplayDays,
        std::int64_t{loaded ? loaded->ReplayMaxMB : ContentControlSetting::kDefaultReplayMaxMB} << 20);
    g.replayCommands =
        std::make_unique<ReplayCommandRecorder>(*g.bridge, *g.replayRecorder, QStringLiteral("console"));
    DevicePanelViewModel::Services deviceServices{*g.hmdDevices,    *g.settings, *g.processLauncher, *g.log,
                                                  *g.launchRecords, *g.ids,      *g.alerts};
    deviceServices.adapters = g.networkAdapters.get();
    deviceServices.headsetPort = HmdDeviceService::kDefaultPort;
    deviceServices.confirmDialog = g.confirmDialog.get();
    g.devicePanel = std::make_unique<DevicePanelViewModel>(std::move(deviceServices));
    g.robotPanel = std::make_unique<RobotPanelViewModel>(*g.hmdDevices, *g.settings, *g.log, *g.ids);
    g.serverLauncher = std::make_unique<ServerLauncherViewModel>(*g.settings, *g.processLauncher);
    g.teamList = std::make_unique<TeamListViewModel>(*g.launchRecords);
    TeamDetailViewModel::Services detailServices{*g.replayCommands,
                                                 *g.settings,
                                                 *g.log,
                                                 *g.hmdDevices,
                                                 *g.ids,
                                                 [session = g.bridgeSession.get()] { return session->IsConnected(); },
                                                 g.confirmDialog.get(),
                                                 g.alerts.get()};
    // "结束" tells a team's own headsets by the launch records and the serials the device list knows.
    detailServices.records = g.launchRecords.get();
    detailServices.serialOfClient = [devices = g.devicePanel->DeviceList()](int clientId) {
        return devices->SerialOfClient(clientId);
    };
    detailServices.headsetsClosing = [devices = g.devicePanel->DeviceList()](const QList<int>& clientIds,
                                                                             bool closing) {
        devices->MarkClosing(clientIds, closing);
    };
    g.teamDetail = std::make_unique<TeamDetailViewModel>(std::move(detailServices));
    g.playerMap = std::make_unique<PlayerMapViewModel>(*g.settings, *g.mapLoader);
    g.replayTimeline = std::make_unique<ReplayTimelineViewModel>(nullptr);
    g.mapFeed = std::make_unique<MapFeed>(*g.playerMap);
    // A saved map file or placement shows at once on the map tab; a saved
    // bridge address is connected at once.
    g.config = std::make_unique<ConfigViewModel>(
        *g.settings, g.appFolders->ProgramFolder(),
        [map = g.playerMap.get(), session = g.bridgeSession.get()] {
            map->LoadMap(std::nullopt);
            session->ApplyBridgeAddress();
        },
        g.alerts.get());

    // Every team session becomes a row of the day's file beside the run logs.
    g.sessionHistory = std::make_unique<SessionHistoryStore>(*g.log, logsFolder);
    // A full disk is one alert, however many rows and lines wait for it.
    g.storageAlert = std::make_unique<StorageAlert>(*g.alerts);
    QObject::connect(g.log.get(), &ILogService::OnLogFileStopped, g.storageAlert.get(),
                     &StorageAlert::OnLogFileStopped, Qt::QueuedConnection);
    QObject::connect(g.log.get(), &ILogService::OnLogFileResumed, g.storageAlert.get(),
                     &StorageAlert::OnLogFileResumed, Qt::QueuedConnection);
    g.sessionHistory->SetWaitingListener(
        [alert = QPointer<StorageAlert>(g.storageAlert.get())](const SessionHistoryStore::Waiting& waiting) {
            if (alert) {
                alert->OnSessionRowsWaiting(waiting.Folder, waiting.Rows);
            }
        });
    g.sessionTracker = std::make_unique<TeamSessionTracker>(*g.sessionHistory, *g.launchRecords, *g.log);
    g.sessionHistoryPanel = std::make_unique<SessionHistoryViewModel>(
        *g.sessionHistory, *g.sessionTracker, SessionHistoryViewModel::DateSource{}, g.alerts.get());

    ::MainViewModel::Panels panels;
    panels.tips = g.tips.get();
    panels.confirmDialog = g.confirmDialog.get();
    panels.log = g.logPanel.get();
    panels.devicePanel = g.devicePanel.get();
    panels.teamList = g.teamList.get();
    panels.teamDetail = g.teamDetail.get();
    panels.playerMap = g.playerMap.get();
    panels.config = g.config.get();
    panels.sessionHistory = g.sessionHistoryPanel.get();
    panels.alerts = g.alerts.get();
    panels.replay = g.replayTimeline.get();
    g.main = std::make_unique<::MainViewModel>(panels);
    QObject::connect(g.bridgeSession.get(), &BridgeSession::IsConnectedChanged, g.main.get(),
                     &::MainViewModel::SetIsConnected, Qt::QueuedConnection);
    // The header's dot turns to a warning while the bridge sends what cannot be decoded.
    QObject::connect(g.bridgeSession.get(), &BridgeSession::UndecodableSnapshotsChanged, g.main.get(),
                     &::MainViewModel::SetIsBridgeDataUndecodable);
    // The team column says where the bridge stands.
    g.teamList->SetBridgeStatus(g.bridgeSession->Status());
    QObject::connect(g.bridgeSession.get(), &BridgeSession::StatusChanged, g.teamList.get(),
                     &TeamListViewModel::SetBridgeStatus);

    // Every processed snapshot reaches the team column on the UI thread.
    g.main->ConnectTeamPanels(*g.teamList, *g.teamDetail,
                              [session = g.bridgeSession.get()] { return session->LatestSnapshot(); });
    QObject::connect(g.bridgeSession.get(), &BridgeSession::SnapshotProcessed, g.main.get(),
                     &::MainViewModel::RefreshTeams);
    // Every processed snapshot moves the players on the live map (both on
    // the UI thread), unless the map shows a replay.
    QObject::connect(g.bridgeSession.get(), &BridgeSession::SnapshotProcessed, g.mapFeed.get(),
                     &MapFeed::OnLiveSnapshot);
    QObject::connect(g.replayTimeline.get(), &ReplayTimelineViewModel::ReplayStarted, g.mapFeed.get(),
                     &MapFeed::BeginReplay);
    QObject::connect(g.replayTimeline.get(), &ReplayTimelineViewModel::FrameReady, g.mapFeed.get(),
                     &MapFeed::OnReplayFrame);
    QObject::connect(g.replayTimeline.get(), &ReplayTimelineViewModel::ReplayEnded, g.mapFeed.get(),
                     &MapFeed::EndReplay);
    // Every processed snapshot is recorded for replay, off the UI thread.
    QObject::connect(g.bridgeSession.get(), &BridgeSession::SnapshotProcessed, g.replayRecorder.get(),
                     [recorder = g.replayRecorder.get(),
                      settings = g.settings.get()](const std::shared_ptr<const ContentSnapshot>& snapshot) {
                         const ContentControlSetting* setting = settings->Setting();
                         recorder->OnSnapshot(snapshot, setting ? setting->MapFilePath : QString());
                     });
    g.sessionHistoryPanel->SetReplay(g.replayTimeline.get(), replaysFolder);
    QObject::connect(g.sessionHistoryPanel.get(), &SessionHistoryViewModel::ReplayRequested, g.main.get(),
                     [main = g.main.get()] { main->ShowMapTabCommand()->Execute(); });
    // The team chosen in the team list stands out on the map.
    QObject::connect(g.teamList.get(), &TeamListViewModel::SelectedTeamChanged, g.playerMap.get(),
                     [teams = g.teamList.get(), players = g.playerMap->Players()] {
                         const TeamItemViewModel* chosen = teams->SelectedTeam();
                         players->SetChosenTeamId(chosen ? chosen->Id() : QString());
                     });

    // The device panel reports its starts through the window's toast.
    QObject::connect(g.devicePanel.get(), &DevicePanelViewModel::OnToastRequested, g.main.get(),
                     &::MainViewModel::OnToastRequested);
    QObject::connect(g.devicePanel.get(), &DevicePanelViewModel::OnRequestClose, g.main.get(),
                     &::MainViewModel::OnRequestClose);
    QObject::connect(g.devicePanel.get(), &DevicePanelViewModel::OnGameStartedSuccessfully, g.main.get(),
                     &::MainViewModel::OnGameStartedSuccessfully);

    // Alerts: kept in the list until acknowledged, announced by the toast,
    // marked on the headset rows and team cards they concern. Headsets
    // dropping out of a game, flat batteries in a game and a lost bridge are
    // raised by the fleet monitor.
    QObject::connect(g.alerts.get(), &AlertListViewModel::OnToastRequested, g.main.get(),
                     &::MainViewModel::OnToastRequested);
    QObject::connect(g.alerts.get(), &AlertListViewModel::OpenHeadsetsChanged, g.devicePanel.get(),
                     [alerts = g.alerts.get(), devices = g.devicePanel->DeviceList()] {
                         devices->SetHeadsetsWithOpenAlerts(alerts->OpenHeadsets());
                     });
    QObject::connect(g.alerts.get(), &AlertListViewModel::OpenTeamsChanged, g.teamList.get(),
                     [alerts = g.alerts.get(), teams = g.teamList.get()] {
                         teams->SetTeamsWithOpenAlerts(alerts->OpenTeams());
                     });
    // The replays keep every alert and each headset's battery once a minute;
    // a recording that pauses (a full disk) is an alert of its own.
    // An alert marks the session it concerns: a headset's that of its team.
    QObject::connect(g.alerts.get(), &AlertListViewModel::AlertRaised, g.replayRecorder.get(),
                     [graph = &g](const Alert& alert) {
                         const std::optional<QString> team =
                             ReplayAlertSession::TeamOf(alert, [graph](const QString& serial) {
                                 return graph->fleetAlerts ? graph->fleetAlerts->PlayingTeamIdOf(serial)
                                                           : QString();
                             });
                         if (team) {
                             graph->replayRecorder->OnAlert(*team, alert.SubjectId, alert.Message);
                         }
                     });
    QObject::connect(g.hmdDevices.get(), &HmdDeviceService::OnDeviceStatusUpdate, g.replayRecorder.get(),
                     [recorder = g.replayRecorder.get()](int, const HmdState& state) {
                         const int percent = DeviceItemViewModel::PercentOf(state.headset_battery);
                         if (percent >= 0 && !state.equipment_sn.trimmed().isEmpty()) {
                             recorder->OnBattery(state.equipment_sn.trimmed(), percent);
                         }
                     });
    QObject::connect(g.replayRecorder.get(), &ReplayRecorderService::RecordingPaused,
                     g.sessionHistoryPanel.get(), &SessionHistoryViewModel::OnReplayRecordingPaused);
    g.fleetAlerts = std::make_unique<FleetAlertMonitor>(*g.launchRecords, *g.teamList, *g.log, *g.alerts);
    g.fleetAlerts->Watch(*g.hmdDevices, *g.devicePanel->DeviceList());
    // The device list says which headsets play in a running team; the cards
    // say when one of their headsets is lost.
    QObject::connect(g.teamList.get(), &TeamListViewModel::RunningTeamsChanged, g.devicePanel.get(),
                     [teams = g.teamList.get(), devices = g.devicePanel->DeviceList()] {
                         devices->SetRunningTeams(teams->RunningTeamIds());
                     });
    QObject::connect(g.devicePanel->DeviceList(), &DeviceListViewModel::LostHeadsetsChanged, g.teamList.get(),
                     [teams = g.teamList.get(), devices = g.devicePanel->DeviceList()] {
                         teams->SetLostHeadsets(devices->LostHeadsetsByTeam());
                     });
    QObject::connect(g.bridgeSession.get(), &BridgeSession::IsConnectedChanged, g.fleetAlerts.get(),
                     &FleetAlertMonitor::OnBridgeConnectionChanged);
    QObject::connect(g.bridgeSession.get(), &BridgeSession::AddressReplaced, g.fleetAlerts.get(),
                     &FleetAlertMonitor::OnBridgeAddressReplaced);
    // The session tracker follows the snapshots and the closes.
    QObject::connect(
        g.bridgeSession.get(), &BridgeSession::SnapshotProcessed, g.sessionTracker.get(),
        [tracker = g.sessionTracker.get()](const std::shared_ptr<const ContentSnapshot>& snapshot) {
            if (snapshot) {
                tracker->OnSnapshot(*snapshot);
            }
        });
    QObject::connect(g.teamDetail.get(), &TeamDetailViewModel::OnTeamClosed, g.sessionTracker.get(),
                     &TeamSessionTracker::OnTeamClosed);
    // Sessions still running when the console quits are written before the
    // process ends: aboutToQuit comes after the last window closed, while
    // every service still exists.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QObject::connect(application, &QCoreApplication::aboutToQuit, g.sessionTracker.get(),
                         &TeamSessionTracker::RecordRunningAtExit);
        QObject::connect(application, &QCoreApplication::aboutToQuit, g.replayRecorder.get(),
                         &ReplayRecorderService::FinishBeforeExit);
    }

    // What a burst freed goes back to the system once it is over.
    g.freedMemory = std::make_unique<FreedMemoryWatch>();

    // The floor view: the desk's state on the staff's tablets and in the
    // venue's monitoring, off until the operator turns it on.
    g.floorView = std::make_unique<FloorViewServer>(*g.log, g.floorViewThread->Thread());
    g.floorViewPublisher = std::make_unique<FloorViewPublisher>(FloorViewPublisher::Sources{
        *g.devicePanel->DeviceList(), *g.teamList, *g.alerts, *g.teamDetail, *g.settings, *g.launchRecords,
        *g.log, [session = g.bridgeSession.get()] { return session->IsConnected(); },
        [bridge = g.bridge.get()] { return static_cast<std::uint64_t>(bridge->ControlCommandsSent()); }});
    g.floorViewController = std::make_unique<FloorViewController>(
        FloorViewController::Parts{*g.settings, *g.log, *g.floorView, *g.floorViewPublisher,
                                   *g.config->FloorView(), g.appFolders->SettingsFolder()});
    QObject::connect(g.bridgeSession.get(), &BridgeSession::SnapshotProcessed, g.floorViewPublisher.get(),
                     [publisher = g.floorViewPublisher.get()] { publisher->CountSnapshot(); });
    QObject::connect(g.sessionTracker.get(), &TeamSessionTracker::OnSessionRecorded,
                     g.floorViewPublisher.get(),
                     [publisher = g.floorViewPublisher.get()] { publisher->CountSession(); });
    QObject::connect(g.sessionTracker.get(), &TeamSessionTracker::OnSessionRecordFailed,
                     g.floorViewPublisher.get(),
                     [publisher = g.floorViewPublisher.get()] { publisher->CountSession(); });
    QObject::connect(g.floorViewPublisher.get(), &FloorViewPublisher::OnToastRequested, g.main.get(),
                     &::MainViewModel::OnToastRequested);
}

void App::Initialize()
{
    Graph& g = *m_graph;
    // The headsets learn the console's address from the broadcast, then connect.
    g.broadcast->Start();
    g.hmdDevices->StartSocket();
    // The bridge loop comes last: it runs until its first success, not awaited.
    g.bridgeSession->ConnectToBridgeServerWithRetry();
    // The floor view, when the settings turn it on.
    g.floorViewController->Apply();
}

::MainViewModel* App::MainView() const
{
    return m_graph->main.get();
}

QString App::ConfiguredLanguage() const
{
    const ContentControlSetting* setting = m_graph->settings ? m_graph->settings->Setting() : nullptr;
    return setting ? setting->Language : QString();
}

void PrepareQmlEngine(QQmlEngine& engine)
{
    // The views' modules are compiled into the program; they live under qrc:/.
    engine.addImportPath(QStringLiteral("qrc:/"));
    UseConsoleLookForFileDialogs(engine);
}

namespace {

// Whether OpenGL here is drawn by the CPU (a PC without a graphics
// processor), or cannot be had at all.
bool IsSoftwareOpenGl()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    if (!context.create()) {
        return true;
    }
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) {
        return true;
    }
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray renderer = QByteArray(name ? name : "").toLower();
    context.doneCurrent();
    return renderer.contains("llvmpipe") || renderer.contains("softpipe") || renderer.contains("swrast") ||
           renderer.contains("software rasterizer");
}

// OpenGL drawn by the CPU repaints the whole window for every moved marker;
// Qt Quick's own software renderer repaints only the changed parts, at a
// fraction of the cost. A graphics processor keeps the default. Runs before
// the first window; an explicit QT_QUICK_BACKEND choice wins. Without any
// graphics device the answer is known without the costly OpenGL probe.
void ChooseSceneGraphBackend()
{
    static const bool chosen = [] {
        if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND") ||
            QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) {
            return false;
        }
        if (!MayHaveGraphicsDevice() || IsSoftwareOpenGl()) {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            return true;
        }
        return false;
    }();
    Q_UNUSED(chosen);
}

} // namespace

bool LoadMainWindow(QQmlApplicationEngine& engine, ::MainViewModel* viewModel)
{
    ChooseSceneGraphBackend();
    PrepareQmlEngine(engine);
    engine.setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(viewModel)}});
    engine.load(QUrl(QStringLiteral("qrc:/Quvan/MainWindow.qml")));
    if (engine.rootObjects().isEmpty()) {
        return false;
    }
    if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst())) {
        window->setIcon(QIcon(QStringLiteral(":/assets/logo.png")));
    }
    return true;
}

bool LoadStartupErrorWindow(QQmlApplicationEngine& engine, const QString& operatorMessage)
{
    PrepareQmlEngine(engine);
    engine.setInitialProperties({{QStringLiteral("message"), operatorMessage}});
    engine.load(QUrl(QStringLiteral("qrc:/Quvan/StartupErrorWindow.qml")));
    return !engine.rootObjects().isEmpty();
}
