#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>

// The command line of a tool that the package installs under the console's
// prefix: its usage names the program as an operator types it
// (quvan-<tool>), says where the build keeps it, and lists the exit codes.
namespace ToolHelp {

// Exit code of a command line the tool cannot use.
constexpr int kBadArguments = 2;

// The name the package installs the tool under.
inline QString InstalledName(const QString& tool)
{
    return QStringLiteral("quvan-") + tool;
}

// Parses the command line. --help prints the usage on standard output and
// exits 0; an unknown option or a missing value prints the reason and exits
// with kBadArguments. exitCodes holds one "N  meaning" line per code.
inline void Process(QCommandLineParser& parser, const QString& tool, const QString& exitCodes)
{
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    parser.addOption(help);
    const QString name = InstalledName(tool);
    const QStringList arguments = QCoreApplication::arguments();
    if (!parser.parse(arguments)) {
        const QString line = QStringLiteral("%1: %2 (see %1 --help)\n").arg(name, parser.errorText());
        std::fputs(line.toUtf8().constData(), stderr);
        std::exit(kBadArguments);
    }
    if (!parser.isSet(help)) {
        return;
    }
    QString text = parser.helpText();
    // Qt names the program as it was started; the first line is the usage.
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    QString usage = text.left(lineEnd);
    usage.replace(arguments.constFirst(), name);
    usage.replace(QStringLiteral("Usage: "), QStringLiteral("usage: "));
    text = usage + QStringLiteral("\n(installed as %1; in the build tree tools/%2/%2)").arg(name, tool) +
           text.mid(lineEnd) + QStringLiteral("\nExit codes:\n") + exitCodes;
    if (!text.endsWith(QLatin1Char('\n'))) {
        text += QLatin1Char('\n');
    }
    std::fputs(text.toUtf8().constData(), stdout);
    std::exit(0);
}

} // namespace ToolHelp
