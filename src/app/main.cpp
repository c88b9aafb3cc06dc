#include "app/App.h"
#include "app/LanguageTranslators.h"
#include "platform/OpenFileLimit.h"
#include "platform/TerminationRequest.h"
#include "services/StartupError.h"
#include "viewmodels/ConfigViewModel.h"
#include "viewmodels/MainViewModel.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

#include <cstdio>
#include <exception>

namespace {

// Exit code of a console that could not start.
constexpr int kStartupFailedExitCode = 1;

const char* const kGenericStartupMessage =
    QT_TRANSLATE_NOOP("main", "播控模拟器启动失败，请查看错误信息后重新启动。");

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

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quvan-console"));
    // Lets Wayland desktops match the window to quvan-console.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quvan-console"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Ended by the system (a service manager, a terminal), the console still
    // quits in order: what runs at exit runs then too.
    QuitOnTerminationRequest(&application);

    // Before the first window: Qt's own dialog texts in the console's language.
    LanguageTranslators translators;
    if (translators.Install(ConsoleLanguage()).isEmpty()) {
        std::fprintf(stderr, "Qt's texts for %s were not found in %s; its dialogs show English\n",
                     qPrintable(ConsoleLanguage().name()),
                     qPrintable(LanguageTranslators::QtTranslationsFolder()));
    }

    // Before the first socket: room for every headset of a large venue.
    if (const OpenFileLimit limit = RaiseOpenFileLimit(); !limit.Error.isEmpty()) {
        std::fprintf(stderr, "Open-file limit stays at %llu: %s\n",
                     static_cast<unsigned long long>(limit.After), qPrintable(limit.Error));
    }

    App app;
    try {
        app.Build();
        app.Initialize();
    } catch (const StartupError& e) {
        return ReportStartupFailure(e.OperatorMessage(), e.what());
    } catch (const std::exception& e) {
        return ReportStartupFailure(QCoreApplication::translate("main", kGenericStartupMessage) +
                                        QLatin1Char('\n') + QString::fromUtf8(e.what()),
                                    e.what());
    }

    // The operator's own language, when it is not the console's Chinese.
    const QLocale language = LanguageFromSetting(app.ConfiguredLanguage());
    if (language != ConsoleLanguage()) {
        translators.Install(language);
        app.MainView()->Retranslate();
    }

    QQmlApplicationEngine engine;
    if (!LoadMainWindow(engine, app.MainView())) {
        std::fprintf(stderr, "Start-up failed: the main window could not be loaded\n");
        return kStartupFailedExitCode;
    }
    // A language saved in the configuration panel applies at once.
    QObject::connect(app.MainView()->Config(), &ConfigViewModel::languageChosen, &engine,
                     [&translators, &engine, &app](const QString& chosen) {
                         translators.Install(LanguageFromSetting(chosen), &engine);
                         app.MainView()->Retranslate();
                     });
    return QGuiApplication::exec();
}
