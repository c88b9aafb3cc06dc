/*
 * Builds the console's identifiers from a Snowflake generator and a time-of-day source. The
 * Snowflake's worker id is taken once, at construction, from the host's IPv4 addresses. Time of
 * day is turned into tenths of a millisecond since local midnight. Addresses, clock and time of
 * day can all be injected, so Shared uses the machine's own while tests pass fixed ones.
 */
#include "services/IDGenerate.h"

#include <QHostInfo>
#include <ctime>

// addresses() is called only here, so a later change of the host's address does not alter the
// worker id.
IDGenerate::IDGenerate(AddressSource addresses, Snowflake::Clock clock, TimeOfDaySource timeOfDay)
    : m_snowflake(GetWorkId(addresses()), 0, std::move(clock)), m_timeOfDay(std::move(timeOfDay))
{
}

IDGenerate& IDGenerate::Shared()
{
    // A function-local static, built with thread-safe initialisation on the first call; the host
    // lookup runs then and only once.
    static IDGenerate instance;
    return instance;
}

std::int64_t IDGenerate::GetWorkId(const QList<QHostAddress>& addresses)
{
    std::int64_t workerId = 0;
    for (const QHostAddress& address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol) {
            continue;
        }
        const quint32 ip = address.toIPv4Address();
        const std::int64_t third = (ip >> 8) & 0xFF;
        const std::int64_t fourth = ip & 0xFF;
        workerId = ((third * 256) + fourth) & Snowflake::kMaxWorkerId;
    }
    return workerId;
}

QList<QHostAddress> IDGenerate::HostAddresses()
{
    return QHostInfo::fromName(QHostInfo::localHostName()).addresses();
}

std::chrono::nanoseconds IDGenerate::LocalTimeOfDay()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    const auto wholeSeconds = std::chrono::system_clock::from_time_t(seconds);
    auto fraction = std::chrono::duration_cast<std::chrono::nanoseconds>(now - wholeSeconds);
    // to_time_t may round rather than truncate; a rounded-up second would make the remainder
    // negative, and clamping keeps the result from dropping below the whole seconds.
    if (fraction.count() < 0) {
        fraction = std::chrono::nanoseconds(0);
    }
    return std::chrono::hours(local.tm_hour) + std::chrono::minutes(local.tm_min) +
           std::chrono::seconds(local.tm_sec) + fraction;
}

QString IDGenerate::FormatStringId(std::int64_t id)
{
    // Field width 2 pads with '0': id 10 gives "0a", id 300 gives "12c".
    return QStringLiteral("%1").arg(static_cast<qulonglong>(id), 2, 16, QLatin1Char('0'));
}

std::int64_t IDGenerate::IntIdFromTimeOfDay(std::chrono::nanoseconds sinceMidnight)
{
    // Counted in 100 ns ticks, then divided by 1000: tenths of a millisecond.
    // A leap second or a clock change can carry the local time past 24 h;
    // callers rely on the day's range.
    constexpr std::int64_t kLastOfDay = 863'999'999;
    // One second, 1,000,000,000 ns, gives 10,000,000 ticks and so 10,000 tenths.
    const std::int64_t tenths = (sinceMidnight.count() / 100) / 1000;
    return tenths < 0 ? 0 : (tenths > kLastOfDay ? kLastOfDay : tenths);
}

QString IDGenerate::NextStringId()
{
    return FormatStringId(m_snowflake.NextId());
}

std::int64_t IDGenerate::NextIntId() const
{
    return IntIdFromTimeOfDay(m_timeOfDay());
}
