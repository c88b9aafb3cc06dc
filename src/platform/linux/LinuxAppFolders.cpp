#include "platform/linux/LinuxAppFolders.h"

#include <QCoreApplication>
#include <QDir>

LinuxAppFolders::LinuxAppFolders() : m_programFolder(QCoreApplication::applicationDirPath()) {}

QString LinuxAppFolders::ProgramFolder() const { return m_programFolder; }

QString LinuxAppFolders::LocalAppDataFolder() const
{
    // The XDG base directory rules ignore relative values.
    const QString xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome)) {
        return xdgDataHome;
    }
    return QDir::homePath() + QStringLiteral("/.local/share");
}
