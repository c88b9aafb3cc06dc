#include "app/App.h"

#include "platform/PlatformAppFolders.h"
#include "platform/PlatformNetworkAdapterProvider.h"
#include "platform/ProcessServiceFactory.h"
#include "services/BridgeServerService.h"
#include "services/BroadcastService.h"
#include "services/HmdDeviceService.h"
#include "services/IdGenerateSource.h"
#include "services/LaunchParameterRecordService.h"
#include "services/LogService.h"
#include "services/MapLoaderService.h"
#include "services/NetworkThread.h"
#include "services/ProcessLauncherService.h"
#include "services/SettingsService.h"
#include "viewmodels/BridgeSession.h"
#include "viewmodels/ConfirmDialogViewModel.h"
#include "viewmodels/Converters.h"
#include "viewmodels/LogViewModel.h"
#include "viewmodels/MainViewModel.h"
#include "viewmodels/DevicePanelViewModel.h"
#include "viewmodels/RobotPanelViewModel.h"
#include "viewmodels/ServerLauncherViewModel.h"
#include "viewmodels/TipsViewModel.h"

#include <QDir>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml>

struct App::Graph
{
    // Declaration order is construction order; destruction runs backwards.
    std::unique_ptr<NetworkThread> networkThread;
    // The bridge's socket and snapshot decoding, apart from the headsets'.
    std::unique_ptr<NetworkThread> bridgeThread;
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
    std::unique_ptr<LogViewModel> logPanel;
    std::unique_ptr<BridgeSession> bridgeSession;
    std::unique_ptr<DevicePanelViewModel> devicePanel;
    std::unique_ptr<RobotPanelViewModel> robotPanel;
    std::unique_ptr<ServerLauncherViewModel> serverLauncher;
    std::unique_ptr<::MainViewModel> main;
};

App::App() : m_graph(std::make_unique<Graph>()) {}

App::~App() = default;

void App::Build()
{
    Graph& g = *m_graph;
    g.networkThread = std::make_unique<NetworkThread>();
    g.bridgeThread = std::make_unique<NetworkThread>(QStringLiteral("bridge"));
    g.appFolders = CreatePlatformAppFolders();
    g.networkAdapters = CreatePlatformNetworkAdapterProvider();
    g.settings = std::make_unique<SettingsService>(g.networkAdapters, g.appFolders);
    g.log = std::make_unique<LogService>();
    g.bridge = std::make_unique<BridgeServerService>(*g.log, g.bridgeThread->Thread());
    g.hmdDevices = std::make_unique<HmdDeviceService>(*g.log, g.networkThread->Thread());
    g.broadcast = std::make_unique<BroadcastService>(*g.log, *g.networkAdapters, g.networkThread->Thread());
    g.mapLoader = std::make_unique<MapLoaderService>(*g.log, g.appFolders->ProgramFolder());
    g.processLauncher = std::make_unique<ProcessLauncherService>(*g.log, CreateProcessService());
    g.launchRecords = std::make_unique<LaunchParameterRecordService>(*g.log);
    g.ids = std::make_unique<IdGenerateSource>(IDGenerate::Shared());

    g.tips = std::make_unique<TipsViewModel>();
    g.confirmDialog = std::make_unique<ConfirmDialogViewModel>();
    g.logPanel = std::make_unique<LogViewModel>(*g.log);
    BridgeSession::Options bridgeOptions;
    bridgeOptions.ProcessingThread = g.bridgeThread->Thread();
    g.bridgeSession = std::make_unique<BridgeSession>(*g.bridge, *g.settings, *g.log, std::move(bridgeOptions));
    g.devicePanel = std::make_unique<DevicePanelViewModel>(DevicePanelViewModel::Services{
        *g.hmdDevices, *g.settings, *g.processLauncher, *g.log, *g.launchRecords, *g.ids});
    g.robotPanel = std::make_unique<RobotPanelViewModel>(*g.hmdDevices, *g.settings, *g.log, *g.ids);
    g.serverLauncher = std::make_unique<ServerLauncherViewModel>(*g.settings, *g.processLauncher);

    ::MainViewModel::Panels panels;
    panels.tips = g.tips.get();
    panels.confirmDialog = g.confirmDialog.get();
    panels.log = g.logPanel.get();
    panels.devicePanel = g.devicePanel.get();
    g.main = std::make_unique<::MainViewModel>(panels);
    QObject::connect(g.bridgeSession.get(), &BridgeSession::IsConnectedChanged, g.main.get(),
                     &::MainViewModel::SetIsConnected, Qt::QueuedConnection);

    // The device panel reports its starts through the window's toast.
    QObject::connect(g.devicePanel.get(), &DevicePanelViewModel::OnToastRequested, g.main.get(),
                     &::MainViewModel::OnToastRequested);
    QObject::connect(g.devicePanel.get(), &DevicePanelViewModel::OnRequestClose, g.main.get(),
                     &::MainViewModel::OnRequestClose);
}

void App::Initialize()
{
    Graph& g = *m_graph;
    // The headsets learn the console's address from the broadcast, then connect.
    g.broadcast->Start();
    g.hmdDevices->StartSocket();
    // The bridge loop comes last: it runs until its first success, not awaited.
    g.bridgeSession->ConnectToBridgeServerWithRetry();
}

::MainViewModel* App::MainView() const { return m_graph->main.get(); }

void RegisterViewTypes()
{
    static const bool registered = [] {
        qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/views/Theme.qml")), "Quvan", 1, 0, "Theme");
        qmlRegisterSingletonType<Converters>("Quvan", 1, 0, "Converters",
                                             [](QQmlEngine*, QJSEngine*) -> QObject* { return new Converters; });
        // The panel views this build holds; an absent one leaves its area empty.
        qmlRegisterSingletonType("Quvan", 1, 0, "ViewFiles", [](QQmlEngine*, QJSEngine* js) -> QJSValue {
            QJSValue files = js->newObject();
            files.setProperty(QStringLiteral("controls"),
                              js->toScriptValue(QDir(QStringLiteral(":/views/controls")).entryList(QDir::Files)));
            return files;
        });
        qmlRegisterUncreatableType<Command>("Quvan", 1, 0, "Command",
                                            QStringLiteral("Commands come from view models"));
        return true;
    }();
    Q_UNUSED(registered);
}

bool LoadMainWindow(QQmlApplicationEngine& engine, ::MainViewModel* viewModel)
{
    RegisterViewTypes();
    engine.rootContext()->setContextProperty(QStringLiteral("mainViewModel"), viewModel);
    engine.load(QUrl(QStringLiteral("qrc:/views/MainWindow.qml")));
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
    RegisterViewTypes();
    engine.rootContext()->setContextProperty(QStringLiteral("startupErrorMessage"), operatorMessage);
    engine.load(QUrl(QStringLiteral("qrc:/views/StartupErrorWindow.qml")));
    return !engine.rootObjects().isEmpty();
}
