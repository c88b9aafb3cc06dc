#pragma once

#include "protocol/Snowflake.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// The process-wide identifier source: hexadecimal request ids, raw Snowflake
// ids and time-of-day numbers. The worker id comes from this machine's IPv4
// address so that consoles on one venue network do not collide.
class IDGenerate
{
public:
    using AddressSource = std::function<QList<QHostAddress>()>;
    // Time elapsed since the most recent local midnight.
    using TimeOfDaySource = std::function<std::chrono::nanoseconds()>;

    explicit IDGenerate(AddressSource addresses = HostAddresses,
                        Snowflake::Clock clock = Snowflake::SystemClock(),
                        TimeOfDaySource timeOfDay = LocalTimeOfDay);

    // Made on first use and kept until the process ends.
    static IDGenerate& Shared();

    // The low ten bits of the last two octets of the last IPv4 address; 0
    // without any IPv4 address.
    static std::int64_t GetWorkId(const QList<QHostAddress>& addresses);
    // The addresses this machine's host name resolves to.
    static QList<QHostAddress> HostAddresses();
    static std::chrono::nanoseconds LocalTimeOfDay();

    // Lower-case hexadecimal, at least two digits.
    static QString FormatStringId(std::int64_t id);
    // Tenths of a millisecond since local midnight.
    static std::int64_t IntIdFromTimeOfDay(std::chrono::nanoseconds sinceMidnight);

    QString NextStringId();
    std::int64_t NextIntId() const;
    Snowflake& Generator() { return m_snowflake; }

private:
    Snowflake m_snowflake;
    TimeOfDaySource m_timeOfDay;
};
