#pragma once

#include "platform/IAppFolders.h"

#include <QString>
#include <QStringList>

// Name of the console's own folder inside the user's configuration, state and
// data folders and inside the installed share folder.
inline constexpr char kAppFolderName[] = "quvan-console";

// What the choice of folders depends on; the platform's folder provider finds
// these once at start.
struct AppFolderCandidates
{
    QString ProgramFolder;
    QString WorkingFolder;
    // Whether the user may create files beside the executable.
    bool ProgramFolderWritable = true;
    // Whether the executable sits in an installed tree (its share folder
    // exists); root may write to /usr/bin, yet an installed console keeps out.
    bool InstalledTree = false;
    // Whether MapData or ContentConfig stand beside the executable (a venue's
    // own copy of the console, perhaps in a read-only folder).
    bool ProgramFolderHasData = false;
    // The read-only data installed with the console; empty when there is none.
    QString InstalledDataFolder;
    // The user's own folders for this console; empty when unknown.
    QString UserConfigFolder;
    QString UserStateFolder;
    QString UserDataFolder;
};

// Where the console keeps its files for the whole run.
struct AppFolderLayout
{
    bool Installed = false;
    QString SettingsFolder;
    QString LogBaseFolder;
    QStringList DataFolders;
    // Where a setting.json to start from may stand when SettingsFolder has
    // none yet; empty when the settings live beside the program anyway.
    QString SettingsSeedFolder;

    bool operator==(const AppFolderLayout&) const = default;
};

// Beside the program while its folder is writable and not an installed tree;
// otherwise setting.json in the user's configuration folder (first taken from
// beside the program when one stands there), logs in the user's state folder,
// and MapData and ContentConfig from the user's data folder first, then from
// beside the program when they stand there, then from the installed data. An
// unknown user folder falls back to the folder beside the program.
AppFolderLayout ChooseAppFolderLayout(const AppFolderCandidates& candidates);

// relativePath below the first data folder where it exists; below the first
// data folder when it exists nowhere (so that a "not found" names the place
// the user would put it); empty when there are no data folders.
QString FindInDataFolders(const QStringList& dataFolders, const QString& relativePath);

// One English line naming the folders, for the start of the run log.
QString DescribeAppFolders(const IAppFolders& folders);
