#include "services/BridgeServerService.h"
#include "services/BridgeSession.h"
#include "support/EventLoopWait.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeSettingsService.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

// A bridge address saved in the configuration is used at once: the console
// leaves the old bridge (or its wait before the next attempt) and connects
// to the new one, with the real client on its own thread and two bridge
// servers on loopback.
namespace {

// A bridge server that only accepts connections and notices when they end.
class LoopbackListener
{
public:
    bool Listen() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 Port() const { return m_server.serverPort(); }
    QString Address() const { return QStringLiteral("127.0.0.1:") + QString::number(Port()); }
    bool WaitForPeer()
    {
        return WaitUntil([this] {
            if (!m_peer && m_server.hasPendingConnections()) {
                m_peer = m_server.nextPendingConnection();
            }
            return m_peer != nullptr;
        });
    }
    bool WaitForPeerGone()
    {
        return WaitUntil([this] { return m_peer && m_peer->state() == QAbstractSocket::UnconnectedState; });
    }

private:
    QTcpServer m_server;
    QTcpSocket* m_peer = nullptr;
};

struct AddressChangeCase
{
    const char* name;
    // Whether the first bridge answers, so that the change finds the
    // console connected; otherwise it finds it waiting to retry.
    bool firstBridgeUp;
};

class BridgeAddressChangeTest : public ::testing::TestWithParam<AddressChangeCase>
{
protected:
    BridgeAddressChangeTest()
    {
        m_bridgeThread.start();
        BridgeClientTimings timings;
        timings.ConnectTimeout = std::chrono::milliseconds(2000);
        m_client = std::make_unique<BridgeServerService>(m_log, &m_bridgeThread, timings);
        BridgeSession::Options options;
        options.ProcessingThread = &m_bridgeThread;
        options.Retry.InitialDelay = std::chrono::milliseconds(1);
        options.Retry.ConnectedCheckDelay = std::chrono::milliseconds(1);
        // Nothing but the address change can start another attempt.
        options.Retry.RetryDelay = std::chrono::hours(1);
        m_session = std::make_unique<BridgeSession>(*m_client, m_settings, m_log, std::move(options));
    }
    ~BridgeAddressChangeTest() override
    {
        m_session.reset();
        m_client.reset();
        m_bridgeThread.quit();
        m_bridgeThread.wait();
    }

    void UseAddress(const QString& address)
    {
        m_settings.setting->BridgeServerIP = address.section(QLatin1Char(':'), 0, 0);
        m_settings.setting->BridgeServerPort = address.section(QLatin1Char(':'), 1).toInt();
    }

    QThread m_bridgeThread;
    RecordingLogService m_log;
    FakeSettingsService m_settings;
    std::unique_ptr<BridgeServerService> m_client;
    std::unique_ptr<BridgeSession> m_session;
};

TEST_P(BridgeAddressChangeTest, SavedAddressIsConnectedAtOnce)
{
    LoopbackListener first;
    ASSERT_TRUE(first.Listen());
    QString firstAddress = first.Address();
    std::unique_ptr<QTcpServer> closedProbe;
    if (!GetParam().firstBridgeUp) {
        // A port nobody listens on: the attempt is refused and the loop waits an hour.
        closedProbe = std::make_unique<QTcpServer>();
        ASSERT_TRUE(closedProbe->listen(QHostAddress::LocalHost));
        firstAddress = QStringLiteral("127.0.0.1:") + QString::number(closedProbe->serverPort());
        closedProbe.reset();
    }
    UseAddress(firstAddress);
    auto loop = m_session->ConnectToBridgeServerWithRetry();
    if (GetParam().firstBridgeUp) {
        ASSERT_TRUE(first.WaitForPeer());
        ASSERT_TRUE(WaitUntil([&] { return m_session->IsConnected(); }));
    } else {
        ASSERT_TRUE(WaitUntil(
            [&] { return m_log.Contains(QStringLiteral("[WARNING] Retrying connection in 5 seconds...")); }));
    }

    LoopbackListener second;
    ASSERT_TRUE(second.Listen());
    UseAddress(second.Address());
    m_session->ApplyBridgeAddress();
    EXPECT_EQ(m_session->Status().State, BridgeLinkState::Connecting);
    EXPECT_EQ(m_session->Status().Address, second.Address());
    ASSERT_TRUE(second.WaitForPeer());
    ASSERT_TRUE(WaitUntil([&] { return m_session->IsConnected(); }));
    EXPECT_EQ(m_session->Status().State, BridgeLinkState::Connected);
    EXPECT_EQ(m_session->Status().Address, second.Address());
    if (GetParam().firstBridgeUp) {
        EXPECT_TRUE(first.WaitForPeerGone());
    }
    ASSERT_TRUE(WaitUntil(
        [&] { return m_log.Contains(QStringLiteral("[INFO] Bridge server connected successfully")); }));
    EXPECT_TRUE(
        m_log.Contains(QStringLiteral("[INFO] start connect: ") + second.Address() + QStringLiteral("...")));
}

INSTANTIATE_TEST_SUITE_P(Before, BridgeAddressChangeTest,
                         ::testing::Values(AddressChangeCase{"connected", true},
                                           AddressChangeCase{"waiting_to_retry", false}),
                         [](const ::testing::TestParamInfo<AddressChangeCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
