#include "platform/TerminationRequest.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the pipe the signal handler wakes the event loop through;
// a handler may call nothing but async-signal-safe functions such as write.
int g_wakeFd = -1;
// Set once the event loop runs. Before that a quit would be lost (nothing
// would read the wake-up) and start-up has nothing to write at exit, so a
// request ends the process at once, the way the signal does by default.
volatile std::sig_atomic_t g_eventLoopRunning = 0;

void OnSignal(int signal)
{
    if (!g_eventLoopRunning) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_wakeFd, &byte, 1);
}

} // namespace

void QuitOnTerminationRequest(QObject* context)
{
    int fds[2];
    if (g_wakeFd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return;
    }
    g_wakeFd = fds[0];
    auto* notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [fd = fds[1]] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(fd, &byte, 1);
        QCoreApplication::quit();
    });
    // The first thing the event loop does, whichever window it shows.
    QTimer::singleShot(0, context, [] { g_eventLoopRunning = 1; });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}
