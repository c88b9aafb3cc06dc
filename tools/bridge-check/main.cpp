// bridge-check (installed as quvan-bridge-check) HOST:PORT [--seconds N]
// [--content-config FILE]
// Connects to a content's bridge server as the console does (same client,
// heartbeats included), reads everything it sends for N seconds and prints a
// conformance table. Exits 0 when the bridge conforms, 1 on any violation or
// when no snapshot decoded in the time, 2 when it cannot be reached or the
// arguments are wrong.
#include "BridgeConformance.h"
#include "ToolHelp.h"
#include "concurrency/NetworkThread.h"
#include "protocol/ContentExportCodec.h"
#include "protocol/JsonReading.h"
#include "services/BridgeServerService.h"
#include "services/ILogService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QTimer>
#include <qcorotask.h>
#include <qcorotimer.h>

#include <cstdio>

namespace {

// Upper bound on the --content-config file, 64 MiB; a larger file is refused as unreadable, with
// the bad-arguments exit code, before anything is read.
constexpr qint64 kMaxContentConfigBytes = 64 * 1024 * 1024;

// The client's log lines: printed with --verbose; framing errors are faults
// of the bridge and go to the checker.
class CheckLog final : public ILogService
{
public:
    // Holds the checker by reference, so the checker must outlive this log; main constructs the
    // checker first and the log after it.
    CheckLog(bool verbose, BridgeConformance& checker) : m_verbose(verbose), m_checker(checker) {}

    void Log(const QString& message) override { Print("[INFO] ", message); }
    void LogWarning(const QString& message) override { Print("[WARNING] ", message); }
    // Besides printing, keeps the last message for LastError, which Check uses to explain a failed
    // connection.
    void LogError(const QString& message) override
    {
        Print("[ERROR] ", message);
        // Only messages starting with this prefix count as bridge faults, and the checker gets the
        // text after it: "bridge server framing error: bad length" passes "bad length".
        static const QString framing = QStringLiteral("bridge server framing error: ");
        if (message.startsWith(framing)) {
            // The client logs from its own thread; the checker lives on this one.
            QMetaObject::invokeMethod(
                qApp, [this, error = message.mid(framing.size())] { m_checker.OnFramingError(error); },
                Qt::QueuedConnection);
        }
        m_lastError = message;
    }
    // No log file and an empty export: the tool keeps nothing beyond the printed lines and
    // LastError.
    QString LogFilePath() const override { return {}; }
    QCoro::Task<LogExport> ExportLog() override { co_return LogExport{}; }
    QString LastError() const { return m_lastError; }

private:
    // Prints only with --verbose, and to stderr, so the report on stdout stays separate.
    void Print(const char* level, const QString& message) const
    {
        if (m_verbose) {
            std::fprintf(stderr, "%s%s\n", level, message.toUtf8().constData());
        }
    }

    bool m_verbose;
    BridgeConformance& m_checker;
    QString m_lastError;
};

// Exit-code table handed to ToolHelp::Process; it must agree with what main and Check return,
// where every Usage call yields ToolHelp::kBadArguments.
const char* const kExitCodes =
    "  0  the bridge conforms\n"
    "  1  violations found, or no snapshot decoded within --seconds\n"
    "  2  the bridge cannot be reached, its name does not resolve, or the command line "
    "is wrong\n";

// Prints the reason to stderr and returns the bad-arguments code, so each caller can simply return
// Usage(...); connect and resolve failures use it too.
int Usage(const QString& message)
{
    std::fprintf(stderr, "quvan-bridge-check: %s\n", message.toUtf8().constData());
    return ToolHelp::kBadArguments;
}

// The address to connect to: HOST as given when it is an IP address, else
// the first address its name resolves to, IPv4 first (the console's bridge
// client connects to addresses).
std::optional<QString> Resolve(const QString& host, QString* error)
{
    if (!QHostAddress(host).isNull()) {
        return host;
    }
    // Blocking lookup; main calls it before the event loop starts.
    const QHostInfo info = QHostInfo::fromName(host);
    // A lookup error and an empty address list both fail, and error receives the resolver's text
    // for the Usage message.
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        *error = info.errorString();
        return std::nullopt;
    }
    const QList<QHostAddress> addresses = info.addresses();
    for (const QHostAddress& address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            return address.toString();
        }
    }
    return addresses.front().toString();
}

// The check name is padded to 44 characters so the result column lines up.
void PrintRow(const QString& check, const QString& result)
{
    std::printf("| %-44s | %s\n", check.toUtf8().constData(), result.toUtf8().constData());
}

// The closing verdict uses the violation list and the no-snapshot reason, the same conditions
// Check turns into exit code 0 or 1.
void PrintReport(const BridgeConformance& checker, const QString& target, int seconds)
{
    std::printf("bridge-check %s over %d s\n", target.toUtf8().constData(), seconds);
    QStringList ids;
    // Builds text such as "id 501: 120, id 0: 3" in the order FramesById yields the ids.
    for (const auto& [id, count] : checker.FramesById()) {
        ids << QStringLiteral("id %1: %2").arg(id).arg(count);
    }
    PrintRow(QStringLiteral("frames received"),
             QString::number(checker.Frames()) +
                 (ids.isEmpty() ? QString() : QStringLiteral(" (") + ids.join(QStringLiteral(", ")) + u')'));
    PrintRow(QStringLiteral("snapshots decoded"), QString::number(checker.SnapshotsDecoded()));
    PrintRow(QStringLiteral("snapshots failed"),
             QString::number(checker.SnapshotsFailed()) +
                 (checker.FirstDecodeError().isEmpty()
                      ? QString()
                      : QStringLiteral(", first: ") + checker.FirstDecodeError()));
    // One decimal place: a rate of 9.96 prints as "10.0 /s".
    PrintRow(QStringLiteral("snapshot rate"),
             QString::number(checker.SnapshotRate(), 'f', 1) + QStringLiteral(" /s"));
    PrintRow(QStringLiteral("teams seen"), QString::number(checker.TeamsSeen()));
    const auto violations = checker.Violations();
    for (const BridgeConformance::Violation& v : violations) {
        PrintRow(v.kind, QStringLiteral("VIOLATION x%1, first: %2").arg(v.count).arg(v.firstExample));
    }
    const QString silence = checker.NoSnapshotReason();
    if (!silence.isEmpty()) {
        PrintRow(QStringLiteral("snapshots within the time"), QStringLiteral("FAILED: ") + silence);
    }
    std::printf("%s\n", violations.isEmpty() && silence.isEmpty() ? "conforms" : "does not conform");
}

// Awaits the connection, then waits out the whole duration while main's OnMessageReceived
// connection feeds the checker, and finally returns the exit code.
QCoro::Task<int> Check(BridgeServerService& bridge, CheckLog& log, const QString& host, int port,
                       const QString& target, int seconds, BridgeConformance& checker)
{
    // The await sits inside try so that a failed Connect becomes a Usage exit code carrying the
    // last logged error, instead of an exception out of the task.
    try {
        QCoro::Task<void> connecting = bridge.Connect(host, port);
        co_await connecting;
    } catch (const std::exception&) {
        co_return Usage(QStringLiteral("cannot connect to %1: %2").arg(target, log.LastError()));
    }
    // Awaiting the single-shot timer suspends the coroutine, and incoming frames keep reaching the
    // checker through the event loop meanwhile.
    QTimer done;
    done.setSingleShot(true);
    done.setTimerType(Qt::PreciseTimer);
    // main has already ensured seconds is at least 1, so the timer runs for at least 1000 ms.
    done.start(seconds * 1000);
    co_await done;
    PrintReport(checker, target, seconds);
    // A bridge that sends no snapshot has shown nothing the console could use.
    co_return checker.Conforms() && checker.NoSnapshotReason().isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bridge-check"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checks a content's bridge server the way the console reads it: connects to HOST:PORT,\n"
        "decodes everything it sends for a while and prints a conformance table."));
    parser.addPositionalArgument(QStringLiteral("HOST:PORT"),
                                 QStringLiteral("The bridge server: an IP address or a host name, and a port "
                                                "(127.0.0.1:7799, localhost:7799)."));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("How long to listen (default 10)."), QStringLiteral("n"),
                                     QStringLiteral("10"));
    const QCommandLineOption contentConfig(
        QStringLiteral("content-config"),
        QStringLiteral(
            "The content's stage export (ContentConfig/<name>.json) to check stage and area names."),
        QStringLiteral("file"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Print the client's log lines."));
    parser.addOptions({seconds, contentConfig, verbose});
    ToolHelp::Process(parser, QStringLiteral("bridge-check"), QString::fromLatin1(kExitCodes));

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        return Usage(QStringLiteral("expected one HOST:PORT (see --help)"));
    }
    const QString target = positional.front();
    // The last colon is the separator, so colons inside an IPv6 host survive: "[::1]:7799" splits
    // into "[::1]" and "7799".
    const qsizetype colon = target.lastIndexOf(u':');
    bool portOk = false;
    // colon > 0 rules out both no colon (-1) and a leading one as in ":7799"; either way portOk
    // stays false or host stays empty, and Usage follows.
    const int port = colon > 0 ? target.mid(colon + 1).toInt(&portOk) : 0;
    QString host = colon > 0 ? target.left(colon) : QString();
    // [::1]:7799 names an IPv6 address.
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        // "[::1]" becomes "::1", which QHostAddress parses, so Resolve returns it without a
        // lookup.
        host = host.mid(1, host.size() - 2);
    }
    // Port 0 is refused as well as anything above 65535, and so is a port that is not a number,
    // such as "host:http".
    if (!portOk || port < 1 || port > 65535 || host.isEmpty()) {
        return Usage(QStringLiteral("expected HOST:PORT with a host and a port 1-65535, got \"%1\"")
                         .arg(target.left(100)));
    }
    // Resolution runs before --seconds is checked, so a command line with both faults reports the
    // host.
    QString resolveError;
    const std::optional<QString> address = Resolve(host, &resolveError);
    if (!address) {
        return Usage(QStringLiteral("cannot resolve \"%1\": %2").arg(host.left(100), resolveError));
    }
    bool secondsOk = false;
    // Without --seconds the parser returns the default "10".
    const int duration = parser.value(seconds).toInt(&secondsOk);
    if (!secondsOk || duration < 1) {
        return Usage(QStringLiteral("--seconds takes a whole number of seconds, 1 or more"));
    }

    // Stays empty without --content-config, and the checker is then built with no stage export.
    std::optional<ContentExportData> stages;
    if (parser.isSet(contentConfig)) {
        QFile file(parser.value(contentConfig));
        // A file over the size limit is reported exactly like one that cannot be opened.
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxContentConfigBytes) {
            return Usage(QStringLiteral("cannot read %1").arg(file.fileName()));
        }
        try {
            // A decode failure arrives as JsonReadError, and its text is cut to 200 characters in
            // the message.
            stages = ContentExportCodec::Decode(file.readAll());
        } catch (const JsonReading::JsonReadError& e) {
            return Usage(QStringLiteral("%1 is not a stage export: %2")
                             .arg(file.fileName(), QString::fromUtf8(e.what()).left(200)));
        }
    }

    // Construction order matters: the checker before the log that references it, and the network
    // thread before the bridge that runs on it.
    BridgeConformance checker(std::move(stages));
    CheckLog log(parser.isSet(verbose), checker);
    NetworkThread network;
    BridgeServerService bridge(log, network.Thread());
    // With app as the context object the lambda runs on the main thread, where the checker lives;
    // each frame is stamped with its arrival time.
    QObject::connect(
        &bridge, &IBridgeServerService::OnMessageReceived, &app,
        [&checker](const MessageInfo& frame) { checker.OnFrame(frame, BridgeConformance::Clock::now()); });

    // Stays 2 unless the check task completes and sets it.
    int exitCode = 2;
    QCoro::Task<int> check = Check(bridge, log, *address, port, target, duration, checker);
    // When the task finishes, its result becomes the exit code and the event loop stops.
    QCoro::connect(std::move(check), &app, [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    // The bridge is disposed once the loop has stopped, before the locals are destroyed.
    bridge.Dispose();
    return exitCode;
}
