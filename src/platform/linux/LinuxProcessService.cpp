/*
 * Answers whether a process of a given name runs by walking the numeric entries under /proc,
 * naming each from its executable link or short name and checking its state in the stat file. It
 * also starts detached programs through QProcess. ProcessNameOf supplies the name IsProcessAlive
 * compares, and HasExited filters out zombie and dead entries.
 */
#include "platform/linux/LinuxProcessService.h"

#include "platform/ProcessServiceFactory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

namespace {

const QString kProcRoot = QStringLiteral("/proc");

// An empty string stands for an unreadable file as well as for an empty first line.
QString ReadFirstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readLine()).trimmed();
}

// A zombie has exited and only waits for its parent to collect it.
bool HasExited(const QString& procEntry)
{
    const QString stat = ReadFirstLine(procEntry + QStringLiteral("/stat"));
    if (stat.isEmpty()) {
        return true; // gone between listing and checking
    }
    // The state follows the parenthesised command name, which may itself hold ')'.
    const auto close = stat.lastIndexOf(QLatin1Char(')'));
    // Example: "12 (a) b) S 1" gives the last ')' before " S"; the state character sits two places
    // after it, past the space.
    if (close < 0 || close + 2 >= stat.size()) {
        return true;
    }
    const QChar state = stat.at(close + 2);
    return state == QLatin1Char('Z') || state == QLatin1Char('X');
}

} // namespace

QString LinuxProcessService::ProcessNameOf(const QString& procEntry)
{
    const QString exe = QFileInfo(procEntry + QStringLiteral("/exe")).symLinkTarget();
    if (!exe.isEmpty()) {
        QString name = QFileInfo(exe).completeBaseName();
        // A replaced executable shows as "name (deleted)".
        if (exe.endsWith(QStringLiteral(" (deleted)"))) {
            // Ten characters is the length of " (deleted)", so "/usr/bin/tool (deleted)" becomes
            // "/usr/bin/tool" and the name "tool".
            name = QFileInfo(exe.chopped(10)).completeBaseName();
        }
        return name;
    }
    // Kernel threads and processes of other users: the short name only.
    return QFileInfo(ReadFirstLine(procEntry + QStringLiteral("/comm"))).completeBaseName();
}

bool LinuxProcessService::IsProcessAlive(const QString& processName) const
{
    if (processName.isEmpty()) {
        return false;
    }
    const QDir proc(kProcRoot);
    bool found = false;
    // An exited match makes the answer false at once, whatever later entries of that name show;
    // found stays false when no entry matches.
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid) {
            continue;
        }
        const QString path = kProcRoot + QLatin1Char('/') + entry;
        if (ProcessNameOf(path) != processName) {
            continue;
        }
        found = true;
        if (HasExited(path)) {
            return false;
        }
    }
    return found;
}

std::int64_t LinuxProcessService::StartProcess(const QString& executablePath, const QString& arguments,
                                               const QString& workingDirectory)
{
    QProcess process;
    process.setProgram(executablePath);
    // splitCommand honours quotes, so a \"b c\" gives the two arguments a and b c; no shell is
    // involved.
    process.setArguments(QProcess::splitCommand(arguments));
    process.setWorkingDirectory(workingDirectory);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        const QString reason =
            QStringLiteral("cannot start ") + executablePath + QStringLiteral(": ") + process.errorString();
        throw std::runtime_error(reason.toStdString());
    }
    return pid;
}

std::unique_ptr<IProcessService> CreateProcessService()
{
    return std::make_unique<LinuxProcessService>();
}
