/*
 * Tests OffThread, which runs a callable away from the caller and is co_awaited as a QCoro task,
 * and ResultChannel, a one-shot sender and receiver pair. Each coroutine is started by calling a
 * lambda and stays alive in the Task it returns, while the test thread waits in WaitUntil for the
 * flags and counters the coroutines set. The checks cover the thread and value seen on resume,
 * exceptions, void work, a result sent before the await, a sender that never sends, and the first
 * of two sends winning.
 */
#include "concurrency/OffThread.h"
#include "concurrency/ResultChannel.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <qcorotask.h>

namespace {

// Results computed on another thread come back to the awaiting thread, and
// every awaiter resumes, however the producer's finish races the await.
TEST(OffThreadTest, EveryAwaiterResumesOnItsOwnThreadWithItsResult)
{
    // Many runs give many chances for the work to finish both before and after the co_await.
    constexpr int kRuns = 2000;
    QThread* const ui = QThread::currentThread();
    std::atomic<int> resumed{0};
    std::atomic<int> wrongThread{0};
    std::atomic<int> wrongValue{0};
    // The tasks are kept until the end so no coroutine frame is destroyed while it waits.
    std::vector<QCoro::Task<void>> tasks;
    tasks.reserve(kRuns);
    for (int i = 0; i < kRuns; ++i) {
        // Everything comes in as parameters, not captures: parameters are copied into the
        // coroutine frame, while this temporary lambda's captures would be gone before the resume.
        tasks.push_back([](int n, QThread* ui, std::atomic<int>& resumed, std::atomic<int>& wrongThread,
                           std::atomic<int>& wrongValue) -> QCoro::Task<void> {
            // The work starts here, before the co_await, so it may already be finished when the
            // await begins.
            auto computing = OffThread([n] { return n * 2; });
            const int value = co_await std::move(computing);
            // Failures are counted rather than asserted inside the coroutine and are checked once
            // all runs have resumed.
            wrongThread += QThread::currentThread() != ui;
            wrongValue += value != n * 2;
            ++resumed;
        }(i, ui, resumed, wrongThread, wrongValue));
    }
    ASSERT_TRUE(WaitUntil([&] { return resumed.load() == kRuns; }, 20000)) << resumed.load();
    EXPECT_EQ(wrongThread.load(), 0);
    EXPECT_EQ(wrongValue.load(), 0);
}

TEST(OffThreadTest, ExceptionsOfTheWorkReachTheAwaiter)
{
    bool caught = false;
    bool done = false;
    // The closure outlives the coroutine: its captures are read after each resume.
    auto body = [&]() -> QCoro::Task<void> {
        try {
            // The throw happens on the worker thread; the co_await rethrows it here, so the catch
            // runs after the resume.
            auto failing = OffThread([]() -> int { throw std::runtime_error("disk gone"); });
            co_await std::move(failing);
        } catch (const std::runtime_error& error) {
            caught = std::string(error.what()) == "disk gone";
        }
        done = true;
    };
    auto task = body();
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_TRUE(caught);
}

TEST(OffThreadTest, VoidWorkIsAwaitedToo)
{
    std::atomic<bool> ran{false};
    bool done = false;
    auto body = [&]() -> QCoro::Task<void> {
        // ran is atomic because it is written on another thread; done is set after the resume, on
        // this thread.
        auto running = OffThread([&ran] { ran = true; });
        co_await std::move(running);
        done = true;
    };
    auto task = body();
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_TRUE(ran.load());
}

// A result sent before anyone awaits it is taken at once; a sender that goes
// without sending delivers no result rather than leaving the awaiter hanging.
TEST(ResultChannelTest, EarlyResultsAndAbandonedSenders)
{
    {
        auto [sender, receiver] = ResultChannel<int>::Create();
        sender.Send(7);
        std::optional<int> got;
        auto body = [&](auto r) -> QCoro::Task<void> { got = co_await r; };
        auto task = body(std::move(receiver));
        // Checked with no waiting: a value sent before the await lets the coroutine finish within
        // the call to body.
        EXPECT_EQ(got, 7);
    }
    {
        auto [sender, receiver] = ResultChannel<int>::Create();
        bool done = false;
        // Starting at 1 shows that the await really replaced it with an empty result.
        std::optional<int> got = 1;
        auto body = [&](auto r) -> QCoro::Task<void> {
            got = co_await r;
            done = true;
        };
        auto task = body(std::move(receiver));
        // The sender is moved into another thread and destroyed there without sending, which must
        // end the await with no value.
        std::thread([s = std::move(sender)]() mutable { (void)s; }).join();
        ASSERT_TRUE(WaitUntil([&] { return done; }));
        EXPECT_FALSE(got.has_value());
    }
}

TEST(ResultChannelTest, OnlyTheFirstResultCounts)
{
    auto [sender, receiver] = ResultChannel<int>::Create();
    std::optional<int> got;
    bool done = false;
    auto body = [&](auto r) -> QCoro::Task<void> {
        got = co_await r;
        done = true;
    };
    auto task = body(std::move(receiver));
    sender.Send(1);
    // Both sends happen before waiting; the second one does not replace the first.
    sender.Send(2);
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_EQ(got, 1);
}

} // namespace
