/*
 * Tests the file picker service against a temporary program folder that holds one file at its top
 * and one in a MapData subfolder. The fixture builds that tree in SetUp, and Path joins a relative
 * name to the folder so that expectations are cleaned absolute paths. Folder resolution and the
 * filter lists are checked directly. The dialog tests create a software-rendered QML window and
 * start a pick as a coroutine. They wait for the dialog object to appear under that window, drive
 * it through its properties or slots, then wait for the coroutine to end and check what it gave
 * back.
 */
#include "services/FilePickerService.h"
#include "support/EventLoopWait.h"
#include "support/FolderAt.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A program folder with a map beside the program and one in a subfolder.
class FilePickerServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every later path is built on this folder, so a failed creation stops the fixture here.
        ASSERT_TRUE(m_dir.isValid());
        // The subfolder must exist before the loop below can create a file inside it.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("MapData")));
        // Opening for writing creates each file empty, and the QFile closes it when it leaves
        // scope at the end of each pass.
        for (const char* file : {"hall.obj", "MapData/arena.map"}) {
            QFile f(Path(QString::fromLatin1(file)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QString Path(const QString& relative) const
    {
        // For example, "<tmp>" + "/" + "MapData/arena.map" gives "<tmp>/MapData/arena.map".
        // Cleaning makes it match what the service returns, whatever separators the join produced.
        return QDir::cleanPath(m_dir.path() + QLatin1Char('/') + relative);
    }

    // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
};

struct FolderCase
{
    const char* name;
    const char* path; // "@" stands for the program folder
    // nullopt means the service must return no folder at all.
    std::optional<const char*> expected;
};

class ResolveFolderPathTest : public FilePickerServiceTest, public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(ResolveFolderPathTest, ResolvesAgainstTheProgramFolder)
{
    const FolderCase& c = GetParam();
    QString path = QString::fromUtf8(c.path);
    // An '@' is swapped for the temporary folder, so "@/MapData" becomes "<tmp>/MapData". A path
    // without '@' stays relative and is resolved against the second argument.
    path.replace(QLatin1Char('@'), m_dir.path());
    const std::optional<QString> folder = FilePickerService::ResolveFolderPath(path, m_dir.path());
    if (!c.expected) {
        EXPECT_FALSE(folder.has_value());
        return;
    }
    QString expected = QString::fromUtf8(*c.expected);
    expected.replace(QLatin1Char('@'), m_dir.path());
    ASSERT_TRUE(folder.has_value());
    // The expected value is cleaned the same way, and both sides are converted to std::string so
    // that a failure prints readable paths.
    EXPECT_EQ(folder->toStdString(), QDir::cleanPath(expected).toStdString());
}

// Relative names resolve against the program folder. An existing file yields its folder and an
// existing folder yields itself. A path that exists nowhere is returned as given rather than as
// its parent. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveFolderPathTest,
    ::testing::Values(FolderCase{"Empty", "", std::nullopt}, FolderCase{"Blank", "  \t", std::nullopt},
                      FolderCase{"BareFileName", "hall.obj", "@"},
                      FolderCase{"RelativeFile", "MapData/arena.map", "@/MapData"},
                      FolderCase{"RelativeFolder", "MapData", "@/MapData"},
                      FolderCase{"AbsoluteFile", "@/MapData/arena.map", "@/MapData"},
                      FolderCase{"AbsoluteFolder", "@/MapData", "@/MapData"},
                      FolderCase{"MissingFileIsThePathItself", "@/MapData/gone.map", "@/MapData/gone.map"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike ResolveFolderPath, this call gives nothing when the folder does not exist.
// "MapData/gone.map" resolves to itself, which is missing, and an empty name resolves to nothing.
TEST_F(FilePickerServiceTest, TheStartFolderMustBeAnExistingFolder)
{
    FilePickerService picker(std::make_shared<FolderAt>(m_dir.path()));
    EXPECT_EQ(picker.TryGetStartFolder(QStringLiteral("hall.obj")), std::optional<QString>(m_dir.path()));
    EXPECT_EQ(picker.TryGetStartFolder(QStringLiteral("MapData/gone.map")), std::nullopt);
    EXPECT_EQ(picker.TryGetStartFolder(QString()), std::nullopt);
}

TEST_F(FilePickerServiceTest, FiltersOfferMapsAndExecutables)
{
    // The labels are compared exactly because the dialog tests compare the dialog's nameFilters
    // against these same lists.
    EXPECT_EQ(FilePickerService::MapFileFilters(),
              (QStringList{QStringLiteral("地图文件 (*.obj *.map)"), QStringLiteral("所有文件 (*)")}));
#if defined(Q_OS_WIN)
    EXPECT_EQ(FilePickerService::ExecutableFilters(), QStringList{QStringLiteral("应用程序 (*.exe)")});
#else
    EXPECT_EQ(FilePickerService::ExecutableFilters(),
              (QStringList{QStringLiteral("应用程序 (*.exe)"), QStringLiteral("所有文件 (*)")}));
#endif
}

TEST_F(FilePickerServiceTest, WithoutAWindowNothingIsChosen)
{
    // The window provider returns null, so there is nowhere to show a dialog, and the pick must
    // still end, with nothing. QCoro::waitFor runs an event loop until the task finishes.
    FilePickerService picker(std::make_shared<FolderAt>(m_dir.path()), [] { return nullptr; });
    auto picking = picker.PickMapFileAsync(QStringLiteral("hall.obj"));
    EXPECT_EQ(QCoro::waitFor(picking), std::nullopt);
}

// The real toolkit dialog on a QML window: what it is opened with, and what
// its buttons give back.
class FilePickerDialogTest : public FilePickerServiceTest
{
protected:
    void SetUp() override
    {
        FilePickerServiceTest::SetUp();
        // The software backend lets the window be created without a GPU, and it must be chosen
        // before any window is created.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nWindow { width: 900; height: 700; visible: true }", QUrl());
        // create() hands back an owned object, which the fixture now owns. qobject_cast yields
        // null if the root is not a window, and the assert then prints the component's errors.
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_NE(m_window, nullptr) << component.errorString().toStdString();
        // The provider reads m_window on every call, so after m_window.reset() it hands the picker
        // null.
        m_picker = std::make_unique<FilePickerService>(std::make_shared<FolderAt>(m_dir.path()),
                                                       [this] { return m_window.get(); });
    }
    // The dialog is found by objectName among all of the window's descendants. It is null before
    // the picker creates it and again after the picker removes it.
    QObject* Dialog() const { return m_window->findChild<QObject*>(QStringLiteral("filePickerDialog")); }
    void Run(QObject* target, const QString& script)
    {
        // The script runs in the target's own QML context with the target as its scope object, so
        // a bare "reject()" calls the dialog's method.
        QQmlExpression expression(QQmlEngine::contextForObject(target), target, script);
        expression.evaluate();
        ASSERT_FALSE(expression.hasError()) << expression.error().toString().toStdString();
    }

    // Members are destroyed in reverse order: the picker goes first, then the window, and the
    // engine that created the window goes last.
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<FilePickerService> m_picker;
};

TEST_F(FilePickerDialogTest, TheMapDialogStartsBesideTheCurrentMapAndGivesTheChosenPath)
{
    // The "unset" value tells an unfinished pick apart from one that ended with nullopt.
    std::optional<QString> result = QStringLiteral("unset");
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        auto picking = m_picker->PickMapFileAsync(QStringLiteral("MapData/arena.map"));
        result = co_await std::move(picking);
        done = true;
    };
    auto task = run();
    // The dialog appears only after the coroutine has started the pick, so the test polls for it.
    ASSERT_TRUE(WaitUntil([&] { return Dialog() != nullptr; }));
    QObject* dialog = Dialog();
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("选择地图文件"));
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), FilePickerService::MapFileFilters());
    // The dialog opens in the folder of "MapData/arena.map", resolved against the program folder.
    EXPECT_EQ(dialog->property("currentFolder").toUrl(),
              QUrl::fromLocalFile(Path(QStringLiteral("MapData"))));
    EXPECT_EQ(dialog->property("fileMode").toInt(), 0) << "one existing file";
    EXPECT_TRUE(dialog->property("visible").toBool());

    // As the operator's click does: the file is selected in the dialog's own view, then accepted.
    QObject* view = nullptr;
    // The implementation object is matched by class name because its type is not public; if
    // several match, the last one found is kept.
    for (QObject* o : m_window->findChildren<QObject*>()) {
        if (o->inherits("QQuickFileDialogImpl")) {
            view = o;
        }
    }
    ASSERT_NE(view, nullptr);
    view->setProperty("selectedFile", QUrl::fromLocalFile(Path(QStringLiteral("hall.obj"))));
    // The dialog's view is the toolkit's private popup type: its "accept" slot
    // is reachable only by name.
    ASSERT_TRUE(QMetaObject::invokeMethod(view, "accept"));
    // Accepting ends the pick asynchronously, so the result is read only after the coroutine has
    // set done.
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_EQ(result, std::optional<QString>(Path(QStringLiteral("hall.obj"))));
    EXPECT_TRUE(WaitUntil([&] { return Dialog() == nullptr; })) << "the dialog is removed after use";
}

TEST_F(FilePickerDialogTest, CancellingTheExecutableDialogChoosesNothing)
{
    std::optional<QString> result = QStringLiteral("unset");
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        auto picking = m_picker->PickExecutableFileAsync(QStringLiteral("missing/GameServer.exe"));
        result = co_await std::move(picking);
        done = true;
    };
    auto task = run();
    ASSERT_TRUE(WaitUntil([&] { return Dialog() != nullptr; }));
    EXPECT_EQ(Dialog()->property("title").toString(), QStringLiteral("选择应用服务端程序"));
    EXPECT_EQ(Dialog()->property("nameFilters").toStringList(), FilePickerService::ExecutableFilters());
    // The dialog's own reject() is the cancel path; it must make the executable pick yield
    // nothing.
    Run(Dialog(), QStringLiteral("reject()"));
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_EQ(result, std::nullopt);
}

TEST_F(FilePickerDialogTest, ClosingTheWindowEndsAnOpenDialogWithNothingChosen)
{
    bool done = false;
    std::optional<QString> result = QStringLiteral("unset");
    auto run = [&]() -> QCoro::Task<void> {
        // An empty current name still opens a dialog, so the window can be closed under it.
        auto picking = m_picker->PickMapFileAsync(QString());
        result = co_await std::move(picking);
        done = true;
    };
    auto task = run();
    ASSERT_TRUE(WaitUntil([&] { return Dialog() != nullptr; }));
    // Destroying the window while the dialog is open must end the pending pick with nothing rather
    // than leave it waiting.
    m_window.reset();
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_EQ(result, std::nullopt);
}

} // namespace
