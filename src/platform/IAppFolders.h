#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

// Well-known folders: the program's own folder, the user's local application
// data folder, and the folders the console keeps its own files in.
//
// A console whose folder it may write to (the portable layout, the build
// folder) keeps setting.json, MapData and ContentConfig beside its executable
// and logs/ below the working folder; that is what the defaults below give.
// An installed console cannot write beside its executable and keeps them in
// the user's own folders instead (see AppFolderLayout).
class IAppFolders
{
public:
    virtual ~IAppFolders() = default;
    virtual QString ProgramFolder() const = 0;
    virtual QString LocalAppDataFolder() const = 0;

    // The folder holding setting.json.
    virtual QString SettingsFolder() const { return ProgramFolder(); }
    // The folder below which each run writes logs/<start time>.txt.
    virtual QString LogBaseFolder() const { return QDir::currentPath(); }
    // The folders searched, first to last, for MapData and ContentConfig.
    virtual QStringList DataFolders() const { return {ProgramFolder()}; }
    // Where a setting.json to start from may stand when SettingsFolder has
    // none yet (the one beside the program of a copy in a read-only folder);
    // empty when there is no such place.
    virtual QString SettingsSeedFolder() const { return {}; }
};
