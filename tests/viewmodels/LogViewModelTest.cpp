/*
 * Tests LogViewModel, which takes lines announced by the log service into a LogLineInbox and moves
 * them into a LogLineListModel on FlushLogs or its timer. RecordingLogService's Announce plays the
 * service emitting a line, and kManualFlush keeps the timer out so each test decides when lines
 * appear. The tests cover batching, the bounds on waiting lines and on rows and characters,
 * folding of repeated lines, level and text filters, in-place row changes, clearing, commands,
 * export status with its alert, and the timer.
 */
#include "viewmodels/LogViewModel.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "support/RecordingAlertSink.h"
#include "support/RecordingLogService.h"
#include "viewmodels/LogLineInbox.h"
#include "viewmodels/LogLineListModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// A flush interval far beyond any test's run, so only explicit FlushLogs calls flush.
constexpr std::chrono::milliseconds kManualFlush{std::chrono::hours(1)};

class LogViewModelTest : public ::testing::Test
{
protected:
    RecordingLogService log;
    // Declared after log because it connects to the service on construction.
    LogViewModel viewModel{log, kManualFlush};
};

TEST_F(LogViewModelTest, StartsHiddenAndEmptyWithTheServicesFilePath)
{
    EXPECT_FALSE(viewModel.IsVisible());
    EXPECT_EQ(viewModel.LogContent(), QString());
    EXPECT_EQ(viewModel.LineCount(), 0);
    // The panel shows the service's own log file path.
    EXPECT_EQ(viewModel.LogFilePath(), log.LogFilePath());
}

TEST_F(LogViewModelTest, ABurstOfLinesAppearsTogetherAtTheNextFlush)
{
    int contentChanges = 0;
    QObject::connect(&viewModel, &LogViewModel::LogContentChanged, [&] { ++contentChanges; });

    for (int i = 0; i < 1000; ++i) {
        log.Announce(QStringLiteral("line %1").arg(i));
    }
    // A thousand lines arrive without a flush, yet nothing is shown and no change is signalled.
    EXPECT_EQ(viewModel.LineCount(), 0) << "nothing is shown before the flush";
    EXPECT_EQ(contentChanges, 0);

    viewModel.FlushLogs();
    EXPECT_EQ(viewModel.LineCount(), 1000);
    EXPECT_EQ(contentChanges, 1);
    // Every row, the last included, ends in CRLF in LogContent.
    EXPECT_TRUE(viewModel.LogContent().startsWith(QStringLiteral("line 0\r\nline 1\r\n")));
    EXPECT_TRUE(viewModel.LogContent().endsWith(QStringLiteral("line 999\r\n")));
}

TEST_F(LogViewModelTest, AFlushWithoutNewLinesChangesNothing)
{
    log.Announce(QStringLiteral("one"));
    viewModel.FlushLogs();
    int changes = 0;
    // Connected after the first flush, so only the second, empty flush is counted.
    QObject::connect(&viewModel, &LogViewModel::LogContentChanged, [&] { ++changes; });
    QObject::connect(&viewModel, &LogViewModel::LineCountChanged, [&] { ++changes; });
    viewModel.FlushLogs();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(viewModel.LineCount(), 1);
}

TEST_F(LogViewModelTest, LinesFromOtherThreadsAreAllCollected)
{
    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Four threads of 500 lines each, so the flush must find all 2000.
        threads.emplace_back([&] {
            for (int i = 0; i < kLinesPerThread; ++i) {
                log.Announce(QStringLiteral("x"));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    viewModel.FlushLogs();
    EXPECT_EQ(viewModel.LineCount(), kThreads * kLinesPerThread);
}

struct BurstCase
{
    const char* name;
    // Characters of x added after the prefix; with linesPerFlush and flushes this decides whether
    // the row bound or the character bound is hit first.
    int lineLength;
    int linesPerFlush;
    int flushes;
};

class LogViewModelBurstTest : public LogViewModelTest, public ::testing::WithParamInterface<BurstCase>
{
};

// However the lines come, the panel keeps a bounded number of rows and
// characters, the newest line is always the last row, and the count is what
// the rows stand for.
TEST_P(LogViewModelBurstTest, NeverHoldsMoreThanTheBoundAfterAFlush)
{
    const BurstCase& c = GetParam();
    int logged = 0;
    for (int flush = 0; flush < c.flushes; ++flush) {
        for (int i = 0; i < c.linesPerFlush; ++i) {
            log.Announce(QStringLiteral("[INFO] 2026-01-02 03:04:05.006 %1 ").arg(logged++) +
                         QString(c.lineLength, QLatin1Char('x')));
        }
        viewModel.FlushLogs();
        LogLineListModel* rows = viewModel.Lines();
        ASSERT_LE(rows->rowCount(), LogLineListModel::kMaxEntries) << "after flush " << flush;
        const int expectedRows = std::min(logged, LogLineListModel::kMaxEntries);
        // The exact row count is checked only when every expected row fits in kMaxChars; for
        // OneHugeLinePerFlush, at 900 × 1024 characters a line, the character bound may leave
        // fewer rows.
        if (c.lineLength * static_cast<qsizetype>(expectedRows) <= LogLineListModel::kMaxChars) {
            EXPECT_EQ(rows->rowCount(), expectedRows);
        }
        const QString last =
            rows->data(rows->index(rows->rowCount() - 1), LogLineListModel::MessageRole).toString();
        // MessageRole holds the text after the level and time, so the newest row's message begins
        // with its sequence number.
        EXPECT_TRUE(last.startsWith(QStringLiteral("%1 ").arg(logged - 1))) << "after flush " << flush;
        // No two lines repeat here, so nothing folds and LineCount equals the rows.
        EXPECT_EQ(viewModel.LineCount(), rows->rowCount());
    }
}

INSTANTIATE_TEST_SUITE_P(Bursts, LogViewModelBurstTest,
                         ::testing::Values(BurstCase{"ShortLinesFast", 60, 2000, 5},
                                           BurstCase{"OneHugeLinePerFlush", 900 * 1024, 1, 3},
                                           BurstCase{"LongLinesOverTheCharacterBound", 9998, 70, 3},
                                           BurstCase{"TrickleAtTheBound", 120, 3, 800}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogViewModelTest, WaitingLinesStayBoundedWhileTheWindowIsBusy)
{
    for (int i = 0; i < 100'000; ++i) {
        log.Announce(QStringLiteral("[INFO] 2026-01-02 03:04:05.006 flood %1").arg(i));
        // The inbox bound must hold after every single line of the flood, not only at the end.
        ASSERT_LE(viewModel.WaitingLines(), LogLineInbox::kMaxLines);
    }
    viewModel.FlushLogs();
    EXPECT_EQ(viewModel.WaitingLines(), 0);
    LogLineListModel* rows = viewModel.Lines();
    ASSERT_EQ(rows->rowCount(), LogLineListModel::kMaxEntries);
    // The newest line survives the flood; older ones were dropped to keep the bounds.
    EXPECT_EQ(rows->data(rows->index(rows->rowCount() - 1), LogLineListModel::MessageRole).toString(),
              QStringLiteral("flood 99999"));
}

struct FoldCase
{
    const char* name;
    QStringList lines;
    // The rows afterwards, oldest first, as LogContent shows them.
    QString content;
    // Counts lines, not rows: two identical lines folded as one (×2) row count 2.
    int lineCount;
};

class LogViewModelFoldTest : public LogViewModelTest, public ::testing::WithParamInterface<FoldCase>
{
};

// A line repeated with the same level and text is one row with a count, at
// the end with its latest time, so the other lines are not buried under it.
TEST_P(LogViewModelFoldTest, RepeatedLinesFoldIntoOneRowWithACount)
{
    for (const QString& line : GetParam().lines) {
        log.Announce(line);
    }
    viewModel.FlushLogs();
    EXPECT_EQ(viewModel.LogContent(), GetParam().content);
    EXPECT_EQ(viewModel.LineCount(), GetParam().lineCount);
}

// The three stage lines share level and text and differ only in time; kInfoSame has the same text
// at INFO level.
const QString kStage1 =
    QStringLiteral("[WARNING] 2026-01-02 03:04:05.000 Team: T1, Demo, progress from: a, to: b");
const QString kStage2 =
    QStringLiteral("[WARNING] 2026-01-02 03:04:10.000 Team: T1, Demo, progress from: a, to: b");
const QString kStage3 =
    QStringLiteral("[WARNING] 2026-01-02 03:04:15.000 Team: T1, Demo, progress from: a, to: b");
const QString kLost =
    QStringLiteral("[ERROR] 2026-01-02 03:04:11.000 Socket exception: Connection reset by peer");
const QString kInfoSame =
    QStringLiteral("[INFO] 2026-01-02 03:04:12.000 Team: T1, Demo, progress from: a, to: b");

INSTANTIATE_TEST_SUITE_P(
    Cases, LogViewModelFoldTest,
    ::testing::Values(
        FoldCase{"DifferentLinesStayApart",
                 {kStage1, kLost},
                 kStage1 + QStringLiteral("\r\n") + kLost + QStringLiteral("\r\n"),
                 2},
        FoldCase{"TheSameLineTwiceIsOneRow", {kStage1, kStage2}, kStage2 + QStringLiteral(" (×2)\r\n"), 2},
        FoldCase{"AFoldedLineMovesToTheEndWithItsLatestTime",
                 {kStage1, kLost, kStage2, kStage3},
                 kLost + QStringLiteral("\r\n") + kStage3 + QStringLiteral(" (×3)\r\n"),
                 4},
        FoldCase{"ALevelOfItsOwnIsALineOfItsOwn",
                 {kStage1, kInfoSame},
                 kStage1 + QStringLiteral("\r\n") + kInfoSame + QStringLiteral("\r\n"),
                 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogViewModelTest, RepeatedLinesAcrossFlushesFoldToo)
{
    log.Announce(kStage1);
    log.Announce(kLost);
    viewModel.FlushLogs();
    log.Announce(kStage2);
    viewModel.FlushLogs();
    EXPECT_EQ(viewModel.LogContent(), kLost + QStringLiteral("\r\n") + kStage2 + QStringLiteral(" (×2)\r\n"));
    // Row 1 is the folded line with count 2, and its time is that of kStage2, the later of the
    // two.
    EXPECT_EQ(viewModel.Lines()->data(viewModel.Lines()->index(1), LogLineListModel::CountRole).toInt(), 2);
    EXPECT_EQ(viewModel.Lines()->data(viewModel.Lines()->index(1), LogLineListModel::TimeRole).toString(),
              QStringLiteral("03:04:10.000"));
}

TEST_F(LogViewModelTest, FiltersByLevelAndTextAndNewLinesFollowTheFilter)
{
    const QString info = QStringLiteral("[INFO] 2026-01-02 03:04:05.000 Client connected: local id:1");
    const QString warning =
        QStringLiteral("[WARNING] 2026-01-02 03:04:06.000 Retrying connection in 5 seconds...");
    const QString error =
        QStringLiteral("[ERROR] 2026-01-02 03:04:07.000 bridge server connect error: refused");
    for (const QString& line : {info, warning, error}) {
        log.Announce(line);
    }
    viewModel.FlushLogs();
    struct Case
    {
        int level;
        QString text;
        QStringList shown;
    };
    // Level 0 shows all, 1 warnings and errors, 2 errors only; the text match ignores case, so
    // CONNECT matches all three lines.
    const Case cases[] = {
        {0, QString(), {info, warning, error}},
        {1, QString(), {warning, error}},
        {2, QString(), {error}},
        {0, QStringLiteral("CONNECT"), {info, warning, error}},
        {0, QStringLiteral("client"), {info}},
        {1, QStringLiteral("bridge"), {error}},
        {2, QStringLiteral("client"), {}},
    };
    for (const Case& c : cases) {
        viewModel.SetLevelFilter(c.level);
        viewModel.SetTextFilter(c.text);
        EXPECT_EQ(viewModel.LogContent(), c.shown.isEmpty()
                                              ? QString()
                                              : c.shown.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
            << c.level << " " << c.text.toStdString();
        // Filters change what is shown, never LineCount.
        EXPECT_EQ(viewModel.LineCount(), 3) << "the count is of the lines kept, not of those shown";
    }
    viewModel.SetLevelFilter(1);
    viewModel.SetTextFilter(QString());
    // Of the two new lines, only the error passes level 1, so three rows show; level 0 then shows
    // all five.
    log.Announce(QStringLiteral("[INFO] 2026-01-02 03:04:08.000 hidden by the filter"));
    log.Announce(QStringLiteral("[ERROR] 2026-01-02 03:04:08.000 shown"));
    viewModel.FlushLogs();
    EXPECT_EQ(viewModel.Lines()->rowCount(), 3);
    viewModel.SetLevelFilter(0);
    EXPECT_EQ(viewModel.Lines()->rowCount(), 5);
}

TEST_F(LogViewModelTest, TheFiltersNotifyOnlyOnARealChange)
{
    int levelChanges = 0;
    int textChanges = 0;
    QObject::connect(&viewModel, &LogViewModel::LevelFilterChanged, [&] { ++levelChanges; });
    QObject::connect(&viewModel, &LogViewModel::TextFilterChanged, [&] { ++textChanges; });
    viewModel.SetLevelFilter(1);
    viewModel.SetLevelFilter(1);
    viewModel.SetTextFilter(QStringLiteral("x"));
    viewModel.SetTextFilter(QStringLiteral("x"));
    EXPECT_EQ(viewModel.LevelFilter(), 1);
    EXPECT_EQ(viewModel.TextFilter(), QStringLiteral("x"));
    EXPECT_EQ(levelChanges, 1);
    EXPECT_EQ(textChanges, 1);
}

// Rows change in place: a flush inserts its rows at the end and removes only
// what moved or aged out, so a list the operator scrolled back is not reset.
TEST_F(LogViewModelTest, AFlushChangesRowsInPlaceNeverResets)
{
    // Exactly kMaxEntries distinct lines, so the list is full before the flush being watched.
    for (int i = 0; i < LogLineListModel::kMaxEntries; ++i) {
        log.Announce(QStringLiteral("[INFO] 2026-01-02 03:04:05.000 line %1").arg(i));
    }
    viewModel.FlushLogs();
    int resets = 0;
    std::vector<std::pair<int, int>> inserted;
    std::vector<std::pair<int, int>> removed;
    QAbstractItemModel* rows = viewModel.Lines();
    QObject::connect(rows, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(rows, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    QObject::connect(rows, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed.emplace_back(first, last); });
    log.Announce(QStringLiteral("[INFO] 2026-01-02 03:04:06.000 new"));
    // Repeats row 1500's text: that row is removed and the line is folded at the end, while row 0
    // ages out to make room, leaving the count at kMaxEntries.
    log.Announce(QStringLiteral("[INFO] 2026-01-02 03:04:06.000 line 1500"));
    viewModel.FlushLogs();
    EXPECT_EQ(resets, 0);
    // The oldest row aged out, the repeated one moved, two rows came at the end.
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{1500, 1500}, {0, 0}}));
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{
                            {LogLineListModel::kMaxEntries - 2, LogLineListModel::kMaxEntries - 1}}));
}

TEST_F(LogViewModelTest, ClearEmptiesTheViewAndLaterLinesStartANewCount)
{
    log.Announce(QStringLiteral("before"));
    viewModel.FlushLogs();
    // Announced after the last flush, so at the click it is still waiting in the inbox, not in the
    // rows.
    log.Announce(QStringLiteral("pending at the click"));

    viewModel.ClearLogCommand()->Execute();
    EXPECT_EQ(viewModel.LogContent(), QString());
    EXPECT_EQ(viewModel.LineCount(), 0);

    log.Announce(QStringLiteral("after"));
    viewModel.FlushLogs();
    EXPECT_EQ(viewModel.LineCount(), 2);
    // Clearing empties the rows only; the waiting line survives and appears with the next one.
    EXPECT_EQ(viewModel.LogContent(), QStringLiteral("pending at the click\r\nafter\r\n"));
}

TEST_F(LogViewModelTest, HiddenPanelStillCollectsLines)
{
    viewModel.SetIsVisible(false);
    log.Announce(QStringLiteral("while hidden"));
    viewModel.FlushLogs();
    viewModel.SetIsVisible(true);
    EXPECT_EQ(viewModel.LogContent(), QStringLiteral("while hidden\r\n"));
}

TEST_F(LogViewModelTest, CommandsExportAndClose)
{
    viewModel.SetIsVisible(true);
    viewModel.CloseCommand()->Execute();
    EXPECT_FALSE(viewModel.IsVisible());

    viewModel.ExportLogCommand()->Execute();
    // Each Execute starts one export, so two clicks make two exports.
    viewModel.ExportLogCommand()->Execute();
    EXPECT_EQ(log.ExportCount(), 2);
    EXPECT_TRUE(viewModel.ExportLogCommand()->CanExecute());
    EXPECT_EQ(viewModel.ExportLogCommand(), viewModel.ExportLogCommand()) << "created once and kept";
}

// The operator's export says where it went, or that it failed; a failure is
// also an alert that stays until acknowledged.
TEST(LogViewModelExportTest, ExportSaysWhereItWentOrThatItFailed)
{
    struct Case
    {
        const char* name;
        bool written;
        QString status;
        int alerts;
    };
    const Case cases[] = {
        {"written", true, QStringLiteral("日志已导出到 logs%1log_1.txt").arg(QDir::separator()), 0},
        {"refused", false,
         QStringLiteral("日志导出失败，请检查能否写入 logs%1log_1.txt").arg(QDir::separator()), 1},
    };
    for (const Case& c : cases) {
        RecordingLogService log;
        log.exportPath = QStringLiteral("logs/log_1.txt");
        log.exportWritten = c.written;
        RecordingAlertSink alerts;
        // The alert sink is optional; passing one lets a failed export raise an alert.
        LogViewModel viewModel(log, kManualFlush, &alerts);
        viewModel.ExportLogCommand()->Execute();
        // Export status is set after the export completes, so the test waits for it instead of
        // reading it at once.
        ASSERT_TRUE(WaitUntil([&] { return !viewModel.ExportStatus().isEmpty(); })) << c.name;
        // The path is given with '/' and shown with QDir::separator().
        EXPECT_EQ(viewModel.ExportStatus(), c.status) << c.name;
        EXPECT_EQ(viewModel.ExportSucceeded(), c.written) << c.name;
        ASSERT_EQ(alerts.alerts.size(), c.alerts) << c.name;
        if (c.alerts > 0) {
            EXPECT_EQ(alerts.alerts.at(0).Kind, AlertKind::SaveFailed);
            // The alert repeats the status text word for word.
            EXPECT_EQ(alerts.alerts.at(0).Message, c.status);
        }
    }
}

TEST(LogViewModelTimerTest, TheTimerFlushesOnTheUiThread)
{
    RecordingLogService log;
    // A 1 ms interval lets the timer flush, and processEvents gives it the event loop it runs on,
    // with a 5 s limit.
    LogViewModel viewModel(log, std::chrono::milliseconds(1));
    log.Announce(QStringLiteral("ticked"));
    QDeadlineTimer deadline(5000);
    while (viewModel.LineCount() == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(viewModel.LineCount(), 1);
}

} // namespace
