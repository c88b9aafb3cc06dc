#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>

// Who may see the floor view: a tablet that shows the venue's key once
// trades it for a session cookie; the monitoring shows its bearer token on
// every scrape. Secrets are compared in constant time; sessions are kept as
// digests, looked up without comparing secret bytes. An address that shows
// kMaxWrongSecrets wrong secrets within kWindowMs is refused for kRefusalMs,
// right secret or not.
class FloorViewAccess
{
public:
    static constexpr int kMaxWrongSecrets = 10;
    static constexpr std::int64_t kWindowMs = 60'000;
    static constexpr std::int64_t kRefusalMs = 60'000;
    // Old sessions make way for new ones beyond this many.
    static constexpr int kMaxSessions = 256;
    // Addresses followed for wrong secrets; a crowd beyond it is not followed.
    static constexpr int kMaxAddresses = 4096;

    enum class Verdict
    {
        Granted,
        Wrong,
        Refused,
    };

    // Milliseconds on a monotonic clock.
    using Clock = std::function<std::int64_t()>;
    explicit FloorViewAccess(Clock clock);

    // A new key ends every session.
    void SetSecrets(QByteArray key, QByteArray metricsToken);

    bool IsRefused(const QString& address);
    Verdict CheckKey(const QString& address, QByteArrayView key);
    Verdict CheckMetricsToken(const QString& address, QByteArrayView token);

    // A new session's cookie value.
    QByteArray OpenSession();
    bool HasSession(QByteArrayView cookie) const;
    int SessionCount() const { return static_cast<int>(m_sessions.size()); }

    static bool SameSecret(QByteArrayView a, QByteArrayView b);
    // kBytes random bytes as lower-case hex.
    static QByteArray NewSecret();
    static constexpr int kSecretBytes = 16;

private:
    struct Attempts
    {
        std::int64_t windowStart = 0;
        int wrong = 0;
        std::int64_t refusedUntil = 0;
    };
    Verdict Check(const QString& address, QByteArrayView secret, const QByteArray& expected);
    void CountWrong(const QString& address, std::int64_t now);
    static QByteArray Digest(QByteArrayView cookie);

    Clock m_clock;
    QByteArray m_key;
    QByteArray m_metricsToken;
    QHash<QString, Attempts> m_attempts;
    // Digest -> when it was opened; the oldest go first.
    QHash<QByteArray, std::uint64_t> m_sessions;
    std::uint64_t m_sessionSerial = 0;
};
