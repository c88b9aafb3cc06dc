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
#include "ToolHelp.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

namespace {

// Long enough for posted changes, one log flush and the first frame.
constexpr int kSettleMs = 600;

constexpr char kExitCodes[] = "  0  saved\n"
                              "  1  the window could not be built or saved\n"
                              "  2  wrong command line\n";

// The state the picture shows, filled by Parse and handed to Apply; an empty text keeps its
// overlay hidden.
struct Options
{
    QString outPath;
    bool mapTab = false;
    bool log = false;
    int logSampleLines = 0;
    bool config = false;
    bool connected = false;
    QString toast;
    // Cleared only when the failure toast is the one chosen.
    bool toastSuccess = true;
    QString tip;
    QString confirm;
};

// Reads the command line; --help and a wrong command line end the program here.
Options Parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Builds the console as it starts (run it in its own network namespace), renders the\n"
                       "main window offscreen with the chosen tab and overlays, and saves it as OUT.png."));
    parser.addPositionalArgument(QStringLiteral("OUT.png"), QStringLiteral("The picture to write."));
    const QCommandLineOption tab(QStringLiteral("tab"),
                                 QStringLiteral("map: the live map tab instead of the device panel."),
                                 QStringLiteral("map"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Open the log panel."));
    const QCommandLineOption logSample(QStringLiteral("log-sample"),
                                       QStringLiteral("N example lines in the log panel."),
                                       QStringLiteral("N"));
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("Open the configuration panel."));
    const QCommandLineOption connected(QStringLiteral("connected"),
                                       QStringLiteral("The bridge shown as connected."));
    const QCommandLineOption toast(QStringLiteral("toast"), QStringLiteral("A success toast."),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption toastFailure(QStringLiteral("toast-failure"), QStringLiteral("A failure toast."),
                                          QStringLiteral("TEXT"));
    const QCommandLineOption tip(QStringLiteral("tip"), QStringLiteral("A tip."), QStringLiteral("TEXT"));
    const QCommandLineOption confirm(QStringLiteral("confirm"), QStringLiteral("The confirmation dialog."),
                                     QStringLiteral("TEXT"));
    parser.addOptions({tab, log, logSample, config, connected, toast, toastFailure, tip, confirm});
    const QString tool = QStringLiteral("window-shot");
    ToolHelp::ProcessBuildTool(parser, tool, QString::fromLatin1(kExitCodes), arguments);
    if (parser.positionalArguments().size() != 1) {
        ToolHelp::Refuse(tool, QStringLiteral("one OUT.png is needed"));
    }
    Options options;
    options.outPath = parser.positionalArguments().constFirst();
    // Any other value, or no --tab at all, keeps the device panel tab.
    options.mapTab = parser.value(tab) == QLatin1String("map");
    options.log = parser.isSet(log);
    // toInt gives 0 for a missing or unparsable count, which adds no sample lines.
    options.logSampleLines = parser.value(logSample).toInt();
    options.config = parser.isSet(config);
    options.connected = parser.isSet(connected);
    // If both toast options are given, the success toast wins and the failure text is ignored.
    if (parser.isSet(toast)) {
        options.toast = parser.value(toast);
    } else if (parser.isSet(toastFailure)) {
        options.toast = parser.value(toastFailure);
        options.toastSuccess = false;
    }
    options.tip = parser.value(tip);
    options.confirm = parser.value(confirm);
    return options;
}

// Pushes the chosen state into the view models before the first frame; the settle timer in main
// gives the posted changes and the log flush time to appear.
void Apply(const Options& options, MainViewModel& main)
{
    // Index 1 is the map tab and index 0 the device panel.
    main.SetSelectedRightTabIndex(options.mapTab ? 1 : 0);
    main.SetIsConnected(options.connected);
    main.Log()->SetIsVisible(options.log);
    // One stamp is taken for all sample lines, so the lines differ only in their number, which
    // counts from 1: N = 3 gives lines ending in 1, 2 and 3.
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
    // Before the application: --help answers without a display.
    const Options options = Parse(ToolHelp::Arguments(argc, argv));
    // Each variable is set only when it is empty, so a caller's own choice wins. Both must be in
    // place before the application and the window are built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The software renderer grabs the same pixels on every machine.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication application(argc, argv);
    ConsoleWindow::PrepareApplication();

    ConsoleWindow console;
    // A failed start exits with 1 before any window is grabbed.
    if (!console.Start("window-shot", false)) {
        return 1;
    }
    QQuickWindow* window = console.Window();
    Apply(options, *console.MainView());

    // Stays 1 unless both the grab and the save below succeed.
    int exitCode = 1;
    // The lambda holds references to locals of main, which stay alive until exec returns.
    QTimer::singleShot(kSettleMs, &application, [&] {
        const QImage image = window->grabWindow();
        // QImage::save picks the format from the file suffix, so OUT.png is written as PNG. A null
        // grab also counts as a failure.
        if (image.isNull() || !image.save(options.outPath)) {
            std::fprintf(stderr, "window-shot: could not write %s\n", qPrintable(options.outPath));
        } else {
            exitCode = 0;
        }
        // Ends exec, after which main returns the code set here.
        QGuiApplication::quit();
    });
    QGuiApplication::exec();
    return exitCode;
}
