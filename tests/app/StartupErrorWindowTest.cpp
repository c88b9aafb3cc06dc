/*
 * Loads the startup error window with an operator message and checks its title, the message text
 * and the quit button's label. It also checks that clicking the button asks the engine to quit,
 * and saves a screenshot when QUVAN_SCREENSHOT_DIR is set.
 */
#include "app/App.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(StartupErrorWindowTest, ShowsTheOperatorMessageAndQuitsOnExit)
{
    const QString message = QStringLiteral("配置文件 setting.json 格式错误，请修正或删除后重新启动。");
    QQmlApplicationEngine engine;
    ASSERT_TRUE(LoadStartupErrorWindow(engine, message));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("QUVAN播控模拟器"));

    auto* text = window->findChild<QObject*>(QStringLiteral("startupErrorText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("text").toString(), message);

    auto* quitButton = window->findChild<QObject*>(QStringLiteral("quitButton"));
    ASSERT_NE(quitButton, nullptr);
    EXPECT_EQ(quitButton->property("text").toString(), QStringLiteral("退出"));
    bool quitRequested = false;
    QObject::connect(&engine, &QQmlEngine::quit, [&] { quitRequested = true; });
    // Invoking the clicked signal directly stands in for a mouse click; the button must route it
    // to the engine's quit signal.
    QMetaObject::invokeMethod(quitButton, "clicked");
    EXPECT_TRUE(quitRequested);

    if (const QString shot = qEnvironmentVariable("QUVAN_SCREENSHOT_DIR"); !shot.isEmpty()) {
        window->grabWindow().save(shot + QStringLiteral("/StartupErrorWindow.png"));
    }
}

} // namespace
