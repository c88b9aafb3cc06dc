/*
 * Checks the toolkit file dialogs that the configuration panel opens in the real main window:
 * their title, filters, starting folder, translated labels and colours, and what accepting or
 * rejecting leaves in the view model. SetUp makes a program folder with a map under MapData and a
 * server file. It points the settings at them by relative path, installs the console's
 * translators, loads the window and opens the configuration panel, so every test starts from
 * there. The dialog's popup is found through support helpers and driven by its slots. WaitUntil
 * polls for the popup to open, fill its listing and close.
 */
#include "app/App.h"
#include "app/LanguageTranslators.h"
#include "support/EventLoopWait.h"
#include "support/FileDialogView.h"
#include "support/PanelSet.h"
#include "viewmodels/ConfigViewModel.h"
#include "viewmodels/MainViewModel.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>
#include <memory>

// The configuration panel's "选择" buttons open the toolkit's file dialog in
// the real main window, in the console's language and dark look, where the
// current file lies; what is chosen there reaches the view model.
namespace {

class ConfigFileDialogTest : public ::testing::Test
{
protected:
    // Called once before any window is made, because the graphics API must be chosen before the
    // first QQuickWindow; the Basic style keeps the controls alike on every platform.
    static void SetUpTestSuite()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("MapData")));
        // Each file is created empty. Opening it for writing is enough, and the QFile closes it at
        // the end of each loop pass.
        for (const char* file : {"hall.obj", "MapData/arena.map", "GameServer"}) {
            QFile f(m_dir.filePath(QString::fromLatin1(file)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // Paths are relative to the program folder, so the dialogs must resolve them against m_dir
        // to start beside the files.
        m_panels.settings.setting->MapFilePath = QStringLiteral("MapData/arena.map");
        m_panels.settings.setting->ContentExecutablePath = QStringLiteral("GameServer");
        // Installed before the window loads so the dialog's own labels come up in the console's
        // language.
        m_translators.Install(ConsoleLanguage());
        m_config =
            std::make_unique<ConfigViewModel>(m_panels.settings, m_dir.path(), std::function<void()>{});
        MainViewModel::Panels panels = m_panels.Panels();
        panels.config = m_config.get();
        m_main = std::make_unique<MainViewModel>(panels);
        ASSERT_TRUE(LoadMainWindow(m_engine, m_main.get()));
        m_window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().constFirst());
        ASSERT_NE(m_window, nullptr);
        m_window->requestActivate();
        Click(Item("configButton"));
    }

    QQuickItem* Item(const char* name) const
    {
        auto* item = m_window->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    void Click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QMouseEvent press(QEvent::MouseButtonPress, at, m_window->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, m_window->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &release);
        Settle();
    }

    // The map's "选择" lies below the first screenful of the panel's body.
    void ScrollToTheEnd()
    {
        auto* body = Item("configBody");
        ASSERT_NE(body, nullptr);
        auto* flickable = body->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(flickable, nullptr);
        // The largest scroll offset: with content 1200 high in a view 500 high, contentY becomes
        // 700 and the last rows show.
        flickable->setProperty("contentY",
                               flickable->property("contentHeight").toReal() - flickable->height());
        Settle();
    }

    QObject* OpenDialogView() const { return OpenFileDialogView(*m_window); }
    static QStringList Texts(QObject* view) { return FileDialogTexts(view); }
    static QColor PaletteColor(QObject* view, const char* role)
    {
        auto* palette = view->property("palette").value<QObject*>();
        // Without a palette object the result is an invalid colour, so the comparison fails rather
        // than crashing.
        return palette ? palette->property(role).value<QColor>() : QColor();
    }
    void Shot(const char* name)
    {
        // Screenshots are taken only when QUVAN_SHOT_DIR is set and non-empty; otherwise nothing
        // is written.
        if (const QByteArray dir = qgetenv("QUVAN_SHOT_DIR"); !dir.isEmpty()) {
            m_window->grabWindow().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') +
                                        QString::fromLatin1(name));
        }
    }

    // Declared first, so the folder is destroyed last, after the engine, window and view models
    // that refer to it.
    QTemporaryDir m_dir;
    LanguageTranslators m_translators;
    PanelSet m_panels;
    std::unique_ptr<ConfigViewModel> m_config;
    std::unique_ptr<MainViewModel> m_main;
    // Declared after the view models and translators, so the engine and its window are destroyed
    // before them.
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
};

TEST_F(ConfigFileDialogTest, TheMapDialogOpensBesideTheCurrentMapInTheConsolesLookAndGivesTheChosenFile)
{
    ScrollToTheEnd();
    Click(Item("browseMapFileButton"));
    // The dialog appears after the click has been handled, so the test polls for its popup.
    ASSERT_TRUE(WaitUntil([&] { return OpenDialogView() != nullptr; }));
    QObject* view = OpenDialogView();
    auto* dialog = m_window->findChild<QObject*>(QStringLiteral("mapFileDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("选择地图文件"));
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), ConfigViewModel::MapFileFilters());
    // The dialog starts in the folder of the current map: MapData/arena.map resolved against the
    // program folder.
    EXPECT_EQ(dialog->property("currentFolder").toUrl(),
              QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("MapData"))));
    EXPECT_EQ(dialog->property("fileMode").toInt(), 0) << "one existing file";

    // Qt's own words in Chinese, its colours the console's.
    const QStringList texts = Texts(view);
    for (const char* expected : {"选择地图文件", "打开", "取消", "文件类型", "地图文件 (*.obj *.map)"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected)))
            << expected << " in " << texts.join(u'|').toStdString();
    }
    EXPECT_EQ(PaletteColor(view, "window"), QColor(0x12, 0x1D, 0x3E));
    EXPECT_EQ(PaletteColor(view, "text"), QColor(0xD8, 0xE8, 0xF8));
    // The folder bar is the console's, not Qt's white one.
    QQuickItem* folderBar = nullptr;
    // Searches the header's descendants by class name because the breadcrumb type is private; if
    // several match, the last one wins.
    for (auto* item : view->property("header").value<QQuickItem*>()->findChildren<QQuickItem*>()) {
        if (item->inherits("QQuickFolderBreadcrumbBar")) {
            folderBar = item;
        }
    }
    ASSERT_NE(folderBar, nullptr);
    auto* barBackground = folderBar->property("background").value<QQuickItem*>();
    ASSERT_NE(barBackground, nullptr);
    EXPECT_EQ(barBackground->property("color").value<QColor>(), QColor(0x0E, 0x3A, 0x68));
    // The listing fills later; waiting for arena.map also confirms that the dialog shows the
    // MapData folder.
    ASSERT_TRUE(WaitUntil([&] { return Texts(view).contains(QStringLiteral("arena.map")); }));
    Shot("file-dialog.png");

    // As the operator's click does: the file is selected in the dialog's view, then accepted.
    const QString chosen = m_dir.filePath(QStringLiteral("hall.obj"));
    view->setProperty("selectedFile", QUrl::fromLocalFile(chosen));
    // The view is the toolkit's private popup type: its "accept" slot is reachable only by name.
    ASSERT_TRUE(QMetaObject::invokeMethod(view, "accept"));
    ASSERT_TRUE(WaitUntil([&] { return OpenDialogView() == nullptr; }));
    // The view model receives the absolute path of the chosen file.
    EXPECT_EQ(m_config->MapFilePath(), chosen);
}

TEST_F(ConfigFileDialogTest, TheExecutableDialogOffersEveryFileAndCancellingChoosesNothing)
{
    Click(Item("browseContentPathButton"));
    ASSERT_TRUE(WaitUntil([&] { return OpenDialogView() != nullptr; }));
    QObject* view = OpenDialogView();
    auto* dialog = m_window->findChild<QObject*>(QStringLiteral("contentPathDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("选择应用服务端程序"));
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), ConfigViewModel::ExecutableFilters());
    // The server file lies directly in the program folder, so that folder is where the dialog
    // starts.
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(m_dir.path()));
#if !defined(Q_OS_WIN)
    // Linux servers have no ".exe": the dialog starts on every file and lists the server.
    auto* filter = dialog->property("selectedNameFilter").value<QObject*>();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->property("name").toString(), QStringLiteral("所有文件"));
    EXPECT_TRUE(WaitUntil([&] { return Texts(view).contains(QStringLiteral("GameServer")); }));
    EXPECT_TRUE(Texts(view).contains(QStringLiteral("所有文件 (*)"))) << Texts(view).join(u'|').toStdString();
    // The executable filter is in the list but is not selected, so its label is not shown.
    EXPECT_FALSE(Texts(view).contains(QStringLiteral("应用程序 (*.exe)"))) << "offered, not chosen";
#endif

    ASSERT_TRUE(QMetaObject::invokeMethod(view, "reject"));
    ASSERT_TRUE(WaitUntil([&] { return OpenDialogView() == nullptr; }));
    // Rejecting leaves the stored path as it was, still relative.
    EXPECT_EQ(m_config->ContentPath(), QStringLiteral("GameServer"));
}

// A later change of language reaches the dialog's labels while the console runs.
TEST_F(ConfigFileDialogTest, TheDialogFollowsAChangeOfLanguage)
{
    ScrollToTheEnd();
    Click(Item("browseMapFileButton"));
    ASSERT_TRUE(WaitUntil([&] { return OpenDialogView() != nullptr; }));
    QObject* view = OpenDialogView();
    ASSERT_TRUE(Texts(view).contains(QStringLiteral("文件类型")));
    // The switch to English is made with the engine passed in; the labels change afterwards, so
    // the test polls for the English word.
    m_translators.Install(QLocale(QLocale::English, QLocale::UnitedStates), &m_engine);
    EXPECT_TRUE(WaitUntil([&] { return Texts(view).contains(QStringLiteral("Filter")); }));
    m_translators.Install(ConsoleLanguage(), &m_engine);
    // Switching back must restore the Chinese label before the dialog is closed.
    EXPECT_TRUE(WaitUntil([&] { return Texts(view).contains(QStringLiteral("文件类型")); }));
    ASSERT_TRUE(QMetaObject::invokeMethod(view, "reject"));
}

} // namespace
