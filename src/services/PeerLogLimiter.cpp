/*
 * Keeps one window per peer key in a hash: Admit opens a window on a peer's first line, lets
 * LinesPerWindow lines through until its End and counts the rest, and TakeEnded hands out and
 * removes ended windows. Ended windows with nothing left out are dropped lazily, when their peer
 * logs again or when the table is full. Once MaxPeers keys are held, new peers share the
 * kOtherPeers window.
 */
#include "services/PeerLogLimiter.h"

#include <algorithm>
#include <utility>

PeerLogLimiter::PeerLogLimiter(Options options, Clock clock) : m_options(options), m_clock(std::move(clock))
{
    // Zero or negative limits become 1, so at least one line per window passes and the table holds
    // at least one key.
    m_options.LinesPerWindow = std::max(1, m_options.LinesPerWindow);
    m_options.MaxPeers = std::max(1, m_options.MaxPeers);
}

std::chrono::steady_clock::time_point PeerLogLimiter::Now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

void PeerLogLimiter::ForgetEndedWithout(std::chrono::steady_clock::time_point now)
{
    // Windows that ended with nothing left out say nothing more: make room.
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (it->End <= now && it->LeftOut == 0) {
            it = m_windows.erase(it);
        } else {
            ++it;
        }
    }
}

bool PeerLogLimiter::Admit(const QString& peer)
{
    const auto now = Now();
    auto it = m_windows.find(peer);
    // An ended window with nothing counted has nothing to report, so it is dropped and this line
    // opens a fresh one.
    if (it != m_windows.end() && it->End <= now && it->LeftOut == 0) {
        m_windows.erase(it);
        it = m_windows.end();
    }
    if (it == m_windows.end()) {
        if (m_windows.size() >= m_options.MaxPeers) {
            ForgetEndedWithout(now);
        }
        // Still full after forgetting: the line goes to the shared key, which can itself take one
        // slot beyond the limit; with MaxPeers 1 and peer A held, peer B's line opens "other
        // peers" and the table holds two keys.
        const QString& key = m_windows.size() >= m_options.MaxPeers ? kOtherPeers : peer;
        it = m_windows.find(key);
        if (it == m_windows.end()) {
            it = m_windows.insert(key, Window{now + m_options.Window, 0, 0});
        }
    }
    if (it->End <= now) {
        // An ended window whose count is not yet taken: counted lines stay
        // with it, new lines start the next window once it is taken.
        ++it->LeftOut;
        return false;
    }
    if (it->Admitted < m_options.LinesPerWindow) {
        ++it->Admitted;
        return true;
    }
    ++it->LeftOut;
    return false;
}

std::vector<PeerLogLimiter::LeftOut> PeerLogLimiter::TakeEnded()
{
    const auto now = Now();
    std::vector<LeftOut> ended;
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (it->End > now) {
            ++it;
            continue;
        }
        if (it->LeftOut > 0) {
            ended.push_back(LeftOut{it.key(), it->LeftOut});
        }
        it = m_windows.erase(it);
    }
    // Sorted by peer so that the warnings come in a stable order rather than hash order.
    std::sort(ended.begin(), ended.end(), [](const LeftOut& a, const LeftOut& b) { return a.Peer < b.Peer; });
    return ended;
}

std::optional<std::chrono::steady_clock::time_point> PeerLogLimiter::NextEnd() const
{
    std::optional<std::chrono::steady_clock::time_point> next;
    for (const Window& window : m_windows) {
        // Windows with nothing left out need no report, so they do not set the next end.
        if (window.LeftOut > 0 && (!next || window.End < *next)) {
            next = window.End;
        }
    }
    return next;
}
