/*
 * Sends one announcement datagram per pass from every usable local IPv4 address, binding each
 * socket to the source port so receivers see that address. Addresses come from the adapter
 * provider and are cached for kAddressCacheMs, measured by the injected clock or else an elapsed
 * timer. If listing them throws, the pass falls back to one unbound send and logs it when the
 * whole message is not written.
 */
#include "services/BroadcastSender.h"

#include "platform/INetworkAdapterProvider.h"
#include "services/ILogService.h"

#include <QElapsedTimer>
#include <QUdpSocket>

#include <exception>
#include <memory>

const QByteArray BroadcastSender::kMessage = QByteArrayLiteral("Quvan Quvan");

namespace {

BroadcastSender::Options WithDefaults(BroadcastSender::Options options)
{
    if (!options.clock) {
        // The timer is shared into the lambda, so it keeps running as long as the options hold the
        // clock.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        options.clock = [timer] { return timer->elapsed(); };
    }
    return options;
}

} // namespace

BroadcastSender::BroadcastSender(ILogService& log, const INetworkAdapterProvider& adapters, Options options)
    : m_log(log), m_adapters(adapters), m_options(WithDefaults(std::move(options)))
{
}

void BroadcastSender::Send()
{
    QList<QHostAddress> addresses;
    try {
        addresses = GetCachedAdaptersIPAddress();
    } catch (const std::exception&) {
        SendUnbound();
        return;
    }
    for (const QHostAddress& address : addresses) {
        // An address whose port is taken by another program is skipped; the
        // others still announce the console.
        QUdpSocket socket;
        // DontShareAddress makes the bind fail rather than share a port already bound elsewhere.
        if (!socket.bind(address, m_options.sourcePort, QAbstractSocket::DontShareAddress)) {
            continue;
        }
        // Write failures on bound sockets are not logged, and an empty address list sends nothing.
        socket.writeDatagram(kMessage, m_options.destination, m_options.destinationPort);
    }
}

void BroadcastSender::SendUnbound()
{
    QUdpSocket socket;
    if (socket.writeDatagram(kMessage, m_options.destination, m_options.destinationPort) != kMessage.size()) {
        m_log.LogError(QStringLiteral("Broadcast error: ") + socket.errorString());
    }
}

QList<QHostAddress> BroadcastSender::GetCachedAdaptersIPAddress()
{
    const qint64 now = m_options.clock();
    // Example: cached at 5000 ms, a call at 34999 returns the cache and one at 35000 lists the
    // adapters again; the first call always lists them.
    if (m_cachedAtMs && now - *m_cachedAtMs < kAddressCacheMs) {
        return m_cachedAddresses;
    }
    m_cachedAddresses = GetAllAdaptersIPAddress();
    m_cachedAtMs = now;
    return m_cachedAddresses;
}

QList<QHostAddress> BroadcastSender::GetAllAdaptersIPAddress() const
{
    QList<QHostAddress> addresses;
    for (const NetworkAdapter& adapter : m_adapters.Adapters()) {
        // An adapter is dropped if its description mentions Loopback, its type is loopback or it
        // is down.
        if (adapter.description.contains(QLatin1String("Loopback")) ||
            adapter.type == NetworkAdapter::Type::Loopback || !adapter.isUp) {
            continue;
        }
        for (const QHostAddress& address : adapter.unicastAddresses) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                addresses.append(address);
            }
        }
    }
    return addresses;
}
