#pragma once

#ifdef _WIN32

#include "platform/IAppFolders.h"

// Program folder: the executable's folder. Local application data: the
// known folder FOLDERID_LocalAppData (usually C:\Users\<user>\AppData\Local).
class WindowsAppFolders final : public IAppFolders
{
public:
    // Construct on the UI thread: the program folder is taken once here and
    // then read from any thread (the bridge snapshot work reads stage files).
    WindowsAppFolders();
    QString ProgramFolder() const override;
    QString LocalAppDataFolder() const override;

private:
    QString m_programFolder;
};

#endif
