#include "platform/linux/LinuxAppFolders.h"

#include <QCoreApplication>
#include <QDir>

QString LinuxAppFolders::ProgramFolder() const { return QCoreApplication::applicationDirPath(); }

QString LinuxAppFolders::LocalAppDataFolder() const
{
    // The XDG base directory rules ignore relative values.
    const QString xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome)) {
        return xdgDataHome;
    }
    return QDir::homePath() + QStringLiteral("/.local/share");
}
