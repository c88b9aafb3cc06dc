#pragma once

#include <QString>

// Well-known folders: the program's own folder and the user's local
// application data folder.
class IAppFolders
{
public:
    virtual ~IAppFolders() = default;
    virtual QString ProgramFolder() const = 0;
    virtual QString LocalAppDataFolder() const = 0;
};
