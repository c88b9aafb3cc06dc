/*
 * Drives the real main window with synthetic mouse and key events to check three things: the
 * configuration panel edits the bridge port, saving writes only that value, and cancelling writes
 * nothing. Each ConsoleRun builds a settings service, a configuration view model and a main view
 * model over one temporary folder, then loads the window. Ending one run and starting another over
 * the same folder stands for a restart. Settle flushes posted events after each click, so bindings
 * and handlers have run before the next check.
 */
#include "app/App.h"
#include "services/SettingsService.h"
#include "support/FolderAt.h"
#include "support/PanelSet.h"
#include "viewmodels/ConfigViewModel.h"
#include "viewmodels/MainViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

// The operator's flow in the real main window: "配置" in the header opens
// the panel, a bridge port is typed, "保存配置" writes setting.json; a new
// console over the same folder shows the saved value.
namespace {

// One console run: settings store, configuration panel, shell and main
// window, over the program folder.
struct ConsoleRun
{
    // Members are initialized in declaration order. So folders exists before settings takes it,
    // and mapReloads is already zero when config stores the reload callback that increments it
    // through this.
    explicit ConsoleRun(const QString& folder)
        : folders(std::make_shared<FolderAt>(folder)), settings(std::make_shared<NoAdapters>(), folders),
          config(settings, folder, [this] { ++mapReloads; })
    {
        MainViewModel::Panels panels = others.Panels();
        panels.config = &config;
        main = std::make_unique<MainViewModel>(panels);
        loaded = LoadMainWindow(engine, main.get());
        if (loaded) {
            window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        }
    }

    // The window's other panels, over fakes.
    PanelSet others;
    std::shared_ptr<FolderAt> folders;
    SettingsService settings;
    int mapReloads = 0;
    ConfigViewModel config;
    std::unique_ptr<MainViewModel> main;
    // Declared after the view models, so on destruction the engine and its window go first, before
    // the objects the QML is bound to.
    QQmlApplicationEngine engine;
    bool loaded = false;
    QQuickWindow* window = nullptr;
};

class ConfigEndToEndTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString SettingPath() const { return QDir(m_dir.path()).filePath(QStringLiteral("setting.json")); }
    QByteArray SettingBytes() const
    {
        QFile file(SettingPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void Settle()
    {
        // Ten passes let events posted while handling earlier ones, such as follow-up binding
        // updates, be delivered too.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
        }
    }
    static QQuickItem* Item(QQuickWindow* window, const char* name)
    {
        auto* item = window->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    static void Click(QQuickWindow* window, QQuickItem* item)
    {
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QMouseEvent press(QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, window->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
        Settle();
    }
    static void Key(QQuickWindow* window, int key, Qt::KeyboardModifiers modifiers, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(window, &release);
    }

    QTemporaryDir m_dir;
};

TEST_F(ConfigEndToEndTest, ATypedBridgePortIsSavedAloneAndShownAfterARestart)
{
    QByteArray before;
    {
        ConsoleRun run(m_dir.path());
        ASSERT_TRUE(run.loaded);
        before = SettingBytes();
        // The file is expected to exist as soon as the run starts, with the default port on its
        // own CRLF-ended line; this exact line is what the save later has to replace.
        ASSERT_TRUE(before.contains("\"BridgeServerPort\": 7799,\r\n"));
        run.window->requestActivate();
        Settle();

        // The panel is made when it first opens.
        EXPECT_EQ(run.window->findChild<QQuickItem*>(QStringLiteral("configPanel")), nullptr);
        Click(run.window, Item(run.window, "configButton"));
        QQuickItem* panel = Item(run.window, "configPanel");
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->isVisible());

        QQuickItem* port = Item(run.window, "bridgeServerPortBox");
        Click(run.window, port);
        ASSERT_TRUE(port->hasActiveFocus());
        // Ctrl+A selects the existing digits so the typed ones replace them rather than append,
        // turning 7799 into 7801.
        Key(run.window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : QStringLiteral("7801")) {
            // For digits the Qt key code equals the character's code, so '7' is sent as Qt::Key_7
            // along with its text.
            Key(run.window, c.unicode(), Qt::NoModifier, QString(c));
        }
        Settle();
        EXPECT_EQ(run.config.BridgeServerPort(), 7801);
        EXPECT_EQ(SettingBytes(), before) << "nothing is written before saving";

        Click(run.window, Item(run.window, "configSaveButton"));
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(run.mapReloads, 1);
    }

    // The whole file is compared byte for byte, so any change to member order, spacing or line
    // endings besides the one value fails.
    QByteArray expected = before;
    expected.replace("\"BridgeServerPort\": 7799,\r\n", "\"BridgeServerPort\": 7801,\r\n");
    EXPECT_EQ(SettingBytes(), expected) << "every other member unchanged and in order";

    // The first run was destroyed at the closing brace, so this run sees only what was written to
    // disk.
    ConsoleRun restarted(m_dir.path());
    ASSERT_TRUE(restarted.loaded);
    Click(restarted.window, Item(restarted.window, "configButton"));
    EXPECT_EQ(Item(restarted.window, "bridgeServerPortBox")->property("text").toString(),
              QStringLiteral("7801"));
}

TEST_F(ConfigEndToEndTest, CancelKeepsTheEditForTheNextOpeningButWritesNothing)
{
    ConsoleRun run(m_dir.path());
    ASSERT_TRUE(run.loaded);
    const QByteArray before = SettingBytes();
    run.window->requestActivate();
    Click(run.window, Item(run.window, "configButton"));
    QQuickItem* process = Item(run.window, "processNameBox");
    Click(run.window, process);
    for (const QChar c : QStringLiteral("GS")) {
        // Qt letter key codes follow the alphabet from Qt::Key_A, so 'G' gives Key_A plus 6, which
        // is Qt::Key_G.
        Key(run.window, Qt::Key_A + (c.unicode() - 'A'), Qt::NoModifier, QString(c));
    }
    Settle();
    Click(run.window, Item(run.window, "configCancelButton"));
    EXPECT_FALSE(Item(run.window, "configPanel")->isVisible());
    EXPECT_EQ(SettingBytes(), before);
    Click(run.window, Item(run.window, "configButton"));
    // The panel was only hidden, so the earlier item pointer still reaches the same field; with no
    // Ctrl+A before typing, the exact match also needs the field to have started empty.
    EXPECT_EQ(process->property("text").toString(), QStringLiteral("GS"));
}

} // namespace
