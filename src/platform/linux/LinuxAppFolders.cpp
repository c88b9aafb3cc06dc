#include "platform/linux/LinuxAppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The XDG base directory rules ignore unset, empty and relative values.
QString XdgHome(const char* variable, const QString& fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return value;
    }
    return QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
}

QString AppFolderIn(const QString& base)
{
    return QDir(base).filePath(QString::fromLatin1(kAppFolderName));
}

} // namespace

LinuxAppFolders::LinuxAppFolders() : LinuxAppFolders(QCoreApplication::applicationDirPath()) {}

LinuxAppFolders::LinuxAppFolders(const QString& programFolder) : m_programFolder(programFolder)
{
    // Where the installed data lies relative to the installed executable
    // (normally ../share/quvan-console), as the build's install rules put it.
    const QString installedData =
        QDir::cleanPath(QDir(m_programFolder).filePath(QStringLiteral(QUVAN_INSTALLED_DATA_FROM_PROGRAM)));
    const QFileInfo program(m_programFolder);

    AppFolderCandidates candidates;
    candidates.ProgramFolder = m_programFolder;
    candidates.WorkingFolder = QDir::currentPath();
    candidates.ProgramFolderWritable = program.isDir() && program.isWritable();
    candidates.InstalledTree = QFileInfo(installedData).isDir();
    candidates.InstalledDataFolder = installedData;
    candidates.UserConfigFolder = AppFolderIn(XdgHome("XDG_CONFIG_HOME", QStringLiteral(".config")));
    candidates.UserStateFolder = AppFolderIn(XdgHome("XDG_STATE_HOME", QStringLiteral(".local/state")));
    candidates.UserDataFolder = AppFolderIn(LocalAppDataFolder());
    m_layout = ChooseAppFolderLayout(candidates);
}

QString LinuxAppFolders::ProgramFolder() const
{
    return m_programFolder;
}

QString LinuxAppFolders::LocalAppDataFolder() const
{
    return XdgHome("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString LinuxAppFolders::SettingsFolder() const
{
    return m_layout.SettingsFolder;
}

QString LinuxAppFolders::LogBaseFolder() const
{
    return m_layout.LogBaseFolder;
}

QStringList LinuxAppFolders::DataFolders() const
{
    return m_layout.DataFolders;
}
