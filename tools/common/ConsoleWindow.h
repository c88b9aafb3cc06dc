#pragma once

#include "app/App.h"
#include "viewmodels/MainViewModel.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>
#include <exception>

// The console as it starts, inside a tool's own process: its object graph
// and its main window, so the tool measures or pictures what an operator
// would see.
class ConsoleWindow
{
public:
    // Once the QGuiApplication exists and before any QML: the console's
    // folders (named after the application) and its look.
    static void PrepareApplication()
    {
        QGuiApplication::setApplicationName(QStringLiteral("quvan-console"));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    // Builds the object graph, starts its services if startServices, and
    // loads the main window. Says why on standard error if it cannot.
    bool Start(const char* tool, bool startServices)
    {
        try {
            m_app.Build();
            if (startServices) {
                m_app.Initialize();
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: building the console failed: %s\n", tool, e.what());
            return false;
        }
        if (!LoadMainWindow(m_engine, m_app.MainView())) {
            std::fprintf(stderr, "%s: the main window could not be loaded\n", tool);
            return false;
        }
        m_window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().constFirst());
        if (!m_window) {
            std::fprintf(stderr, "%s: the main window is not a window\n", tool);
            return false;
        }
        return true;
    }

    MainViewModel* MainView() const { return m_app.MainView(); }
    QQuickWindow* Window() const { return m_window; }

private:
    App m_app;
    // Declared after the object graph: the window goes before the view models it shows.
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
};
