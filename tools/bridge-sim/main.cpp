// bridge-sim (installed as quvan-bridge-sim): stands in for a content's
// bridge server (snapshots out, control commands and heartbeats in), and with
// --content-port for the content's server that launched players join;
// records a real bridge's snapshots and replays them, and sends on purpose
// the faults bridge-check reports.
#include "ContentServer.h"
#include "SimServer.h"
#include "SimulatedVenue.h"
#include "SnapshotRecorder.h"
#include "SnapshotRecording.h"
#include "StageList.h"
#include "ToolHelp.h"
#include "VenuePaths.h"
#include "services/ILogService.h"
#include "services/MapLoaderService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

// Same number as InProcessBridge::kPort, the port the console's settings point to by default.
constexpr quint16 kDefaultPort = 7799;
// A relative path, resolved against the working directory. It is used only when --content-config
// is absent and the file exists.
const char* const kDefaultContentConfig = "assets/program/ContentConfig/DemoQuest.json";

// Passed to ToolHelp::Process together with the parser.
const char* const kExitCodes = "  0  stopped after --duration, or ended by a signal\n"
                               "  1  cannot listen, or a recording stopped\n"
                               "  2  the command line or a file it names is wrong\n";

// Prints one prefixed line on standard error and returns the bad-arguments exit code, so callers
// can write return Fail(...).
int Fail(const QString& message)
{
    std::fprintf(stderr, "bridge-sim: %s\n", message.toUtf8().constData());
    return ToolHelp::kBadArguments;
}

// Keeps the last line the map loader logged: the reason a venue did not load.
class LastLineLog final : public ILogService
{
public:
    // All three levels overwrite lastLine, so whichever message came last, of any level, is the
    // one kept.
    void Log(const QString& message) override { lastLine = message; }
    void LogWarning(const QString& message) override { lastLine = message; }
    void LogError(const QString& message) override { lastLine = message; }
    QString LogFilePath() const override { return {}; }
    // There is no log file, so the export is empty.
    QCoro::Task<LogExport> ExportLog() override { co_return LogExport{}; }

    QString lastLine;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bridge-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A bridge server for trying the console: sends SyncContentData snapshots (message "
                       "501), prints the control\ncommands (503) and heartbeats (0) it receives."));
    // Option defaults are given as text and parsed further down, where each value is checked or
    // clamped.
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("Port to listen on (default 7799)."), QStringLiteral("port"),
                                  QString::number(kDefaultPort));
    const QCommandLineOption bind(QStringLiteral("bind"),
                                  QStringLiteral("Address to bind (default 127.0.0.1)."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("Snapshots per second (default 10)."), QStringLiteral("hz"),
                                  QStringLiteral("10"));
    const QCommandLineOption teams(QStringLiteral("teams"), QStringLiteral("Number of teams (default 3)."),
                                   QStringLiteral("k"), QStringLiteral("3"));
    const QCommandLineOption players(QStringLiteral("players"),
                                     QStringLiteral("Players per team (default 4)."), QStringLiteral("p"),
                                     QStringLiteral("4"));
    const QCommandLineOption areaSeconds(QStringLiteral("area-seconds"),
                                         QStringLiteral("Seconds a team stays in one area (default 5)."),
                                         QStringLiteral("s"), QStringLiteral("5"));
    // Parsed below by splitting on 'x'. Anything other than exactly two parts leaves the venue's
    // own size defaults in place.
    const QCommandLineOption size(
        QStringLiteral("play-area"),
        QStringLiteral("Play area WIDTHxLENGTH in metres, centred on 0,0 (default 10x10)."),
        QStringLiteral("WxL"), QStringLiteral("10x10"));
    const QCommandLineOption contentConfig(
        QStringLiteral("content-config"),
        QStringLiteral(
            "Stage export file whose stages and areas the teams walk through (default %1 when present).")
            .arg(QString::fromLatin1(kDefaultContentConfig)),
        QStringLiteral("file"));
    const QCommandLineOption contentName(
        QStringLiteral("content-name"),
        QStringLiteral("Content name when no stage export names one (DemoQuest)."), QStringLiteral("name"),
        QStringLiteral("DemoQuest"));
    const QCommandLineOption duration(QStringLiteral("duration"),
                                      QStringLiteral("Stop after this many seconds."),
                                      QStringLiteral("seconds"));
    const QCommandLineOption outageAt(
        QStringLiteral("outage-at"),
        QStringLiteral("Close the listener and every connection after this many seconds."),
        QStringLiteral("seconds"));
    const QCommandLineOption outageFor(QStringLiteral("outage-for"),
                                       QStringLiteral("How long an outage lasts (default 3)."),
                                       QStringLiteral("seconds"), QStringLiteral("3"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Do not print each heartbeat."));
    const QCommandLineOption silent(
        QStringLiteral("silent"),
        QStringLiteral("Accept consoles but send them nothing, as a bridge that hangs "
                       "does (bridge-check then fails)."));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Connect to a real bridge at HOST:PORT and record its snapshots "
                       "into FILE (the positional argument)."),
        QStringLiteral("host:port"));
    const QCommandLineOption replay(
        QStringLiteral("replay"),
        QStringLiteral("Serve the snapshots of a recording, with their timing, in a loop."),
        QStringLiteral("file"));
    const QCommandLineOption launchedTeam(
        QStringLiteral("launched-team"),
        QStringLiteral("Add a team of one player with the ids a console launched it with, as the console "
                       "logs them (\"Launch parameter recorded: content:C/..., team:T/..., player:P/...\"); "
                       "repeatable."),
        QStringLiteral("content,team,player[,nick]"));
    const QCommandLineOption venueMap(
        QStringLiteral("venue"),
        QStringLiteral(
            "Venue map (.map or .obj, as the console reads it): the teams walk inside its boundary, "
            "clear of its obstacles (default: circles in --play-area)."),
        QStringLiteral("file"));
    const QCommandLineOption contentPort(
        QStringLiteral("content-port"),
        QStringLiteral(
            "Also stand in for the content's server on this port: players the console launches join "
            "it (headset-sim --content-server) and appear with their launch ids (default: none)."),
        QStringLiteral("port"));
    const QCommandLineOption violate(
        QStringLiteral("violate"),
        QStringLiteral("Send a fault that bridge-check reports: %1, or all; repeatable or comma-separated.")
            .arg(Violations::Names().join(QStringLiteral(", "))),
        QStringLiteral("kind"));
    // Only options listed here are recognised by the parser.
    parser.addOptions({port,     bind,          rate,        teams,    players,      areaSeconds, size,
                       venueMap, contentConfig, contentName, duration, outageAt,     outageFor,   quiet,
                       silent,   contentPort,   record,      replay,   launchedTeam, violate});
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("Recording file written by --record."),
                                 QStringLiteral("[FILE]"));
    ToolHelp::Process(parser, QStringLiteral("bridge-sim"), QString::fromLatin1(kExitCodes));

    // --duration is armed before the --record branch, so it also bounds recording runs as well as
    // --replay runs.
    if (parser.isSet(duration)) {
        bool ok = false;
        const double seconds = parser.value(duration).toDouble(&ok);
        if (!ok || seconds <= 0) {
            return Fail(QStringLiteral("--duration needs a positive number of seconds"));
        }
        // Converted to whole milliseconds: 2.5 s gives 2500 ms. A value below 0.001 s gives 0,
        // which fires on the event loop's first pass.
        QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [] {
            std::printf("duration reached; stopping\n");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

    // Recording mode returns from this branch, so every option handled below (bind, port, rate,
    // faults, venue) has no effect with --record.
    if (parser.isSet(record)) {
        const QString endpoint = parser.value(record);
        // lastIndexOf keeps colons in the host part: "::1:7799" gives host "::1" and port 7799.
        // Requiring colon > 0 rejects an empty host.
        const qsizetype colon = endpoint.lastIndexOf(QLatin1Char(':'));
        const int remotePort = colon > 0 ? endpoint.mid(colon + 1).toInt() : 0;
        // Exactly one positional FILE is required, and the port must fit in quint16.
        if (colon <= 0 || remotePort <= 0 || remotePort > 65535 || parser.positionalArguments().size() != 1) {
            return Fail(QStringLiteral("usage: bridge-sim --record HOST:PORT FILE"));
        }
        // Parented to app, so the recorder lives until the application object goes away.
        auto* recorder = new SnapshotRecorder(endpoint.left(colon), static_cast<quint16>(remotePort),
                                              parser.positionalArguments().front(), &app);
        // A failure ends the event loop with exit code 1, as the exit-code table lists.
        QObject::connect(recorder, &SnapshotRecorder::Failed, &app, [](const QString& reason) {
            std::fprintf(stderr, "bridge-sim: recording stopped: %s\n", reason.toUtf8().constData());
            QCoreApplication::exit(1);
        });
        // A failed Start returns 1 before the event loop runs.
        if (!recorder->Start()) {
            return 1;
        }
        return QCoreApplication::exec();
    }

    SimServer::Options options;
    // A QHostAddress built from text is null unless the text is an IP literal, so host names are
    // refused here.
    options.Bind = QHostAddress(parser.value(bind));
    if (options.Bind.isNull()) {
        return Fail(QStringLiteral("--bind needs an IP address"));
    }
    // toInt gives 0 for text that is not a number, which the range check then turns into an error.
    const int listenPort = parser.value(port).toInt();
    if (listenPort <= 0 || listenPort > 65535) {
        return Fail(QStringLiteral("--port needs a number from 1 to 65535"));
    }
    options.Port = static_cast<quint16>(listenPort);
    options.Rate = parser.value(rate).toDouble();
    options.Quiet = parser.isSet(quiet);
    options.Silent = parser.isSet(silent);
    QString unknownFault;
    // Collects every --violate value. With none given, the result is an empty set and no fault is
    // sent.
    const std::optional<Violations> faults = Violations::Parse(parser.values(violate), &unknownFault);
    if (!faults) {
        return Fail(QStringLiteral("--violate: unknown kind \"%1\" (kinds: %2, all)")
                        .arg(unknownFault, Violations::Names().join(QStringLiteral(", "))));
    }
    // Faults act only on simulated snapshots, so a non-empty set is refused together with
    // --replay; an empty set is allowed with it.
    if (!faults->IsEmpty()) {
        if (parser.isSet(replay)) {
            return Fail(QStringLiteral("--violate works on simulated snapshots, not on --replay"));
        }
        options.Faults = *faults;
        std::printf("violating: %s\n", qPrintable(faults->Active().join(QStringLiteral(", "))));
    }
    // --outage-for is read only when --outage-at is set.
    if (parser.isSet(outageAt)) {
        options.OutageAtSeconds = parser.value(outageAt).toDouble();
        options.OutageForSeconds = parser.value(outageFor).toDouble();
    }

    // Only one of these is filled below, venue for simulation and replayed for --replay, and
    // SimServer receives both.
    std::unique_ptr<SimulatedVenue> venue;
    std::vector<SnapshotRecording::Entry> replayed;
    // Reading a recording, a stage file or a map may throw. Any std::exception becomes a message
    // and the bad-arguments exit code.
    try {
        if (parser.isSet(replay)) {
            replayed = SnapshotRecording::ReadFile(parser.value(replay));
            std::printf("replaying %zu snapshots from %s\n", replayed.size(),
                        qPrintable(parser.value(replay)));
        } else {
            QString configPath = parser.value(contentConfig);
            // An explicit --content-config is passed on as given; the default path is tried only
            // when that file exists.
            if (configPath.isEmpty() && QFileInfo::exists(QString::fromLatin1(kDefaultContentConfig))) {
                configPath = QString::fromLatin1(kDefaultContentConfig);
            }
            // Without a file, the built-in list is used, named after --content-name.
            StageList stages = configPath.isEmpty() ? StageList::BuiltIn(parser.value(contentName))
                                                    : StageList::FromFile(configPath);
            // A stage export that names no content falls back to --content-name.
            if (stages.ContentName.isEmpty()) {
                stages.ContentName = parser.value(contentName);
            }
            std::printf("content %s: %zu stages from %s\n", qPrintable(stages.ContentName),
                        stages.Stages.size(),
                        configPath.isEmpty() ? "built-in list" : qPrintable(configPath));
            SimulatedVenue::Options venueOptions;
            // Negative counts are raised to 0, and text that is not a number also reads as 0.
            venueOptions.Teams = std::max(0, parser.value(teams).toInt());
            venueOptions.Players = std::max(0, parser.value(players).toInt());
            // Each area lasts at least 0.1 s, so 0 or a negative value becomes 0.1.
            venueOptions.AreaSeconds = std::max(0.1, parser.value(areaSeconds).toDouble());
            const QStringList dims = parser.value(size).split(QLatin1Char('x'));
            if (dims.size() == 2) {
                venueOptions.AreaWidth = dims[0].toDouble();
                venueOptions.AreaLength = dims[1].toDouble();
            }
            if (parser.isSet(venueMap)) {
                // LastLineLog keeps the loader's last message, which explains a failed load.
                LastLineLog log;
                MapLoaderService loader(log, QCoreApplication::applicationDirPath());
                // Made absolute so that the error messages name the full path.
                const QString path = QFileInfo(parser.value(venueMap)).absoluteFilePath();
                const std::optional<LoadedMapData> map = loader.LoadMap(path);
                if (!map) {
                    return Fail(QStringLiteral("--venue: ") + (log.lastLine.isEmpty()
                                                                   ? QStringLiteral("no map at ") + path
                                                                   : log.lastLine));
                }
                // Builds VenuePaths in place from the map's boundary and obstacles; its
                // constructor places the circles.
                venueOptions.Paths.emplace(map->Boundary, map->Obstacles);
                // No circles means the boundary had fewer than three points, or no sampled point
                // had kMinRadius of room.
                if (venueOptions.Paths->Circles().empty()) {
                    return Fail(QStringLiteral("--venue: no room to walk inside ") + path);
                }
                std::printf("venue %s: %zu paths inside its boundary\n",
                            qPrintable(QFileInfo(path).fileName()), venueOptions.Paths->Circles().size());
            }
            venue = std::make_unique<SimulatedVenue>(std::move(stages), venueOptions);
            // Launched teams are added once the venue exists. Each spec is split on commas, so no
            // id can contain a comma.
            for (const QString& spec : parser.values(launchedTeam)) {
                const QStringList ids = spec.split(QLatin1Char(','));
                // Needs three or four fields with the first three non-empty: "C1,T1,P1" gets the
                // nick "Launched", and "C1,T1,P1,Nick" gets "Nick".
                if (ids.size() < 3 || ids.size() > 4 || ids[0].isEmpty() || ids[1].isEmpty() ||
                    ids[2].isEmpty()) {
                    return Fail(QStringLiteral("--launched-team needs content,team,player[,nick]"));
                }
                venue->AddLaunchedTeam(ids[0], ids[1], ids[2], ids.value(3, QStringLiteral("Launched")));
            }
        }
    } catch (const std::exception& e) {
        return Fail(QString::fromUtf8(e.what()));
    }
    // Flushes the summary lines printed above before the server starts.
    std::fflush(stdout);

    // The server takes the venue and the recording by move; the local variables are empty after
    // this line.
    SimServer server(options, std::move(venue), std::move(replayed));
    if (!server.Start()) {
        return 1;
    }
    std::unique_ptr<ContentServer> contents;
    if (parser.isSet(contentPort)) {
        const int contentListenPort = parser.value(contentPort).toInt();
        // Checked only after the bridge is listening. With --replay there is no venue for launched
        // players to join, so the option is refused.
        if (contentListenPort <= 0 || contentListenPort > 65535 || !server.Venue()) {
            return Fail(QStringLiteral("--content-port needs a number from 1 to 65535, and no --replay"));
        }
        // The content server uses the bridge's venue and reads time through server.NowMs. The
        // lambda captures server by reference, which holds because contents is declared after
        // server and so is destroyed first.
        contents = std::make_unique<ContentServer>(*server.Venue(), [&server] { return server.NowMs(); });
        // Binds to the same address as the bridge listener.
        if (!contents->Listen(options.Bind, static_cast<quint16>(contentListenPort))) {
            return 1;
        }
    }
    return QCoreApplication::exec();
}
