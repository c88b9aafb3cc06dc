#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// How many lines about one peer are logged per window.
struct PeerLogLimits
{
    int LinesPerWindow = 20;
    std::chrono::milliseconds Window{10'000};
    // Peers kept at most; beyond it lines about new peers are counted under
    // one shared key, PeerLogLimiter::kOtherPeers.
    int MaxPeers = 1024;
};

// Bounds what one peer's input can put into the log: per peer, the first
// LinesPerWindow lines of a window are let through and the rest counted;
// once the window has ended, its count is handed out once, so that a peer
// sending garbage as fast as it can costs the log a few lines per window,
// not a line per message. Peers are told apart by a key (an address); the
// table of peers is bounded too. Not thread-safe: one owner thread.
class PeerLogLimiter
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    using Options = PeerLogLimits;

    // A window that ended with lines left out.
    struct LeftOut
    {
        QString Peer;
        qint64 Count = 0;
    };

    static inline const QString kOtherPeers = QStringLiteral("other peers");

    // An empty clock reads the steady clock.
    explicit PeerLogLimiter(Options options = {}, Clock clock = {});

    // Whether a line about peer is logged now. Counts it otherwise.
    bool Admit(const QString& peer);
    // The windows that have ended with lines left out, each handed out once.
    std::vector<LeftOut> TakeEnded();
    // When the earliest window with lines left out ends.
    std::optional<std::chrono::steady_clock::time_point> NextEnd() const;
    const Options& Limits() const { return m_options; }

private:
    struct Window
    {
        std::chrono::steady_clock::time_point End;
        int Admitted = 0;
        qint64 LeftOut = 0;
    };
    std::chrono::steady_clock::time_point Now() const;
    void ForgetEndedWithout(std::chrono::steady_clock::time_point now);

    Options m_options;
    Clock m_clock;
    QHash<QString, Window> m_windows;
};
