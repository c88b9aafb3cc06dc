#ifdef _WIN32

#include "platform/windows/WindowsAppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>

// windows.h first: the other two need its definitions.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace {

// Windows reports folders under C:\Program Files as writable by their
// attributes even where the user may not create files; only trying tells.
bool CanCreateFilesIn(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("write-probe-XXXXXX")));
    return probe.open();
}

} // namespace

WindowsAppFolders::WindowsAppFolders() : WindowsAppFolders(QCoreApplication::applicationDirPath()) {}

WindowsAppFolders::WindowsAppFolders(const QString& programFolder) : m_programFolder(programFolder)
{
    const QString appData = LocalAppDataFolder();
    const QString userFolder =
        appData.isEmpty() ? QString() : QDir(appData).filePath(QString::fromLatin1(kAppFolderName));

    AppFolderCandidates candidates;
    candidates.ProgramFolder = m_programFolder;
    candidates.WorkingFolder = QDir::currentPath();
    candidates.ProgramFolderWritable = CanCreateFilesIn(m_programFolder);
    // An installer puts the sample data beside the executable, and a venue's
    // own copy brings its MapData there: either way it is searched after the
    // user's folder.
    candidates.InstalledDataFolder = m_programFolder;
    candidates.UserConfigFolder = userFolder;
    candidates.UserStateFolder = userFolder;
    candidates.UserDataFolder = userFolder;
    m_layout = ChooseAppFolderLayout(candidates);
}

QString WindowsAppFolders::ProgramFolder() const
{
    return m_programFolder;
}

QString WindowsAppFolders::LocalAppDataFolder() const
{
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path))) {
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    }
    // The caller frees the buffer even when the call failed.
    CoTaskMemFree(path);
    return folder;
}

QString WindowsAppFolders::SettingsFolder() const
{
    return m_layout.SettingsFolder;
}

QString WindowsAppFolders::LogBaseFolder() const
{
    return m_layout.LogBaseFolder;
}

QStringList WindowsAppFolders::DataFolders() const
{
    return m_layout.DataFolders;
}

QString WindowsAppFolders::SettingsSeedFolder() const
{
    return m_layout.SettingsSeedFolder;
}

#endif
