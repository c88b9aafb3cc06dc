/*
 * Tests BridgeServerService against real loopback sockets. LoopbackBridge accepts one connection
 * and decodes the frames it receives. UnansweringListener holds a port whose accept queue is full,
 * so a handshake to it never completes. The fixture runs the client on its own network thread with
 * short timings and records every signal on a receiver object living on the test thread. Tests
 * compare log lines exactly or count them. Results appear only while WaitUntil, Settle or
 * QCoro::waitFor run the event loop, so each assertion follows a wait for the condition it checks.
 */
#include "services/BridgeServerService.h"
#include "messages.pb.h"
#include "protocol/FrameDecoder.h"
#include "protocol/FrameWriter.h"
#include "protocol/SyncMessageCodec.h"
#include "support/EventLoopWait.h"
#include "support/QtWarningCapture.h"
#include "support/RecordingLogService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <qcorotask.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// A line the client logs at the information level, as the log records it.
QString Info(const QString& line)
{
    // Tests compare whole log lines, so this prefix must match the recorded format exactly.
    return QStringLiteral("[INFO] ") + line;
}

// The bridge side of the test: a real listener on loopback that keeps the
// frames each accepted connection sends.
class LoopbackBridge
{
public:
    // Port 0 lets the system pick a free port. Tests pass an earlier port to bring a bridge back
    // on the same address.
    bool Listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 Port() const { return m_server.serverPort(); }
    // Closing the server and aborting the peer makes any later attempt on this port be refused.
    // abort drops the connection without a graceful close, and deleteLater frees the socket once
    // the event loop runs.
    void Stop()
    {
        m_server.close();
        if (m_peer) {
            m_peer->abort();
            m_peer->deleteLater();
            m_peer = nullptr;
        }
    }
    // Takes at most one connection per LoopbackBridge, because m_peer is never replaced: a second
    // incoming connection stays pending and is not counted in Accepted.
    bool WaitForPeer(int limitMs = 10000)
    {
        return WaitUntil(
            [this] {
                if (!m_peer && m_server.hasPendingConnections()) {
                    m_peer = m_server.nextPendingConnection();
                    ++m_accepted;
                    QObject::connect(m_peer, &QTcpSocket::readyRead, m_peer, [this] {
                        // One FrameDecoder is fed every read and then drained of every complete
                        // frame. A frame split over several reads, or several frames in one read,
                        // are both handled this way.
                        m_decoder.Append(m_peer->readAll());
                        MessageInfo frame;
                        while (m_decoder.Next(frame) == FrameDecoder::Status::Complete) {
                            m_frames.push_back(frame);
                        }
                    });
                }
                return m_peer != nullptr;
            },
            limitMs);
    }
    // Precondition: WaitForPeer returned true, since m_peer is used unchecked.
    void Send(const QByteArray& bytes)
    {
        m_peer->write(bytes);
        m_peer->flush();
    }
    const std::vector<MessageInfo>& Frames() const { return m_frames; }
    // Heartbeats arrive as id 0 and control commands as id 503, which are the ids the tests count.
    int Count(std::int32_t id) const
    {
        return static_cast<int>(std::count_if(m_frames.begin(), m_frames.end(),
                                              [id](const MessageInfo& f) { return f.MessageId == id; }));
    }
    int Accepted() const { return m_accepted; }
    void ClearFrames() { m_frames.clear(); }
    // Whether the accepted connection was closed by the console.
    bool WaitForPeerGone()
    {
        // False while no connection has been accepted. True once the accepted socket has been
        // closed from the console side.
        return WaitUntil([this] { return m_peer && m_peer->state() == QAbstractSocket::UnconnectedState; });
    }

private:
    QTcpServer m_server;
    QTcpSocket* m_peer = nullptr;
    FrameDecoder m_decoder;
    std::vector<MessageInfo> m_frames;
    int m_accepted = 0;
};

// A coarse timer may fire up to 5 % early; no wait may end sooner than that.
constexpr double kEarliestFraction = 0.95;

class BridgeServerServiceTest : public ::testing::Test
{
protected:
    // A 1000 ms connect time-out, matching the "timed out after 1000 ms" text expected below, and
    // two intervals of tens of milliseconds, so heartbeat and reconnection tests finish quickly.
    static constexpr BridgeClientTimings kTimings{
        std::chrono::milliseconds(1000), std::chrono::milliseconds(20), std::chrono::milliseconds(40)};

    BridgeServerServiceTest()
    {
        // The thread runs before the service is built, and the destructor destroys the service
        // before stopping the thread. AStoppedThreadLeavesNothingRunningForTheClientToStop
        // reverses that order itself.
        m_networkThread.start();
        m_service = std::make_unique<BridgeServerService>(m_log, &m_networkThread, kTimings);
        // m_receiver lives on the test thread. Signals emitted on the network thread are queued to
        // it, so these lambdas run only while the test thread spins its event loop.
        QObject::connect(m_service.get(), &IBridgeServerService::OnConnected, &m_receiver,
                         [this](const QString& ip) { m_connectedIps.append(ip); });
        QObject::connect(m_service.get(), &IBridgeServerService::OnDisconnected, &m_receiver,
                         [this](const QString& ip) { m_disconnectedIps.append(ip); });
        QObject::connect(m_service.get(), &IBridgeServerService::OnMessageReceived, &m_receiver,
                         [this](const MessageInfo& m) { m_received.push_back(m); });
        // The same signals are connected a second time, to record their combined order in
        // m_events.
        QObject::connect(m_service.get(), &IBridgeServerService::OnConnected, &m_receiver,
                         [this] { m_events.append(QStringLiteral("connected")); });
        QObject::connect(m_service.get(), &IBridgeServerService::OnDisconnected, &m_receiver,
                         [this] { m_events.append(QStringLiteral("disconnected")); });
        QObject::connect(m_service.get(), &IBridgeServerService::OnClientReplaced, &m_receiver,
                         [this] { m_events.append(QStringLiteral("replaced")); });
    }
    ~BridgeServerServiceTest() override
    {
        m_service.reset();
        m_networkThread.quit();
        m_networkThread.wait();
    }

    // Connects and returns the error text, empty on success. The error is
    // caught inside a coroutine because QCoro::waitFor does not hand an
    // exception on: it would wait for ever.
    QCoro::Task<QString> TryConnect(QString ip, int port) { return TryConnectWith(*m_service, ip, port); }
    // Static and given the service as a parameter, so the time-out test can drive extra services
    // with their own timings.
    static QCoro::Task<QString> TryConnectWith(IBridgeServerService& service, QString ip, int port)
    {
        try {
            co_await service.Connect(ip, port);
            co_return QString();
        } catch (const std::exception& e) {
            co_return QString::fromUtf8(e.what());
        }
    }
    // Blocks in a local event loop until the connect finishes, which lets queued signals arrive
    // meanwhile.
    QString ConnectTo(const QString& ip, int port) { return QCoro::waitFor(TryConnect(ip, port)); }
    QCoro::Task<QString> TryReconnect(QString ip, int port)
    {
        try {
            co_await m_service->Reconnect(ip, port);
            co_return QString();
        } catch (const std::exception& e) {
            co_return QString::fromUtf8(e.what());
        }
    }

    // How often exactly this line was logged.
    int Count(const QString& line) const { return static_cast<int>(m_log.Lines().count(line)); }

    QThread m_networkThread;
    RecordingLogService m_log;
    QObject m_receiver;
    std::unique_ptr<BridgeServerService> m_service;
    QStringList m_connectedIps;
    QStringList m_disconnectedIps;
    // "connected", "disconnected" and "replaced", in the order they arrived.
    QStringList m_events;
    std::vector<MessageInfo> m_received;
};

TEST_F(BridgeServerServiceTest, ConnectLogsTheConnectionAndRaisesOnConnected)
{
    LoopbackBridge bridge;
    ASSERT_TRUE(bridge.Listen());
    const QString port = QString::number(bridge.Port());
    EXPECT_EQ(ConnectTo(QStringLiteral("127.0.0.1"), bridge.Port()), QString());
    ASSERT_TRUE(WaitUntil([&] { return m_connectedIps.size() == 1; }));
    EXPECT_EQ(m_connectedIps.front(), QStringLiteral("127.0.0.1"));
    // A successful connect logs exactly these four lines, the last two identical.
    EXPECT_EQ(m_log.Lines(),
              (QStringList{Info(QStringLiteral("start connect: 127.0.0.1:")) + port + QStringLiteral("..."),
                           Info(QStringLiteral("bridge server connecting...")),
                           Info(QStringLiteral("bridge server connected")),
                           Info(QStringLiteral("bridge server connected"))}));
    // A second Connect while the client exists does nothing.
    EXPECT_EQ(ConnectTo(QStringLiteral("127.0.0.1"), 1), QString());
    // Still four lines: the second call logs nothing, even though it names a different port.
    EXPECT_EQ(m_log.Lines().size(), 4);
}

struct FailedConnectCase
{
    const char* name;
    QString host;
    bool useClosedPort;
};

class BridgeServerServiceFailureTest : public BridgeServerServiceTest,
                                       public ::testing::WithParamInterface<FailedConnectCase>
{
};

TEST_P(BridgeServerServiceFailureTest, FailedConnectLogsThreeLinesAndLeavesNoClient)
{
    // The two host cases keep port 7799. The refused case takes a port from a listener that is
    // closed at once, so nothing answers there.
    int port = 7799;
    if (GetParam().useClosedPort) {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
        probe.close();
    }
    const QString error = ConnectTo(GetParam().host, port);
    ASSERT_FALSE(error.isEmpty());
    const QStringList lines = m_log.Lines();
    // A failed connect ends the log with exactly three lines: the error carrying the same text the
    // call returned, the dispose, and the outer error.
    const auto first = lines.indexOf(QStringLiteral("[ERROR] bridge server connect error: ") + error);
    ASSERT_GE(first, 0) << lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(lines.size(), first + 3);
    EXPECT_EQ(lines[first + 1], Info(QStringLiteral("client dispose")));
    EXPECT_EQ(lines[first + 2], QStringLiteral("[ERROR] Connect error: ") + error);
    EXPECT_TRUE(m_connectedIps.isEmpty());

    // No client is left behind: the next Connect builds a fresh one.
    LoopbackBridge bridge;
    ASSERT_TRUE(bridge.Listen());
    EXPECT_EQ(ConnectTo(QStringLiteral("127.0.0.1"), bridge.Port()), QString());
    EXPECT_TRUE(WaitUntil([&] { return m_connectedIps.size() == 1; }));
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, BridgeServerServiceFailureTest,
    ::testing::Values(FailedConnectCase{"refused", QStringLiteral("127.0.0.1"), true},
                      FailedConnectCase{"empty_host", QStringLiteral(""), false},
                      FailedConnectCase{"host_name", QStringLiteral("bridge.local"), false}),
    [](const ::testing::TestParamInfo<FailedConnectCase>& info) { return std::string(info.param.name); });

// A loopback listener whose accept queue is full: a connection to it never
// completes its handshake, which is how an unreachable bridge looks.
class UnansweringListener
{
public:
    bool Open()
    {
        // Listens with a backlog of 0 and never accepts. The three filler connections fill the
        // accept queue, so a later handshake to this port gets no answer.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_fd < 0) {
            return false;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 0) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return false;
        }
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 3; ++i) {
            m_fillers.push_back(std::make_unique<QTcpSocket>());
            m_fillers.back()->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
        }
        // Waits until the first filler is connected, which shows the queue has taken at least one
        // connection.
        return WaitUntil([this] { return m_fillers.front()->state() == QAbstractSocket::ConnectedState; });
    }
    ~UnansweringListener()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<std::unique_ptr<QTcpSocket>> m_fillers;
};

// A listener whose accept queue is full never completes a handshake, which
// is how an unreachable bridge looks: the attempt ends at the time-out.
TEST_F(BridgeServerServiceTest, ConnectThatNeverCompletesFailsAtTheTimeOut)
{
    UnansweringListener listener;
    ASSERT_TRUE(listener.Open());
    const QString error = ConnectTo(QStringLiteral("127.0.0.1"), listener.Port());
    // The error text names the configured time-out, and the client is disposed exactly once.
    EXPECT_EQ(error, QStringLiteral("Connection timed out after 1000 ms"));
    EXPECT_EQ(Count(Info(QStringLiteral("client dispose"))), 1);
    EXPECT_TRUE(m_connectedIps.isEmpty());
}

TEST_F(BridgeServerServiceTest, FramesArriveInStreamOrderWhateverTheReads)
{
    LoopbackBridge bridge;
    ASSERT_TRUE(bridge.Listen());
    ASSERT_EQ(ConnectTo(QStringLiteral("127.0.0.1"), bridge.Port()), QString());
    ASSERT_TRUE(bridge.WaitForPeer());
    // Three frames are sent, the third cut after 10 bytes. The first two must be delivered before
    // the rest of the third is sent, so a partial frame never blocks complete ones ahead of it.
    const QByteArray first = FrameWriter::Build(501, 0, QByteArray("one"));
    const QByteArray second = FrameWriter::Build(501, 0, QByteArray());
    const QByteArray third = FrameWriter::Build(42, 9, QByteArray(5000, 'x'));
    bridge.Send(first + second + third.left(10));
    ASSERT_TRUE(WaitUntil([&] { return m_received.size() == 2; }));
    bridge.Send(third.mid(10));
    ASSERT_TRUE(WaitUntil([&] { return m_received.size() == 3; }));
    EXPECT_EQ(m_received[0].Body, QByteArray("one"));
    EXPECT_EQ(m_received[1].BodyLength, 0);
    // The frame built with id 42, parameter 9 and 5000 bytes comes back with length 5000, flag 1
    // and the same body.
    EXPECT_EQ(m_received[2], (MessageInfo{42, 5000, 1, 9, QByteArray(5000, 'x')}));
}

TEST_F(BridgeServerServiceTest, HeartbeatsGoOutWhileConnectedOncePerInterval)
{
    using Clock = std::chrono::steady_clock;
    LoopbackBridge bridge;
    ASSERT_TRUE(bridge.Listen());
    const Clock::time_point started = Clock::now();
    ASSERT_EQ(ConnectTo(QStringLiteral("127.0.0.1"), bridge.Port()), QString());
    ASSERT_TRUE(bridge.WaitForPeer());
    // At the default interval of 3 s the limit would pass first.
    constexpr int kBeats = 3;
    // Waits at most 2000 ms for three heartbeats.
    ASSERT_TRUE(WaitUntil([&] { return bridge.Count(0) >= kBeats; }, 2000));
    // The first heartbeat goes one interval after the connection, not at once.
    EXPECT_GE(Clock::now() - started, kBeats * kTimings.HeartbeatInterval * kEarliestFraction);
    for (const MessageInfo& frame : bridge.Frames()) {
        // Every frame the bridge received here is a heartbeat: id 0, with a body of one zero byte.
        EXPECT_EQ(frame, (MessageInfo{0, 1, 1, 0, QByteArray(1, '\0')}));
    }
}

// Attempts to reach a dropped bridge are spaced by the reconnect interval:
// neither a flood of attempts nor the default pause of a second.
TEST_F(BridgeServerServiceTest, ReconnectionAttemptsComeOncePerInterval)
{
    using Clock = std::chrono::steady_clock;
    // The log signal is handled directly on the thread that logs, so the timestamps list is shared
    // across threads and guarded by this mutex.
    QMutex attemptsLock;
    std::vector<Clock::time_point> attempts;
    QObject::connect(
        &m_log, &ILogService::OnLogReceived, &m_receiver,
        [&](const QString& line) {
            if (line == Info(QStringLiteral("bridge server connecting..."))) {
                QMutexLocker lock(&attemptsLock);
                attempts.push_back(Clock::now());
            }
        },
        Qt::DirectConnection);
    const auto attemptsSince = [&](Clock::time_point since) {
        QMutexLocker lock(&attemptsLock);
        std::vector<Clock::time_point> after;
        std::copy_if(attempts.begin(), attempts.end(), std::back_inserter(after),
                     [since](Clock::time_point at) { return at >= since; });
        return after;
    };

    LoopbackBridge bridge;
    ASSERT_TRUE(bridge.Listen());
    ASSERT_EQ(ConnectTo(QStringLiteral("127.0.0.1"), bridge.Port()), QString());
    ASSERT_TRUE(bridge.WaitForPeer());
    const quint16 port = bridge.Port();
    const Clock::time_point dropped = Clock::now();
    bridge.Stop(); // the port now refuses every attempt at once
    constexpr int kAttempts = 4;
    // Waits for four attempts after the drop, at most 2000 ms.
    ASSERT_TRUE(WaitUntil([&] { return attemptsSince(dropped).size() >= kAttempts; }, 2000));
    const std::vector<Clock::time_point> after = attemptsSince(dropped);
    // The checks run on the interval's beat: the first may come at once
    // after the drop, each further one at least an interval later.
    EXPECT_GE(after[kAttempts - 1] - dropped,
              (kAttempts - 1) * kTimings.ReconnectInterval * kEarliestFraction);
    // Only the first Connect logs "start connect". The automatic attempts after the drop log only
    // "connecting...".
    EXPECT_EQ(Count(Info(QStringLiteral("start connect: 127.0.0.1:")) + QString::number(port) +
                    QStringLiteral("...")),
              1);
}

// A coarse timer may fire 5 % early (a 5 s connect time-out ended at
// 4.75 s). Attempts started at different phases of the clock: none ends
// before its time-out.
TEST_F(BridgeServerServiceTest, ConnectTimeOutNeverEndsEarly)
{
    using Clock = std::chrono::steady_clock;
    // Eight clients share one network thread, and Settle(13) between their starts puts their
    // time-outs at different phases of the clock.
    constexpr int kClients = 8;
    BridgeClientTimings timings = kTimings;
    timings.ConnectTimeout = std::chrono::milliseconds(200);
    UnansweringListener listener;
    ASSERT_TRUE(listener.Open());
    std::vector<std::unique_ptr<BridgeServerService>> clients;
    std::vector<Clock::duration> waited(kClients, Clock::duration::zero());
    std::vector<QString> errors(kClients);
    int finished = 0;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<BridgeServerService>(m_log, &m_networkThread, timings));
        const Clock::time_point started = Clock::now();
        QCoro::connect(TryConnectWith(*clients.back(), QStringLiteral("127.0.0.1"), listener.Port()),
                       &m_receiver, [&, i, started](const QString& error) {
                           waited[i] = Clock::now() - started;
                           errors[i] = error;
                           ++finished;
                       });
        Settle(13);
    }
    ASSERT_TRUE(WaitUntil([&] { return finished == kClients; }));
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(errors[i], QStringLiteral("Connection timed out after 200 ms"));
        // The wait is measured on the test thread from before each connect was started, and it may
        // not be even slightly below 200 ms.
        EXPECT_GE(waited[i], timings.ConnectTimeout)
            << "attempt " << i << " ended after "
            << std::chrono::duration<double, std::milli>(waited[i]).count() << " ms";
    }
}

TEST_F(BridgeServerServiceTest, ReconnectsOnItsOwnAfterTheServerReturns)
{
    LoopbackBridge bridge;
    ASSERT_TRUE(bridge.Listen());
    const quint16 port = bridge.Port();
    ASSERT_EQ(ConnectTo(QStringLiteral("127.0.0.1"), port), QString());
    ASSERT_TRUE(bridge.WaitForPeer());

    bridge.Stop();
    // Stopping the bridge must raise OnDisconnected with the address it had connected to.
    ASSERT_TRUE(WaitUntil([&] { return m_disconnectedIps.size() == 1; }));
    EXPECT_EQ(m_disconnectedIps.front(), QStringLiteral("127.0.0.1"));
    const QStringList lines = m_log.Lines();
    const auto closing = lines.indexOf(Info(QStringLiteral("bridge server Closing...")));
    ASSERT_GE(closing, 0);
    // "Closing..." must be followed directly by "Closed".
    EXPECT_EQ(lines.value(closing + 1), Info(QStringLiteral("bridge server Closed")));

    // While the server is away no heartbeat can be queued for later.
    QThread::msleep(100);
    LoopbackBridge restarted;
    ASSERT_TRUE(restarted.Listen(port));
    ASSERT_TRUE(restarted.WaitForPeer());
    ASSERT_TRUE(WaitUntil([&] { return m_connectedIps.size() == 2; }));
    // Two heartbeats show the new link is live. Accepted being 1 shows that only one connection
    // reached the restarted bridge.
    ASSERT_TRUE(WaitUntil([&] { return restarted.Count(0) >= 2; }));
    EXPECT_EQ(restarted.Accepted(), 1);
    // The automatic reconnection does not log another "start connect".
    EXPECT_EQ(Count(Info(QStringLiteral("start connect: 127.0.0.1:")) + QString::number(port) +
                    QStringLiteral("...")),
              1);
}

// The console stops the bridge thread before it destroys the client; the
// worker is then deleted from this thread, and must have stopped its socket
// and timers on its own thread as that finished.
TEST_F(BridgeServerServiceTest, AStoppedThreadLeavesNothingRunningForTheClientToStop)
{
    LoopbackBridge bridge;
    ASSERT_TRUE(bridge.Listen());
    ASSERT_EQ(ConnectTo(QStringLiteral("127.0.0.1"), bridge.Port()), QString());
    ASSERT_TRUE(bridge.WaitForPeer());
    ASSERT_TRUE(WaitUntil([&] { return bridge.Count(0) >= 1; })); // the heartbeat runs

    // Warnings are captured only while the thread stops and the service is destroyed. An empty
    // list means the teardown touched no socket or timer from the wrong thread.
    QtWarningCapture warnings;
    m_networkThread.quit();
    m_networkThread.wait();
    m_service.reset();
    EXPECT_EQ(warnings.Warnings(), QStringList());
    EXPECT_TRUE(bridge.WaitForPeerGone());
}

TEST_F(BridgeServerServiceTest, ControlCommandIsSentAsMessage503)
{
    LoopbackBridge bridge;
    ASSERT_TRUE(bridge.Listen());
    ASSERT_EQ(ConnectTo(QStringLiteral("127.0.0.1"), bridge.Port()), QString());
    ASSERT_TRUE(bridge.WaitForPeer());
    const QString seek = QStringLiteral("{\"stageName\":\"S2\",\"areaName\":\"\"}");
    // Arguments are content id, team id, command number and JSON text, which must arrive as one
    // frame with id 503.
    m_service->SendControlCommand(QStringLiteral("content-9"), QStringLiteral("team-1"), 3, seek);
    ASSERT_TRUE(WaitUntil([&] { return bridge.Count(503) == 1; }));
    const auto command = std::find_if(bridge.Frames().begin(), bridge.Frames().end(),
                                      [](const MessageInfo& f) { return f.MessageId == 503; });
    EXPECT_EQ(command->HeaderFlag, 1);
    EXPECT_EQ(command->HeaderParam, 0);
    SyncContentControlData decoded;
    // The body parses as a SyncContentControlData holding the four arguments unchanged.
    ASSERT_TRUE(decoded.ParseFromArray(command->Body.data(), static_cast<int>(command->Body.size())));
    EXPECT_EQ(decoded.cmd(), 3);
    EXPECT_EQ(decoded.contentid(), "content-9");
    EXPECT_EQ(decoded.teamid(), "team-1");
    EXPECT_EQ(decoded.jsondata(), seek.toStdString());
    // The log line names the team, the command and the JSON text, but not the content id.
    EXPECT_EQ(Count(Info(QStringLiteral("team: team-1, send cmd: 3, ")) + seek), 1);
}

TEST_F(BridgeServerServiceTest, ControlCommandWithoutAClientIsOnlyLogged)
{
    // With no client, the only effect is this one log line.
    m_service->SendControlCommand(QStringLiteral("c"), QStringLiteral("t"), 1, QStringLiteral("{}"));
    EXPECT_EQ(m_log.Lines(), QStringList{Info(QStringLiteral("team: t, send cmd: 1, {}"))});
}

TEST_F(BridgeServerServiceTest, CommandWhileDisconnectedIsNotQueuedForLater)
{
    LoopbackBridge bridge;
    ASSERT_TRUE(bridge.Listen());
    const quint16 port = bridge.Port();
    ASSERT_EQ(ConnectTo(QStringLiteral("127.0.0.1"), port), QString());
    ASSERT_TRUE(bridge.WaitForPeer());
    bridge.Stop();
    ASSERT_TRUE(WaitUntil([&] { return m_disconnectedIps.size() == 1; }));
    // Sent while the bridge is away. The restarted bridge then sees heartbeats but no 503, so the
    // command was dropped rather than queued.
    m_service->SendControlCommand(QStringLiteral("c"), QStringLiteral("t"), 1, QStringLiteral("{}"));

    LoopbackBridge restarted;
    ASSERT_TRUE(restarted.Listen(port));
    ASSERT_TRUE(restarted.WaitForPeer());
    ASSERT_TRUE(WaitUntil([&] { return restarted.Count(0) >= 2; }));
    EXPECT_EQ(restarted.Count(503), 0);
}

TEST_F(BridgeServerServiceTest, NegativeBodyLengthClosesTheConnectionWithAnError)
{
    LoopbackBridge bridge;
    ASSERT_TRUE(bridge.Listen());
    ASSERT_EQ(ConnectTo(QStringLiteral("127.0.0.1"), bridge.Port()), QString());
    ASSERT_TRUE(bridge.WaitForPeer());
    QByteArray header = FrameWriter::Build(501, 0, QByteArray());
    // Overwrites the body-length field at bytes 4 to 7 with -8 in little-endian. The 20 filler
    // bytes must never be read as a body.
    qToLittleEndian<std::int32_t>(-8, header.data() + 4);
    bridge.Send(FrameWriter::Build(501, 0, QByteArray("before")) + header + QByteArray(20, 'z'));
    ASSERT_TRUE(WaitUntil([&] { return m_disconnectedIps.size() == 1; }));
    // Only the frame before the bad header is delivered before the connection closes.
    ASSERT_EQ(m_received.size(), 1u);
    EXPECT_EQ(m_received[0].Body, QByteArray("before"));
    EXPECT_TRUE(m_log.CountStartingWith(
                    QStringLiteral("[ERROR] bridge server framing error: negative body length -8")) == 1);
}

TEST_F(BridgeServerServiceTest, NullCommandTextIsRefusedOnceAClientExists)
{
    LoopbackBridge bridge;
    ASSERT_TRUE(bridge.Listen());
    ASSERT_EQ(ConnectTo(QStringLiteral("127.0.0.1"), bridge.Port()), QString());
    // Throws std::invalid_argument at once for a null content id once a client exists.
    EXPECT_THROW(m_service->SendControlCommand(QString(), QStringLiteral("t"), 1, QStringLiteral("{}")),
                 std::invalid_argument);
}

// A new bridge address takes effect at once, whatever the client is doing:
// the old connection, reconnection loop or attempt ends, and the client
// connects to the new address without waiting for any retry interval.
enum class ClientBefore
{
    Connected,
    RetryingAfterADrop,
    // A Connect to UnansweringListener that is still waiting out its time-out.
    AttemptInProgress,
};

struct ReconnectCase
{
    const char* name;
    ClientBefore before;
    // OnDisconnected raised for the old connection, in all.
    int oldDisconnects;
};

class BridgeServerServiceReconnectTest : public BridgeServerServiceTest,
                                         public ::testing::WithParamInterface<ReconnectCase>
{
};

TEST_P(BridgeServerServiceReconnectTest, ReconnectLeavesTheOldAddressForTheNewOne)
{
    const ReconnectCase& c = GetParam();
    LoopbackBridge oldBridge;
    ASSERT_TRUE(oldBridge.Listen());
    const quint16 oldPort = oldBridge.Port();
    UnansweringListener unanswering;
    // Keeps the running Connect task alive through the Reconnect, so it can be awaited at the end
    // to see how it finished.
    std::optional<QCoro::Task<QString>> pendingAttempt;
    switch (c.before) {
    case ClientBefore::Connected:
        ASSERT_EQ(ConnectTo(QStringLiteral("127.0.0.1"), oldPort), QString());
        ASSERT_TRUE(oldBridge.WaitForPeer());
        break;
    case ClientBefore::RetryingAfterADrop:
        ASSERT_EQ(ConnectTo(QStringLiteral("127.0.0.1"), oldPort), QString());
        ASSERT_TRUE(oldBridge.WaitForPeer());
        oldBridge.Stop();
        ASSERT_TRUE(WaitUntil([&] { return m_disconnectedIps.size() == 1; }));
        break;
    case ClientBefore::AttemptInProgress:
        ASSERT_TRUE(unanswering.Open());
        pendingAttempt.emplace(TryConnect(QStringLiteral("127.0.0.1"), unanswering.Port()));
        ASSERT_TRUE(
            WaitUntil([&] { return Count(Info(QStringLiteral("bridge server connecting..."))) == 1; }));
        break;
    }
    // Snapshots taken after the setup, so only what the Reconnect causes is compared.
    const int connectedBefore = static_cast<int>(m_connectedIps.size());
    const QStringList eventsBefore = m_events;

    LoopbackBridge newBridge;
    ASSERT_TRUE(newBridge.Listen());
    EXPECT_EQ(QCoro::waitFor(TryReconnect(QStringLiteral("127.0.0.1"), newBridge.Port())), QString());
    ASSERT_TRUE(newBridge.WaitForPeer());
    ASSERT_TRUE(WaitUntil([&] { return m_connectedIps.size() == connectedBefore + 1; }));
    ASSERT_TRUE(WaitUntil([&] { return newBridge.Count(0) >= 2; }));
    // In the retrying case the disconnect was raised by the earlier drop, and in the connected
    // case by the Reconnect. The pending attempt never connected, so it raised none.
    EXPECT_EQ(m_disconnectedIps.size(), c.oldDisconnects);
    // The old client's events all come before the marker, the new one's after it.
    const QStringList after = m_events.mid(eventsBefore.size());
    const QString oldEnd = c.before == ClientBefore::Connected ? QStringLiteral("disconnected,") : QString();
    // A connected old client adds "disconnected" before the replacement. In the other two cases
    // only "replaced" and then "connected" follow.
    EXPECT_EQ(after.join(QLatin1Char(',')), oldEnd + QStringLiteral("replaced,connected"));
    EXPECT_EQ(Count(Info(QStringLiteral("start connect: 127.0.0.1:")) + QString::number(newBridge.Port()) +
                    QStringLiteral("...")),
              1);
    // Exactly one "client dispose" line appears, in each of the three cases.
    EXPECT_EQ(Count(Info(QStringLiteral("client dispose"))), 1);

    switch (c.before) {
    case ClientBefore::Connected: {
        EXPECT_TRUE(oldBridge.WaitForPeerGone());
        const QStringList lines = m_log.Lines();
        const auto closing = lines.indexOf(Info(QStringLiteral("bridge server Closing...")));
        ASSERT_GE(closing, 0);
        // For a connected old client, the teardown order is Closing..., then Closed, then client
        // dispose.
        EXPECT_EQ(lines.mid(closing, 3), (QStringList{Info(QStringLiteral("bridge server Closing...")),
                                                      Info(QStringLiteral("bridge server Closed")),
                                                      Info(QStringLiteral("client dispose"))}));
        break;
    }
    case ClientBefore::RetryingAfterADrop: {
        // The old address may come back: nobody tries it any more.
        LoopbackBridge returned;
        ASSERT_TRUE(returned.Listen(oldPort));
        Settle(200); // ten of the old client's reconnection intervals
        // Waits only 100 ms. False means nothing connected to the old port after it came back.
        EXPECT_FALSE(returned.WaitForPeer(100));
        break;
    }
    case ClientBefore::AttemptInProgress:
        // The abandoned attempt ends with "client disposed" instead of running to its time-out.
        EXPECT_EQ(QCoro::waitFor(std::move(*pendingAttempt)), QStringLiteral("client disposed"));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Before, BridgeServerServiceReconnectTest,
    ::testing::Values(ReconnectCase{"connected", ClientBefore::Connected, 1},
                      ReconnectCase{"retrying_after_a_drop", ClientBefore::RetryingAfterADrop, 1},
                      ReconnectCase{"attempt_in_progress", ClientBefore::AttemptInProgress, 0}),
    [](const ::testing::TestParamInfo<ReconnectCase>& info) { return std::string(info.param.name); });

// The same address given again still makes a fresh connection: Reconnect
// always replaces the client (the session only calls it for a new address).
TEST_F(BridgeServerServiceTest, ReconnectWithoutAClientConnectsLikeConnect)
{
    LoopbackBridge bridge;
    ASSERT_TRUE(bridge.Listen());
    EXPECT_EQ(QCoro::waitFor(TryReconnect(QStringLiteral("127.0.0.1"), bridge.Port())), QString());
    ASSERT_TRUE(bridge.WaitForPeer());
    // With no earlier client there is nothing to dispose, yet OnClientReplaced is still raised
    // before OnConnected.
    EXPECT_EQ(Count(Info(QStringLiteral("client dispose"))), 0);
    EXPECT_EQ(m_events, (QStringList{QStringLiteral("replaced"), QStringLiteral("connected")}));
}

} // namespace
