// headset-sim (installed as quvan-headset-sim): N simulated headsets against
// a console's headset server.
//
// Each headset reports its state every interval and answers the console's
// open/close requests; every request it receives is printed on one line. A
// headset that cannot reach the console says so, tries again for a while
// and then gives up, which makes the exit code 1. With --content-server the
// content a headset is started with joins the simulated content server
// (bridge-sim --content-port) with its launch parameters.
#include "SimulatedContent.h"
#include "SimulatedHeadset.h"
#include "ToolHelp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Upper limit for --count and --reuse-serial. Since --first may reach 9999, a headset number can
// have five digits, and the four-digit zero padding of the serial then simply grows wider.
constexpr int kMaxCount = 10000;

// Shown in --help. Code 1 comes from main's final return when any headset gave up; a wrong command
// line ends the run through BadArgument or ToolHelp::Refuse.
const char* const kExitCodes = "  0  every headset ran for its time (or the console closed its connection)\n"
                               "  1  a headset could not reach the console and gave up\n"
                               "  2  the command line is wrong\n";

// Flushes after every line so that, when stdout is a pipe or a file, each event shows up at once
// and in order rather than waiting in the stdio buffer.
void Print(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Ends the process itself, hence [[noreturn]]. IntOption, LevelOption and Endpoint rely on this:
// after a failed check they never go on to return the bad value.
[[noreturn]] void BadArgument(const QString& message)
{
    std::fprintf(stderr, "quvan-headset-sim: %s (see --help)\n", message.toUtf8().constData());
    std::exit(ToolHelp::kBadArguments);
}

// A whole number option within [low, high], or the end of the run.
int IntOption(const QCommandLineParser& parser, const QString& name, int low, int high)
{
    // toInt leaves ok false for empty, non-numeric or int-overflowing text, and the range check
    // catches the rest, so "--port 0" and "--port 70000" are both refused. The echoed value is cut
    // to 40 characters.
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < low || value > high) {
        BadArgument(QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                        .arg(name)
                        .arg(low)
                        .arg(high)
                        .arg(parser.value(name).left(40)));
    }
    return value;
}

// A level option from 0 to 1, or the end of the run.
float LevelOption(const QCommandLineParser& parser, const QString& name)
{
    // Same pattern for levels: "1.5", "-0.1" and "abc" are all refused, and the limits themselves
    // (0 and 1) are accepted.
    bool ok = false;
    const float value = parser.value(name).toFloat(&ok);
    if (!ok || value < 0.0f || value > 1.0f) {
        BadArgument(QStringLiteral("--%1 takes a level from 0 to 1, not \"%2\"")
                        .arg(name, parser.value(name).left(40)));
    }
    return value;
}

// HOST:PORT of --content-server.
std::pair<QString, quint16> Endpoint(const QString& text)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int port = colon > 0 ? text.mid(colon + 1).toInt(&ok) : 0;
    if (!ok || port < 1 || port > 65535) {
        BadArgument(QStringLiteral("--content-server takes HOST:PORT with a port from 1 to 65535, not \"%1\"")
                        .arg(text.left(80)));
    }
    return {text.left(colon), static_cast<quint16>(port)};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quvan-headset-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated VR headsets for the console's headset server: each one reports its state every\n"
        "interval, answers open and close requests and prints every request it receives."));
    // A valueName makes the option take a value, and defaultValue only applies in that case. Flags
    // such as --never-answer pass neither, so parser.isSet is the only test made on them.
    const auto option = [&parser](const char* name, const char* help, const char* valueName = nullptr,
                                  const char* defaultValue = nullptr) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromUtf8(help));
        if (valueName) {
            o.setValueName(QString::fromLatin1(valueName));
            if (defaultValue) {
                o.setDefaultValue(QString::fromLatin1(defaultValue));
            }
        }
        parser.addOption(o);
    };
    option("host", "Console address (default 127.0.0.1).", "address", "127.0.0.1");
    option("port", "Console headset port, 1-65535 (default 12345).", "port", "12345");
    option("count", "Number of headsets (default 3).", "n", "3");
    option("first",
           "Number of the first headset, serial QVSIM<first>..., to run several simulators (default 1).", "n",
           "1");
    option("interval", "Milliseconds between state reports (default 1000).", "ms", "1000");
    option("duration", "Stop after this many seconds (default 60).", "s", "60");
    option("give-up", "Seconds to keep trying to reach the console before giving up (default 10).", "s",
           "10");
    // Has no default on purpose: parser.isSet then decides between one shared level for every
    // headset and the per-headset spread built in the loop.
    option("battery", "Battery level of every headset at start, 0 to 1 (default: 100 %, 90 %, ... 30 %).",
           "level");
    option("idle-drain", "Battery used per report while no content runs (default 0.002).", "level", "0.002");
    option("game-drain", "Battery used per report while content runs (default 0.002).", "level", "0.002");
    option("charge-from",
           "Battery level at which a headset without content goes on the charger, 0: never (default 0.15).",
           "level", "0.15");
    option("content-server",
           "Let the content a headset is started with join this simulated content server with its launch "
           "parameters (bridge-sim --content-port; default: none).",
           "host:port");
    option("never-answer", "Never answer the console's requests.");
    option("answer-delay", "Answer the console's requests this many milliseconds late (default 0).", "ms",
           "0");
    option("garbage", "Send a line that is not JSON before every state report.");
    option("drop-after", "Drop the connection after this many seconds (default 0: never).", "s", "0");
    option("silent-after", "Stop reporting, but stay connected, after this many seconds (default 0: never).",
           "s", "0");
    option("reuse-serial", "Headset N reports the serial number of headset 1 (default 0: none).", "n", "0");
    ToolHelp::Process(parser, QStringLiteral("headset-sim"), QString::fromLatin1(kExitCodes));
    if (!parser.positionalArguments().isEmpty()) {
        BadArgument(
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().front().left(80)));
    }

    // The host is not checked here; a bad address only shows up later as failed connection tries
    // reported through ConnectFailed.
    const QString host = parser.value(QStringLiteral("host"));
    const int port = IntOption(parser, QStringLiteral("port"), 1, 65535);
    const int count = IntOption(parser, QStringLiteral("count"), 1, kMaxCount);
    const int first = IntOption(parser, QStringLiteral("first"), 1, 9999);
    // Reports come at least every 10 ms and at most once an hour.
    const int intervalMs = IntOption(parser, QStringLiteral("interval"), 10, 3600 * 1000);
    const int durationS = IntOption(parser, QStringLiteral("duration"), 1, 30 * 24 * 3600);
    const int giveUpS = IntOption(parser, QStringLiteral("give-up"), 0, 24 * 3600);
    const int answerDelayMs = IntOption(parser, QStringLiteral("answer-delay"), 0, 3600 * 1000);
    const int dropAfterS = IntOption(parser, QStringLiteral("drop-after"), 0, 30 * 24 * 3600);
    const int silentAfterS = IntOption(parser, QStringLiteral("silent-after"), 0, 30 * 24 * 3600);
    const int reuseSerial = IntOption(parser, QStringLiteral("reuse-serial"), 0, kMaxCount);
    // Below 0: each headset its own level.
    const float battery =
        parser.isSet(QStringLiteral("battery")) ? LevelOption(parser, QStringLiteral("battery")) : -1.0f;
    const float idleDrain = LevelOption(parser, QStringLiteral("idle-drain"));
    const float gameDrain = LevelOption(parser, QStringLiteral("game-drain"));
    const float chargeFrom = LevelOption(parser, QStringLiteral("charge-from"));
    // Stays empty unless --content-server is given, and then no headset gets a SimulatedContent.
    std::optional<std::pair<QString, quint16>> contentServer;
    if (parser.isSet(QStringLiteral("content-server"))) {
        contentServer = Endpoint(parser.value(QStringLiteral("content-server")));
    }

    // The vector owns the headsets. They are declared after app, so they are destroyed before it
    // when main returns.
    std::vector<std::unique_ptr<SimulatedHeadset>> headsets;
    // Counts headsets that have not yet ended. Each Disconnected, or a final ConnectFailed, calls
    // ended, and the event loop quits early when the count reaches zero: with --count 3, two
    // headsets that give up plus one the console disconnects end the run before --duration.
    int running = count;
    // Captured by reference in every ConnectFailed handler and read after exec to choose exit code
    // 1.
    int gaveUp = 0;
    const auto ended = [&running] {
        if (--running == 0) {
            QCoreApplication::quit();
        }
    };
    // Numbers run from first to first + count - 1. For example, --first 11 --count 3 gives
    // headsets 11, 12 and 13, so a second simulator can run beside the first with distinct
    // serials.
    for (int i = first; i < first + count; ++i) {
        SimulatedHeadsetOptions o;
        o.host = host;
        o.port = static_cast<quint16>(port);
        o.clientId = i;
        // Padded to four digits, so headset 7 becomes "QVSIM0007". With --reuse-serial 3, headset
        // 3 reports "QVSIM0001", the same serial as headset 1. The default 0 never matches,
        // because i starts at 1 or higher.
        o.serialNumber = QStringLiteral("QVSIM%1").arg(i == reuseSerial ? 1 : i, 4, 10, QLatin1Char('0'));
        // The last octet stays within 100 to 249: headset 7 gets .107 and headset 150 gets .100,
        // so headsets 150 numbers apart share an address.
        o.deviceIp = QStringLiteral("192.168.50.%1").arg(100 + i % 150);
        o.reportInterval = std::chrono::milliseconds(intervalMs);
        // Without --battery the start level is 1 - 0.1 * (i % 8): headset 1 starts at 0.9, headset
        // 7 at 0.3 and headset 8 back at 1.0, a pattern that repeats every eight headsets.
        o.battery = battery >= 0.0f ? battery : 1.0f - 0.1f * static_cast<float>(i % 8);
        o.batteryStep = idleDrain;
        o.gameBatteryStep = gameDrain;
        o.chargeFrom = chargeFrom;
        o.giveUpAfter = std::chrono::seconds(giveUpS);
        o.silentAfter = std::chrono::seconds(silentAfterS);
        // Fault flags are the same for every headset in one run.
        o.neverAnswer = parser.isSet(QStringLiteral("never-answer"));
        o.answerDelay = std::chrono::milliseconds(answerDelayMs);
        o.sendGarbage = parser.isSet(QStringLiteral("garbage"));
        o.dropAfter = std::chrono::seconds(dropAfterS);

        // Created without a parent; its lifetime is the unique_ptr's alone.
        auto headset = std::make_unique<SimulatedHeadset>(o);
        SimulatedHeadset* h = headset.get();
        const QString name = QStringLiteral("headset %1 (%2)").arg(i).arg(o.serialNumber);
        QObject::connect(h, &SimulatedHeadset::Connected,
                         [name] { Print(name + QStringLiteral(" connected")); });
        // ended is copied into the lambda, but it holds running by reference, so all copies
        // decrement the one shared counter.
        QObject::connect(h, &SimulatedHeadset::Disconnected, [name, ended] {
            Print(name + QStringLiteral(" disconnected"));
            ended();
        });
        // mutable with announced, so only the first failed try of each headset is printed. The
        // final, giving-up failure is always printed, counts towards gaveUp and ends that headset.
        QObject::connect(h, &SimulatedHeadset::ConnectFailed,
                         [name, host, port, ended, &gaveUp, announced = false](const QString& reason,
                                                                               bool givingUp) mutable {
                             const QString where = QStringLiteral("%1:%2").arg(host).arg(port);
                             if (givingUp) {
                                 std::fprintf(stderr, "%s gave up: cannot reach the console at %s (%s)\n",
                                              name.toUtf8().constData(), where.toUtf8().constData(),
                                              reason.toUtf8().constData());
                                 ++gaveUp;
                                 ended();
                             } else if (!announced) {
                                 announced = true;
                                 std::fprintf(stderr,
                                              "%s cannot reach the console at %s (%s); trying again\n",
                                              name.toUtf8().constData(), where.toUtf8().constData(),
                                              reason.toUtf8().constData());
                             }
                         });
        // Only h's own signal invokes this lambda, so h exists whenever it runs.
        QObject::connect(h, &SimulatedHeadset::RequestReceived, [h](const HeadsetRequest& r) {
            Print(SimulatedHeadset::Describe(h->Options(), r));
        });
        if (contentServer) {
            // Parented to h, so the content object is deleted together with its headset.
            auto* content = new SimulatedContent(contentServer->first, contentServer->second, h);
            // content serves as the context object, which drops the connection if content goes
            // away. The package name is ignored; only the launch parameters go to Join.
            QObject::connect(
                h, &SimulatedHeadset::ContentStarted, content,
                [content](const QString&, const QString& parameters) { content->Join(parameters); });
            QObject::connect(h, &SimulatedHeadset::ContentStopped, content, &SimulatedContent::Leave);
            // Only reported: a content failure affects neither the running count nor the exit
            // code.
            QObject::connect(content, &SimulatedContent::Failed, [name](const QString& reason) {
                std::fprintf(stderr, "%s: its content cannot reach the content server (%s)\n",
                             name.toUtf8().constData(), reason.toUtf8().constData());
            });
        }
        headsets.push_back(std::move(headset));
    }
    // Printed before any headset starts, so the first output line gives the pid and the serial
    // range; for example, --first 1 --count 3 prints QVSIM0001 to QVSIM0003.
    Print(QStringLiteral("quvan-headset-sim pid %1: headsets QVSIM%2 to QVSIM%3 for the console at %4:%5")
              .arg(QCoreApplication::applicationPid())
              .arg(first, 4, 10, QLatin1Char('0'))
              .arg(first + count - 1, 4, 10, QLatin1Char('0'))
              .arg(host)
              .arg(port));
    // Started only after every signal is connected, so no early Connected or ConnectFailed is
    // lost.
    for (auto& h : headsets) {
        h->Start();
    }
    // Ends the run after --duration whether or not headsets are still running; that alone gives
    // exit code 0.
    QTimer::singleShot(std::chrono::seconds(durationS), &app, &QCoreApplication::quit);
    QCoreApplication::exec();
    // Stopped while the application still exists; destruction follows when main returns.
    for (auto& h : headsets) {
        h->Stop();
    }
    return gaveUp > 0 ? 1 : 0;
}
