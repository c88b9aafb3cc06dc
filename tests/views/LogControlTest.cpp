/*
 * Drives the log overlay QML over a LogViewModel fed by a recording log service, checking that the
 * list opens at and follows the newest line, that a scrolled-back view stays put until the
 * show-newest button returns it, and that the level buttons and text box cut the rows. Each test
 * logs lines, calls FlushLogs and pumps events before reading list properties such as count,
 * atYEnd and contentY. The fixture creates the component with the view model as an initial
 * property, parents it into a 1024 by 700 window and finds the list and button by object name.
 */
#include "app/App.h"
#include "support/RecordingLogService.h"
#include "viewmodels/LogViewModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QUrl kControl(QStringLiteral("qrc:/Quvan/controls/LogControl.qml"));

// The log overlay in a window over a real view model; flushes are called by
// the test.
class LogControlTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Chosen once for the suite, before any window exists, since Qt takes the graphics API
        // only before the first window is made.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void SetUp() override
    {
        PrepareQmlEngine(engine);
        window.resize(1024, 700);
        QQmlComponent component(&engine, kControl);
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(&viewModel)}})));
        // Each QML error becomes its own failure, so a null root below comes with its cause.
        for (const auto& e : component.errors()) {
            ADD_FAILURE() << e.toString().toStdString();
        }
        ASSERT_NE(root, nullptr);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1024, 700));
        window.show();
        // list and newest point into root's tree and are owned by it; they are valid only while
        // root lives.
        list = root->findChild<QQuickItem*>(QStringLiteral("logList"));
        ASSERT_NE(list, nullptr);
        newest = root->findChild<QQuickItem*>(QStringLiteral("logShowNewest"));
        ASSERT_NE(newest, nullptr);
    }

    void LogAndFlush(int lines)
    {
        for (int i = 0; i < lines; ++i) {
            log.LogWarning(QStringLiteral("line %1").arg(logged++));
        }
        // Nothing reaches the list until FlushLogs; Settle then lets the list process the change.
        viewModel.FlushLogs();
        Settle();
    }
    static void Settle()
    {
        // Five rounds, because one round's events may post more.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }
    bool AtEnd() const { return list->property("atYEnd").toBool(); }
    // The list lays its rows out when the window polishes, which a busy
    // machine may put off past a few event rounds: wait for the end a while.
    bool ReachesTheEnd() const
    {
        QDeadlineTimer deadline(std::chrono::seconds(5));
        // Processes events in slices of 10 ms until atYEnd or the five seconds run out, then reads
        // atYEnd once more so an end reached at the deadline still counts.
        while (!AtEnd() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return AtEnd();
    }

    // Declared before the engine, window and root, so members are destroyed root first and the
    // view model outlives the QML that refers to it.
    RecordingLogService log;
    LogViewModel viewModel{log, std::chrono::hours(1)};
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QQuickItem* list = nullptr;
    QQuickItem* newest = nullptr;
    int logged = 0;
};

TEST_F(LogControlTest, OpensAtTheNewestLineAndFollowsNewLines)
{
    // Lines flushed before the overlay is visible must still leave it at the newest once shown;
    // 500 plus 50 gives the count of 550.
    LogAndFlush(500);
    viewModel.SetIsVisible(true);
    Settle();
    EXPECT_TRUE(ReachesTheEnd()) << "opens at the newest line";
    EXPECT_FALSE(newest->isVisible());
    LogAndFlush(50);
    EXPECT_TRUE(ReachesTheEnd()) << "follows new lines";
    EXPECT_EQ(list->property("count").toInt(), 550);
}

TEST_F(LogControlTest, ScrolledBackItStaysAndAButtonReturnsToTheNewest)
{
    viewModel.SetIsVisible(true);
    LogAndFlush(500);
    // What the operator's scroll back does: the list leaves the end and stops following.
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    list->setProperty("following", false);
    Settle();
    // Read after settling, so the comparison after fifty more lines shows whether the view moved.
    const double scrolledTo = list->property("contentY").toDouble();
    LogAndFlush(50);
    EXPECT_FALSE(AtEnd());
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), scrolledTo) << "new lines do not move the view";
    EXPECT_TRUE(newest->isVisible());

    // Invoking the clicked signal stands for a press without sending mouse events.
    QMetaObject::invokeMethod(newest, "clicked");
    Settle();
    EXPECT_TRUE(ReachesTheEnd());
    EXPECT_FALSE(newest->isVisible());
    LogAndFlush(10);
    EXPECT_TRUE(ReachesTheEnd()) << "and follows again";
}

TEST_F(LogControlTest, TheLevelButtonsAndTheTextBoxFilterTheRows)
{
    viewModel.SetIsVisible(true);
    // One info line and one error; level filter 2 leaves only the error, so the count drops from 2
    // to 1.
    log.Log(QStringLiteral("[INFO] 2026-01-02 03:04:05.000 connected"));
    log.LogError(QStringLiteral("lost"));
    viewModel.FlushLogs();
    Settle();
    EXPECT_EQ(list->property("count").toInt(), 2);
    QObject* errorsOnly = root->findChild<QObject*>(QStringLiteral("logLevelFilter2"));
    ASSERT_NE(errorsOnly, nullptr);
    QMetaObject::invokeMethod(errorsOnly, "clicked");
    Settle();
    EXPECT_EQ(viewModel.LevelFilter(), 2);
    EXPECT_EQ(list->property("count").toInt(), 1);
    QObject* all = root->findChild<QObject*>(QStringLiteral("logLevelFilter0"));
    // The level goes back to all first, so the single row left after "conn" comes from the text
    // filter alone; the text box then shows the filter set on the view model.
    QMetaObject::invokeMethod(all, "clicked");
    viewModel.SetTextFilter(QStringLiteral("conn"));
    Settle();
    EXPECT_EQ(list->property("count").toInt(), 1);
    QObject* textBox = root->findChild<QObject*>(QStringLiteral("logTextFilter"));
    ASSERT_NE(textBox, nullptr);
    EXPECT_EQ(textBox->property("text").toString(), QStringLiteral("conn"));
}

} // namespace
