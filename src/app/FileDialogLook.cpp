#include "app/FileDialogLook.h"

#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QUrl>

namespace {

const QString kQtFolderBar =
    QStringLiteral("/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FolderBreadcrumbBar.qml");
const QUrl kConsoleFolderBar(QStringLiteral("qrc:/Quvan/controls/FileDialogFolderBar.qml"));

// Loads the console's folder bar wherever Qt's dialog asks for its own.
class FolderBarInterceptor final : public QQmlAbstractUrlInterceptor
{
public:
    QUrl intercept(const QUrl& url, DataType type) override
    {
        if (type == QmlFile && url.scheme() == QStringLiteral("qrc") && url.path() == kQtFolderBar) {
            return kConsoleFolderBar;
        }
        return url;
    }
};

} // namespace

void UseConsoleLookForFileDialogs(QQmlEngine& engine)
{
    // Stateless, so one serves every engine of the run.
    static FolderBarInterceptor interceptor;
    if (!engine.urlInterceptors().contains(&interceptor)) {
        engine.addUrlInterceptor(&interceptor);
    }
}
