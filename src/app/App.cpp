#include "app/App.h"

#include "platform/PlatformNetworkAdapterProvider.h"
#include "services/BroadcastService.h"
#include "services/HmdDeviceService.h"
#include "services/LogService.h"
#include "services/NetworkThread.h"
#include "services/SettingsService.h"
#include "viewmodels/MainViewModel.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

struct App::Graph
{
    // Declaration order is construction order; destruction runs backwards.
    std::unique_ptr<NetworkThread> networkThread;
    std::shared_ptr<INetworkAdapterProvider> networkAdapters;
    std::unique_ptr<SettingsService> settings;
    std::unique_ptr<LogService> log;
    std::unique_ptr<BroadcastService> broadcast;
    std::unique_ptr<HmdDeviceService> hmdDevices;
    std::unique_ptr<::MainViewModel> main;
};

App::App() : m_graph(std::make_unique<Graph>()) {}

App::~App() = default;

void App::Build()
{
    Graph& g = *m_graph;
    g.networkThread = std::make_unique<NetworkThread>();
    g.networkAdapters = CreatePlatformNetworkAdapterProvider();
    g.settings = std::make_unique<SettingsService>();
    g.log = std::make_unique<LogService>();
    g.broadcast = std::make_unique<BroadcastService>(*g.log, *g.networkAdapters, g.networkThread->Thread());
    g.hmdDevices = std::make_unique<HmdDeviceService>(*g.log, g.networkThread->Thread());

    ::MainViewModel::Panels panels;
    g.main = std::make_unique<::MainViewModel>(panels);
}

void App::Initialize()
{
    Graph& g = *m_graph;
    // The headsets learn the console's address from the broadcast, then connect.
    g.broadcast->Start();
    g.hmdDevices->StartSocket();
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
