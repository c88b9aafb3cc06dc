#pragma once

#include "platform/AppFolderLayout.h"
#include "platform/IAppFolders.h"

// Program folder: the executable's folder. Local application data:
// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
//
// Installed (the program folder is not writable, or the installed share folder
// <prefix>/share/quvan-console sits beside <prefix>/bin): setting.json in
// $XDG_CONFIG_HOME/quvan-console (~/.config/quvan-console), first copied from
// beside the program when one stands there, logs in
// $XDG_STATE_HOME/quvan-console/logs (~/.local/state/quvan-console/logs), and
// MapData and ContentConfig from $XDG_DATA_HOME/quvan-console, then from
// beside the program when they stand there, then from the installed share
// folder. Otherwise everything stays beside the program.
class LinuxAppFolders final : public IAppFolders
{
public:
    // Construct on the UI thread: the folders are taken once here and then
    // read from any thread (the bridge snapshot work reads stage files).
    LinuxAppFolders();
    // A console whose executable lies in programFolder.
    explicit LinuxAppFolders(const QString& programFolder);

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
