// replay-inspect FILE [--at SECONDS] [--session N]
// Reads a replay file (a day of the console's replays folder, or one
// exported session) with the console's own reader and prints its sessions;
// with --at, the players' positions in a session at that many seconds after
// its start.
#include "models/TeamSessionRecord.h"
#include "services/ReplayPlayback.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

namespace {

// Exit codes: 0 read, 1 file unreadable or session missing, 2 bad command line; the help text and
// the ExitCodesSayWhatHappened test rely on these values.
constexpr int kExitRead = 0;
constexpr int kExitNotRead = 1;
constexpr int kExitUsage = 2;

void Print(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// Local time with milliseconds, so session bounds can be compared down to the snapshot interval.
QString Clock(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Any code outside the three known end kinds, including none stored, prints as "no end recorded".
QString EndText(int code)
{
    switch (code) {
    case static_cast<int>(TeamSessionEnd::Closed):
        return QStringLiteral("closed");
    case static_cast<int>(TeamSessionEnd::Expired):
        return QStringLiteral("expired");
    case static_cast<int>(TeamSessionEnd::RunningAtExit):
        return QStringLiteral("running at exit");
    default:
        return QStringLiteral("no end recorded");
    }
}

// For example, a 200-character team name shows only its first 120 characters, with any line breaks
// turned into spaces.
QString Quoted(const QString& text)
{
    // Outside text stays on one line and within reason.
    QString shown = text.left(120);
    shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("replay-inspect"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reads a replay file of the console (a day from its replays folder, or an exported session) and "
        "prints its sessions: team, start, end, players and marks. With --at, the players' positions "
        "(metres) in a session at that moment.\n\n"
        "Exit codes:\n"
        "  0  the file was read (a torn or damaged tail is reported and skipped)\n"
        "  1  the file could not be read: missing, not a replay file, or of a newer version\n"
        "  2  the command line is wrong"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The replay file (.qvr)."));
    const QCommandLineOption at(
        QStringList{QStringLiteral("at")},
        QStringLiteral("Prints the players' positions SECONDS after the session's start."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption session(
        QStringList{QStringLiteral("session")},
        QStringLiteral("The session (its number in the listing) for --at; the first one by default."),
        QStringLiteral("N"));
    parser.addOption(at);
    parser.addOption(session);
    // parse() is used instead of process() so an unknown option returns code 2 here rather than
    // letting the parser end the process itself.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return kExitUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // showHelp prints the help and ends the process with code 0.
        parser.showHelp(kExitRead);
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        std::fprintf(stderr, "replay-inspect: give exactly one FILE (see --help)\n");
        return kExitUsage;
    }
    bool okAt = true;
    // A non-number such as "soon" clears okAt and gives code 2; the 1e7-second ceiling keeps
    // atSeconds * 1000 well inside the 64-bit range used below.
    const double atSeconds = parser.isSet(at) ? parser.value(at).toDouble(&okAt) : 0.0;
    bool okSession = true;
    const unsigned sessionNumber = parser.isSet(session) ? parser.value(session).toUInt(&okSession) : 0;
    if (!okAt || !okSession || atSeconds < 0 || atSeconds > 1e7) {
        std::fprintf(stderr, "replay-inspect: --at takes seconds (0 or more), --session a number\n");
        return kExitUsage;
    }

    // The file is read when the playback object is built; Index() reports whether that worked and
    // why not.
    ReplayPlayback playback(files.constFirst());
    const ReplayIndex& index = playback.Index();
    if (!index.Ok) {
        std::fprintf(stderr, "replay-inspect: %s: %s\n", qPrintable(files.constFirst()),
                     qPrintable(index.Error));
        return kExitNotRead;
    }
    Print(QStringLiteral("file: %1").arg(files.constFirst()));
    Print(QStringLiteral("chunks: %1, sessions: %2, battery readings: %3")
              .arg(index.Chunks.size())
              .arg(index.Sessions.size())
              .arg(index.Batteries.size()));
    // A damaged tail is only reported; the sessions before it are still listed and the exit code
    // stays 0.
    if (index.SkippedBytes > 0) {
        Print(QStringLiteral("damaged tail: %1 bytes skipped (%2)")
                  .arg(index.SkippedBytes)
                  .arg(index.DamageReason));
    }
    for (const ReplaySessionInfo& s : index.Sessions) {
        // The duration shows one decimal in seconds; for example, 61,500 ms prints as 61.5.
        Print(QStringLiteral("session %1: team %2 %3, content %4, %5 - %6 (%7 s), %8 players, %9 marks, %10")
                  .arg(s.Number)
                  .arg(Quoted(s.TeamId), Quoted(s.TeamName), Quoted(s.ContentName), Clock(s.StartMs),
                       Clock(s.EndMs))
                  .arg((s.EndMs - s.StartMs) / 1000.0, 0, 'f', 1)
                  .arg(s.Players.size())
                  .arg(s.Marks.size())
                  .arg(EndText(s.EndCode)));
    }
    if (!parser.isSet(at)) {
        return kExitRead;
    }
    // --session picks by the number shown in the listing and may find nothing; without it, the
    // first session is used, and a file with no sessions ends with code 1.
    const ReplaySessionInfo* chosen = nullptr;
    if (parser.isSet(session)) {
        chosen = index.Session(sessionNumber);
    } else if (!index.Sessions.isEmpty()) {
        chosen = &index.Sessions.constFirst();
    }
    if (!chosen) {
        std::fprintf(stderr, "replay-inspect: no such session in the file\n");
        return kExitNotRead;
    }
    // Adding 0.5 before truncating rounds to the nearest millisecond, so 17.4 gives 17,400 ms even
    // if the product lands just below it.
    const std::int64_t moment = chosen->StartMs + static_cast<std::int64_t>(atSeconds * 1000.0 + 0.5);
    const ContentSnapshot state = playback.StateAt(*chosen, moment);
    // Only the first team of the replayed state is printed; the known-paths test reads a session's
    // players the same way.
    const TeamSnapshot& team = state.Teams.constFirst();
    Print(QStringLiteral("at %1 s (%2), session %3: stage %4, area %5, %6 players")
              .arg(atSeconds, 0, 'f', 3)
              .arg(Clock(moment))
              .arg(chosen->Number)
              .arg(Quoted(team.CurStage), Quoted(team.CurArea))
              .arg(team.Players.size()));
    for (const PlayerSnapshot& player : team.Players) {
        Print(QStringLiteral("  player %1 %2 x=%3 y=%4 z=%5")
                  .arg(Quoted(player.Id), Quoted(player.PlayerNick))
                  .arg(player.X, 0, 'f', 3)
                  .arg(player.Y, 0, 'f', 3)
                  .arg(player.Z, 0, 'f', 3));
    }
    return kExitRead;
}
