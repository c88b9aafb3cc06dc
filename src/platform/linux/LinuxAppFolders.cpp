#include "platform/linux/LinuxAppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The user's configuration or data folder as Qt finds it: the XDG variable's
// value, or its default below home. The XDG rules ignore a relative value,
// which Qt 6.4 takes over as it stands; then the default holds.
QString XdgHome(QStandardPaths::StandardLocation location, const QString& fallbackBelowHome)
{
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty() && QDir::isAbsolutePath(folder)) {
        return folder;
    }
    return QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
}

// Qt 6.4 has no standard location for the XDG state folder (it came with
// 6.7), so its rules are followed here: an unset, empty or relative value
// gives ~/.local/state.
QString XdgStateHome()
{
    const QString value = qEnvironmentVariable("XDG_STATE_HOME");
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return value;
    }
    return QDir::homePath() + QStringLiteral("/.local/state");
}

QString AppFolderIn(const QString& base)
{
    return QDir(base).filePath(QString::fromLatin1(kAppFolderName));
}

bool HoldsData(const QString& folder)
{
    const QDir dir(folder);
    return QFileInfo(dir.filePath(QStringLiteral("MapData"))).isDir() ||
           QFileInfo(dir.filePath(QStringLiteral("ContentConfig"))).isDir();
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
    candidates.ProgramFolderHasData = HoldsData(m_programFolder);
    if (candidates.InstalledTree) {
        candidates.InstalledDataFolder = installedData;
    }
    candidates.UserConfigFolder =
        AppFolderIn(XdgHome(QStandardPaths::GenericConfigLocation, QStringLiteral(".config")));
    candidates.UserStateFolder = AppFolderIn(XdgStateHome());
    candidates.UserDataFolder = AppFolderIn(LocalAppDataFolder());
    m_layout = ChooseAppFolderLayout(candidates);
}

QString LinuxAppFolders::ProgramFolder() const
{
    return m_programFolder;
}

QString LinuxAppFolders::LocalAppDataFolder() const
{
    return XdgHome(QStandardPaths::GenericDataLocation, QStringLiteral(".local/share"));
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

QString LinuxAppFolders::SettingsSeedFolder() const
{
    return m_layout.SettingsSeedFolder;
}
