// The yardstick for the console's start-up: the smallest window an operator
// console could show, a header, a list, a text field and a drop-down in Qt
// Quick Controls, built the way the console builds its views (a QML module
// compiled ahead of time). bench/startup_time.sh starts it alternately with
// the console and prints the ratio of their times to the first frame.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/StartupReference/startup_reference/ReferenceWindow.qml")));
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    return QGuiApplication::exec();
}
