#pragma once

#include "services/IBroadcastService.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <chrono>
#include <functional>
#include <optional>

class ILogService;
class INetworkAdapterProvider;
class QThread;
class QTimer;

// Sends "Quvan Quvan" to 255.255.255.255:11114 once a second from each local
// IPv4 address, bound to source port 11114: the headsets take the source
// address as the console's address. The timer lives on the network thread.
class BroadcastService final : public IBroadcastService
{
    Q_OBJECT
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

    BroadcastService(ILogService& log, const INetworkAdapterProvider& adapters, QThread* networkThread);
    BroadcastService(ILogService& log, const INetworkAdapterProvider& adapters, QThread* networkThread,
                     Options options);
    ~BroadcastService() override;

    void Start() override;
    void Stop() override;

    // One broadcast pass; callable from any thread.
    void Send();
    QList<QHostAddress> GetCachedAdaptersIPAddress();
    // Up adapters except loopback, their IPv4 unicast addresses in the order listed.
    QList<QHostAddress> GetAllAdaptersIPAddress() const;

private:
    void RunOnNetworkThread(const std::function<void()>& f);
    void SendUnbound();

    ILogService& m_log;
    const INetworkAdapterProvider& m_adapters;
    Options m_options;
    QTimer* m_timer = nullptr; // network thread only

    QMutex m_cacheMutex;
    QList<QHostAddress> m_cachedAddresses;
    std::optional<qint64> m_cachedAtMs;
};
