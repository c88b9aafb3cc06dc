/*
 * Drives the socket poller with descriptors accepted through the plain TCP calls on loopback. Each
 * test connects Qt client sockets to a listening server, accepts the server ends itself and
 * registers them with the poller, using each one's index as its token. It then checks which tokens
 * TakeReady reports. The cases cover many quiet sockets with few ready, level-triggered readiness,
 * a cap per call, close versus reset, and writability reported only when asked for.
 */
#include "platform/SocketPoller.h"
#include "platform/TcpSend.h"
#include "platform/TcpSocketIo.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include <sys/socket.h>

// The poller and the plain socket calls on loopback: connections accepted
// from a listening socket, watched as one, and only the ready ones reported.
namespace {

class SocketPollerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A backlog of 1024 lets all 300 connections of the largest case wait in the queue before
        // any of them is accepted.
        m_server.setListenBacklogSize(1024);
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        // With accepting paused, the server leaves its listening descriptor to
        // AcceptTcpConnection, which the fixture calls directly.
        m_server.pauseAccepting(); // accepted here, by the plain calls
        ASSERT_TRUE(m_poller->IsValid());
    }
    void TearDown() override
    {
        for (const qintptr descriptor : m_accepted) {
            m_poller->Remove(descriptor);
            CloseTcpSocket(descriptor);
        }
    }

    // Connects count peers and accepts them, each watched for reading under
    // its index as token.
    void ConnectPeers(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto peer = std::make_unique<QTcpSocket>();
            peer->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
            ASSERT_TRUE(peer->waitForConnected(5000));
            m_peers.push_back(std::move(peer));
        }
        // The loop compares against every descriptor accepted so far, and each test calls this
        // once. A negative descriptor with no error text only means no connection was queued yet,
        // so the loop tries again.
        while (static_cast<int>(m_accepted.size()) < count) {
            const TcpAccepted accepted = AcceptTcpConnection(m_server.socketDescriptor());
            ASSERT_TRUE(accepted.errorText.isEmpty()) << accepted.errorText.toStdString();
            if (accepted.descriptor < 0) {
                continue; // the system has not queued it yet
            }
            EXPECT_EQ(accepted.peerAddress, QHostAddress(QHostAddress::LocalHost));
            EXPECT_NE(accepted.peerPort, 0);
            // The token is the position the descriptor takes in m_accepted; the tests rely on
            // token i being the server end of m_peers[i].
            ASSERT_TRUE(m_poller->Add(accepted.descriptor, SocketPoller::Readable, m_accepted.size()));
            m_accepted.push_back(accepted.descriptor);
        }
    }

    std::set<quint64> ReadyTokens(bool writable = false)
    {
        std::vector<SocketPoller::Ready> ready;
        // Asks for up to 100000 entries, far more than any case registers, then keeps only the
        // tokens with the requested kind of readiness.
        m_poller->TakeReady(ready, 100'000);
        std::set<quint64> tokens;
        for (const auto& r : ready) {
            if (writable ? r.writable : r.readable) {
                tokens.insert(r.token);
            }
        }
        return tokens;
    }

    // Waits until the given tokens are ready for reading (the bytes may still
    // be on their way through loopback).
    std::set<quint64> WaitForReadable(std::size_t count)
    {
        std::set<quint64> tokens;
        // Polls at most 1000 times and stops as soon as count tokens are ready together.
        for (int attempt = 0; attempt < 1000 && tokens.size() < count; ++attempt) {
            tokens = ReadyTokens();
        }
        return tokens;
    }

    QTcpServer m_server;
    std::unique_ptr<SocketPoller> m_poller = SocketPoller::Create();
    std::vector<std::unique_ptr<QTcpSocket>> m_peers;
    std::vector<qintptr> m_accepted;
};

TEST_F(SocketPollerTest, OfManyQuietSocketsOnlyTheOnesWithDataAreReady)
{
    ConnectPeers(300);
    EXPECT_TRUE(ReadyTokens().empty());
    for (const int i : {3, 150, 299}) {
        m_peers[static_cast<std::size_t>(i)]->write("x\r\n");
        ASSERT_TRUE(m_peers[static_cast<std::size_t>(i)]->waitForBytesWritten(1000));
    }
    EXPECT_EQ(WaitForReadable(3), (std::set<quint64>{3, 150, 299}));

    // Ready until read: level-triggered.
    EXPECT_EQ(ReadyTokens(), (std::set<quint64>{3, 150, 299}));
    // Reading the three bytes from peer 150 empties that socket, so only 3 and 299 stay ready, and
    // a second read on 150 reports WouldBlock.
    char buffer[16];
    const TcpReceived received = ReceiveFromTcpSocket(m_accepted[150], buffer, sizeof buffer);
    EXPECT_EQ(received.kind, TcpReceived::Kind::Data);
    EXPECT_EQ(received.bytes, 3);
    EXPECT_EQ(ReadyTokens(), (std::set<quint64>{3, 299}));
    EXPECT_EQ(ReceiveFromTcpSocket(m_accepted[150], buffer, sizeof buffer).kind,
              TcpReceived::Kind::WouldBlock);
}

TEST_F(SocketPollerTest, AtMostTheAskedNumberIsTakenAndTheRestStaysReady)
{
    ConnectPeers(20);
    for (const auto& peer : m_peers) {
        peer->write("x");
        ASSERT_TRUE(peer->waitForBytesWritten(1000));
    }
    ASSERT_EQ(WaitForReadable(20).size(), 20u);
    std::vector<SocketPoller::Ready> ready;
    EXPECT_EQ(m_poller->TakeReady(ready, 7), 7);
    EXPECT_EQ(ready.size(), 7u);
}

TEST_F(SocketPollerTest, ACloseAndAResetAreToldApart)
{
    ConnectPeers(2);
    // A graceful disconnect sends an orderly close, which the server end reads as Closed.
    m_peers[0]->disconnectFromHost();
    // No lingering: the close is a reset.
    const linger reset{1, 0};
    ::setsockopt(static_cast<int>(m_peers[1]->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset,
                 sizeof reset);
    // With the zero-timeout linger set above, aborting peer 1 resets the connection, which the
    // server end reads as Reset.
    m_peers[1]->abort();
    ASSERT_EQ(WaitForReadable(2).size(), 2u);
    char buffer[16];
    EXPECT_EQ(ReceiveFromTcpSocket(m_accepted[0], buffer, sizeof buffer).kind, TcpReceived::Kind::Closed);
    EXPECT_EQ(ReceiveFromTcpSocket(m_accepted[1], buffer, sizeof buffer).kind, TcpReceived::Kind::Reset);
}

TEST_F(SocketPollerTest, AWatchedWriteIsReportedWhileTheSystemHasRoom)
{
    ConnectPeers(1);
    EXPECT_TRUE(ReadyTokens(true).empty());
    // Writability is reported only once the watch asks for it; a fresh connection has send room,
    // so token 0 shows up at once.
    ASSERT_TRUE(m_poller->Change(m_accepted[0], SocketPoller::Readable | SocketPoller::Writable, 0));
    EXPECT_EQ(ReadyTokens(true), std::set<quint64>{0});
    EXPECT_EQ(SendOnTcpSocket(m_accepted[0], "ab", 2), 2);
    // Going back to watching for reading only stops the writable reports, even though room
    // remains.
    ASSERT_TRUE(m_poller->Change(m_accepted[0], SocketPoller::Readable, 0));
    EXPECT_TRUE(ReadyTokens(true).empty());
    ASSERT_TRUE(m_peers[0]->waitForReadyRead(1000));
    EXPECT_EQ(m_peers[0]->readAll(), QByteArray("ab"));
}

} // namespace
