#pragma once

#ifdef _WIN32

#include "platform/IAppFolders.h"

// Program folder: the executable's folder. Local application data: the
// known folder FOLDERID_LocalAppData (usually C:\Users\<user>\AppData\Local).
class WindowsAppFolders final : public IAppFolders
{
public:
    QString ProgramFolder() const override;
    QString LocalAppDataFolder() const override;
};

#endif
