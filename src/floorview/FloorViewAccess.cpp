/*
 * Decides whether an address may see the floor view, holding the venue key, the metrics token,
 * per-address counts of wrong secrets and a table of open sessions. CheckKey and CheckMetricsToken
 * both go through Check, which turns away a refused address before comparing anything, compares in
 * constant time and passes every miss to CountWrong. OpenSession stores only a SHA-256 digest of
 * each cookie, with a rising serial, and HasSession hashes the cookie it is shown to look it up.
 */
#include "floorview/FloorViewAccess.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

FloorViewAccess::FloorViewAccess(Clock clock) : m_clock(std::move(clock)) {}

void FloorViewAccess::SetSecrets(QByteArray key, QByteArray metricsToken)
{
    // Setting the same key again keeps the sessions; wrong-secret counts stay either way.
    if (key != m_key) {
        m_sessions.clear();
    }
    m_key = std::move(key);
    m_metricsToken = std::move(metricsToken);
}

bool FloorViewAccess::IsRefused(const QString& address)
{
    const auto found = m_attempts.constFind(address);
    // A refusal lasts while the clock is below refusedUntil; at refusedUntil itself the address is
    // free again.
    return found != m_attempts.cend() && found->refusedUntil > m_clock();
}

FloorViewAccess::Verdict FloorViewAccess::CheckKey(const QString& address, QByteArrayView key)
{
    return Check(address, key, m_key);
}

FloorViewAccess::Verdict FloorViewAccess::CheckMetricsToken(const QString& address, QByteArrayView token)
{
    return Check(address, token, m_metricsToken);
}

FloorViewAccess::Verdict FloorViewAccess::Check(const QString& address, QByteArrayView secret,
                                                const QByteArray& expected)
{
    if (IsRefused(address)) {
        return Verdict::Refused;
    }
    // No secret set yet: nothing can match, and an empty secret never does.
    if (!expected.isEmpty() && SameSecret(secret, expected)) {
        return Verdict::Granted;
    }
    // A miss can itself start a refusal: the tenth wrong secret in a window answers Refused, not
    // Wrong.
    CountWrong(address, m_clock());
    return IsRefused(address) ? Verdict::Refused : Verdict::Wrong;
}

void FloorViewAccess::CountWrong(const QString& address, std::int64_t now)
{
    // A new address arriving with the table full first drops entries that are neither refused nor
    // seen within the last window; if none go, its misses are not counted.
    if (!m_attempts.contains(address) && m_attempts.size() >= kMaxAddresses) {
        m_attempts.removeIf([now](const QHash<QString, Attempts>::iterator& entry) {
            return entry->refusedUntil <= now && now - entry->windowStart > kWindowMs;
        });
        if (m_attempts.size() >= kMaxAddresses) {
            return;
        }
    }
    Attempts& attempts = m_attempts[address];
    // Example: misses at 0 s and 30 s share a window; one at 70 s comes more than 60 s after the
    // start, so counting restarts from it.
    if (attempts.wrong == 0 || now - attempts.windowStart > kWindowMs) {
        attempts.windowStart = now;
        attempts.wrong = 0;
    }
    if (++attempts.wrong >= kMaxWrongSecrets) {
        attempts.refusedUntil = now + kRefusalMs;
        attempts.wrong = 0;
    }
}

QByteArray FloorViewAccess::OpenSession()
{
    if (m_sessions.size() >= kMaxSessions) {
        // The oldest session has the smallest serial, and min_element finds it among the hash's
        // values.
        const auto oldest = std::min_element(m_sessions.begin(), m_sessions.end());
        m_sessions.erase(oldest);
    }
    const QByteArray cookie = NewSecret();
    m_sessions.insert(Digest(cookie), ++m_sessionSerial);
    return cookie;
}

bool FloorViewAccess::HasSession(QByteArrayView cookie) const
{
    return !cookie.isEmpty() && m_sessions.contains(Digest(cookie));
}

bool FloorViewAccess::SameSecret(QByteArrayView a, QByteArrayView b)
{
    // Every byte is looked at whatever the first difference, so the time
    // taken tells nothing of how much of a guess was right.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    // Unequal lengths already mark a mismatch, and the shorter side reads as zeros, so the loop
    // still runs over the longer length.
    const qsizetype length = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        difference |= static_cast<unsigned char>(x ^ y);
    }
    return difference == 0;
}

QByteArray FloorViewAccess::NewSecret()
{
    QByteArray bytes(kSecretBytes, Qt::Uninitialized);
    // Sixteen bytes fill four quint32 words, giving 32 hex characters.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    return bytes.toHex();
}

QByteArray FloorViewAccess::Digest(QByteArrayView cookie)
{
    // Raw SHA-256 bytes serve as the session key, so stored sessions hold no cookie text.
    return QCryptographicHash::hash(cookie, QCryptographicHash::Sha256);
}
