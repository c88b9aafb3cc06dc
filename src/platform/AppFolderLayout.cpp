#include "platform/AppFolderLayout.h"

#include <QFileInfo>

namespace {

QString OrFallback(const QString& folder, const QString& fallback)
{
    return folder.isEmpty() ? fallback : folder;
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

AppFolderLayout ChooseAppFolderLayout(const AppFolderCandidates& c)
{
    AppFolderLayout layout;
    layout.Installed = !c.ProgramFolderWritable || c.InstalledTree;
    if (!layout.Installed) {
        layout.SettingsFolder = c.ProgramFolder;
        layout.LogBaseFolder = c.WorkingFolder;
        layout.DataFolders = {c.ProgramFolder};
        return layout;
    }
    layout.SettingsFolder = OrFallback(c.UserConfigFolder, c.ProgramFolder);
    // A copy prepared for the venue in a read-only folder (a USB stick, a
    // write-protected share) brings its setting.json; the first run starts from it.
    if (layout.SettingsFolder != c.ProgramFolder) {
        layout.SettingsSeedFolder = c.ProgramFolder;
    }
    layout.LogBaseFolder = OrFallback(c.UserStateFolder, c.WorkingFolder);
    // The user's own maps and stage exports come first, so that a file of the
    // same name replaces one shipped with the console; then the venue's own
    // beside the program, then the samples installed with the console.
    const QString besideProgram = c.ProgramFolderHasData ? c.ProgramFolder : QString();
    for (const QString& folder : {c.UserDataFolder, besideProgram, c.InstalledDataFolder}) {
        if (!folder.isEmpty() && !layout.DataFolders.contains(folder)) {
            layout.DataFolders.append(folder);
        }
    }
    if (layout.DataFolders.isEmpty()) {
        layout.DataFolders = {c.ProgramFolder};
    }
    return layout;
}

QString FindInDataFolders(const QStringList& dataFolders, const QString& relativePath)
{
    for (const QString& folder : dataFolders) {
        const QString path = QDir(folder).filePath(relativePath);
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return dataFolders.isEmpty() ? QString() : QDir(dataFolders.constFirst()).filePath(relativePath);
}

QString DescribeAppFolders(const IAppFolders& folders)
{
    QStringList data;
    for (const QString& folder : folders.DataFolders()) {
        data.append(Native(folder));
    }
    return QStringLiteral("Folders: setting.json in ") + Native(folders.SettingsFolder()) +
           QStringLiteral(", logs in ") +
           Native(QDir(folders.LogBaseFolder()).filePath(QStringLiteral("logs"))) +
           QStringLiteral(", MapData and ContentConfig from ") + data.join(QStringLiteral(", then "));
}
