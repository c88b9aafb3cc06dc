// Measures the turnaround between two groups in the console's own window.
//
//   turnaround [--headsets N] [--think-ms MS] [--width W] [--height H] [--language en]
//              [--shots DIR]
//
// Starts a simulated bridge (bridge-sim, three foreign teams, launched
// content joins it) and N simulated headsets (headset-sim, the last one at
// 12 % like the demo venue's), builds the console in this process with its
// window, and prepares two running teams of its own: A1 on headsets 001 to
// 003 and A2 on 004 and 005, each waited for until its card is blue.
//
// Then, by mouse clicks on the window's own controls, as an operator would:
// the card of A1, "结束", the confirmation's default "结束本队", "选择空闲设备"
// and "启动游戏" (the team id field already offers A3). Between clicks it
// waits for what the operator waits for (the detail, the dialog, the close
// requests' answers) and --think-ms more. Printed: the actions, the seconds
// from the first click to the moment the card of A3 is in the list and blue,
// whether A2 kept playing on its own headsets, and where each headset went.
//
// --shots DIR saves the window at each step, and afterwards at what the
// operator meets around a turnaround: a start on a playing or nearly flat
// headset asking first, and a headset of A2 lost during its game.
//
// It binds the headset port and broadcasts like the console: run it inside
// the private network namespace (scripts/netns-run.sh), offscreen or under
// Xvfb. The simulators are found beside this tool in the build tree.
#include "app/App.h"
#include "app/LanguageTranslators.h"
#include "viewmodels/ConfirmDialogViewModel.h"
#include "viewmodels/DevicePanelViewModel.h"
#include "viewmodels/MainViewModel.h"
#include "viewmodels/TeamDetailViewModel.h"
#include "viewmodels/TeamListViewModel.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThread>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr quint16 kBridgePort = 7799;
constexpr quint16 kContentPort = 9258;
constexpr quint16 kHeadsetPort = 12345;
constexpr int kWaitMs = 30'000;

QString ToolDir()
{
    return QCoreApplication::applicationDirPath();
}

QString Sibling(const QString& relative)
{
    return QDir(ToolDir()).absoluteFilePath(relative);
}

// Runs the event loop until done() holds or the time is up.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

void Pause(int ms)
{
    QElapsedTimer waited;
    waited.start();
    WaitUntil([&] { return waited.elapsed() >= ms; }, ms + 1000);
}

// The visible item with this object name (and, when given, matching test) under root.
QQuickItem* FindItem(QQuickItem* root, const QString& name, const std::function<bool(QQuickItem*)>& test = {})
{
    if (!root) {
        return nullptr;
    }
    if (root->isVisible() && root->objectName() == name && (!test || test(root))) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = FindItem(child, name, test)) {
            return found;
        }
    }
    return nullptr;
}

TeamItemViewModel* Card(TeamListViewModel& list, const QString& id)
{
    for (TeamItemViewModel* card : list.Teams()->Items()) {
        if (card->Id() == id) {
            return card;
        }
    }
    return nullptr;
}

DeviceItemViewModel* Row(DeviceListViewModel& devices, const QString& serial)
{
    for (DeviceItemViewModel* row : devices.Devices()->Items()) {
        if (row->DeviceId() == serial) {
            return row;
        }
    }
    return nullptr;
}

QString Serial(int number)
{
    return QStringLiteral("QVSIM%1").arg(number, 4, 10, QLatin1Char('0'));
}

// Saves the window as DIR/NAME.png when shots are asked for.
class Shots
{
public:
    Shots(QQuickWindow& window, QString dir, QString suffix)
        : m_window(window), m_dir(std::move(dir)), m_suffix(std::move(suffix))
    {
    }
    void Take(const QString& name)
    {
        if (m_dir.isEmpty()) {
            return;
        }
        Pause(400);
        const QString path = QDir(m_dir).filePath(name + m_suffix + QStringLiteral(".png"));
        if (m_window.grabWindow().save(path)) {
            std::printf("shot: %s\n", qPrintable(path));
        }
    }

private:
    QQuickWindow& m_window;
    QString m_dir;
    QString m_suffix;
};

class Run
{
public:
    Run(int headsets, int thinkMs) : m_headsets(headsets), m_thinkMs(thinkMs) {}
    ~Run()
    {
        for (auto& process : m_simulators) {
            process->kill();
            process->waitForFinished(3000);
        }
    }

    bool StartBridge()
    {
        QStringList arguments{QStringLiteral("--port"),     QString::number(kBridgePort),
                              QStringLiteral("--teams"),    QStringLiteral("3"),
                              QStringLiteral("--quiet"),    QStringLiteral("--content-port"),
                              QString::number(kContentPort)};
        const QString config = Sibling(QStringLiteral("../../src/app/ContentConfig/DemoQuest.json"));
        if (QFile::exists(config)) {
            arguments << QStringLiteral("--content-config") << config;
        }
        return Start(Sibling(QStringLiteral("../bridge-sim/bridge-sim")), arguments,
                     QStringLiteral("listening"));
    }

    bool StartHeadset(int number)
    {
        QStringList arguments{
            QStringLiteral("--port"),           QString::number(kHeadsetPort),
            QStringLiteral("--first"),          QString::number(number),
            QStringLiteral("--count"),          QStringLiteral("1"),
            QStringLiteral("--duration"),       QStringLiteral("600"),
            QStringLiteral("--content-server"), QStringLiteral("127.0.0.1:%1").arg(kContentPort)};
        if (number == m_headsets) {
            // Nearly flat, as in the demo venue: never chosen as charged.
            arguments << QStringLiteral("--battery") << QStringLiteral("0.12")
                      << QStringLiteral("--idle-drain") << QStringLiteral("0")
                      << QStringLiteral("--charge-from") << QStringLiteral("0");
        }
        return Start(Sibling(QStringLiteral("../headset-sim/headset-sim")), arguments,
                     QStringLiteral(" connected"));
    }

    int Actions() const { return m_actions; }
    // The process id of a headset's simulator (numbered from 1).
    qint64 HeadsetPid(int number) const
    {
        return m_simulators.at(static_cast<std::size_t>(number))->processId();
    }

    // One operator click on the item's centre, after the operator's thinking time.
    bool Click(QQuickWindow& window, QQuickItem* item)
    {
        if (!item) {
            return false;
        }
        Pause(m_thinkMs);
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        const QPointF global = window.mapToGlobal(at.toPoint());
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QGuiApplication::sendEvent(&window, &release);
        ++m_actions;
        return true;
    }

private:
    bool Start(const QString& program, const QStringList& arguments, const QString& readyText)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        auto output = std::make_shared<QString>();
        QProcess* raw = process.get();
        QObject::connect(raw, &QProcess::readyRead,
                         [raw, output] { *output += QString::fromUtf8(raw->readAll()); });
        process->start(program, arguments);
        if (!process->waitForStarted(5000)) {
            std::fprintf(stderr, "turnaround: cannot start %s\n", qPrintable(program));
            return false;
        }
        m_simulators.push_back(std::move(process));
        if (!WaitUntil([output, &readyText] { return output->contains(readyText); }, 10'000)) {
            std::fprintf(stderr, "turnaround: %s did not say \"%s\":\n%s\n", qPrintable(program),
                         qPrintable(readyText), qPrintable(*output));
            return false;
        }
        return true;
    }

    int m_headsets;
    int m_thinkMs;
    int m_actions = 0;
    std::vector<std::unique_ptr<QProcess>> m_simulators;
};

// Starts a team of its own on the headsets with these numbers, as set-up
// (not measured), and waits until its card is blue.
bool StartTeam(DevicePanelViewModel& panel, TeamListViewModel& teams, const QString& id,
               const QList<int>& numbers)
{
    DeviceListViewModel& devices = *panel.DeviceList();
    bool first = true;
    for (int number : numbers) {
        devices.ClickRow(Row(devices, Serial(number)), first ? Qt::NoModifier : Qt::ControlModifier);
        first = false;
    }
    panel.LaunchForm()->SetTeamId(id);
    panel.LaunchForm()->StartGameCommand()->Execute();
    return WaitUntil([&] {
        const TeamItemViewModel* card = Card(teams, id);
        return card && card->IsLaunchParameterMatched();
    });
}

} // namespace

constexpr char kUsage[] =
    "usage: turnaround [--headsets N] [--think-ms MS] [--width W] [--height H] [--language zh|en]\n"
    "                  [--shots DIR]\n"
    "Ends one of two running teams in the console's own window and starts the next group on its\n"
    "headsets by clicks, against simulated headsets and a simulated bridge (run it inside\n"
    "scripts/netns-run.sh, offscreen or under Xvfb); prints the operator's actions and the seconds\n"
    "from the first click until the new team's card is blue. Exit 0 when the new team came up and\n"
    "the other team kept playing, 1 otherwise, 2 on a wrong command line.\n"
    "  --headsets N   simulated headsets, at least 6 (6); the last one nearly flat\n"
    "  --think-ms MS  the operator's pause before each click (0)\n"
    "  --width W, --height H  the window's size (1920x1080)\n"
    "  --language L   the interface language, zh or en (zh)\n"
    "  --shots DIR    save the window at each step into DIR\n";

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quvan-console"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QCommandLineParser parser;
    const QCommandLineOption headsetsOption(QStringLiteral("headsets"),
                                            QStringLiteral("Simulated headsets (6)."), QStringLiteral("N"),
                                            QStringLiteral("6"));
    const QCommandLineOption thinkOption(QStringLiteral("think-ms"),
                                         QStringLiteral("Operator's pause before each click (0)."),
                                         QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption widthOption(QStringLiteral("width"), QStringLiteral("Window width (1920)."),
                                         QStringLiteral("W"), QStringLiteral("1920"));
    const QCommandLineOption heightOption(QStringLiteral("height"), QStringLiteral("Window height (1080)."),
                                          QStringLiteral("H"), QStringLiteral("1080"));
    const QCommandLineOption languageOption(QStringLiteral("language"),
                                            QStringLiteral("Interface language: zh (default) or en."),
                                            QStringLiteral("LANG"), QStringLiteral("zh"));
    const QCommandLineOption shotsOption(QStringLiteral("shots"),
                                         QStringLiteral("Save screenshots into DIR."), QStringLiteral("DIR"));
    parser.addOptions({headsetsOption, thinkOption, widthOption, heightOption, languageOption, shotsOption});
    if (!parser.parse(QCoreApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "turnaround: %s\n%s", qPrintable(parser.errorText()), kUsage);
        return 2;
    }
    const int headsets = parser.value(headsetsOption).toInt();
    if (headsets < 6) {
        std::fprintf(stderr, "turnaround: --headsets must be at least 6\n");
        return 2;
    }

    // The console beside this tool keeps its settings here: the simulated bridge.
    QFile setting(Sibling(QStringLiteral("setting.json")));
    if (!setting.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "turnaround: cannot write %s\n", qPrintable(setting.fileName()));
        return 1;
    }
    const bool english = parser.value(languageOption) == QStringLiteral("en");
    setting.write(QStringLiteral("{\n  \"BridgeServerIP\": \"127.0.0.1\",\n  \"BridgeServerPort\": %1,\n"
                                 "  \"ContentName\": \"DemoQuest\"%2\n}\n")
                      .arg(QString::number(kBridgePort),
                           english ? QStringLiteral(",\n  \"Language\": \"en\"") : QString())
                      .toUtf8());
    setting.close();

    Run run(headsets, parser.value(thinkOption).toInt());
    if (!run.StartBridge()) {
        return 1;
    }
    App app;
    app.Build();
    app.Initialize();
    // The operator's language, as the console applies it at start-up.
    LanguageTranslators translators;
    translators.Install(LanguageFromSetting(app.ConfiguredLanguage()));
    app.MainView()->Retranslate();
    QQmlApplicationEngine engine;
    if (!LoadMainWindow(engine, app.MainView())) {
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    window->resize(parser.value(widthOption).toInt(), parser.value(heightOption).toInt());
    Shots shots(*window, parser.value(shotsOption),
                QStringLiteral("-%1x%2-%3")
                    .arg(QString::number(window->width()), QString::number(window->height()),
                         english ? QStringLiteral("en") : QStringLiteral("zh")));
    MainViewModel& main = *app.MainView();
    TeamListViewModel& teams = *main.TeamList();
    DevicePanelViewModel& panel = *main.DevicePanel();
    DeviceListViewModel& devices = *panel.DeviceList();

    for (int number = 1; number <= headsets; ++number) {
        if (!run.StartHeadset(number)) {
            return 1;
        }
    }
    if (!WaitUntil([&] {
            for (int number = 1; number <= headsets; ++number) {
                if (!Row(devices, Serial(number))) {
                    return false;
                }
            }
            return true;
        })) {
        std::fprintf(stderr, "turnaround: not every headset reported\n");
        return 1;
    }
    if (!StartTeam(panel, teams, QStringLiteral("A1"), {1, 2, 3}) ||
        !StartTeam(panel, teams, QStringLiteral("A2"), {4, 5})) {
        std::fprintf(stderr, "turnaround: the two teams did not come up\n");
        return 1;
    }
    // Both play for a moment, as at a venue.
    Pause(2000);
    const int a2Players = Card(teams, QStringLiteral("A2"))->TeamData()->Players.size();
    shots.Take(QStringLiteral("1-two-teams-playing"));
    const QString nextId = panel.LaunchForm()->TeamId();

    // ---- measured: from the first click to the new card in blue ----
    QElapsedTimer clock;
    clock.start();
    QQuickItem* root = window->contentItem();
    const bool clicked =
        run.Click(*window, FindItem(root, QStringLiteral("teamCard"),
                                    [](QQuickItem* item) {
                                        auto* team = item->property("team").value<TeamItemViewModel*>();
                                        return team && team->Id() == QStringLiteral("A1");
                                    })) &&
        WaitUntil([&] { return FindItem(root, QStringLiteral("closeButton")) != nullptr; }) &&
        run.Click(*window, FindItem(root, QStringLiteral("closeButton"))) &&
        WaitUntil([&] { return main.ConfirmDialog()->IsVisible(); }) &&
        (shots.Take(QStringLiteral("2-end-own-headsets")), true) &&
        run.Click(*window, FindItem(root, QStringLiteral("confirmButton"))) &&
        // The operator watches the close requests answered before starting anew on the same headsets.
        WaitUntil([&] { return !main.TeamDetail()->IsClosing() && devices.FreeChargedCount() >= 3; }) &&
        run.Click(*window, FindItem(root, QStringLiteral("chooseFreeButton"))) &&
        run.Click(*window, FindItem(root, QStringLiteral("startGameButton")));
    const bool blue = clicked && WaitUntil([&] {
                          const TeamItemViewModel* card = Card(teams, nextId);
                          return card && card->IsLaunchParameterMatched();
                      });
    const double seconds = clock.elapsed() / 1000.0;
    shots.Take(QStringLiteral("3-next-group-started"));

    // ---- what came of it ----
    QStringList placement;
    for (int number = 1; number <= headsets; ++number) {
        const DeviceItemViewModel* row = Row(devices, Serial(number));
        placement.append(QStringLiteral("%1:%2").arg(
            row->SequenceText(), row->TeamId().isEmpty() ? QStringLiteral("free") : row->TeamId()));
    }
    const TeamItemViewModel* a2 = Card(teams, QStringLiteral("A2"));
    const bool a2Kept = a2 && a2->TeamData()->Players.size() == a2Players && !teams.IsTeamClosed(a2->Id());
    std::printf(
        "turnaround by mouse: %d actions (clicks), %.2f s from the first click to the card of %s in blue "
        "(think time %d ms per click; platform %s, window %dx%d)\n",
        run.Actions(), seconds, qPrintable(nextId), parser.value(thinkOption).toInt(),
        qPrintable(QGuiApplication::platformName()), window->width(), window->height());
    std::printf("new team %s: %s; team A2 kept playing on its own headsets: %s\n", qPrintable(nextId),
                blue ? "blue" : "NOT shown", a2Kept ? "yes" : "NO");
    std::printf("headsets: %s\n", qPrintable(placement.join(QLatin1Char(' '))));
    if (!parser.value(shotsOption).isEmpty()) {
        // A start on a headset playing in A2 and on the nearly flat one asks first.
        devices.ClickRow(Row(devices, Serial(4)), Qt::NoModifier);
        devices.ClickRow(Row(devices, Serial(headsets)), Qt::ControlModifier);
        panel.LaunchForm()->StartGameCommand()->Execute();
        WaitUntil([&] { return main.ConfirmDialog()->IsVisible(); });
        shots.Take(QStringLiteral("4-start-asks-first"));
        main.ConfirmDialog()->CancelCommand()->Execute();
        // A headset of A2 lost during its game: its row stays, the card is marked.
        ::kill(static_cast<pid_t>(run.HeadsetPid(5)), SIGKILL);
        WaitUntil([&] {
            const TeamItemViewModel* card = Card(teams, QStringLiteral("A2"));
            return card && card->LostHeadsetCount() > 0;
        });
        teams.SetSelectedTeam(Card(teams, QStringLiteral("A2")));
        shots.Take(QStringLiteral("5-headset-lost-in-A2"));
    }
    return blue && a2Kept ? 0 : 1;
}
