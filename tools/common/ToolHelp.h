#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

// The command line of every tool: parsed by QCommandLineParser, the usage
// names the program as it is typed (quvan-<tool> for a tool the package
// installs), says where the build keeps it, and lists the exit codes.
namespace ToolHelp {

// Exit code of a command line the tool cannot use.
constexpr int kBadArguments = 2;

// The name the package installs the tool under.
inline QString InstalledName(const QString& tool)
{
    return QStringLiteral("quvan-") + tool;
}

// The command line as Qt would read it, for a tool that parses it before
// its QGuiApplication exists (so --help answers without a display).
inline QStringList Arguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

// Prints why the command line cannot be used and exits with kBadArguments.
[[noreturn]] inline void Refuse(const QString& shownName, const QString& reason)
{
    const QString line = QStringLiteral("%1: %2 (see %1 --help)\n").arg(shownName, reason);
    std::fputs(line.toUtf8().constData(), stderr);
    std::exit(kBadArguments);
}

// Parses the command line; the usage names the program shownName and says
// where to find it (where). --help prints the usage on standard output and
// exits 0; an unknown option or a missing value prints the reason and exits
// with kBadArguments. exitCodes holds one "N  meaning" line per code.
inline void ProcessAs(QCommandLineParser& parser, const QString& shownName, const QString& where,
                      const QString& exitCodes, const QStringList& arguments = QCoreApplication::arguments())
{
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    parser.addOption(help);
    if (!parser.parse(arguments)) {
        Refuse(shownName, parser.errorText());
    }
    if (!parser.isSet(help)) {
        return;
    }
    QString text = parser.helpText();
    // Qt names the program as it was started; the first line is the usage.
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    QString usage = text.left(lineEnd);
    usage.replace(arguments.constFirst(), shownName);
    // Before the application exists Qt has no program name to give.
    usage.replace(QStringLiteral("<executable_name>"), shownName);
    usage.replace(QStringLiteral("Usage: "), QStringLiteral("usage: "));
    text =
        usage + QLatin1Char('\n') + where + text.mid(lineEnd) + QStringLiteral("\nExit codes:\n") + exitCodes;
    if (!text.endsWith(QLatin1Char('\n'))) {
        text += QLatin1Char('\n');
    }
    std::fputs(text.toUtf8().constData(), stdout);
    std::exit(0);
}

// A tool the package installs: its usage names quvan-<tool>.
inline void Process(QCommandLineParser& parser, const QString& tool, const QString& exitCodes)
{
    const QString name = InstalledName(tool);
    ProcessAs(parser, name,
              QStringLiteral("(installed as %1; in the build tree tools/%2/%2)").arg(name, tool), exitCodes);
}

// A developer's tool that stays in the build tree.
inline void ProcessBuildTool(QCommandLineParser& parser, const QString& tool, const QString& exitCodes,
                             const QStringList& arguments = QCoreApplication::arguments())
{
    ProcessAs(parser, tool, QStringLiteral("(in the build tree tools/%1/%1)").arg(tool), exitCodes,
              arguments);
}

} // namespace ToolHelp
