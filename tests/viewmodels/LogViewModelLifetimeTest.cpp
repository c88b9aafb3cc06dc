#include "services/LogService.h"
#include "viewmodels/LogViewModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// The writer's echo goes nowhere while the test floods the log.
class QuietStdout
{
public:
    QuietStdout()
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::close(devNull);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int m_saved = -1;
};

// The console destroys the log panel before the log service, while the
// writer may be handing it a batch: the panel must be able to go at any
// moment of a delivery. Each panel here lives until the writer has handed it
// lines and is then destroyed while the writer goes on delivering.
TEST(LogViewModelLifetimeTest, APanelGoesWhileTheWriterIsHandingItLines)
{
    QTemporaryDir dir;
    QuietStdout quiet;
    LogService log(dir.path(), LogService::Clock{});
    std::atomic<bool> stop = false;
    std::thread logger([&] {
        for (int i = 0; !stop; ++i) {
            log.Log(QStringLiteral("busy writer %1").arg(i));
            if (i % 8 == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        }
    });
    int delivered = 0;
    for (int round = 0; round < 300; ++round) {
        auto panel = std::make_unique<LogViewModel>(log, std::chrono::hours(1));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (panel->WaitingLines() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        delivered += panel->WaitingLines() > 0 ? 1 : 0;
        if (round % 2 == 0) {
            panel->FlushLogs();
        }
        panel.reset();
    }
    stop = true;
    logger.join();
    log.Dispose();
    EXPECT_EQ(delivered, 300) << "every panel was handed lines before it went";
}

} // namespace
