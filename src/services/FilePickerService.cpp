/*
 * Shows an open-file dialog built from inline QML on the main Quick window and awaits the person's
 * choice inside a coroutine. The dialog reaches C++ through a FileDialogRequest set as a property
 * of a child QML context. Accepting calls Finish, rejecting calls Cancel, and destroying the
 * dialog also cancels, while m_done lets Finished fire at most once. The start folder is the
 * current path resolved against the program folder. A missing window or engine, or a dialog that
 * fails to load, yields no path.
 */
#include "services/FilePickerService.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QWindow>

#include <qcorosignal.h>

#include <cstdio>

namespace {

const QString kAllFilesFilter = QStringLiteral("所有文件 (*)");
const QString kMapFileFilter = QStringLiteral("地图文件 (*.obj *.map)");
const QString kExecutableFilter = QStringLiteral("应用程序 (*.exe)");

// The dialog reports back through the request object in its context, so no
// signal of the toolkit's private dialog type is connected by name.
const QByteArray kDialogQml = QByteArrayLiteral("import QtQml\n"
                                                "import QtQuick.Dialogs\n"
                                                "FileDialog {\n"
                                                "    objectName: \"filePickerDialog\"\n"
                                                "    fileMode: FileDialog.OpenFile\n"
                                                "    onAccepted: fileDialogRequest.Finish(selectedFile)\n"
                                                "    onRejected: fileDialogRequest.Cancel()\n"
                                                "    Component.onCompleted: open()\n"
                                                "}\n");

QQuickWindow* FindMainWindow()
{
    // The focused window wins; otherwise the first visible top-level Quick window that has a QML
    // engine, or null.
    if (auto* focused = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow())) {
        return focused;
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick && quick->isVisible() && qmlEngine(quick)) {
            return quick;
        }
    }
    return nullptr;
}

} // namespace

// One open dialog's outcome.
class FileDialogRequest final : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void Finish(const QUrl& file)
    {
        const QString path = file.toLocalFile();
        // A URL with no local file form gives an empty path, which counts as no choice.
        Done(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    }
    Q_INVOKABLE void Cancel() { Done(std::nullopt); }
    void Done(std::optional<QString> path)
    {
        // Only the first outcome counts, so an accept followed by the dialog's destruction emits
        // Finished once.
        if (!m_done) {
            m_done = true;
            Q_EMIT Finished(std::move(path));
        }
    }

Q_SIGNALS:
    void Finished(std::optional<QString> path);

private:
    bool m_done = false;
};

FilePickerService::FilePickerService(std::shared_ptr<IAppFolders> folders, WindowFinder mainWindow)
    : m_folders(std::move(folders)),
      m_mainWindow(mainWindow ? std::move(mainWindow) : WindowFinder(&FindMainWindow))
{
}

QStringList FilePickerService::MapFileFilters()
{
    return {kMapFileFilter, kAllFilesFilter};
}

QStringList FilePickerService::ExecutableFilters()
{
#if defined(Q_OS_WIN)
    return {kExecutableFilter};
#else
    return {kExecutableFilter, kAllFilesFilter};
#endif
}

QCoro::Task<std::optional<QString>> FilePickerService::PickMapFileAsync(QString currentPath)
{
    auto picking = PickSingleFileAsync(kMapFileTitle, currentPath, MapFileFilters());
    co_return co_await std::move(picking);
}

QCoro::Task<std::optional<QString>> FilePickerService::PickExecutableFileAsync(QString currentPath)
{
    auto picking = PickSingleFileAsync(kExecutableTitle, currentPath, ExecutableFilters());
    co_return co_await std::move(picking);
}

QCoro::Task<std::optional<QString>> FilePickerService::PickSingleFileAsync(QString title, QString currentPath,
                                                                           QStringList nameFilters)
{
    QPointer<QQuickWindow> window = m_mainWindow();
    // The engine is looked up on the window, then on its content item; without one the dialog
    // cannot be created.
    QQmlEngine* engine = window ? qmlEngine(window) : nullptr;
    if (!engine && window) {
        engine = qmlEngine(window->contentItem());
    }
    if (!engine) {
        co_return std::nullopt;
    }

    QVariantMap properties{
        {QStringLiteral("title"), title},
        {QStringLiteral("nameFilters"), nameFilters},
        {QStringLiteral("parentWindow"), QVariant::fromValue<QWindow*>(window.data())},
    };
    if (const std::optional<QString> folder = TryGetStartFolder(currentPath)) {
        properties.insert(QStringLiteral("currentFolder"), QUrl::fromLocalFile(*folder));
    }

    auto request = std::make_unique<FileDialogRequest>();
    // The context is a child of the request, so it is deleted together with the request when this
    // coroutine ends.
    auto* context = new QQmlContext(engine->rootContext(), request.get());
    context->setContextProperty(QStringLiteral("fileDialogRequest"), request.get());
    QQmlComponent component(engine);
    component.setData(kDialogQml, QUrl());
    // Initial properties are set before Component.onCompleted opens the dialog, so it opens with
    // its title, filters, parent window and start folder.
    QPointer<QObject> dialog =
        component.isReady() ? component.createWithInitialProperties(properties, context) : nullptr;
    if (!dialog) {
        const QByteArray errors = component.errorString().toUtf8();
        // Load errors go to stderr because this service holds no log.
        std::fprintf(stderr, "The file dialog could not be created: %s\n", errors.constData());
        co_return std::nullopt;
    }
    // Owned by the window, so it goes when the window goes; the request then
    // ends as if cancelled.
    dialog->setParent(window.data());
    FileDialogRequest* pending = request.get();
    // Deleting the dialog while it is open becomes a cancel, so the await below still ends.
    QObject::connect(dialog.data(), &QObject::destroyed, pending, [pending] { pending->Cancel(); });

    // A person is choosing: no time-out, the dialog's own buttons end the wait.
    auto finished = qCoro(pending, &FileDialogRequest::Finished);
    // The coroutine resumes when Finished is emitted, with its path as the result.
    std::optional<QString> result = co_await std::move(finished);
    // The QPointer is null if the dialog is already gone; otherwise the hook is removed before the
    // deferred deletion, so that deletion no longer reaches the request.
    if (dialog) {
        QObject::disconnect(dialog.data(), &QObject::destroyed, pending, nullptr);
        dialog->deleteLater();
    }
    co_return result;
}

std::optional<QString> FilePickerService::TryGetStartFolder(const QString& currentPath) const
{
    const std::optional<QString> folder = ResolveFolderPath(currentPath, m_folders->ProgramFolder());
    // No start folder for an empty result or a path that is not an existing directory, such as one
    // whose folder was removed.
    if (!folder || folder->isEmpty() || !QFileInfo(*folder).isDir()) {
        return std::nullopt;
    }
    return folder;
}

std::optional<QString> FilePickerService::ResolveFolderPath(const QString& path, const QString& baseDirectory)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // E.g. base C:/App with maps/a.map gives C:/App/maps/a.map, and C:/App/maps when that file
    // exists; anything else returns the joined path, cleaned.
    const QString full = QDir::isRelativePath(path) ? QDir(baseDirectory).filePath(path) : path;
    const QFileInfo info(full);
    if (info.isFile()) {
        return QDir::cleanPath(info.absolutePath());
    }
    return QDir::cleanPath(full);
}

#include "FilePickerService.moc"
