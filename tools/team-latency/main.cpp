// Measures the team column in the console's own window and object graph.
//
//   team-latency [--teams K] [--players P] [--rate HZ] [--seconds S]
//                [--name-chars C] [--after S] [--choose]
//
// An in-process bridge on its own thread listens where the settings point the
// console (127.0.0.1:7799 by default). Once the console is connected and its
// window drawn, the bridge sends K teams of P players at HZ for S seconds,
// then nothing (so the teams leave the column 10 s later), and the run watches
// for another --after seconds. Team names are C characters long (default
// short), to see what long texts cost and whether their memory comes back.
//
// Reported: the time from the first snapshot's frame reaching the loopback
// socket to the first swapped frame that shows a card, how many frames were
// swapped in between and the longest pause of a 10 ms UI-thread timer over
// the first second; the process's resident memory before the first snapshot,
// at the end of the sending and at the end of the run; the console's CPU
// while the teams are sent (the process less the in-process bridge thread).
// --choose selects the first card once it shows, so the detail is open.
//
// It binds the headset port and broadcasts like the console: run it inside
// the private network namespace (netns-run), offscreen or under Xvfb.
#include "messages.pb.h"
#include "protocol/FrameWriter.h"
#include "protocol/SyncMessageCodec.h"
#include "viewmodels/MainViewModel.h"
#include "viewmodels/TeamListViewModel.h"

#include "ConsoleWindow.h"
#include "InProcessBridge.h"
#include "ProcessFigures.h"
#include "ToolHelp.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr std::int32_t kSnapshotMessageId = 501;
// The console waits 2 s before it connects; the window is drawn by then.
constexpr int kStartAtMs = 4000;
constexpr int kProbeIntervalMs = 10;

QElapsedTimer g_clock;

qint64 NowNs()
{
    return g_clock.nsecsElapsed();
}

struct Options
{
    int teams = 1000;
    int players = 4;
    int rate = 10;
    int seconds = 20;
    int nameChars = 0;
    int after = 0;
    bool choose = false;
};

constexpr char kExitCodes[] = "  0  measured\n"
                              "  1  the window or its team column could not be set up\n"
                              "  2  wrong command line\n";

// Reads the command line; --help and a wrong command line end the program here.
Options Parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Feeds the console's own window K teams of P players from a bridge in the same process and\n"
        "prints how long the first card takes to show, what the teams cost in memory and CPU, and\n"
        "what memory is left once they are gone."));
    const QCommandLineOption teams(QStringLiteral("teams"),
                                   QStringLiteral("Teams per snapshot (default 1000)."), QStringLiteral("K"));
    const QCommandLineOption players(QStringLiteral("players"),
                                     QStringLiteral("Players per team (default 4)."), QStringLiteral("P"));
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("Snapshots per second (default 10)."), QStringLiteral("HZ"));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("How long to send (default 20)."), QStringLiteral("S"));
    const QCommandLineOption nameChars(QStringLiteral("name-chars"),
                                       QStringLiteral("Team names C characters long (default short)."),
                                       QStringLiteral("C"));
    const QCommandLineOption after(QStringLiteral("after"),
                                   QStringLiteral("Watch S seconds more once the sending ends (default 0)."),
                                   QStringLiteral("S"));
    const QCommandLineOption choose(QStringLiteral("choose"),
                                    QStringLiteral("Choose the first card once it shows."));
    parser.addOptions({teams, players, rate, seconds, nameChars, after, choose});
    const QString tool = QStringLiteral("team-latency");
    ToolHelp::ProcessBuildTool(parser, tool, QString::fromLatin1(kExitCodes), arguments);
    Options o;
    const auto number = [&parser](const QCommandLineOption& option, int fallback) {
        return parser.isSet(option) ? parser.value(option).toInt() : fallback;
    };
    o.teams = number(teams, o.teams);
    o.players = number(players, o.players);
    o.rate = number(rate, o.rate);
    o.seconds = number(seconds, o.seconds);
    o.nameChars = number(nameChars, o.nameChars);
    o.after = number(after, o.after);
    o.choose = parser.isSet(choose);
    if (!parser.positionalArguments().isEmpty()) {
        ToolHelp::Refuse(tool,
                         QStringLiteral("unexpected argument ") + parser.positionalArguments().constFirst());
    }
    if (o.teams <= 0 || o.players <= 0 || o.rate <= 0 || o.seconds <= 0 || o.nameChars < 0 || o.after < 0) {
        ToolHelp::Refuse(tool,
                         QStringLiteral("--teams, --players, --rate and --seconds take positive numbers, "
                                        "--name-chars and --after none below 0"));
    }
    return o;
}

// A text of the given length when one is asked for, else the short one.
std::string Named(const QString& shortName, int chars)
{
    if (chars <= 0) {
        return shortName.toStdString();
    }
    QString name = shortName.repeated(chars / std::max<qsizetype>(1, shortName.size()) + 1);
    name.truncate(chars);
    return name.toStdString();
}

// What the bridge thread reports: when it first wrote a snapshot, and the
// CPU it spent building and writing them.
struct BridgeFigures
{
    std::atomic<qint64> firstSentNs{-1};
    std::atomic<double> cpuSeconds{0};
    double cpuBefore = 0; // bridge thread only
};

// Snapshot number seq of K teams of P players, on the bridge thread.
QByteArray SnapshotFrame(const Options& options, int seq)
{
    SyncContentData content;
    content.set_id("latency");
    content.set_contentname("DemoQuest");
    for (int k = 0; k < options.teams; ++k) {
        SyncTeamData* team = content.add_teams();
        team->set_id(QStringLiteral("team-%1").arg(k).toStdString());
        team->set_teamname(Named(QStringLiteral("T%1 ").arg(k), options.nameChars));
        team->set_curstage("S1");
        team->set_curarea("A1");
        team->set_spantime(seq * 100);
        for (int p = 0; p < options.players; ++p) {
            SyncPlayerData* player = team->add_players();
            player->set_id(QStringLiteral("p-%1-%2").arg(k).arg(p).toStdString());
            player->set_playernick(QStringLiteral("P%1-%2").arg(k + 1).arg(p + 1).toStdString());
            player->mutable_pos()->set_x(static_cast<float>((seq + p) % 8));
            player->mutable_pos()->set_z(static_cast<float>(k % 8));
        }
    }
    return FrameWriter::Build(kSnapshotMessageId, 0, SyncMessageCodec::Encode(content));
}

} // namespace

int main(int argc, char* argv[])
{
    // Before the application: --help answers without a display.
    const Options options = Parse(ToolHelp::Arguments(argc, argv));
    g_clock.start();
    QGuiApplication application(argc, argv);
    ConsoleWindow::PrepareApplication();

    // Declared before the bridge, so the bridge ends first.
    ConsoleWindow console;
    BridgeFigures figures;
    InProcessBridge bridge(
        "team-latency", options.rate,
        {[&](int seq) {
             figures.cpuBefore = ThreadCpuSeconds();
             return SnapshotFrame(options, seq);
         },
         [&](int) {
             qint64 none = -1;
             figures.firstSentNs.compare_exchange_strong(none, NowNs());
         },
         [&](int) { figures.cpuSeconds = figures.cpuSeconds + (ThreadCpuSeconds() - figures.cpuBefore); }},
        false);

    if (!console.Start("team-latency", true)) {
        return 1;
    }
    QQuickWindow* window = console.Window();
    auto* cards = window->findChild<QQuickItem*>(QStringLiteral("teamCards"));
    TeamListViewModel* list = console.MainView()->TeamList();
    if (!cards || !list) {
        std::fputs("team-latency: no team column in the window\n", stderr);
        return 1;
    }

    // Render side: the first swapped frame whose sync saw a card delegate.
    std::mutex frameMutex;
    bool cardSynced = false;
    qint64 firstCardNs = -1;
    int swapsBeforeCard = 0;
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [&] {
            // The UI thread waits while the scene synchronises: reading its items is safe.
            std::lock_guard lock(frameMutex);
            if (!cardSynced && cards->property("count").toInt() > 0) {
                auto* content = cards->property("contentItem").value<QQuickItem*>();
                cardSynced = content && !content->childItems().isEmpty();
            }
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            std::lock_guard lock(frameMutex);
            if (firstCardNs >= 0 || figures.firstSentNs < 0) {
                return;
            }
            if (cardSynced) {
                firstCardNs = NowNs();
            } else {
                ++swapsBeforeCard;
            }
        },
        Qt::DirectConnection);

    // A UI-thread timer: its worst lateness in the first second of teams.
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeIntervalMs);
    qint64 lastProbeNs = 0;
    double maxProbeGapMs = 0;
    // And its worst lateness once the sending has stopped (the teams leave then).
    qint64 sendingEndedNs = -1;
    double maxProbeGapAfterMs = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = NowNs();
        const qint64 first = figures.firstSentNs;
        if (first >= 0 && now - first < 1'000'000'000 && lastProbeNs > 0) {
            maxProbeGapMs = std::max(maxProbeGapMs, (now - lastProbeNs) / 1e6);
        }
        if (sendingEndedNs >= 0 && lastProbeNs > sendingEndedNs) {
            maxProbeGapAfterMs = std::max(maxProbeGapAfterMs, (now - lastProbeNs) / 1e6);
        }
        lastProbeNs = now;
    });
    probe.start();

    // When the first card reached the list (the snapshot decoded and handed over).
    qint64 firstRowNs = -1;
    QObject::connect(list->Teams(), &QAbstractItemModel::rowsInserted, list, [&] {
        if (firstRowNs < 0) {
            firstRowNs = NowNs();
        }
    });
    if (options.choose) {
        QObject::connect(list->Teams(), &QAbstractItemModel::rowsInserted, list, [list] {
            if (!list->SelectedTeam() && list->Teams()->Count() > 0) {
                list->SetSelectedTeam(list->Teams()->At(0));
            }
        });
    }

    double rssBefore = 0;
    double rssSending = 0;
    double cpuAtStart = 0;
    double bridgeCpuAtStart = 0;
    double consoleCpu = 0;
    QTimer::singleShot(kStartAtMs, [&] {
        rssBefore = ResidentMegabytes();
        cpuAtStart = ProcessCpuSeconds();
        bridgeCpuAtStart = figures.cpuSeconds;
        bridge.Begin();
    });
    QTimer::singleShot(kStartAtMs + options.seconds * 1000, [&] {
        bridge.End();
        sendingEndedNs = NowNs();
        rssSending = ResidentMegabytes();
        consoleCpu = (ProcessCpuSeconds() - cpuAtStart) - (figures.cpuSeconds - bridgeCpuAtStart);
    });
    QTimer::singleShot(kStartAtMs + (options.seconds + options.after) * 1000, &application,
                       &QGuiApplication::quit);
    QGuiApplication::exec();
    const double rssEnd = ResidentMegabytes();
    const int cardsLeft = list->Teams()->Count();
    bridge.Stop();

    std::lock_guard lock(frameMutex);
    std::printf("%d teams x %d players, names %d characters, %d snapshots/s for %d s, then %d s without; "
                "platform %s%s\n",
                options.teams, options.players, options.nameChars, options.rate, options.seconds,
                options.after, qPrintable(QGuiApplication::platformName()),
                options.choose ? ", first card chosen" : "");
    if (firstCardNs < 0) {
        std::printf("first card: not shown within the run\n");
    } else {
        std::printf(
            "first card: %.1f ms after the first snapshot reached the socket (in the list after %.1f ms), "
            "%d frames swapped before it; longest pause of a 10 ms UI-thread timer in the first second: "
            "%.1f ms\n",
            (firstCardNs - figures.firstSentNs) / 1e6, (firstRowNs - figures.firstSentNs) / 1e6,
            swapsBeforeCard, maxProbeGapMs);
    }
    std::printf("resident memory: %.1f MB before the first snapshot, %.1f MB at the end of the sending "
                "(+%.1f MB), %.1f MB at the end of the run (%d cards left)\n",
                rssBefore, rssSending, rssSending - rssBefore, rssEnd, cardsLeft);
    if (options.after > 0) {
        std::printf("after the sending: longest pause of a 10 ms UI-thread timer %.1f ms\n",
                    maxProbeGapAfterMs);
    }
    std::printf("console CPU while sending (process less the in-process bridge): %.1f%% of one core\n",
                100.0 * consoleCpu / options.seconds);
    return 0;
}
