#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <chrono>
#include <functional>
#include <optional>

class ILogService;
class INetworkAdapterProvider;

// One broadcast pass: "Quvan Quvan" to 255.255.255.255:11114 from each
// local IPv4 address, bound to source port 11114, so that the headsets take
// the source address as the console's. Used on one thread at a time.
class BroadcastSender final
{
public:
    static constexpr quint16 kPort = 11114;
    static constexpr std::chrono::milliseconds kInterval{1000};
    // How long a collected address list is used before the adapters are listed again.
    static constexpr qint64 kAddressCacheMs = 30'000;
    static const QByteArray kMessage;

    // Milliseconds of a monotonic clock.
    using MonotonicClock = std::function<qint64()>;

    struct Options
    {
        QHostAddress destination = QHostAddress(QHostAddress::Broadcast);
        quint16 destinationPort = kPort;
        quint16 sourcePort = kPort;
        std::chrono::milliseconds interval = kInterval;
        MonotonicClock clock; // a steady clock when empty
    };

    BroadcastSender(ILogService& log, const INetworkAdapterProvider& adapters, Options options);

    void Send();
    QList<QHostAddress> GetCachedAdaptersIPAddress();
    // Up adapters except loopback, their IPv4 unicast addresses in the order listed.
    QList<QHostAddress> GetAllAdaptersIPAddress() const;
    std::chrono::milliseconds Interval() const { return m_options.interval; }

private:
    void SendUnbound();

    ILogService& m_log;
    const INetworkAdapterProvider& m_adapters;
    Options m_options;
    QList<QHostAddress> m_cachedAddresses;
    std::optional<qint64> m_cachedAtMs;
};
