/*
 * Tests the UDP broadcaster at two levels: a BroadcastSender that runs single passes on the test's
 * thread, and a BroadcastService that repeats passes from a timer on a separate QThread. The
 * fixture aims both at a QUdpSocket bound to a free localhost port and feeds them adapter lists
 * through a fake provider. Time comes from a clock lambda that returns m_nowMs, so tests can step
 * cache expiry by hand. Datagrams reaching the receiver are collected by its readyRead handler,
 * and Senders() turns their sources into "address:port" strings for comparison.
 */
#include "services/BroadcastService.h"

#include "support/EventLoopWait.h"
#include "support/FakeNetworkAdapterProvider.h"
#include "support/RecordingLogService.h"

#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

class BroadcastServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The thread is already running before any test builds a service on it in Make.
        m_thread.start();
        // Port 0 lets the system choose a free port, which Options later reads back through
        // localPort().
        ASSERT_TRUE(m_receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
        // The lambda has no context object, so it runs on the test thread whenever that thread's
        // event loop handles the socket's notifications. The loop drains every pending datagram
        // because a single signal can stand for several.
        QObject::connect(&m_receiver, &QUdpSocket::readyRead, [this] {
            while (m_receiver.hasPendingDatagrams()) {
                m_datagrams.push_back(m_receiver.receiveDatagram());
            }
        });
    }
    void TearDown() override
    {
        // The service is destroyed while its thread is still running; only then is the thread quit
        // and joined.
        m_service.reset();
        m_thread.quit();
        m_thread.wait();
    }
    // Builds options on every call, so each sender sees the receiver's current port and the live
    // clock.
    BroadcastSender::Options Options(std::chrono::milliseconds interval = BroadcastSender::kInterval)
    {
        BroadcastSender::Options options;
        options.destination = QHostAddress(QHostAddress::LocalHost);
        options.destinationPort = m_receiver.localPort();
        options.interval = interval;
        // Captures this rather than a copy, so later changes to m_nowMs are seen by the sender's
        // cache check.
        options.clock = [this] { return m_nowMs; };
        return options;
    }
    // The service with its timer on the network thread.
    BroadcastService& Make(std::chrono::milliseconds interval = BroadcastSender::kInterval)
    {
        m_service = std::make_unique<BroadcastService>(m_log, m_adapters, &m_thread, Options(interval));
        return *m_service;
    }
    // One pass at a time, on the test's thread.
    BroadcastSender& Sender()
    {
        m_sender = std::make_unique<BroadcastSender>(m_log, m_adapters, Options());
        return *m_sender;
    }
    std::vector<QString> Senders() const
    {
        std::vector<QString> senders;
        for (const QNetworkDatagram& d : m_datagrams) {
            senders.push_back(d.senderAddress().toString() + QLatin1Char(':') +
                              QString::number(d.senderPort()));
        }
        return senders;
    }

    QThread m_thread;
    RecordingLogService m_log;
    FakeNetworkAdapterProvider m_adapters;
    // Advanced by hand in tests; nothing else moves it.
    qint64 m_nowMs = 1000;
    QUdpSocket m_receiver;
    std::vector<QNetworkDatagram> m_datagrams;
    std::unique_ptr<BroadcastService> m_service;
    std::unique_ptr<BroadcastSender> m_sender;
};

TEST_F(BroadcastServiceTest, CollectsIPv4AddressesOfUpAdaptersExceptLoopback)
{
    using A = FakeNetworkAdapterProvider;
    m_adapters.Set(
        {A::Adapter(QStringLiteral("Intel Ethernet"), true,
                    {QStringLiteral("192.168.1.10"), QStringLiteral("fe80::1")}),
         A::Adapter(QStringLiteral("Software Loopback Interface 1"), true, {QStringLiteral("127.0.0.1")}),
         A::Adapter(QStringLiteral("lo"), true, {QStringLiteral("127.0.0.1")},
                    NetworkAdapter::Type::Loopback),
         A::Adapter(QStringLiteral("Unplugged"), false, {QStringLiteral("10.0.0.5")}),
         A::Adapter(QStringLiteral("Wi-Fi"), true, {QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.8")},
                    NetworkAdapter::Type::Wireless),
         A::Adapter(QStringLiteral("Virtual loopback"), true, {QStringLiteral("192.168.1.10")})});
    EXPECT_EQ(Sender().GetAllAdaptersIPAddress(),
              (QList<QHostAddress>{
                  QHostAddress(QStringLiteral("192.168.1.10")), QHostAddress(QStringLiteral("10.0.0.7")),
                  QHostAddress(QStringLiteral("10.0.0.8")), QHostAddress(QStringLiteral("192.168.1.10"))}));
}

// The first fetch happens at m_nowMs 1000. At 1000 + kAddressCacheMs - 1 the cached single address
// is still returned and the provider has been called once. One more millisecond reaches the limit,
// forcing a second provider call that sees both addresses.
TEST_F(BroadcastServiceTest, CachesTheAddressListForThirtySeconds)
{
    using A = FakeNetworkAdapterProvider;
    m_adapters.Set({A::Adapter(QStringLiteral("eth"), true, {QStringLiteral("10.0.0.1")})});
    BroadcastSender& sender = Sender();
    EXPECT_EQ(sender.GetCachedAdaptersIPAddress().size(), 1);
    m_adapters.Set(
        {A::Adapter(QStringLiteral("eth"), true, {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")})});
    m_nowMs += BroadcastSender::kAddressCacheMs - 1;
    EXPECT_EQ(sender.GetCachedAdaptersIPAddress().size(), 1);
    EXPECT_EQ(m_adapters.Calls(), 1);
    m_nowMs += 1;
    EXPECT_EQ(sender.GetCachedAdaptersIPAddress().size(), 2);
    EXPECT_EQ(m_adapters.Calls(), 2);
}

TEST_F(BroadcastServiceTest, OnePassSendsFromEachAddressAndSkipsATakenPortSilently)
{
    using A = FakeNetworkAdapterProvider;
    m_adapters.Set(
        {A::Adapter(QStringLiteral("eth0"), true, {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.3")}),
         A::Adapter(QStringLiteral("eth1"), true, {QStringLiteral("127.0.0.2")})});
    QUdpSocket squatter;
    ASSERT_TRUE(squatter.bind(QHostAddress(QStringLiteral("127.0.0.3")), BroadcastService::kPort,
                              QAbstractSocket::DontShareAddress));
    Sender().Send();
    ASSERT_TRUE(WaitUntil([&] { return m_datagrams.size() >= 2; }));
    // After the two expected datagrams arrive, this gives any unexpected third one a chance to
    // show up before the comparison.
    Settle();
    EXPECT_EQ(Senders(),
              (std::vector<QString>{QStringLiteral("127.0.0.1:11114"), QStringLiteral("127.0.0.2:11114")}));
    for (const QNetworkDatagram& d : m_datagrams) {
        // Eleven bytes: the payload is sent without a trailing terminator.
        EXPECT_EQ(d.data(), QByteArrayLiteral("Quvan Quvan"));
        EXPECT_EQ(d.data().size(), 11);
    }
    // Skipping the blocked address produces no log line.
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

TEST_F(BroadcastServiceTest, NoAddressesSendNothing)
{
    Sender().Send();
    Settle();
    EXPECT_TRUE(m_datagrams.empty());
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

TEST_F(BroadcastServiceTest, FallsBackToAnUnboundSocketWhenAdaptersCannotBeListed)
{
    // When the adapter list cannot be read, one datagram still arrives, sent from an unbound
    // socket, and nothing is logged.
    m_adapters.SetFailing(true);
    Sender().Send();
    ASSERT_TRUE(WaitUntil([&] { return m_datagrams.size() == 1; }));
    EXPECT_EQ(m_datagrams[0].data(), QByteArrayLiteral("Quvan Quvan"));
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

TEST_F(BroadcastServiceTest, LogsAFailedFallback)
{
    m_adapters.SetFailing(true);
    BroadcastSender::Options options = Options();
    options.destinationPort = 0; // the system refuses port 0: the fallback fails
    BroadcastSender sender(m_log, m_adapters, options);
    sender.Send();
    // Exactly one line is logged, and its prefix marks it as an error.
    ASSERT_EQ(m_log.Lines().size(), 1);
    EXPECT_TRUE(m_log.Lines()[0].startsWith(QStringLiteral("[ERROR] Broadcast error: ")))
        << m_log.Lines()[0].toStdString();
}

TEST_F(BroadcastServiceTest, RepeatsEveryIntervalUntilStopped)
{
    using A = FakeNetworkAdapterProvider;
    m_adapters.Set({A::Adapter(QStringLiteral("eth"), true, {QStringLiteral("127.0.0.1")})});
    BroadcastService& service = Make(10ms);
    service.Start();
    ASSERT_TRUE(WaitUntil([&] { return m_datagrams.size() >= 3; }));
    service.Stop();
    // The first settle absorbs passes already under way at Stop. Any growth during the second one
    // would mean the timer is still firing.
    Settle(30);
    const size_t afterStop = m_datagrams.size();
    Settle(60);
    EXPECT_EQ(m_datagrams.size(), afterStop);
}

TEST_F(BroadcastServiceTest, FirstPassComesOneIntervalAfterStart)
{
    using A = FakeNetworkAdapterProvider;
    m_adapters.Set({A::Adapter(QStringLiteral("eth"), true, {QStringLiteral("127.0.0.1")})});
    BroadcastService& service = Make();
    service.Start();
    // Right after Start, no datagram has been sent and the adapters have not been queried. The
    // first pass comes from the timer's first timeout.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_datagrams.empty());
    EXPECT_EQ(m_adapters.Calls(), 0);
    EXPECT_TRUE(WaitUntil([&] { return m_datagrams.size() == 1; }, 5000));
}

} // namespace
