// flood-probe: how fast the console answers a headset while a bridge floods
// it with snapshots.
//
//   flood-probe [--bridge-port 7799] [--teams 10] [--players 10]
//               [--headset-port 12345] [--report-rate 20]
//               [--warmup 3] [--duration 20] [--connect-wait 30]
//
// Serves as the console's bridge server on 127.0.0.1 and writes snapshot
// frames as fast as the console reads them; connects as one headset, sends
// a state report report-rate times a second and times each answer (the
// console answers every headset request with {"response":{"uuid":…,"code":0}}).
// Prints the figures and, last, one JSON line for scripts.
#include "BridgeFlood.h"

#include "ProbeFigures.h"
#include "ProbeHeadset.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <vector>

namespace {

using probe_headset::ProbeHeadset;

// An unparsable value reads as 0, which the clamps in main then raise.
int IntOption(const QCommandLineParser& parser, const QString& name)
{
    return parser.value(name).toInt();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("flood-probe"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Floods the console with bridge snapshots while one headset times the answers "
        "to its state reports.\nExit codes: 0 measured (the summary counts unanswered reports), 1 "
        "the console did not connect, 2 wrong command line or port taken."));
    // --help is answered by parser.process below, which prints the usage and exits before any
    // socket opens.
    parser.addHelpOption();
    const auto option = [&parser](const char* name, const char* help, const char* valueName,
                                  const char* defaultValue) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help),
                             QString::fromLatin1(valueName), QString::fromLatin1(defaultValue));
        parser.addOption(o);
    };
    option("bridge-port", "Port of the bridge server the console connects to.", "port", "7799");
    option("teams", "Teams per snapshot.", "k", "10");
    option("players", "Players per team.", "p", "10");
    option("headset-port", "The console's headset port.", "port", "12345");
    option("report-rate", "State reports per second.", "hz", "20");
    option("warmup", "Seconds of flood before measuring.", "s", "3");
    option("duration", "Seconds measured.", "s", "20");
    option("connect-wait", "Seconds to wait for the console to connect both ways.", "s", "30");
    parser.process(app);

    BridgeFlood::Options floodOptions;
    floodOptions.Port = static_cast<quint16>(IntOption(parser, QStringLiteral("bridge-port")));
    // Values below 1 are raised to 1, so a snapshot always has at least one team and one player.
    floodOptions.Teams = std::max(1, IntOption(parser, QStringLiteral("teams")));
    floodOptions.Players = std::max(1, IntOption(parser, QStringLiteral("players")));
    const quint16 headsetPort = static_cast<quint16>(IntOption(parser, QStringLiteral("headset-port")));
    const int reportRate = std::max(1, IntOption(parser, QStringLiteral("report-rate")));
    const int warmupS = std::max(0, IntOption(parser, QStringLiteral("warmup")));
    const int durationS = std::max(1, IntOption(parser, QStringLiteral("duration")));
    const int connectWaitS = std::max(1, IntOption(parser, QStringLiteral("connect-wait")));

    BridgeFlood flood(floodOptions);
    QString error;
    // A taken bridge port exits 2, the code the description shares with a wrong command line.
    if (!flood.Start(error)) {
        std::fprintf(stderr, "flood-probe: cannot listen on port %d: %s\n", floodOptions.Port,
                     qPrintable(error));
        return 2;
    }
    PrintLine(QStringLiteral("bridge on 127.0.0.1:%1, snapshots of %2 teams x %3 players, body %4 bytes")
                  .arg(floodOptions.Port)
                  .arg(floodOptions.Teams)
                  .arg(floodOptions.Players)
                  .arg(flood.BodyBytes()));

    // The headset: the tools' one probe headset, on a plain socket watched by
    // this event loop, timing the answer to each of its state reports.
    sockaddr_in console{};
    console.sin_family = AF_INET;
    console.sin_port = htons(headsetPort);
    console.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::unique_ptr<ProbeHeadset> probe;
    std::unique_ptr<QSocketNotifier> probeReadable;
    QElapsedTimer clock;
    clock.start();

    QTimer reportTimer;
    reportTimer.setTimerType(Qt::PreciseTimer);
    // Whole milliseconds: 20 Hz gives 50 ms, 3 Hz gives 333 ms (about 3.003 reports a second), and
    // rates above 1000 give 0 ms, a timer that fires on every event loop pass.
    reportTimer.setInterval(1000 / reportRate);
    QObject::connect(&reportTimer, &QTimer::timeout, &app, [&] {
        if (probe && !probe->Closed()) {
            probe->Report(probe_headset::Clock::now());
        }
    });
    QTimer connectTimer;
    connectTimer.setInterval(200);
    // Connect blocks the event loop for up to 5 s of connect and kStepTimeout of waiting for the
    // first answer, so the phase timer and the report timer stall meanwhile.
    QObject::connect(&connectTimer, &QTimer::timeout, &app, [&] {
        if (probe) {
            return;
        }
        // Waits for the console's first answer: a headset the console knows.
        auto candidate = std::make_unique<ProbeHeadset>();
        // On failure candidate is destroyed here and closes its socket; a fresh headset tries at
        // the next tick.
        if (!candidate->Connect(console)) {
            return; // again at the next tick
        }
        probe = std::move(candidate);
        // Reads happen only when the socket is readable; the notifier must outlive probe's use,
        // and both live to the end of main.
        probeReadable = std::make_unique<QSocketNotifier>(probe->Fd(), QSocketNotifier::Read);
        QObject::connect(probeReadable.get(), &QSocketNotifier::activated, &app,
                         [&] { probe->Read(probe_headset::Clock::now()); });
        // Reports start only once the console has answered the first one; connectTimer keeps
        // firing but returns at once.
        reportTimer.start();
    });
    connectTimer.start();

    int result = 0;
    std::uint64_t bytesAtStart = 0;
    qint64 windowStartNs = 0;
    double framesPerSecond = 0;
    const auto finish = [&] {
        reportTimer.stop(); // the window is over: no more reports
        // Seconds since the window opened, from the same clock as windowStartNs.
        const double seconds = static_cast<double>(clock.nsecsElapsed() - windowStartNs) / 1e9;
        // Bytes the console took during the window, turned into frames by the block's mean frame
        // size: 80000000 bytes at 4000 bytes a frame over 20 s gives 1000 frames/s.
        framesPerSecond = static_cast<double>(flood.BytesSent() - bytesAtStart) / flood.MeanFrameBytes() /
                          std::max(seconds, 1e-9);
        // Reports still unanswered a second after the window count as lost.
        QTimer::singleShot(1000, Qt::PreciseTimer, &app, [&] {
            // Taken a second after the window closes, so answers that arrive in that second still
            // count.
            const std::vector<double> latenciesMs = probe->LatenciesMs();
            const auto unanswered = static_cast<qint64>(probe->Unanswered());
            // Counts only reports since ResetFigures, since the report timer stopped when the
            // window ended.
            const auto sentInWindow = static_cast<qint64>(probe->Sent());
            // Nearest-rank: four samples give rank 2, the second smallest; NAN when nothing was
            // answered.
            const double p50 = Percentile(latenciesMs, 50, NAN);
            const double p99 = Percentile(latenciesMs, 99, NAN);
            const double worst =
                latenciesMs.empty() ? NAN : *std::max_element(latenciesMs.begin(), latenciesMs.end());
            PrintLine(
                QStringLiteral("bridge frames taken by the console: %1 /s").arg(framesPerSecond, 0, 'f', 0));
            PrintLine(QStringLiteral("state reports: %1 sent, %2 answered, %3 unanswered")
                          .arg(sentInWindow)
                          .arg(latenciesMs.size())
                          .arg(unanswered));
            PrintLine(QStringLiteral("answer time: median %1 ms, p99 %2 ms, max %3 ms")
                          .arg(p50, 0, 'f', 2)
                          .arg(p99, 0, 'f', 2)
                          .arg(worst, 0, 'f', 2));
            QJsonObject summary{{QStringLiteral("frames_per_s"), std::round(framesPerSecond)},
                                {QStringLiteral("body_bytes"), static_cast<double>(flood.BodyBytes())},
                                {QStringLiteral("reports_sent"), static_cast<double>(sentInWindow)},
                                {QStringLiteral("unanswered"), static_cast<double>(unanswered)},
                                {QStringLiteral("p50_ms"), p50},
                                {QStringLiteral("p99_ms"), unanswered > 0 ? -1.0 : p99},
                                {QStringLiteral("max_ms"), worst}};
            PrintLine(QString::fromUtf8(QJsonDocument(summary).toJson(QJsonDocument::Compact)));
            flood.Stop();
            // result is never changed from 0: a run that measured exits 0 even with reports
            // unanswered.
            QCoreApplication::exit(result);
        });
    };

    // Waits for the console on both links, lets the flood run, then measures.
    QTimer phase;
    // Measured from clock.start, which ran before connectTimer started, so time spent inside
    // blocking Connect calls counts toward it.
    const qint64 deadlineNs = static_cast<qint64>(connectWaitS) * 1'000'000'000;
    phase.setInterval(50);
    bool started = false;
    // Checked every 50 ms; started keeps the warmup and window from being scheduled twice.
    QObject::connect(&phase, &QTimer::timeout, &app, [&] {
        if (started) {
            return;
        }
        if (flood.Connected() && probe) {
            started = true;
            PrintLine(QStringLiteral("console connected on both links; %1 s of flood, then %2 s measured")
                          .arg(warmupS)
                          .arg(durationS));
            // The flood runs warmupS seconds unmeasured; then byte count, start time and the
            // headset's figures are taken together so all three share one window start.
            QTimer::singleShot(warmupS * 1000, Qt::PreciseTimer, &app, [&] {
                bytesAtStart = flood.BytesSent();
                windowStartNs = clock.nsecsElapsed();
                probe->ResetFigures();
                // Precise: a coarse timer would stretch the window by up to 5 %.
                QTimer::singleShot(durationS * 1000, Qt::PreciseTimer, &app, finish);
            });
        } else if (clock.nsecsElapsed() > deadlineNs) {
            // The message tells which link never came up.
            std::fprintf(stderr, "flood-probe: the console did not connect (bridge %s, headset %s)\n",
                         flood.Connected() ? "yes" : "no", probe ? "yes" : "no");
            flood.Stop();
            QCoreApplication::exit(1);
        }
    });
    phase.start();
    // Returns the code given to QCoreApplication::exit: 0 after a measured run, 1 when the console
    // did not connect.
    return QCoreApplication::exec();
}
