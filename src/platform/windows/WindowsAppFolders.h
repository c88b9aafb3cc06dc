#pragma once

#ifdef _WIN32

#include "platform/AppFolderLayout.h"
#include "platform/IAppFolders.h"

// Program folder: the executable's folder. Local application data: the
// known folder FOLDERID_LocalAppData (usually C:\Users\<user>\AppData\Local).
//
// Installed (the program folder, e.g. under C:\Program Files, or a copy on a
// write-protected stick, is not writable): setting.json and logs in
// <local application data>\quvan-console, setting.json first copied from
// beside the program when one stands there, MapData and ContentConfig from
// there first, then from beside the program.
// Otherwise everything stays beside the program.
class WindowsAppFolders final : public IAppFolders
{
public:
    // Construct on the UI thread: the folders are taken once here and then
    // read from any thread (the bridge snapshot work reads stage files).
    WindowsAppFolders();
    // A console whose executable lies in programFolder.
    explicit WindowsAppFolders(const QString& programFolder);

    QString ProgramFolder() const override;
    QString LocalAppDataFolder() const override;
    QString SettingsFolder() const override;
    QString LogBaseFolder() const override;
    QStringList DataFolders() const override;
    QString SettingsSeedFolder() const override;

private:
    QString m_programFolder;
    AppFolderLayout m_layout;
};

#endif
