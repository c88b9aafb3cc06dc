#ifdef _WIN32

#include "platform/windows/WindowsAppFolders.h"

#include <QCoreApplication>
#include <QDir>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

WindowsAppFolders::WindowsAppFolders() : m_programFolder(QCoreApplication::applicationDirPath()) {}

QString WindowsAppFolders::ProgramFolder() const { return m_programFolder; }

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

#endif
