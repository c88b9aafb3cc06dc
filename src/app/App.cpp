#include "app/App.h"

#include "services/BridgeServerService.h"
#include "services/LogService.h"
#include "services/NetworkThread.h"
#include "services/SettingsService.h"
#include "viewmodels/BridgeSession.h"
#include "viewmodels/MainViewModel.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

struct App::Graph
{
    // Declaration order is construction order; destruction runs backwards.
    std::unique_ptr<NetworkThread> networkThread;
    std::unique_ptr<SettingsService> settings;
    std::unique_ptr<LogService> log;
    std::unique_ptr<BridgeServerService> bridge;
    std::unique_ptr<BridgeSession> bridgeSession;
    std::unique_ptr<::MainViewModel> main;
};

App::App() : m_graph(std::make_unique<Graph>()) {}

App::~App() = default;

void App::Build()
{
    Graph& g = *m_graph;
    g.networkThread = std::make_unique<NetworkThread>();
    g.settings = std::make_unique<SettingsService>();
    g.log = std::make_unique<LogService>();
    g.bridge = std::make_unique<BridgeServerService>(*g.log, g.networkThread->Thread());
    BridgeSession::Options bridgeOptions;
    bridgeOptions.ProcessingThread = g.networkThread->Thread();
    g.bridgeSession = std::make_unique<BridgeSession>(*g.bridge, *g.settings, *g.log, std::move(bridgeOptions));

    ::MainViewModel::Panels panels;
    g.main = std::make_unique<::MainViewModel>(panels);
    QObject::connect(g.bridgeSession.get(), &BridgeSession::IsConnectedChanged, g.main.get(),
                     &::MainViewModel::SetIsConnected, Qt::QueuedConnection);
}

void App::Initialize()
{
    // The bridge loop comes last: it runs until its first success, not awaited.
    m_graph->bridgeSession->ConnectToBridgeServerWithRetry();
}

::MainViewModel* App::MainView() const { return m_graph->main.get(); }

bool LoadMainWindow(QQmlApplicationEngine& engine, ::MainViewModel* viewModel)
{
    engine.rootContext()->setContextProperty(QStringLiteral("mainViewModel"), viewModel);
    engine.load(QUrl(QStringLiteral("qrc:/views/MainWindow.qml")));
    return !engine.rootObjects().isEmpty();
}

bool LoadStartupErrorWindow(QQmlApplicationEngine& engine, const QString& operatorMessage)
{
    engine.rootContext()->setContextProperty(QStringLiteral("startupErrorMessage"), operatorMessage);
    engine.load(QUrl(QStringLiteral("qrc:/views/StartupErrorWindow.qml")));
    return !engine.rootObjects().isEmpty();
}
