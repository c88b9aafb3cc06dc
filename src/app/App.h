#pragma once

#include <QObject>
#include <memory>

class QQmlApplicationEngine;
class MainViewModel;

// The composition root: builds every service and view model once, in
// dependency order, and starts the console's network activity.
class App final
{
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Constructs the whole graph; throws when a service cannot start
    // (malformed setting.json, headset port taken).
    void Build();
    // Starts network activity: discovery broadcast, headset server, bridge loop.
    void Initialize();
    ::MainViewModel* MainView() const;
    // The "Language" member of the settings as loaded (null: Chinese).
    QString ConfiguredLanguage() const;
    // The "场次记录" panel; not yet reachable from the main view model.

private:
    struct Graph;
    std::unique_ptr<Graph> m_graph;
};

class QQmlEngine;

// Lets engine find the views' QML modules (Quvan, Quvan.ViewModels), which
// are compiled into the program.
void PrepareQmlEngine(QQmlEngine& engine);
// Loads the main window bound to the view model; returns false when QML failed.
bool LoadMainWindow(QQmlApplicationEngine& engine, MainViewModel* viewModel);
// Shows the start-up failure window (Chinese text for the operator).
bool LoadStartupErrorWindow(QQmlApplicationEngine& engine, const QString& operatorMessage);
