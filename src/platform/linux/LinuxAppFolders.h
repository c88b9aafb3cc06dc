#pragma once

#include "platform/IAppFolders.h"

// Program folder: the executable's folder. Local application data:
// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
class LinuxAppFolders final : public IAppFolders
{
public:
    QString ProgramFolder() const override;
    QString LocalAppDataFolder() const override;
};
