#include "app/App.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quvan-console"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    App app;
    try {
        app.Build();
        app.Initialize();
    } catch (const std::exception& e) {
        // The operator reads Chinese; the detail for support goes to stderr.
        std::fprintf(stderr, "Start-up failed: %s\n", e.what());
        QQmlApplicationEngine engine;
        if (LoadStartupErrorWindow(engine, QString::fromUtf8(e.what()))) {
            QGuiApplication::exec();
        }
        return 1;
    }

    QQmlApplicationEngine engine;
    if (!LoadMainWindow(engine, app.MainView())) {
        std::fprintf(stderr, "Start-up failed: the main window could not be loaded\n");
        return 1;
    }
    return QGuiApplication::exec();
}
