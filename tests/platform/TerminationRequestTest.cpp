#include "platform/TerminationRequest.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kQuitInOrderExitCode = 7;
constexpr int kSurvivedExitCode = 9;

// Runs body in a child process with its own application object and the
// termination handling installed; returns the child's wait status.
int RunInChild(const std::function<void(QCoreApplication&)>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int argc = 1;
        char name[] = "termination-child";
        char* argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        QuitOnTerminationRequest(&application);
        body(application);
        ::_exit(kSurvivedExitCode);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

class TerminationRequestTest : public ::testing::TestWithParam<int>
{
};

// Start-up (settings, services, the window) runs before the event loop; a
// request then ends the process at once instead of being lost.
TEST_P(TerminationRequestTest, BeforeTheEventLoopItEndsTheProcessAtOnce)
{
    const int signal = GetParam();
    const int status = RunInChild([signal](QCoreApplication&) { ::raise(signal); });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
}

// Once the event loop runs it quits in order, so that what runs at exit runs.
TEST_P(TerminationRequestTest, WhileTheEventLoopRunsItQuitsInOrder)
{
    const int signal = GetParam();
    const int status = RunInChild([signal](QCoreApplication& application) {
        QTimer::singleShot(0, &application, [signal] { ::raise(signal); });
        QCoreApplication::exec();
        ::_exit(kQuitInOrderExitCode);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), kQuitInOrderExitCode);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationRequestTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? std::string("SIGTERM") : std::string("SIGINT");
                         });

} // namespace
