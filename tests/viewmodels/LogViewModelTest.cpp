#include "viewmodels/LogViewModel.h"
#include "QtPrinters.h"
#include "support/EventLoopWait.h"
#include "support/RecordingAlertSink.h"
#include "support/RecordingLogService.h"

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
    LogViewModel viewModel{log, kManualFlush};
};

TEST_F(LogViewModelTest, StartsHiddenAndEmptyWithTheServicesFilePath)
{
    EXPECT_FALSE(viewModel.IsVisible());
    EXPECT_EQ(viewModel.LogContent(), QString());
    EXPECT_EQ(viewModel.LineCount(), 0);
    EXPECT_EQ(viewModel.LogFilePath(), log.LogFilePath());
}

TEST_F(LogViewModelTest, ABurstOfLinesAppearsTogetherAtTheNextFlush)
{
    int contentChanges = 0;
    QObject::connect(&viewModel, &LogViewModel::LogContentChanged, [&] { ++contentChanges; });

    for (int i = 0; i < 1000; ++i) {
        log.Announce(QStringLiteral("line %1").arg(i));
    }
    EXPECT_EQ(viewModel.LineCount(), 0) << "nothing is shown before the flush";
    EXPECT_EQ(contentChanges, 0);

    viewModel.FlushLogs();
    EXPECT_EQ(viewModel.LineCount(), 1000);
    EXPECT_EQ(contentChanges, 1);
    EXPECT_TRUE(viewModel.LogContent().startsWith(QStringLiteral("line 0\r\nline 1\r\n")));
    EXPECT_TRUE(viewModel.LogContent().endsWith(QStringLiteral("line 999\r\n")));
}

TEST_F(LogViewModelTest, AFlushWithoutNewLinesChangesNothing)
{
    log.Announce(QStringLiteral("one"));
    viewModel.FlushLogs();
    int changes = 0;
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

TEST_F(LogViewModelTest, PassingTheLimitDropsTheOldestCharactersAndTheirLineBreaks)
{
    // 99 characters + CR LF = 101 per line; 500 lines = 50,500 characters.
    const QString line(99, QLatin1Char('a'));
    for (int i = 0; i < 500; ++i) {
        log.Announce(line);
    }
    viewModel.FlushLogs();

    // The first 10,000 characters hold 99 complete line breaks (the 100th LF
    // sits at index 10,099).
    EXPECT_EQ(viewModel.LogContent().size(), 50500 - LogViewModel::kTrimChars);
    EXPECT_EQ(viewModel.LineCount(), 500 - 99);
    EXPECT_TRUE(viewModel.LogContent().startsWith(QString(98, QLatin1Char('a')) + QStringLiteral("\r\n")))
        << "the oldest line left begins mid-way";
}

TEST_F(LogViewModelTest, ABigBurstIsTrimmedWithinTheBoundInOneFlush)
{
    const QString line(99, QLatin1Char('b'));
    for (int i = 0; i < 1000; ++i) { // 101,000 characters
        log.Announce(line);
    }
    viewModel.FlushLogs();
    // Six steps of 10,000 bring 101,000 within 50,000.
    EXPECT_EQ(viewModel.LogContent().size(), 101000 - 60000);
    EXPECT_EQ(viewModel.LineCount(), static_cast<int>(viewModel.LogContent().count(QLatin1Char('\n'))));
    log.Announce(QStringLiteral("c"));
    viewModel.FlushLogs();
    EXPECT_EQ(viewModel.LogContent().size(), 41000 + 3);
    EXPECT_TRUE(viewModel.LogContent().endsWith(line + QStringLiteral("\r\nc\r\n")));
}

struct BurstCase
{
    const char* name;
    int lineLength;
    int linesPerFlush;
    int flushes;
};

class LogViewModelBurstTest : public LogViewModelTest, public ::testing::WithParamInterface<BurstCase>
{
};

TEST_P(LogViewModelBurstTest, NeverHoldsMoreThanTheBoundAfterAFlush)
{
    const BurstCase& c = GetParam();
    QString shownByEdits;
    QObject::connect(&viewModel, &LogViewModel::DisplayEdited, [&](int removeCount, const QString& text) {
        // Every line here is free of CR, so the document length is the length
        // of the text without its CRs.
        shownByEdits.remove(0, removeCount);
        shownByEdits += QString(text).remove(QLatin1Char('\r'));
    });
    int logged = 0;
    for (int flush = 0; flush < c.flushes; ++flush) {
        for (int i = 0; i < c.linesPerFlush; ++i) {
            QString line = QStringLiteral("%1 ").arg(logged++);
            line += QString(c.lineLength, QLatin1Char('x'));
            log.Announce(line);
        }
        viewModel.FlushLogs();
        const QString content = viewModel.LogContent();
        ASSERT_LE(content.size(), LogViewModel::kMaxDisplayChars) << "after flush " << flush;
        const QString last = QStringLiteral("%1 ").arg(logged - 1) + QString(c.lineLength, QLatin1Char('x')) +
                             QStringLiteral("\r\n");
        EXPECT_TRUE(content.endsWith(last.right(LogViewModel::kMaxDisplayChars - LogViewModel::kTrimChars)));
        EXPECT_EQ(viewModel.LineCount(), static_cast<int>(content.count(QLatin1Char('\n'))));
        EXPECT_EQ(shownByEdits, QString(content).remove(QLatin1Char('\r')));
    }
}

INSTANTIATE_TEST_SUITE_P(Bursts, LogViewModelBurstTest,
                         ::testing::Values(BurstCase{"ShortLinesFast", 60, 2000, 5},
                                           BurstCase{"OneHugeLinePerFlush", 900 * 1024, 1, 3},
                                           BurstCase{"LinesOfTheTrimStep", 9998, 7, 6},
                                           BurstCase{"TrickleAtTheBound", 120, 3, 600}),
                         [](const auto& info) { return std::string(info.param.name); });

// The shown text and count as the straightforward algorithm makes them: every
// line appended with CR LF and counted, then whole steps of kTrimChars cut
// from the front (a CR LF pair never split), less the line feeds cut.
struct ReferencePanel
{
    QString text;
    int count = 0;

    void Flush(const QStringList& lines)
    {
        for (const QString& line : lines) {
            text += line + QStringLiteral("\r\n");
            ++count;
        }
        if (text.size() <= LogViewModel::kMaxDisplayChars) {
            return;
        }
        qsizetype cut = (text.size() - LogViewModel::kMaxDisplayChars + LogViewModel::kTrimChars - 1) /
                        LogViewModel::kTrimChars * LogViewModel::kTrimChars;
        if (text.at(cut - 1) == QLatin1Char('\r') && text.at(cut) == QLatin1Char('\n')) {
            ++cut;
        }
        count -= static_cast<int>(QStringView(text).first(cut).count(QLatin1Char('\n')));
        text.remove(0, cut);
    }
};

struct FloodCase
{
    const char* name;
    int lineLength;
    int linesPerFlush;
    int flushes;
    int lineBreakEvery; // every n-th entry spans two lines; 0 for none
};

class LogViewModelFloodTest : public LogViewModelTest, public ::testing::WithParamInterface<FloodCase>
{
};

TEST_P(LogViewModelFloodTest, WaitingLinesStayBoundedAndTheResultIsUnchanged)
{
    const FloodCase& c = GetParam();
    ReferencePanel reference;
    int logged = 0;
    for (int flush = 0; flush < c.flushes; ++flush) {
        QStringList lines;
        for (int i = 0; i < c.linesPerFlush; ++i, ++logged) {
            QString line = QStringLiteral("%1 ").arg(logged) + QString(c.lineLength, QLatin1Char('w'));
            if (c.lineBreakEvery > 0 && logged % c.lineBreakEvery == 0) {
                line += QStringLiteral("\ncontinued");
            }
            log.Announce(line);
            lines.append(line);
            ASSERT_LT(viewModel.PendingChars(), LogViewModel::kMaxDisplayChars + line.size() + 2);
        }
        viewModel.FlushLogs();
        reference.Flush(lines);
        ASSERT_EQ(viewModel.LogContent().size(), reference.text.size()) << "after flush " << flush;
        ASSERT_TRUE(viewModel.LogContent() == reference.text) << "after flush " << flush;
        ASSERT_EQ(viewModel.LineCount(), reference.count) << "after flush " << flush;
        EXPECT_EQ(viewModel.PendingChars(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Floods, LogViewModelFloodTest,
                         ::testing::Values(FloodCase{"FourKilobyteLines", 4096, 720, 2, 0},
                                           FloodCase{"ShortLinesWhileTheWindowIsBusy", 60, 100000, 2, 0},
                                           FloodCase{"EntriesSpanningTwoLines", 300, 5000, 3, 7},
                                           FloodCase{"BelowTheBound", 100, 400, 4, 3},
                                           FloodCase{"JustOverTheBound", 99, 501, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogViewModelTest, AFlushHandsTheTextBoxOnlyWhatChanged)
{
    const QString line(98, QLatin1Char('e'));
    for (int i = 0; i < 500; ++i) { // exactly the bound
        log.Announce(line);
    }
    viewModel.FlushLogs();
    std::vector<std::pair<int, QString>> edits;
    QObject::connect(&viewModel, &LogViewModel::DisplayEdited,
                     [&](int removeCount, const QString& text) { edits.emplace_back(removeCount, text); });
    log.Announce(QStringLiteral("new"));
    viewModel.FlushLogs();
    ASSERT_EQ(edits.size(), 1u);
    // 10,000 characters are cut: 99 lines of 100 and 100 more, which end in
    // the middle of the next line; the text box counts each CR LF once.
    EXPECT_EQ(edits[0].first, 10000 - 100);
    EXPECT_EQ(edits[0].second, QStringLiteral("new\r\n"));
    EXPECT_EQ(viewModel.LineCount(), 500 + 1 - 100);
}

TEST_F(LogViewModelTest, ACutNeverSplitsALineBreak)
{
    // 9,999 characters then CR LF: the 10,000-character cut falls between them.
    const QString line(9999, QLatin1Char('f'));
    for (int i = 0; i < 5; ++i) {
        log.Announce(line);
    }
    log.Announce(QStringLiteral("g"));
    viewModel.FlushLogs();
    EXPECT_TRUE(viewModel.LogContent().startsWith(line)) << "the CR LF goes with the cut";
    EXPECT_EQ(viewModel.LogContent().size(), 50008 - 10001);
    EXPECT_EQ(viewModel.LineCount(), 5);
}

TEST_F(LogViewModelTest, ALimitExactlyReachedIsNotTrimmed)
{
    // 500 lines of 98 characters + CR LF = 50,000 characters exactly.
    const QString line(98, QLatin1Char('d'));
    for (int i = 0; i < 500; ++i) {
        log.Announce(line);
    }
    viewModel.FlushLogs();
    EXPECT_EQ(viewModel.LogContent().size(), LogViewModel::kMaxDisplayChars);
    EXPECT_EQ(viewModel.LineCount(), 500);
}

TEST_F(LogViewModelTest, ClearEmptiesTheViewAndLaterLinesStartANewCount)
{
    log.Announce(QStringLiteral("before"));
    viewModel.FlushLogs();
    log.Announce(QStringLiteral("pending at the click"));

    viewModel.ClearLogCommand()->Execute();
    EXPECT_EQ(viewModel.LogContent(), QString());
    EXPECT_EQ(viewModel.LineCount(), 0);

    log.Announce(QStringLiteral("after"));
    viewModel.FlushLogs();
    EXPECT_EQ(viewModel.LineCount(), 2);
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
        LogViewModel viewModel(log, kManualFlush, &alerts);
        viewModel.ExportLogCommand()->Execute();
        ASSERT_TRUE(WaitUntil([&] { return !viewModel.ExportStatus().isEmpty(); })) << c.name;
        EXPECT_EQ(viewModel.ExportStatus(), c.status) << c.name;
        EXPECT_EQ(viewModel.ExportSucceeded(), c.written) << c.name;
        ASSERT_EQ(alerts.alerts.size(), c.alerts) << c.name;
        if (c.alerts > 0) {
            EXPECT_EQ(alerts.alerts.at(0).Kind, AlertKind::SaveFailed);
            EXPECT_EQ(alerts.alerts.at(0).Message, c.status);
        }
    }
}

TEST(LogViewModelTimerTest, TheTimerFlushesOnTheUiThread)
{
    RecordingLogService log;
    LogViewModel viewModel(log, std::chrono::milliseconds(1));
    log.Announce(QStringLiteral("ticked"));
    QDeadlineTimer deadline(5000);
    while (viewModel.LineCount() == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(viewModel.LineCount(), 1);
}

} // namespace
