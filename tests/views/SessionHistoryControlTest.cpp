/*
 * Builds the session history QML control in a software-rendered window over a fake store holding
 * one expired team session, then checks what the rendered items show and what the view model
 * exports. Each test gets a fresh fixture: SetUp fills the store, makes the view model visible,
 * creates the control with that view model as its initial property and shows it at 1180×720. Tests
 * poll the event loop until the items they read exist and have a size, because delegates and
 * layout only settle after the window is shown. Export tests run the view model's command, then
 * poll the file system or the status text.
 */
#include "app/App.h"
#include "services/LaunchParameterRecordService.h"
#include "support/EventLoopWait.h"
#include "support/FakeSessionHistoryStore.h"
#include "support/FileDialogView.h"
#include "support/RecordingLogService.h"
#include "viewmodels/SessionHistoryViewModel.h"
#include "viewmodels/TeamSessionTracker.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace {

// The control is loaded from the Qt resource system; if this path does not resolve, SetUp prints
// the component errors and stops at the null check.
const QUrl kControl(QStringLiteral("qrc:/Quvan/controls/SessionHistoryControl.qml"));
// The view model's date lambda returns this same day, so the day it treats as current is the one
// day the store holds.
const QDate kDay(2026, 3, 14);

// The "场次记录" panel in a window of the console's size, over a store that
// holds one day.
class SessionHistoryControlTest : public ::testing::Test
{
protected:
    // Runs once for the suite: the style and the software renderer must be chosen before the first
    // engine or window exists, and software rendering keeps grabbed pixels independent of the GPU.
    static void SetUpTestSuite()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void SetUp() override
    {
        // One session from 18:49:11 to 18:51:07; DurationSeconds 116 agrees with those times (1
        // min 56 s), and the time test expects exactly these two times.
        TeamSessionRecord record;
        record.Date = kDay;
        record.StartTime = QTime(18, 49, 11);
        record.EndTime = QTime(18, 51, 7);
        record.DurationSeconds = 116;
        record.ContentName = QStringLiteral("DemoQuest");
        record.TeamId = QStringLiteral("team-2");
        record.TeamName = QStringLiteral("Team 2");
        record.PlayerCount = 4;
        record.PlayerNames = {QStringLiteral("P2-1"), QStringLiteral("P2-2"), QStringLiteral("P2-3"),
                              QStringLiteral("P2-4")};
        record.End = TeamSessionEnd::Expired;
        store.days[kDay] = {record};
        // Set before the component is created, so the control's bindings start from the visible
        // state.
        viewModel.SetIsVisible(true);

        PrepareQmlEngine(engine);
        QQmlComponent component(&engine, kControl);
        // createWithInitialProperties sets viewModel before the bindings first run; qobject_cast
        // yields null if the root is not a QQuickItem, which the assert below catches.
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(&viewModel)}})));
        // Errors are reported before the assert, so a broken QML file shows why root is null.
        for (const auto& e : component.errors()) {
            ADD_FAILURE() << e.toString().toStdString();
        }
        ASSERT_NE(root, nullptr);
        // The smallest window the console allows.
        window.resize(1180, 720);
        // The item is parented into the window after it was created, which is why the export
        // dialog test hands the dialog its window itself.
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1180, 720));
        window.show();
    }

    // The first item of that name in the visual tree (delegates included).
    static QQuickItem* Find(QQuickItem* item, const QString& name)
    {
        // Depth-first, each item before its children in childItems order; null means no such item
        // exists yet, such as a delegate not yet made, so callers poll it.
        if (item->objectName() == name) {
            return item;
        }
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = Find(child, name)) {
                return found;
            }
        }
        return nullptr;
    }

    QObject* OpenDialogView() const { return OpenFileDialogView(window); }

    // Members are built in declaration order, so each service exists before the one that takes it
    // by reference; root is last, so it is destroyed first, before the window and engine it lives
    // in.
    RecordingLogService log;
    LaunchParameterRecordService records{log};
    FakeSessionHistoryStore store;
    TeamSessionTracker tracker{store, records, log};
    SessionHistoryViewModel viewModel{store, tracker, [] { return kDay; }};
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

TEST_F(SessionHistoryControlTest, ARowShowsItsStartAndEndTimeInFull)
{
    QQuickItem* times = nullptr;
    // Waits until the label exists and has a width, because truncated only means something once it
    // has been laid out.
    ASSERT_TRUE(WaitUntil([&] {
        times = Find(root.get(), QStringLiteral("sessionTimes"));
        return times && times->width() > 0;
    }));
    EXPECT_EQ(times->property("text").toString(), QStringLiteral("18:49:11–18:51:07"));
    // The width in the failure message shows how much room the label had.
    EXPECT_FALSE(times->property("truncated").toBool()) << "shown in " << times->width() << " px";
}

TEST_F(SessionHistoryControlTest, TheExportDialogOffersToSaveNotToOpen)
{
    // findChild walks the QObject tree, so it reaches the dialog even though it is not a visual
    // child.
    QObject* dialog = root->findChild<QObject*>(QStringLiteral("exportDialog"));
    ASSERT_NE(dialog, nullptr);
    // The panel joined the window after it was made: the dialog learns it here.
    dialog->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow*>(&window)));
    QMetaObject::invokeMethod(dialog, "open");
    QObject* view = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (view = OpenDialogView()) != nullptr; }));
    // The dialog must offer 保存 and not 打开 among its texts; the joined texts are printed on
    // failure.
    const QStringList texts = FileDialogTexts(view);
    EXPECT_TRUE(texts.contains(QStringLiteral("保存"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("打开"))) << texts.join(QLatin1Char('|')).toStdString();
    // Closed so the dialog is not left open while the fixture is torn down.
    QMetaObject::invokeMethod(dialog, "close");
}

// A day exported as CSV gets its charts beside it as a picture of the
// charts as shown: their size, more than a blank background.
TEST_F(SessionHistoryControlTest, ExportWritesThePictureOfTheChartsBesideTheCsv)
{
    QQuickItem* charts = nullptr;
    // The charts need a nonzero size before the export, since the picture is taken of them as laid
    // out.
    ASSERT_TRUE(WaitUntil([&] {
        charts = Find(root.get(), QStringLiteral("sessionCharts"));
        return charts && charts->width() > 0 && charts->height() > 0;
    }));
    QTemporaryDir dir;
    viewModel.SetExportPath(dir.filePath(QStringLiteral("day.csv")));
    viewModel.ExportCommand()->Execute();
    // The picture takes the CSV's name with _charts.png in place of .csv: day.csv gives
    // day_charts.png.
    const QString picture = dir.filePath(QStringLiteral("day_charts.png"));
    QImage image;
    // Polled, since the picture may be written after Execute returns; load fails until the file
    // exists.
    ASSERT_TRUE(WaitUntil([&] { return image.load(picture); })) << picture.toStdString();
    // Item size times device pixel ratio: a 600×300 item at ratio 2 gives a 1200×600 picture.
    EXPECT_EQ(image.size(), (charts->size() * window.effectiveDevicePixelRatio()).toSize());
    QSet<QRgb> colours;
    // Samples every fourth pixel each way; more than three distinct colours rules out a blank
    // picture.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            colours.insert(image.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 3) << "a blank picture";
    EXPECT_TRUE(viewModel.ExportSucceeded()) << viewModel.ExportStatus().toStdString();
}

// A picture that cannot be written (its folder is gone) is not reported as exported.
TEST_F(SessionHistoryControlTest, ExportSaysWhenThePictureOfTheChartsCannotBeWritten)
{
    ASSERT_TRUE(WaitUntil([&] {
        QQuickItem* charts = Find(root.get(), QStringLiteral("sessionCharts"));
        return charts && charts->width() > 0;
    }));
    QTemporaryDir dir;
    // The subfolder gone is never created, so the export points into a folder that does not exist.
    viewModel.SetExportPath(dir.filePath(QStringLiteral("gone/day.csv")));
    viewModel.ExportCommand()->Execute();
    // Waits for the status that names 图表 rather than any status change, then checks it names the
    // picture's file.
    ASSERT_TRUE(WaitUntil([&] { return viewModel.ExportStatus().contains(QStringLiteral("图表")); }))
        << viewModel.ExportStatus().toStdString();
    EXPECT_FALSE(viewModel.ExportSucceeded());
    EXPECT_TRUE(viewModel.ExportStatus().contains(QStringLiteral("day_charts.png")));
}

} // namespace
