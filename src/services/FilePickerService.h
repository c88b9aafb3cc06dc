#pragma once

#include "platform/IAppFolders.h"
#include "services/IFilePickerService.h"

#include <QStringList>
#include <functional>
#include <memory>

class QQuickWindow;

// The toolkit's open-file dialog (QtQuick.Dialogs) shown on the console's
// main window, one file at a time.
class FilePickerService final : public IFilePickerService
{
public:
    // Finds the window the dialog belongs to; null when there is none yet.
    using WindowFinder = std::function<QQuickWindow*()>;

    static inline const QString kMapFileTitle = QStringLiteral("选择地图文件");
    static inline const QString kExecutableTitle = QStringLiteral("选择应用服务端程序");

    explicit FilePickerService(std::shared_ptr<IAppFolders> folders, WindowFinder mainWindow = {});

    QCoro::Task<std::optional<QString>> PickMapFileAsync(QString currentPath) override;
    QCoro::Task<std::optional<QString>> PickExecutableFileAsync(QString currentPath) override;

    // Opens the dialog with the title and name filters ("名称 (*.a *.b)"),
    // starting in the folder of currentPath when that folder exists.
    QCoro::Task<std::optional<QString>> PickSingleFileAsync(QString title, QString currentPath,
                                                            QStringList nameFilters);
    // The folder currentPath points into, when it is an existing directory.
    std::optional<QString> TryGetStartFolder(const QString& currentPath) const;

    // Map files first, then every file.
    static QStringList MapFileFilters();
    // Windows executables carry ".exe"; elsewhere executables have no
    // extension, so every file is offered as well.
    static QStringList ExecutableFilters();
    // None for an empty or blank path; a relative path is taken from
    // baseDirectory; an existing file gives its folder, anything else itself.
    static std::optional<QString> ResolveFolderPath(const QString& path, const QString& baseDirectory);

private:
    std::shared_ptr<IAppFolders> m_folders;
    WindowFinder m_mainWindow;
};
