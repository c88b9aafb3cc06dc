/*
 * Watches sockets for readiness with epoll. Add and Change register a descriptor with the caller's
 * interest and a token, and TakeReady drains ready events without waiting, handing each token back
 * with read and write flags. ReadyDescriptor exposes the epoll descriptor itself, which becomes
 * readable whenever a registered socket is ready, so an event loop can wait on it.
 */
#include "platform/SocketPoller.h"

#include <algorithm>
#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>

namespace {

// epoll: the kernel keeps the set and reports only the ready sockets.
class LinuxSocketPoller final : public SocketPoller
{
public:
    // A failed epoll_create1 leaves -1, which IsValid reports; Add and Change then return false.
    LinuxSocketPoller() : m_epoll(::epoll_create1(EPOLL_CLOEXEC)) {}
    ~LinuxSocketPoller() override
    {
        if (m_epoll >= 0) {
            ::close(m_epoll);
        }
    }

    bool Add(qintptr descriptor, unsigned interest, quint64 token) override
    {
        return Control(EPOLL_CTL_ADD, descriptor, interest, token);
    }
    bool Change(qintptr descriptor, unsigned interest, quint64 token) override
    {
        return Control(EPOLL_CTL_MOD, descriptor, interest, token);
    }
    void Remove(qintptr descriptor) override
    {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, static_cast<int>(descriptor), nullptr);
    }

    int TakeReady(std::vector<Ready>& ready, int max) override
    {
        epoll_event events[kBatch];
        int taken = 0;
        // Timeout 0 keeps each wait from blocking. With max 600 the waits ask for 256, 256 and 88;
        // a short batch means nothing more is ready.
        while (taken < max) {
            const int want = std::min(kBatch, max - taken);
            int n = 0;
            do {
                n = ::epoll_wait(m_epoll, events, want, 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                break;
            }
            for (int i = 0; i < n; ++i) {
                // An error or hang-up is learnt by reading, as for data.
                const bool readable = (events[i].events & (EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLRDHUP)) != 0;
                ready.push_back(Ready{events[i].data.u64, readable, (events[i].events & EPOLLOUT) != 0});
            }
            taken += n;
            if (n < want) {
                break;
            }
        }
        return taken;
    }

    qintptr ReadyDescriptor() const override { return m_epoll; }
    bool IsValid() const override { return m_epoll >= 0; }

private:
    static constexpr int kBatch = 256;

    bool Control(int operation, qintptr descriptor, unsigned interest, quint64 token)
    {
        epoll_event event{};
        // Without EPOLLET the registration is level-triggered, so a socket left unread is reported
        // again on the next TakeReady.
        event.events =
            ((interest & Readable) ? EPOLLIN | EPOLLRDHUP : 0u) | ((interest & Writable) ? EPOLLOUT : 0u);
        event.data.u64 = token;
        return ::epoll_ctl(m_epoll, operation, static_cast<int>(descriptor), &event) == 0;
    }

    int m_epoll;
};

} // namespace

std::unique_ptr<SocketPoller> SocketPoller::Create()
{
    return std::make_unique<LinuxSocketPoller>();
}
