#include "services/BroadcastService.h"

#include "platform/INetworkAdapterProvider.h"
#include "services/ILogService.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <exception>
#include <memory>

const QByteArray BroadcastService::kMessage = QByteArrayLiteral("Quvan Quvan");

namespace {

BroadcastService::Options WithDefaults(BroadcastService::Options options)
{
    if (!options.clock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        options.clock = [timer] { return timer->elapsed(); };
    }
    return options;
}

} // namespace

BroadcastService::BroadcastService(ILogService& log, const INetworkAdapterProvider& adapters,
                                   QThread* networkThread)
    : BroadcastService(log, adapters, networkThread, Options{})
{
}

BroadcastService::BroadcastService(ILogService& log, const INetworkAdapterProvider& adapters,
                                   QThread* networkThread, Options options)
    : m_log(log), m_adapters(adapters), m_options(WithDefaults(std::move(options)))
{
    moveToThread(networkThread);
}

BroadcastService::~BroadcastService()
{
    RunOnNetworkThread([this] {
        delete m_timer;
        m_timer = nullptr;
    });
}

void BroadcastService::RunOnNetworkThread(const std::function<void()>& f)
{
    QThread* own = thread();
    if (own == QThread::currentThread() || own == nullptr || !own->isRunning()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
}

void BroadcastService::Start()
{
    RunOnNetworkThread([this] {
        if (!m_timer) {
            m_timer = new QTimer(this);
            m_timer->setInterval(m_options.interval);
            connect(m_timer, &QTimer::timeout, this, &BroadcastService::Send);
        }
        m_timer->start();
    });
}

void BroadcastService::Stop()
{
    RunOnNetworkThread([this] {
        delete m_timer;
        m_timer = nullptr;
    });
}

void BroadcastService::Send()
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
        if (!socket.bind(address, m_options.sourcePort, QAbstractSocket::DontShareAddress)) {
            continue;
        }
        socket.writeDatagram(kMessage, m_options.destination, m_options.destinationPort);
    }
}

void BroadcastService::SendUnbound()
{
    QUdpSocket socket;
    if (socket.writeDatagram(kMessage, m_options.destination, m_options.destinationPort) != kMessage.size()) {
        m_log.LogError(QStringLiteral("Broadcast error: ") + socket.errorString());
    }
}

QList<QHostAddress> BroadcastService::GetCachedAdaptersIPAddress()
{
    QMutexLocker lock(&m_cacheMutex);
    const qint64 now = m_options.clock();
    if (m_cachedAtMs && now - *m_cachedAtMs < kAddressCacheMs) {
        return m_cachedAddresses;
    }
    m_cachedAddresses = GetAllAdaptersIPAddress();
    m_cachedAtMs = now;
    return m_cachedAddresses;
}

QList<QHostAddress> BroadcastService::GetAllAdaptersIPAddress() const
{
    QList<QHostAddress> addresses;
    for (const NetworkAdapter& adapter : m_adapters.Adapters()) {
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
