#pragma once

#include "platform/IAppFolders.h"

// Program folder: the executable's folder. Local application data:
// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
class LinuxAppFolders final : public IAppFolders
{
public:
    // Construct on the UI thread: the program folder is taken once here and
    // then read from any thread (the bridge snapshot work reads stage files).
    LinuxAppFolders();
    QString ProgramFolder() const override;
    QString LocalAppDataFolder() const override;

private:
    QString m_programFolder;
};
