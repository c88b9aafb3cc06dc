#include "app/App.h"

#include "services/LogService.h"
#include "services/MapLoaderService.h"
#include "services/NetworkThread.h"
#include "services/SettingsService.h"
#include "viewmodels/MainViewModel.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

struct App::Graph
{
    // Declaration order is construction order; destruction runs backwards.
    std::unique_ptr<NetworkThread> networkThread;
    std::unique_ptr<SettingsService> settings;
    std::unique_ptr<LogService> log;
    std::unique_ptr<MapLoaderService> mapLoader;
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
    g.mapLoader = std::make_unique<MapLoaderService>(*g.log, QCoreApplication::applicationDirPath());

    ::MainViewModel::Panels panels;
    g.main = std::make_unique<::MainViewModel>(panels);
}

void App::Initialize() {}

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
