/*
 * Watches sockets by polling them with WSAPoll, with no wait. The sockets sit in a dense WSAPOLLFD
 * array, with a parallel token array and a map from descriptor to index, so Add, Change and Remove
 * each touch one slot. ReadyDescriptor returns -1, so the owner must call TakeReady itself rather
 * than wait on a descriptor.
 */
#ifdef _WIN32

#include "platform/SocketPoller.h"

#include <winsock2.h>

#include <algorithm>
#include <unordered_map>

namespace {

// WSAPoll over the watched set: Windows offers no descriptor that turns
// readable when one of many sockets does, so the caller asks on a timer.
class WindowsSocketPoller final : public SocketPoller
{
public:
    bool Add(qintptr descriptor, unsigned interest, quint64 token) override
    {
        // A descriptor is watched only once; a second Add fails and leaves the first interest and
        // token untouched.
        if (m_at.count(descriptor) != 0) {
            return false;
        }
        // The map, m_watched and m_tokens stay in step: index i of both vectors belongs to the
        // descriptor the map sends to i.
        m_at.emplace(descriptor, m_watched.size());
        m_watched.push_back(WSAPOLLFD{static_cast<SOCKET>(descriptor), Events(interest), 0});
        m_tokens.push_back(token);
        return true;
    }
    bool Change(qintptr descriptor, unsigned interest, quint64 token) override
    {
        const auto it = m_at.find(descriptor);
        if (it == m_at.end()) {
            return false;
        }
        m_watched[it->second].events = Events(interest);
        m_tokens[it->second] = token;
        return true;
    }
    void Remove(qintptr descriptor) override
    {
        const auto it = m_at.find(descriptor);
        if (it == m_at.end()) {
            return;
        }
        const std::size_t at = it->second;
        m_at.erase(it);
        // This is a swap-remove: the last entry fills the freed slot and its map index is
        // rewritten. Removing index 1 of 3 moves entry 2 to index 1, so the watched order is not
        // kept.
        if (at + 1 != m_watched.size()) {
            m_watched[at] = m_watched.back();
            m_tokens[at] = m_tokens.back();
            m_at[static_cast<qintptr>(m_watched[at].fd)] = at;
        }
        m_watched.pop_back();
        m_tokens.pop_back();
    }

    int TakeReady(std::vector<Ready>& ready, int max) override
    {
        if (m_watched.empty()) {
            return 0;
        }
        // A timeout of 0 makes WSAPoll return at once, and an error is treated like nothing ready.
        if (::WSAPoll(m_watched.data(), static_cast<ULONG>(m_watched.size()), 0) <= 0) {
            return 0;
        }
        int taken = 0;
        // At most max entries are appended; sockets past that are reported by a later call, which
        // polls afresh.
        for (std::size_t i = 0; i < m_watched.size() && taken < max; ++i) {
            const SHORT events = m_watched[i].revents;
            if (events == 0) {
                continue;
            }
            // Error and hang-up are reported as readable, so the owner's next receive meets the
            // close or the failure.
            ready.push_back(Ready{m_tokens[i], (events & (POLLRDNORM | POLLERR | POLLHUP)) != 0,
                                  (events & POLLWRNORM) != 0});
            ++taken;
        }
        return taken;
    }

    qintptr ReadyDescriptor() const override { return -1; }
    bool IsValid() const override { return true; }

private:
    static SHORT Events(unsigned interest)
    {
        return static_cast<SHORT>(((interest & Readable) ? POLLRDNORM : 0) |
                                  ((interest & Writable) ? POLLWRNORM : 0));
    }

    std::vector<WSAPOLLFD> m_watched;
    std::vector<quint64> m_tokens;
    std::unordered_map<qintptr, std::size_t> m_at;
};

} // namespace

std::unique_ptr<SocketPoller> SocketPoller::Create()
{
    return std::make_unique<WindowsSocketPoller>();
}

#endif
