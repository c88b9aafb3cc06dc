#include "app/App.h"
#include "services/StartupError.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>
#include <exception>

namespace {

// Exit code of a console that could not start.
constexpr int kStartupFailedExitCode = 1;

const QString kGenericStartupMessage = QStringLiteral("播控模拟器启动失败，请查看错误信息后重新启动。");

// Platforms without a screen or an operator: nobody could press "退出".
bool HasOperatorScreen()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

int ReportStartupFailure(const QString& operatorMessage, const char* detail)
{
    // The operator reads Chinese; the English detail is for whoever supports the venue.
    std::fprintf(stderr, "Start-up failed: %s\n", detail);
    std::fflush(stderr);
    if (HasOperatorScreen()) {
        QQmlApplicationEngine engine;
        if (LoadStartupErrorWindow(engine, operatorMessage)) {
            QGuiApplication::exec();
        }
    }
    return kStartupFailedExitCode;
}

// Without a GPU, OpenGL is emulated on the CPU and the scene graph redraws and
// presents the whole window for every change: the team detail's elapsed time
// alone then costs more than a tenth of a core. Qt Quick's software renderer
// repaints and presents only what changed. An explicit Qt backend choice wins.
void PreferSoftwareRendererWithoutGpu()
{
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) {
        return;
    }
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    bool emulated = true;
    if (context.create() && context.makeCurrent(&surface)) {
        const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
        const QByteArray name = QByteArray(renderer ? renderer : "").toLower();
        emulated = name.contains("llvmpipe") || name.contains("softpipe") || name.contains("swrast");
        context.doneCurrent();
    }
    if (emulated) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quvan-console"));
    // Lets Wayland desktops match the window to quvan-console.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quvan-console"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    PreferSoftwareRendererWithoutGpu();

    App app;
    try {
        app.Build();
        app.Initialize();
    } catch (const StartupError& e) {
        return ReportStartupFailure(e.OperatorMessage(), e.what());
    } catch (const std::exception& e) {
        return ReportStartupFailure(kGenericStartupMessage + QLatin1Char('\n') + QString::fromUtf8(e.what()), e.what());
    }

    QQmlApplicationEngine engine;
    if (!LoadMainWindow(engine, app.MainView())) {
        std::fprintf(stderr, "Start-up failed: the main window could not be loaded\n");
        return kStartupFailedExitCode;
    }
    return QGuiApplication::exec();
}
