// Renders the console's main window offscreen and saves it as a PNG, with
// chosen overlays shown, then exits. Builds the same object graph as the
// console, so run it where the console may run (its own network namespace).
//
//   window-shot OUT.png [--tab map] [--log] [--log-sample N] [--config]
//                       [--connected] [--toast TEXT] [--toast-failure TEXT]
//                       [--tip TEXT] [--confirm TEXT]
// --log-sample shows N example lines in the log panel, to review its look.
#include "viewmodels/ConfigViewModel.h"
#include "viewmodels/ConfirmDialogViewModel.h"
#include "viewmodels/LogViewModel.h"
#include "viewmodels/MainViewModel.h"
#include "viewmodels/TipsViewModel.h"

#include "ConsoleWindow.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

// Long enough for posted changes, one log flush and the first frame.
constexpr int kSettleMs = 600;

constexpr char kUsage[] =
    "usage: window-shot OUT.png [--tab map] [--log] [--log-sample N] [--config]\n"
    "                   [--connected] [--toast TEXT] [--toast-failure TEXT] [--tip TEXT]\n"
    "                   [--confirm TEXT]\n"
    "Builds the console as it starts (run it in its own network namespace), renders the\n"
    "main window offscreen with the chosen tab and overlays, and saves it as OUT.png.\n"
    "  --tab map            the live map tab instead of the device panel\n"
    "  --log, --config      open the log panel or the configuration panel\n"
    "  --log-sample N       N example lines in the log panel\n"
    "  --connected          the bridge shown as connected\n"
    "  --toast TEXT         a success toast; --toast-failure TEXT a failure toast\n"
    "  --tip TEXT           a tip; --confirm TEXT the confirmation dialog\n"
    "Exit codes: 0 saved, 1 the window could not be built or saved, 2 wrong command line.\n";

// --help or -h as the first argument.
bool AsksForHelp(int argc, char* argv[])
{
    return argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

struct Options
{
    QString outPath;
    bool mapTab = false;
    bool log = false;
    int logSampleLines = 0;
    bool config = false;
    bool connected = false;
    QString toast;
    bool toastSuccess = true;
    QString tip;
    QString confirm;
};

bool Parse(const QStringList& args, Options& options)
{
    if (args.size() < 2) {
        return false;
    }
    options.outPath = args.at(1);
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--tab") && hasValue) {
            options.mapTab = args.at(++i) == QLatin1String("map");
        } else if (arg == QLatin1String("--log")) {
            options.log = true;
        } else if (arg == QLatin1String("--log-sample") && hasValue) {
            options.logSampleLines = args.at(++i).toInt();
        } else if (arg == QLatin1String("--config")) {
            options.config = true;
        } else if (arg == QLatin1String("--connected")) {
            options.connected = true;
        } else if ((arg == QLatin1String("--toast") || arg == QLatin1String("--toast-failure")) && hasValue) {
            options.toastSuccess = arg == QLatin1String("--toast");
            options.toast = args.at(++i);
        } else if (arg == QLatin1String("--tip") && hasValue) {
            options.tip = args.at(++i);
        } else if (arg == QLatin1String("--confirm") && hasValue) {
            options.confirm = args.at(++i);
        } else {
            return false;
        }
    }
    return true;
}

void Apply(const Options& options, MainViewModel& main)
{
    main.SetSelectedRightTabIndex(options.mapTab ? 1 : 0);
    main.SetIsConnected(options.connected);
    main.Log()->SetIsVisible(options.log);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    for (int i = 0; i < options.logSampleLines; ++i) {
        main.Log()->OnLogReceived(QStringLiteral("[INFO] ") + stamp + QStringLiteral(" Example log line ") +
                                  QString::number(i + 1));
    }
    main.Config()->SetIsVisible(options.config);
    if (!options.toast.isEmpty()) {
        main.OnToastRequested(options.toast, options.toastSuccess);
    }
    if (!options.tip.isEmpty()) {
        main.Tips()->ShowTip(options.tip, true);
    }
    if (!options.confirm.isEmpty()) {
        main.ConfirmDialog()->SetMessage(options.confirm);
        main.ConfirmDialog()->SetIsVisible(true);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (AsksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The software renderer grabs the same pixels on every machine.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication application(argc, argv);
    ConsoleWindow::PrepareApplication();

    Options options;
    if (!Parse(QGuiApplication::arguments(), options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    ConsoleWindow console;
    if (!console.Start("window-shot", false)) {
        return 1;
    }
    QQuickWindow* window = console.Window();
    Apply(options, *console.MainView());

    int exitCode = 1;
    QTimer::singleShot(kSettleMs, &application, [&] {
        const QImage image = window->grabWindow();
        if (image.isNull() || !image.save(options.outPath)) {
            std::fprintf(stderr, "window-shot: could not write %s\n", qPrintable(options.outPath));
        } else {
            exitCode = 0;
        }
        QGuiApplication::quit();
    });
    QGuiApplication::exec();
    return exitCode;
}
