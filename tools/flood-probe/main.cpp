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
#include "SimulatedHeadset.h"

#include "ProbeFigures.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const QByteArray kLineEnd("\r\n");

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
    floodOptions.Teams = std::max(1, IntOption(parser, QStringLiteral("teams")));
    floodOptions.Players = std::max(1, IntOption(parser, QStringLiteral("players")));
    const quint16 headsetPort = static_cast<quint16>(IntOption(parser, QStringLiteral("headset-port")));
    const int reportRate = std::max(1, IntOption(parser, QStringLiteral("report-rate")));
    const int warmupS = std::max(0, IntOption(parser, QStringLiteral("warmup")));
    const int durationS = std::max(1, IntOption(parser, QStringLiteral("duration")));
    const int connectWaitS = std::max(1, IntOption(parser, QStringLiteral("connect-wait")));

    BridgeFlood flood(floodOptions);
    QString error;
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

    // The headset: the simulator's own state report lines, sent and timed here.
    SimulatedHeadsetOptions headsetOptions;
    headsetOptions.serialNumber = QStringLiteral("QVPROBE0001");
    SimulatedHeadset reports(headsetOptions);
    QTcpSocket socket;
    QElapsedTimer clock;
    clock.start();
    QHash<QString, qint64> sentAt; // uuid -> ns
    std::vector<double> latenciesMs;
    bool measuring = false;
    qint64 sentInWindow = 0;
    QByteArray received;
    quint64 nextUuid = 1;

    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] {
        received += socket.readAll();
        qsizetype start = 0;
        for (qsizetype end = received.indexOf(kLineEnd); end >= 0; end = received.indexOf(kLineEnd, start)) {
            const qint64 now = clock.nsecsElapsed();
            const QJsonObject answer = QJsonDocument::fromJson(received.mid(start, end - start))
                                           .object()
                                           .value(QStringLiteral("response"))
                                           .toObject();
            const auto sent = sentAt.find(answer.value(QStringLiteral("uuid")).toString());
            if (sent != sentAt.end()) {
                latenciesMs.push_back(static_cast<double>(now - *sent) / 1e6);
                sentAt.erase(sent);
            }
            start = end + kLineEnd.size();
        }
        received.remove(0, start);
    });
    QTimer reportTimer;
    reportTimer.setTimerType(Qt::PreciseTimer);
    reportTimer.setInterval(1000 / reportRate);
    QObject::connect(&reportTimer, &QTimer::timeout, &socket, [&] {
        if (socket.state() != QAbstractSocket::ConnectedState) {
            return;
        }
        // The simulator numbers its reports "s1", "s2", … in hexadecimal.
        const QString uuid = QStringLiteral("s") + QString::number(nextUuid++, 16);
        const QByteArray line = reports.NextReport();
        if (measuring) {
            sentAt.insert(uuid, clock.nsecsElapsed());
            ++sentInWindow;
        }
        socket.write(line);
        socket.flush();
    });
    QTimer connectTimer;
    connectTimer.setInterval(200);
    QObject::connect(&connectTimer, &QTimer::timeout, &socket, [&] {
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            socket.connectToHost(QStringLiteral("127.0.0.1"), headsetPort);
        }
    });
    connectTimer.start();
    reportTimer.start();

    int result = 0;
    std::uint64_t bytesAtStart = 0;
    qint64 windowStartNs = 0;
    double framesPerSecond = 0;
    const auto finish = [&] {
        measuring = false;
        const double seconds = static_cast<double>(clock.nsecsElapsed() - windowStartNs) / 1e9;
        framesPerSecond = static_cast<double>(flood.BytesSent() - bytesAtStart) / flood.MeanFrameBytes() /
                          std::max(seconds, 1e-9);
        // Reports still unanswered a second after the window count as lost.
        QTimer::singleShot(1000, Qt::PreciseTimer, &app, [&] {
            const qint64 unanswered = static_cast<qint64>(sentAt.size());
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
            QCoreApplication::exit(result);
        });
    };

    // Waits for the console on both links, lets the flood run, then measures.
    QTimer phase;
    const qint64 deadlineNs = static_cast<qint64>(connectWaitS) * 1'000'000'000;
    phase.setInterval(50);
    bool started = false;
    QObject::connect(&phase, &QTimer::timeout, &app, [&] {
        if (started) {
            return;
        }
        if (flood.Connected() && socket.state() == QAbstractSocket::ConnectedState) {
            started = true;
            PrintLine(QStringLiteral("console connected on both links; %1 s of flood, then %2 s measured")
                          .arg(warmupS)
                          .arg(durationS));
            QTimer::singleShot(warmupS * 1000, Qt::PreciseTimer, &app, [&] {
                bytesAtStart = flood.BytesSent();
                windowStartNs = clock.nsecsElapsed();
                measuring = true;
                // Precise: a coarse timer would stretch the window by up to 5 %.
                QTimer::singleShot(durationS * 1000, Qt::PreciseTimer, &app, finish);
            });
        } else if (clock.nsecsElapsed() > deadlineNs) {
            std::fprintf(stderr, "flood-probe: the console did not connect (bridge %s, headset %s)\n",
                         flood.Connected() ? "yes" : "no",
                         socket.state() == QAbstractSocket::ConnectedState ? "yes" : "no");
            flood.Stop();
            QCoreApplication::exit(1);
        }
    });
    phase.start();
    return QCoreApplication::exec();
}
