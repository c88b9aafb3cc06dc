// Measures the live map in the console's own window and object graph.
//
//   map-latency [--seconds S] [--rate HZ] [--teams K] [--players P]
//               [--load-map FILE [--resizes N] [--json]]
//
// An in-process bridge on its own thread listens where the settings point the
// console (127.0.0.1:7799 by default) and sends K x P player snapshots at HZ.
// The first player's X carries the snapshot's number. The time a snapshot's
// frame is written to the loopback socket counts as its arrival.
//
// "On screen" is frame-swap timing: the number of the newest snapshot in the
// players' rows is taken while the scene graph synchronises (the UI thread is
// blocked then), and the frame that follows is stamped when it is swapped.
// Reported per shown snapshot: arrival -> swap. Reported per sent snapshot:
// arrival -> first swap showing it or a newer one (the bridge session's 100 ms
// throttle skips most snapshots at high rates).
//
// --load-map FILE loads that map 3 s into the run, as the configuration panel
// would, and reports the longest pause between swapped frames and of a 10 ms
// UI-thread timer while it loads, and the UI thread's time lost to it: the
// lateness of that timer added up from the load's start until a second after
// the first frame that shows the map.
//
// --resizes N then resizes the window N times between two sizes, turns the
// mouse wheel N times over the map and drags it N steps, each once the frame
// before has been swapped, and reports per action the time from the action
// to the swapped frame that shows it, the longest pause of the UI-thread
// timer meanwhile and, for resizes and wheel steps, the time until the venue
// picture made for it (painted off the UI thread) is there; and the
// console's resident memory before the load and after the actions. --json
// adds one line of JSON with these figures.
//
// It binds the headset port and broadcasts like the console: run it inside
// the private network namespace (netns-run), offscreen or under Xvfb.
#include "messages.pb.h"
#include "protocol/FrameWriter.h"
#include "protocol/SyncMessageCodec.h"
#include "viewmodels/MainViewModel.h"
#include "viewmodels/PlayerMapViewModel.h"

#include "ConsoleWindow.h"
#include "InProcessBridge.h"
#include "ProcessFigures.h"
#include "ToolHelp.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int32_t kSnapshotMessageId = 501;
constexpr int kLoadAtMs = 3000;
constexpr int kProbeIntervalMs = 10;
// Timer lateness below this is the system's jitter, not the console's work.
constexpr double kProbeSlackMs = 2;
constexpr qint64 kSettleNs = 1'000'000'000;
// Between one measured action and the next, and how long one may wait for
// its frame.
constexpr int kActionGapMs = 150;
constexpr int kActionTimeoutMs = 5000;
constexpr QSize kResizeStep(200, 120);
constexpr double kDragStep = 40;
// The first player's X is the snapshot number / 1000 (exact in a float up to
// well beyond a run's snapshots).
constexpr double kSequenceScale = 1000.0;

QElapsedTimer g_clock;

qint64 NowNs()
{
    return g_clock.nsecsElapsed();
}

struct Options
{
    int seconds = 30;
    int rate = 60;
    int teams = 10;
    int players = 10;
    QString loadMap;
    int resizes = 0;
    bool json = false;
};

constexpr char kExitCodes[] = "  0  measured\n"
                              "  1  the window or the map could not be set up\n"
                              "  2  wrong command line\n";

// Reads the command line; --help and a wrong command line end the program here.
Options Parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Feeds the console's own window a bridge in the same process and prints how long\n"
                       "a snapshot takes from arrival to moved markers on screen."));
    const QCommandLineOption seconds(
        QStringLiteral("seconds"), QStringLiteral("How long to measure (default 30)."), QStringLiteral("S"));
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("Snapshots per second (default 60)."), QStringLiteral("HZ"));
    const QCommandLineOption teams(QStringLiteral("teams"),
                                   QStringLiteral("Teams per snapshot (default 10)."), QStringLiteral("K"));
    const QCommandLineOption players(QStringLiteral("players"),
                                     QStringLiteral("Players per team (default 10)."), QStringLiteral("P"));
    const QCommandLineOption loadMap(QStringLiteral("load-map"),
                                     QStringLiteral("Load this venue map 3 s into the run."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption resizes(
        QStringLiteral("resizes"),
        QStringLiteral("Then N resizes, wheel steps and drag steps (needs --load-map)."),
        QStringLiteral("N"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Add one line of JSON with the figures."));
    parser.addOptions({seconds, rate, teams, players, loadMap, resizes, json});
    const QString tool = QStringLiteral("map-latency");
    ToolHelp::ProcessBuildTool(parser, tool, QString::fromLatin1(kExitCodes), arguments);
    Options o;
    const auto number = [&parser](const QCommandLineOption& option, int fallback) {
        return parser.isSet(option) ? parser.value(option).toInt() : fallback;
    };
    o.seconds = number(seconds, o.seconds);
    o.rate = number(rate, o.rate);
    o.teams = number(teams, o.teams);
    o.players = number(players, o.players);
    o.loadMap = parser.value(loadMap);
    o.resizes = number(resizes, o.resizes);
    o.json = parser.isSet(json);
    if (!parser.positionalArguments().isEmpty()) {
        ToolHelp::Refuse(tool,
                         QStringLiteral("unexpected argument ") + parser.positionalArguments().constFirst());
    }
    if (o.seconds <= 0 || o.rate <= 0 || o.teams <= 0 || o.players <= 0 || o.resizes < 0) {
        ToolHelp::Refuse(tool,
                         QStringLiteral("--seconds, --rate, --teams and --players take positive numbers"));
    }
    if (o.resizes > 0 && o.loadMap.isEmpty()) {
        ToolHelp::Refuse(tool, QStringLiteral("--resizes needs --load-map"));
    }
    return o;
}

double Median(std::vector<double> values)
{
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Max(const std::vector<double>& values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

// Arrival times by snapshot number, written by the bridge thread.
class SendLog
{
public:
    void Record(int seq, qint64 ns)
    {
        std::lock_guard lock(m_mutex);
        if (static_cast<int>(m_sent.size()) <= seq) {
            m_sent.resize(seq + 1, -1);
        }
        m_sent[seq] = ns;
    }
    qint64 At(int seq) const
    {
        std::lock_guard lock(m_mutex);
        return seq >= 0 && seq < static_cast<int>(m_sent.size()) ? m_sent[seq] : -1;
    }
    int Count() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_sent.size());
    }

private:
    mutable std::mutex m_mutex;
    std::vector<qint64> m_sent;
};

// Snapshot number seq, on the bridge thread: the first player's X carries seq.
QByteArray SnapshotFrame(const Options& options, int seq)
{
    SyncContentData content;
    content.set_id("latency");
    content.set_contentname("DemoQuest");
    const double t = seq / static_cast<double>(options.rate);
    for (int k = 0; k < options.teams; ++k) {
        SyncTeamData* team = content.add_teams();
        team->set_id(QStringLiteral("team-%1").arg(k).toStdString());
        team->set_teamname(QStringLiteral("T%1").arg(k).toStdString());
        team->set_curstage("S1");
        team->set_curarea("A1");
        for (int p = 0; p < options.players; ++p) {
            SyncPlayerData* player = team->add_players();
            player->set_id(QStringLiteral("p-%1-%2").arg(k).arg(p).toStdString());
            player->set_playernick(QStringLiteral("P%1-%2").arg(k + 1).arg(p + 1).toStdString());
            const double phase = t * 0.5 + k + p * 0.3;
            float x = static_cast<float>(4 * std::cos(phase));
            if (k == 0 && p == 0) {
                x = static_cast<float>(seq / kSequenceScale);
            }
            player->mutable_pos()->set_x(x);
            player->mutable_pos()->set_z(static_cast<float>(4 * std::sin(phase)));
        }
    }
    return FrameWriter::Build(kSnapshotMessageId, 0, SyncMessageCodec::Encode(content));
}

struct Percentiles
{
    static void Print(const char* what, std::vector<double> ms)
    {
        if (ms.empty()) {
            std::printf("%s: no samples\n", what);
            return;
        }
        std::sort(ms.begin(), ms.end());
        const auto at = [&](double q) { return ms[static_cast<size_t>(q * (ms.size() - 1))]; };
        std::printf("%s: n=%zu  min %.1f  median %.1f  p95 %.1f  p99 %.1f  max %.1f ms\n", what, ms.size(),
                    ms.front(), at(0.5), at(0.95), at(0.99), ms.back());
    }
};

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
    SendLog sent;
    InProcessBridge bridge("map-latency", options.rate,
                           {[&options](int seq) { return SnapshotFrame(options, seq); },
                            [&sent](int seq) { sent.Record(seq, NowNs()); }});

    if (!console.Start("map-latency", true)) {
        return 1;
    }
    QQuickWindow* window = console.Window();
    auto* map = qobject_cast<PlayerMapViewModel*>(console.MainView()->PlayerMap());
    if (!map) {
        return 1;
    }
    console.MainView()->SetSelectedRightTabIndex(1);

    // UI thread: the newest snapshot number among the players.
    std::atomic<int> modelSeq{-1};
    const auto readModel = [&] {
        if (map->Players()->PlayerCount() > 0) {
            modelSeq =
                static_cast<int>(std::lround(map->Players()->Players().constFirst().X * kSequenceScale));
        }
    };
    QObject::connect(map->Players(), &MapPlayersViewModel::PlayersChanged, map, readModel);

    // Render side (any thread): what the next swapped frame shows.
    std::mutex frameMutex;
    int syncedSeq = -1;
    int shownSeq = -1;
    std::vector<double> shownLatency;
    std::vector<double> staleness;
    qint64 lastSwapNs = 0;
    qint64 loadStartNs = -1;
    qint64 loadEndNs = -1;
    double maxSwapGapDuringLoadMs = 0;
    int swapsDuringLoad = 0;
    int swapsMeasured = 0;
    bool measuring = false;
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [&] {
            std::lock_guard lock(frameMutex);
            syncedSeq = modelSeq;
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            const qint64 now = NowNs();
            std::lock_guard lock(frameMutex);
            const bool loading = loadStartNs >= 0 && loadEndNs < 0;
            if (loading && lastSwapNs > 0) {
                maxSwapGapDuringLoadMs = std::max(maxSwapGapDuringLoadMs, (now - lastSwapNs) / 1e6);
                ++swapsDuringLoad;
            }
            lastSwapNs = now;
            if (measuring) {
                ++swapsMeasured;
            }
            if (syncedSeq <= shownSeq) {
                return;
            }
            if (measuring) {
                shownLatency.push_back((now - sent.At(syncedSeq)) / 1e6);
                for (int s = shownSeq + 1; s <= syncedSeq; ++s) {
                    if (const qint64 at = sent.At(s); at >= 0) {
                        staleness.push_back((now - at) / 1e6);
                    }
                }
            }
            shownSeq = syncedSeq;
        },
        Qt::DirectConnection);

    // A UI-thread timer: its worst lateness shows whether the UI thread stalls.
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeIntervalMs);
    qint64 lastProbeNs = 0;
    double maxProbeGapDuringLoadMs = 0;
    // The UI thread's time lost to the load: the timer's lateness beyond
    // kProbeSlackMs, added up from the load's start until a second after
    // the first frame that shows the map.
    double uiLostDuringLoadMs = 0;
    qint64 firstMapFrameNs = -1;
    double actionPauseMs = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = NowNs();
        std::lock_guard lock(frameMutex);
        const double gapMs = lastProbeNs > 0 ? (now - lastProbeNs) / 1e6 : 0;
        if (loadStartNs >= 0 && loadEndNs < 0) {
            maxProbeGapDuringLoadMs = std::max(maxProbeGapDuringLoadMs, gapMs);
        }
        const bool settling = firstMapFrameNs < 0 || now < firstMapFrameNs + kSettleNs;
        if (loadStartNs >= 0 && settling && gapMs > kProbeIntervalMs + kProbeSlackMs) {
            uiLostDuringLoadMs += gapMs - kProbeIntervalMs;
        }
        actionPauseMs = std::max(actionPauseMs, gapMs);
        lastProbeNs = now;
    });
    probe.start();

    // Resizes, wheel steps and drag steps, one at a time: each waits for the
    // frame that shows it.
    struct ActionFigures
    {
        std::vector<double> toFrameMs;
        std::vector<double> pauseMs;
        // Until the venue's picture made for the action is there.
        std::vector<double> toPictureMs;
    };
    enum Kind
    {
        Resize,
        Wheel,
        Drag,
        KindCount
    };
    static constexpr const char* kKindNames[KindCount] = {"resize", "wheel", "drag"};
    ActionFigures figures[KindCount];
    std::vector<std::pair<Kind, std::function<void()>>> actions;
    std::size_t nextAction = 0;
    qint64 actionStartNs = -1;
    bool awaitingFrame = false;
    bool awaitingResize = false;
    double rssBeforeMb = -1;
    double rssAfterMb = -1;
    QQuickItem* mapBorder = nullptr;
    std::function<void()> runNextAction;
    std::function<void()> waitForPicture;
    qint64 finishedStartNs = -1;
    int picturesAtStart = 0;
    const auto venuePicture = [&] { return window->findChild<QQuickItem*>(QStringLiteral("venuePicture")); };
    // The venue is painted off the UI thread: the frame after an action may
    // show the last picture stretched; the picture made for the action follows.
    waitForPicture = [&] {
        QQuickItem* picture = venuePicture();
        const Kind kind = actions[nextAction - 1].first;
        const bool arrived = picture != nullptr && picture->property("pictures").toInt() > picturesAtStart &&
                             !picture->property("painting").toBool();
        const bool waiting = kind != Drag && picture != nullptr && !arrived &&
                             NowNs() - finishedStartNs < qint64{kActionTimeoutMs} * 1000000;
        if (waiting) {
            QTimer::singleShot(2, waitForPicture);
            return;
        }
        if (kind != Drag && arrived) {
            figures[kind].toPictureMs.push_back((NowNs() - finishedStartNs) / 1e6);
        }
        QTimer::singleShot(kActionGapMs, runNextAction);
    };
    const auto finishAction = [&](double toFrameMs) {
        // Under frameMutex.
        // The pause is taken when the next action starts: a stalled timer
        // reports its gap only after the stall, often after the frame.
        figures[actions[nextAction].first].toFrameMs.push_back(toFrameMs);
        finishedStartNs = actionStartNs;
        awaitingFrame = false;
        actionStartNs = -1;
        ++nextAction;
        QMetaObject::invokeMethod(
            &application, [&] { waitForPicture(); }, Qt::QueuedConnection);
    };
    const auto pointInMap = [&](double dx, double dy) {
        // The map tab is made when first shown.
        if (mapBorder == nullptr) {
            mapBorder = window->findChild<QQuickItem*>(QStringLiteral("MapBorder"));
        }
        if (mapBorder == nullptr) {
            return QPointF(window->width() / 2.0 + dx, window->height() / 2.0 + dy);
        }
        const QPointF centre(mapBorder->width() / 2 + dx, mapBorder->height() / 2 + dy);
        return mapBorder->mapToScene(centre);
    };
    const auto sendMouse = [&](QEvent::Type type, QPointF scene) {
        QMouseEvent event(type, scene, scene, scene,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    };
    runNextAction = [&] {
        if (nextAction > 0) {
            std::lock_guard lock(frameMutex);
            figures[actions[nextAction - 1].first].pauseMs.push_back(actionPauseMs);
        }
        if (nextAction >= actions.size()) {
            rssAfterMb = ResidentMegabytes();
            QGuiApplication::quit();
            return;
        }
        const std::size_t index = nextAction;
        if (QQuickItem* picture = venuePicture()) {
            picturesAtStart = picture->property("pictures").toInt();
        }
        {
            std::lock_guard lock(frameMutex);
            actionPauseMs = 0;
            awaitingFrame = true;
            awaitingResize = actions[index].first == Resize;
            actionStartNs = awaitingResize ? -1 : NowNs();
        }
        actions[index].second();
        // A frame that never comes counts as the watchdog's wait.
        QTimer::singleShot(kActionTimeoutMs, &application, [&, index] {
            std::lock_guard lock(frameMutex);
            if (nextAction == index && awaitingFrame) {
                finishAction(kActionTimeoutMs);
            }
        });
    };
    QObject::connect(window, &QWindow::widthChanged, window, [&] {
        std::lock_guard lock(frameMutex);
        if (awaitingResize) {
            awaitingResize = false;
            actionStartNs = NowNs();
        }
    });
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            const qint64 now = NowNs();
            std::lock_guard lock(frameMutex);
            if (loadEndNs >= 0 && firstMapFrameNs < 0) {
                firstMapFrameNs = now;
                if (options.resizes > 0) {
                    QMetaObject::invokeMethod(
                        &application, [&] { QTimer::singleShot(kSettleNs / 1000000, runNextAction); },
                        Qt::QueuedConnection);
                }
            }
            if (awaitingFrame && actionStartNs >= 0 && now > actionStartNs) {
                finishAction((now - actionStartNs) / 1e6);
            }
        },
        Qt::DirectConnection);

    // Measure once the console is connected and drawing (it waits 2 s first).
    QTimer::singleShot(4000, [&] {
        std::lock_guard lock(frameMutex);
        measuring = true;
    });
    if (!options.loadMap.isEmpty()) {
        const QSize first = window->size();
        const QSize second(first.width() - kResizeStep.width(), first.height() - kResizeStep.height());
        for (int i = 0; i < options.resizes; ++i) {
            actions.emplace_back(Resize, [&, size = i % 2 == 0 ? second : first] { window->resize(size); });
        }
        for (int i = 0; i < options.resizes; ++i) {
            actions.emplace_back(Wheel, [&, delta = i % 2 == 0 ? 120 : -120] {
                const QPointF scene = pointInMap(0, 0);
                QWheelEvent event(scene, scene, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(window, &event);
            });
        }
        for (int i = 0; i < options.resizes; ++i) {
            actions.emplace_back(Drag, [&, i] {
                if (i == 0) {
                    sendMouse(QEvent::MouseButtonPress, pointInMap(0, 0));
                }
                sendMouse(QEvent::MouseMove, pointInMap(i % 2 == 0 ? kDragStep : 0, 0));
                if (i + 1 == options.resizes) {
                    sendMouse(QEvent::MouseButtonRelease, pointInMap(i % 2 == 0 ? kDragStep : 0, 0));
                }
            });
        }
        QObject::connect(map->Venue(), &MapVenueViewModel::MapLoadFinished, [&] {
            std::lock_guard lock(frameMutex);
            if (loadStartNs >= 0 && loadEndNs < 0) {
                loadEndNs = NowNs();
            }
        });
        QTimer::singleShot(4000 + kLoadAtMs, [&] {
            rssBeforeMb = ResidentMegabytes();
            {
                std::lock_guard lock(frameMutex);
                loadStartNs = NowNs();
            }
            map->LoadMap(options.loadMap);
        });
    }
    QTimer::singleShot(4000 + options.seconds * 1000, &application, &QGuiApplication::quit);
    QGuiApplication::exec();
    if (rssAfterMb < 0) {
        rssAfterMb = ResidentMegabytes();
    }

    bridge.Stop();

    std::lock_guard lock(frameMutex);
    std::printf("%d snapshots/s of %d x %d players over %d s, platform %s; %d snapshots sent\n", options.rate,
                options.teams, options.players, options.seconds, qPrintable(QGuiApplication::platformName()),
                sent.Count());
    Percentiles::Print("arrival -> swapped frame with the moved markers, per shown snapshot", shownLatency);
    Percentiles::Print("arrival -> first swapped frame at least this new, per sent snapshot", staleness);
    std::printf("frames swapped while measuring: %d (%.1f per second)\n", swapsMeasured,
                swapsMeasured / static_cast<double>(options.seconds));
    if (options.loadMap.isEmpty()) {
        return 0;
    }
    if (loadEndNs < 0) {
        std::printf("map load of %s did not finish within the run\n", qPrintable(options.loadMap));
        return 1;
    }
    std::printf("map load: %.0f ms (%s); meanwhile %d frames swapped, longest pause between frames "
                "%.1f ms, longest pause of a 10 ms UI-thread timer %.1f ms\n",
                (loadEndNs - loadStartNs) / 1e6, qPrintable(map->Venue()->MapStatus()), swapsDuringLoad,
                maxSwapGapDuringLoadMs, maxProbeGapDuringLoadMs);
    std::printf("UI thread lost to the load, until 1 s after the first frame with the map: %.0f ms\n",
                uiLostDuringLoadMs);
    for (int kind = 0; kind < KindCount; ++kind) {
        if (!figures[kind].toFrameMs.empty()) {
            std::printf("%s: to the swapped frame median %.1f max %.1f ms; longest UI-thread pause %.1f ms; "
                        "to the venue picture made for it median %.1f max %.1f ms\n",
                        kKindNames[kind], Median(figures[kind].toFrameMs), Max(figures[kind].toFrameMs),
                        Max(figures[kind].pauseMs), Median(figures[kind].toPictureMs),
                        Max(figures[kind].toPictureMs));
        }
    }
    std::printf("resident memory: %.0f MB before the load, %.0f MB at the end\n", rssBeforeMb, rssAfterMb);
    if (options.json) {
        std::printf("{\"map\":\"%s\",\"load_ms\":%.1f,\"ui_lost_ms\":%.1f,\"load_longest_pause_ms\":%.1f",
                    qPrintable(QFileInfo(options.loadMap).fileName()), (loadEndNs - loadStartNs) / 1e6,
                    uiLostDuringLoadMs, maxProbeGapDuringLoadMs);
        for (int kind = 0; kind < KindCount; ++kind) {
            std::printf(",\"%s_frame_ms\":%.1f,\"%s_frame_max_ms\":%.1f,\"%s_pause_max_ms\":%.1f,"
                        "\"%s_picture_ms\":%.1f",
                        kKindNames[kind], Median(figures[kind].toFrameMs), kKindNames[kind],
                        Max(figures[kind].toFrameMs), kKindNames[kind], Max(figures[kind].pauseMs),
                        kKindNames[kind], Median(figures[kind].toPictureMs));
        }
        std::printf(",\"rss_before_mb\":%.1f,\"rss_after_mb\":%.1f}\n", rssBeforeMb, rssAfterMb);
    }
    return 0;
}
