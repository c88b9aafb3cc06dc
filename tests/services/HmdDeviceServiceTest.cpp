/*
 * Exercises the headset server over real loopback sockets. The service works on m_thread, while
 * test headsets on the test thread write CR LF terminated JSON lines and collect the server's CR
 * LF terminated answers. Start builds a service with a 300 ms request time-out and a generator
 * that always yields "a7", optionally adjusted per test. It connects the three events to recorders
 * that run on the test thread through m_context. Connect opens a headset and waits until the
 * server has announced it. BlockingHeadset uses plain blocking sockets where the test thread's
 * event loop must stand still.
 */
#include "services/HmdDeviceService.h"

#include "protocol/HmdMessageCodec.h"
#include "protocol/HmdRequestBuilder.h"
#include "services/StartupError.h"
#include "support/EventLoopWait.h"
#include "support/QtWarningCapture.h"
#include "support/RecordingLogService.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A headset's side of a connection, driven by the test on the test thread.
class TestHeadset
{
public:
    // Bytes are appended as they arrive and cut on CR LF; an unfinished tail stays in m_received.
    // For example, "ab\r\ncd" yields the line "ab" and keeps "cd".
    explicit TestHeadset(quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] {
            m_received += m_socket.readAll();
            // The search restarts after each removal, so several lines arriving in one read each
            // become an entry.
            for (qsizetype end = m_received.indexOf("\r\n"); end >= 0; end = m_received.indexOf("\r\n")) {
                m_lines.push_back(m_received.left(end).toStdString());
                m_received.remove(0, end + 2);
            }
        });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        // The result is not checked here; Connect's wait for OnNewDevice fails if the connection
        // never came up.
        m_socket.waitForConnected(5000);
    }
    void Send(const QByteArray& bytes)
    {
        // Flushing and waiting for the bytes to be written sends them now rather than at the next
        // event loop turn, so each Send call goes out as its own write.
        m_socket.write(bytes);
        m_socket.flush();
        m_socket.waitForBytesWritten(1000);
    }
    void SendLine(const std::string& json) { Send(QByteArray::fromStdString(json + "\r\n")); }
    bool WaitForLines(size_t count)
    {
        return WaitUntil([&] { return m_lines.size() >= count; });
    }
    const std::vector<std::string>& Lines() const { return m_lines; }
    QTcpSocket& Socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
    std::vector<std::string> m_lines;
};

RPCRequest CloseRequest(const QString& uuid)
{
    return HmdRequestBuilder::Close(
        uuid, CloseLibrary{HmdRequestBuilder::kApkType, QStringLiteral("com.quvan.game")});
}

// The token is inserted as given, so callers quote a string ("\"aa\"") or leave a number bare
// ("42"). The result must match the server's answer byte for byte.
std::string Ack(const std::string& uuidToken)
{
    return "{\"response\":{\"uuid\":" + uuidToken + ",\"code\":0}}";
}

class HmdDeviceServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_thread.start();
        Start(QHostAddress(QHostAddress::LocalHost));
    }
    void TearDown() override
    {
        // The service is destroyed while its thread still runs, and the thread is stopped
        // afterwards.
        m_service.reset();
        m_thread.quit();
        m_thread.wait();
    }
    void Start(const QHostAddress& address,
               const std::function<void(HmdDeviceService::Options&)>& adjust = {})
    {
        HmdDeviceService::Options options;
        options.bindAddress = address;
        options.port = 0;
        // The time-out tests rely on this 300 ms value.
        options.requestTimeout = 300ms;
        // Every generated uuid is "a7", so an answer to a request without a uuid can be predicted.
        options.newUuid = [] { return QStringLiteral("a7"); };
        // adjust runs after the defaults are set, so it can override any of them.
        if (adjust) {
            adjust(options);
        }
        m_service = std::make_unique<HmdDeviceService>(m_log, &m_thread, options);
        QObject::connect(m_service.get(), &IHmdDeviceService::OnNewDevice, &m_context,
                         [this](const HmdSocketClientInfo& info) { m_newDevices.push_back(info); });
        QObject::connect(m_service.get(), &IHmdDeviceService::OnDeviceStatusUpdate, &m_context,
                         [this](int id, const HmdState& state) { m_reports.emplace_back(id, state); });
        QObject::connect(m_service.get(), &IHmdDeviceService::OnDeviceDisconnected, &m_context,
                         [this](int id) { m_disconnected.push_back(id); });
        m_service->StartSocket();
        // The system-chosen port is known only after StartSocket.
        m_port = m_service->ListeningPort();
    }
    std::unique_ptr<TestHeadset> Connect()
    {
        // The wait is on growth from the current count, so Connect works however many devices were
        // seen before; EXPECT still returns the headset if the wait fails.
        const size_t before = m_newDevices.size();
        auto headset = std::make_unique<TestHeadset>(m_port);
        EXPECT_TRUE(WaitUntil([&] { return m_newDevices.size() > before; }));
        return headset;
    }

    QThread m_thread;
    RecordingLogService m_log;
    std::unique_ptr<HmdDeviceService> m_service;
    quint16 m_port = 0;
    QObject m_context;
    std::vector<HmdSocketClientInfo> m_newDevices;
    std::vector<std::pair<int, HmdState>> m_reports;
    std::vector<int> m_disconnected;
};

// Numbers start at 1 and keep rising: once 1 and 2 have gone, the next connection gets 3, not 1.
TEST_F(HmdDeviceServiceTest, NumbersClientsFromOneAndNeverReusesANumber)
{
    EXPECT_TRUE(
        m_log.Contains(QStringLiteral("[INFO] HMD Server started on 127.0.0.1:") + QString::number(m_port)));
    auto first = Connect();
    auto second = Connect();
    ASSERT_EQ(m_newDevices.size(), 2u);
    EXPECT_EQ(m_newDevices[0].Id, 1);
    EXPECT_EQ(m_newDevices[1].Id, 2);
    // The endpoint the server records is the headset's side of the connection, so its port is the
    // headset's local port.
    const QString endPoint = QStringLiteral("127.0.0.1:") + QString::number(first->Socket().localPort());
    EXPECT_EQ(m_newDevices[0].RemoteEndPoint, endPoint);
    EXPECT_TRUE(m_log.Contains(QStringLiteral("[INFO] Client connected: local id:1, endPoint:") + endPoint));
    QList<int> ids = m_service->GetConnectedClientIds();
    // GetConnectedClientIds promises no order, so the ids are sorted before comparing.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<int>{1, 2}));

    first.reset();
    second.reset();
    ASSERT_TRUE(WaitUntil([&] { return m_disconnected.size() == 2; }));
    EXPECT_TRUE(m_log.Contains(QStringLiteral("[INFO] Connection closed by client")));
    EXPECT_TRUE(m_log.Contains(QStringLiteral("[INFO] OnClientOffline 1")));
    EXPECT_TRUE(m_service->GetConnectedClients().isEmpty());

    auto third = Connect();
    EXPECT_EQ(m_newDevices.back().Id, 3);
}

struct FramingCase
{
    const char* name;
    std::vector<std::string> chunks; // written one after another
    // The exact answer lines expected, in order.
    std::vector<std::string> answers;
};

class HmdFramingTest : public HmdDeviceServiceTest, public ::testing::WithParamInterface<FramingCase>
{
};

TEST_P(HmdFramingTest, CutsLinesOnCrLf)
{
    auto headset = Connect();
    for (const std::string& chunk : GetParam().chunks) {
        headset->Send(QByteArray::fromStdString(chunk));
        // The 20 ms pause lets the server read each chunk separately instead of getting them
        // merged.
        Settle(20); // gives the server a separate read per chunk
    }
    ASSERT_TRUE(headset->WaitForLines(GetParam().answers.size()));
    // Extra answers that should not exist get a chance to arrive before the exact comparison.
    Settle();
    EXPECT_EQ(headset->Lines(), GetParam().answers);
}

const std::string kA = "{\"request\":{\"uuid\":\"aa\",\"function\":\"module/ping\"}}";
const std::string kB = "{\"request\":{\"uuid\":\"bb\",\"function\":\"module/ping\"}}";
// "中" is E4 B8 AD in UTF-8; the split below cuts it after its first byte.
const std::string kWide = "{\"request\":{\"uuid\":\"x\xE4\xB8\xAD\",\"function\":\"module/ping\"}}";
// The cut is the index of the character's lead byte plus one, so the first chunk ends inside the
// three-byte character.
const std::string::size_type kWideCut = kWide.find('\xE4') + 1;

// An unfinished tail waits for its CR LF, even when CR and LF arrive in different reads, and empty
// lines get no answer. A split character is rejoined before decoding and echoed as an escape.
// Lines that are malformed or not objects get no answer, but later lines do. A missing uuid is
// answered with the generated "a7", "0042" is echoed as the number 42, and a line holding both a
// request and a response is answered as a request.
INSTANTIATE_TEST_SUITE_P(
    Cases, HmdFramingTest,
    ::testing::Values(
        FramingCase{"TwoInOneRead", {kA + "\r\n" + kB + "\r\n"}, {Ack("\"aa\""), Ack("\"bb\"")}},
        FramingCase{"SplitMessage", {kA.substr(0, 10), kA.substr(10) + "\r\n"}, {Ack("\"aa\"")}},
        FramingCase{"TailThenLineEndOnly", {kA + "\r\n" + kB, "\r\n"}, {Ack("\"aa\""), Ack("\"bb\"")}},
        FramingCase{"CrAndLfInTwoReads", {kA + "\r", "\n" + kB + "\r\n"}, {Ack("\"aa\""), Ack("\"bb\"")}},
        FramingCase{"EmptyLinesSkipped", {"\r\n\r\n" + kA + "\r\n\r\n"}, {Ack("\"aa\"")}},
        FramingCase{"CharacterSplitAcrossReads",
                    {kWide.substr(0, kWideCut), kWide.substr(kWideCut) + "\r\n"},
                    {Ack("\"x\\u4E2D\"")}},
        FramingCase{
            "BadLineDroppedConnectionGoesOn", {"{oops\r\n[1]\r\nnull\r\n" + kB + "\r\n"}, {Ack("\"bb\"")}},
        FramingCase{"RequestWithoutUuidGetsFreshOne",
                    {"{\"request\":{\"function\":\"module/ping\"}}\r\n"},
                    {Ack("\"a7\"")}},
        FramingCase{"NumericUuidEchoedAsNumber", {"{\"request\":{\"uuid\":\"0042\"}}\r\n"}, {Ack("42")}},
        FramingCase{"RequestWinsOverResponse",
                    {"{\"response\":{\"uuid\":\"r\"},\"request\":{\"uuid\":\"q\"}}\r\n"},
                    {Ack("\"q\"")}}),
    [](const auto& info) { return std::string(info.param.name); });

// The window's view models use the service where it lives: its events come
// on that thread, and the table of connected headsets already says what
// each event announces.
TEST_F(HmdDeviceServiceTest, RaisesItsEventsOnItsOwnThreadWithTheTableUpToDate)
{
    std::vector<QThread*> threads;
    std::vector<bool> listed;
    // For each event it records the thread that ran the handler and whether the client was listed
    // in the table at that moment.
    const auto record = [&threads, &listed, this](int clientId) {
        threads.push_back(QThread::currentThread());
        listed.push_back(m_service->GetConnectedClientIds().contains(clientId));
    };
    // A direct connection runs the handler in the thread that emits, so threads shows where each
    // event is raised.
    QObject::connect(
        m_service.get(), &IHmdDeviceService::OnNewDevice, m_service.get(),
        [&record](const HmdSocketClientInfo& client) { record(client.Id); }, Qt::DirectConnection);
    QObject::connect(
        m_service.get(), &IHmdDeviceService::OnDeviceStatusUpdate, m_service.get(),
        [&record](int clientId) { record(clientId); }, Qt::DirectConnection);
    QObject::connect(m_service.get(), &IHmdDeviceService::OnDeviceDisconnected, m_service.get(), record,
                     Qt::DirectConnection);
    auto headset = Connect();
    headset->SendLine("{\"request\":{\"uuid\":\"s\",\"function\":\"module/deviceStatus\",\"params\":{}}}");
    ASSERT_TRUE(WaitUntil([&] { return !m_reports.empty(); }));
    headset.reset();
    ASSERT_TRUE(WaitUntil([&] { return !m_disconnected.empty(); }));
    QThread* own = QThread::currentThread();
    EXPECT_EQ(threads, (std::vector<QThread*>{own, own, own}));
    // New device and status update find the client listed, while the disconnection finds it
    // already removed from the table.
    EXPECT_EQ(listed, (std::vector<bool>{true, true, false}));
}

TEST_F(HmdDeviceServiceTest, LogsMessagesThatCannotBeProcessed)
{
    auto headset = Connect();
    headset->SendLine("{oops");
    // This line is valid JSON, but its uuid is an object.
    headset->SendLine("{\"request\":{\"uuid\":{}}}");
    headset->SendLine(kA);
    // kA's answer comes after the two bad lines are handled, so both errors are logged by the time
    // it arrives.
    ASSERT_TRUE(headset->WaitForLines(1));
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[ERROR] Error processing message: ")), 2);
    EXPECT_TRUE(m_log.Contains(
        QStringLiteral("[ERROR] Error processing message: Unsupported HMD uuid token type: StartObject")));
    EXPECT_TRUE(m_disconnected.empty());
}

TEST_F(HmdDeviceServiceTest, QuotesAtMostAnExcerptOfALongMessage)
{
    auto headset = Connect();
    std::string answer = "{\"response\":{\"uuid\":\"z\",\"code\":0,\"message\":\"";
    // The filler length is 1,000,000 minus the prefix minus the three closing characters, which
    // makes the line exactly 1,000,000 bytes.
    answer += std::string(1'000'000 - answer.size() - 3, 'm') + "\"}}";
    ASSERT_EQ(answer.size(), 1'000'000u);
    headset->SendLine(answer);
    // A raw control character ends a long string: the error names the string.
    headset->SendLine("{\"response\":\"" + std::string(900'000, 'n') + "\x01\"}");
    const QString received = QStringLiteral("[INFO] VRID: 1 Received response: ");
    const QString failed = QStringLiteral("[ERROR] Error processing message: ");
    ASSERT_TRUE(WaitUntil(
        [&] { return m_log.CountStartingWith(received) == 1 && m_log.CountStartingWith(failed) == 1; }));
    for (const QString& line : m_log.Lines()) {
        if (line.startsWith(received)) {
            // A received line is quoted as its first 4096 bytes, then an ellipsis and the full
            // length in bytes.
            EXPECT_EQ(line, received + QString::fromStdString(answer.substr(0, 4096)) +
                                QStringLiteral("\u2026 (1000000 bytes)"));
        } else if (line.startsWith(failed)) {
            // The error quotes at most 4096 bytes, with up to 20 characters more for the size
            // suffix.
            EXPECT_LE(line.size(), failed.size() + 4096 + 20);
            EXPECT_TRUE(line.endsWith(QStringLiteral(" bytes)"))) << line.left(200).toStdString();
        }
    }
}

TEST_F(HmdDeviceServiceTest, AnswersARequestThatArrivesWithTheHeadsetsClose)
{
    // Twenty rounds give an ordering race between the data and the close several chances to show.
    for (int round = 0; round < 20; ++round) {
        auto headset = Connect();
        // The request and the FIN leave together; the headset still reads.
        headset->Send("{\"request\":{\"uuid\":\"fin" + QByteArray::number(round) +
                      "\",\"function\":\"module/ping\"}}\r\n");
        // SHUT_WR sends the FIN right after the request but keeps the read side open for the
        // answer.
        ASSERT_EQ(::shutdown(static_cast<int>(headset->Socket().socketDescriptor()), SHUT_WR), 0);
        ASSERT_TRUE(headset->WaitForLines(1)) << "round " << round;
        EXPECT_EQ(headset->Lines()[0], Ack("\"fin" + std::to_string(round) + "\""));
        // The count is cumulative across rounds, so round r waits for r + 1 disconnections.
        ASSERT_TRUE(WaitUntil([&] { return m_disconnected.size() == static_cast<size_t>(round + 1); }));
    }
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[INFO] Connection closed by client")), 20);
    // Every close here is orderly, so none of them may be logged as a socket exception.
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[ERROR] Socket exception: ")), 0);
}

TEST_F(HmdDeviceServiceTest, LogsAConnectionResetAsASocketException)
{
    auto headset = Connect();
    headset->SendLine(kA);
    ASSERT_TRUE(headset->WaitForLines(1));
    // Closing with a zero linger time sends RST instead of FIN.
    const linger reset{1, 0};
    ASSERT_EQ(::setsockopt(static_cast<int>(headset->Socket().socketDescriptor()), SOL_SOCKET, SO_LINGER,
                           &reset, sizeof reset),
              0);
    headset->Socket().abort();
    ASSERT_TRUE(WaitUntil([&] { return m_disconnected.size() == 1; }));
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[ERROR] Socket exception: ")), 1);
    EXPECT_FALSE(m_log.Contains(QStringLiteral("[INFO] Connection closed by client")));
    EXPECT_TRUE(m_log.Contains(QStringLiteral("[INFO] OnClientOffline 1")));
}

TEST_F(HmdDeviceServiceTest, RaisesStateReportsWithTheConnectionsNumber)
{
    auto headset = Connect();
    // A clientId in the message is ignored; the report is raised under connection number 1. The
    // first report has no params and the second has another function name, so only the third is
    // raised, while all three are acknowledged.
    headset->SendLine("{\"clientId\":99,\"request\":{\"uuid\":\"s0\",\"function\":\"module/deviceStatus\"}}");
    headset->SendLine("{\"clientId\":99,\"request\":{\"uuid\":\"s1\",\"function\":\"module/deviceStatusX\","
                      "\"params\":{\"equipment_sn\":\"NO\"}}}");
    headset->SendLine("{\"clientId\":99,\"request\":{\"uuid\":\"s2\",\"function\":\"module/deviceStatus\","
                      "\"params\":{\"left_controller_battery\":0.5,\"equipment_sn\":\"SN1\"}}}");
    ASSERT_TRUE(headset->WaitForLines(3));
    EXPECT_EQ(headset->Lines()[0], Ack("\"s0\""));
    EXPECT_EQ(headset->Lines()[2], Ack("\"s2\""));
    ASSERT_TRUE(WaitUntil([&] { return !m_reports.empty(); }));
    Settle();
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].first, 1);
    EXPECT_EQ(m_reports[0].second.equipment_sn, QStringLiteral("SN1"));
    // A field the report lacks stays empty rather than taking a default.
    EXPECT_FALSE(m_reports[0].second.headset_battery);
    EXPECT_EQ(m_reports[0].second.left_controller_battery, 0.5f);
}

TEST_F(HmdDeviceServiceTest, SendRequestReturnsTheHeadsetsAnswer)
{
    auto headset = Connect();
    // TestHeadset's own readyRead handler was connected first and runs first, so Lines already
    // holds the request when this handler checks for it.
    QObject::connect(&headset->Socket(), &QTcpSocket::readyRead, &m_context, [&] {
        if (headset->Lines().size() == 1) {
            headset->SendLine("{\"response\":{\"uuid\":\"c0ffee\",\"code\":7,\"message\":\"ok\"}}");
        }
    });
    const RPCRequest request = HmdRequestBuilder::Open(
        QStringLiteral("c0ffee"), OpenLibrary{HmdRequestBuilder::kApkType, QStringLiteral("com.quvan.game"),
                                              QStringLiteral(""), QStringLiteral("extra")});
    auto task = m_service->SendRequest(1, request);
    // The caller's thread is free while the answer is on its way.
    EXPECT_FALSE(task.isReady());
    const std::optional<RPCResponse> answer = QCoro::waitFor(std::move(task));
    ASSERT_TRUE(answer && answer->response);
    EXPECT_EQ(answer->response->code, 7);
    EXPECT_EQ(answer->response->message, QStringLiteral("ok"));
    ASSERT_FALSE(headset->Lines().empty());
    // The line on the wire is exactly the codec's encoding of the request.
    EXPECT_EQ(headset->Lines()[0], HmdMessageCodec::Encode(request));
    EXPECT_TRUE(
        m_log.Contains(QStringLiteral("[INFO] VRID: 1 Received response: "
                                      "{\"response\":{\"uuid\":\"c0ffee\",\"code\":7,\"message\":\"ok\"}}")));
}

TEST_F(HmdDeviceServiceTest, SendRequestGivesNothingForAnUnknownClientOrMissingUuid)
{
    const RPCRequest request = CloseRequest(QStringLiteral("ab"));
    // No connection has number 5, so nothing is sent and nothing is returned.
    EXPECT_FALSE(QCoro::waitFor(m_service->SendRequest(5, request)));
    RPCRequestBase withoutUuid;
    withoutUuid.function = QStringLiteral("module/closeLibrary");
    const RPCRequest noUuid{withoutUuid};
    auto headset = Connect();
    EXPECT_FALSE(QCoro::waitFor(m_service->SendRequest(1, noUuid)));
    EXPECT_FALSE(QCoro::waitFor(m_service->SendRequest(1, RPCRequest{})));
    Settle();
    // Neither the request without a uuid nor the empty one was written to the headset.
    EXPECT_TRUE(headset->Lines().empty());
}

TEST_F(HmdDeviceServiceTest, TimesOutAndDropsLateAndUnmatchedAnswers)
{
    auto headset = Connect();
    const RPCRequest request = CloseRequest(QStringLiteral("late1"));
    // The headset never answers, so the request ends with nothing after the 300 ms time-out.
    EXPECT_FALSE(QCoro::waitFor(m_service->SendRequest(1, request)));
    headset->SendLine("{\"response\":{\"uuid\":\"late1\",\"code\":0}}");
    headset->SendLine("{\"response\":{\"uuid\":\"nobody\",\"code\":0}}");
    // The late answer and the unmatched one are each logged as an info line under client 1, and
    // neither counts as an error.
    ASSERT_TRUE(WaitUntil([&] { return m_log.CountStartingWith(QStringLiteral("[INFO] VRID: 1 ")) == 2; }));
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[ERROR]")), 0);
    EXPECT_TRUE(headset->Lines().size() == 1); // answers are not answered
}

TEST_F(HmdDeviceServiceTest, PendingRequestOfADisconnectedHeadsetEndsWithNothing)
{
    auto headset = Connect();
    const RPCRequest request = CloseRequest(QStringLiteral("gone"));
    // The headset closes as soon as the request reaches it, so the pending request ends because
    // the connection is gone.
    QObject::connect(&headset->Socket(), &QTcpSocket::readyRead, &m_context,
                     [&] { headset->Socket().disconnectFromHost(); });
    EXPECT_FALSE(QCoro::waitFor(m_service->SendRequest(1, request)));
    EXPECT_TRUE(WaitUntil([&] { return m_disconnected == std::vector<int>{1}; }));
}

TEST_F(HmdDeviceServiceTest, DestroyingTheServiceEndsPendingRequestsWithNothing)
{
    auto headset = Connect();
    // The request is in flight when the service is destroyed; awaiting it afterwards yields
    // nothing.
    auto task = m_service->SendRequest(1, CloseRequest(QStringLiteral("bye")));
    ASSERT_TRUE(headset->WaitForLines(1));
    m_service.reset();
    EXPECT_FALSE(QCoro::waitFor(std::move(task)));
}

// The console stops its network threads before it destroys the services;
// the worker is then deleted from this thread, and must have stopped its
// sockets and timers on its own thread as that finished.
TEST_F(HmdDeviceServiceTest, AStoppedThreadLeavesNothingRunningForTheServiceToStop)
{
    auto reporting = Connect();
    reporting->SendLine("{\"request\":{\"uuid\":\"r\",\"function\":\"module/deviceStatus\",\"params\":{}}}");
    ASSERT_TRUE(reporting->WaitForLines(1));
    auto silent = Connect(); // keeps the door's timer running
    auto task = m_service->SendRequest(1, CloseRequest(QStringLiteral("exit"))); // and a request's
    ASSERT_TRUE(reporting->WaitForLines(2));

    // The thread is stopped first, then the service is destroyed on this thread. That must produce
    // no Qt warnings and still take both clients offline.
    QtWarningCapture warnings;
    m_thread.quit();
    m_thread.wait();
    m_service.reset();
    EXPECT_EQ(warnings.Warnings(), QStringList());
    EXPECT_TRUE(m_log.Contains(QStringLiteral("[INFO] OnClientOffline 1")));
    EXPECT_TRUE(m_log.Contains(QStringLiteral("[INFO] OnClientOffline 2")));
    // The request pending at shutdown ends with nothing.
    EXPECT_FALSE(QCoro::waitFor(std::move(task)));
}

TEST_F(HmdDeviceServiceTest, StopEndsEveryConnection)
{
    auto first = Connect();
    auto second = Connect();
    // Stop closes every connection, reports each as disconnected and clears the table; the headset
    // sees the close as well.
    m_service->Stop();
    ASSERT_TRUE(WaitUntil([&] { return m_disconnected.size() == 2; }));
    EXPECT_TRUE(m_service->GetConnectedClientIds().isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return first->Socket().state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(HmdDeviceServiceTest, ARequestNeverTimesOutBeforeItsWaitIsOver)
{
    // Requests started at different phases of the clock: a timer that rounds
    // its expiry to save wake-ups ends some of them early.
    using Clock = std::chrono::steady_clock;
    // Twelve requests spaced 17 ms apart start at different points of the timer's cycle.
    constexpr int kRequests = 12;
    auto headset = Connect(); // never answers
    std::vector<Clock::time_point> started(kRequests);
    std::vector<Clock::duration> waited(kRequests, Clock::duration::zero());
    int finished = 0;
    for (int i = 0; i < kRequests; ++i) {
        started[i] = Clock::now();
        QCoro::connect(m_service->SendRequest(1, CloseRequest(QStringLiteral("w%1").arg(i))), &m_context,
                       [&, i](const std::optional<RPCResponse>& answer) {
                           EXPECT_FALSE(answer);
                           waited[i] = Clock::now() - started[i];
                           ++finished;
                       });
        Settle(17);
    }
    ASSERT_TRUE(WaitUntil([&] { return finished == kRequests; }));
    for (int i = 0; i < kRequests; ++i) {
        // Each must have waited the whole 300 ms before ending with nothing.
        EXPECT_GE(waited[i], 300ms) << "request " << i << " ended after "
                                    << std::chrono::duration<double, std::milli>(waited[i]).count() << " ms";
    }
}

TEST_F(HmdDeviceServiceTest, AtTheCapNewConnectionsWaitUntilAStrangerReports)
{
    m_service.reset();
    Start(QHostAddress(QHostAddress::LocalHost), [](HmdDeviceService::Options& o) {
        // At most three connections that have not yet reported; the long time-out keeps any of
        // them from being closed by time here.
        o.maxUnreportedConnections = 3;
        o.unreportedTimeout = 60s;
    });
    const std::string report = "{\"request\":{\"uuid\":\"r\",\"function\":\"module/"
                               "deviceStatus\",\"params\":{\"equipment_sn\":\"SN\"}}}";
    auto reporting = Connect(); // 1: reports, so it never counts
    reporting->SendLine(report);
    ASSERT_TRUE(WaitUntil([&] { return m_reports.size() == 1; }));
    std::vector<std::unique_ptr<TestHeadset>> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(Connect()); // 2, 3, 4: the cap
    }

    // The system completes the next connection, but the server takes it only
    // once there is room, and then at once with what it sent meanwhile.
    TestHeadset waiting(m_port);
    ASSERT_EQ(waiting.Socket().state(), QAbstractSocket::ConnectedState);
    waiting.SendLine(report);
    // For 200 ms the waiting connection is not announced, its report is not raised and it gets no
    // answer, and a warning is logged.
    Settle(200);
    EXPECT_EQ(m_newDevices.size(), 4u);
    EXPECT_EQ(m_reports.size(), 1u);
    EXPECT_TRUE(waiting.Lines().empty());
    EXPECT_TRUE(m_log.Contains(
        QStringLiteral("[WARNING] HMD Server waits to accept: 3 connections have sent no state report")));
    // The reporting headset is still served while the door waits.
    reporting->SendLine(kA);
    ASSERT_TRUE(reporting->WaitForLines(2));

    silent[0]->SendLine(report); // 2 is a stranger no more: room for one
    ASSERT_TRUE(WaitUntil([&] { return m_newDevices.size() == 5; }));
    // Number 5 follows 1 to 4, and the report sent while waiting is handled as soon as the
    // connection is taken.
    EXPECT_EQ(m_newDevices.back().Id, 5);
    ASSERT_TRUE(waiting.WaitForLines(1));
    EXPECT_EQ(waiting.Lines()[0], Ack("\"r\""));
    // Three reports: headset 1's first report, silent[0]'s and the waiting one's.
    ASSERT_TRUE(WaitUntil([&] { return m_reports.size() == 3; }));
    EXPECT_TRUE(m_disconnected.empty());
    // Nobody was turned away, and the warning came once.
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[WARNING] HMD Server waits to accept")), 1);
}

TEST_F(HmdDeviceServiceTest, AStrangerTimedOutMakesRoomForOneThatWaits)
{
    m_service.reset();
    Start(QHostAddress(QHostAddress::LocalHost), [](HmdDeviceService::Options& o) {
        // Room for one silent connection, which is closed after 300 ms without a report.
        o.maxUnreportedConnections = 1;
        o.unreportedTimeout = 300ms;
    });
    auto silent = Connect(); // 1: the door is full
    TestHeadset waiting(m_port);
    waiting.SendLine("{\"request\":{\"uuid\":\"w\",\"function\":\"module/deviceStatus\",\"params\":{}}}");
    Settle(100);
    EXPECT_EQ(m_newDevices.size(), 1u);
    ASSERT_TRUE(WaitUntil([&] { return m_disconnected == std::vector<int>{1}; }));
    ASSERT_TRUE(waiting.WaitForLines(1));
    EXPECT_EQ(waiting.Lines()[0], Ack("\"w\""));
    EXPECT_EQ(m_newDevices.back().Id, 2);
    // Once connection 1 has timed out, the waiting one is taken as number 2 and its queued report
    // answered.
    EXPECT_EQ(m_service->GetConnectedClientIds(), QList<int>{2});
}

TEST_F(HmdDeviceServiceTest, AConnectionThatEndedWhileWaitingIsTakenOffline)
{
    m_service.reset();
    Start(QHostAddress(QHostAddress::LocalHost), [](HmdDeviceService::Options& o) {
        o.maxUnreportedConnections = 1;
        o.unreportedTimeout = 60s;
    });
    auto silent = Connect(); // 1: the door is full
    {
        // This connection closes at the end of this scope, while it is still waiting to be taken.
        TestHeadset gone(m_port); // waits, then leaves before it was taken
    }
    Settle(100);
    EXPECT_EQ(m_newDevices.size(), 1u);
    silent->SendLine("{\"request\":{\"uuid\":\"s\",\"function\":\"module/deviceStatus\",\"params\":{}}}");
    // The report from 1 makes room; the closed connection is then taken as 2 and found closed at
    // once.
    ASSERT_TRUE(WaitUntil([&] { return m_disconnected == std::vector<int>{2}; }));
    EXPECT_EQ(m_newDevices.size(), 2u);
    EXPECT_EQ(m_service->GetConnectedClientIds(), QList<int>{1});
    EXPECT_TRUE(m_log.Contains(QStringLiteral("[INFO] OnClientOffline 2")));
    // Only one close by the client is logged, for the connection that had waited.
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[INFO] Connection closed by client")), 1);
}

TEST_F(HmdDeviceServiceTest, ASilentConnectionIsClosedWhenItsTimeIsUpAndAReportingOneStays)
{
    using Clock = std::chrono::steady_clock;
    m_service.reset();
    Start(QHostAddress(QHostAddress::LocalHost), [](HmdDeviceService::Options& o) {
        o.maxUnreportedConnections = 8;
        o.unreportedTimeout = 400ms;
    });
    auto reporting = Connect(); // 1
    reporting->SendLine("{\"request\":{\"uuid\":\"r\",\"function\":\"module/deviceStatus\",\"params\":{}}}");
    ASSERT_TRUE(WaitUntil([&] { return m_reports.size() == 1; }));
    // This time is taken before the silent headset connects, so the elapsed time measured below
    // cannot exceed the silent connection's real age.
    const Clock::time_point connected = Clock::now();
    auto silent = Connect(); // 2
    const quint16 silentPort = silent->Socket().localPort();
    // A request that is not a state report is answered, but the connection
    // is still a stranger.
    silent->SendLine(kA);
    ASSERT_TRUE(silent->WaitForLines(1));

    ASSERT_TRUE(WaitUntil([&] { return m_disconnected.size() == 1; }));
    EXPECT_GE(Clock::now() - connected, 400ms);
    EXPECT_EQ(m_disconnected, std::vector<int>{2});
    // The warning names the client, its endpoint and the 400 ms limit, written as 0.4 s.
    EXPECT_TRUE(m_log.Contains(QStringLiteral("[WARNING] Client 2 127.0.0.1:") + QString::number(silentPort) +
                               QStringLiteral(" closed: no state report within 0.4 s")));
    // The reporting headset has been connected longer than that and stays.
    Settle(100);
    EXPECT_EQ(m_service->GetConnectedClientIds(), QList<int>{1});
    EXPECT_EQ(reporting->Socket().state(), QAbstractSocket::ConnectedState);
}

TEST_F(HmdDeviceServiceTest, DisconnectsAPeerThatNeverEndsALine)
{
    auto headset = Connect();
    // One byte over the line limit with no CR LF ends the connection, with one error naming the
    // client and its endpoint.
    headset->Send(QByteArray(HmdLineCutter::kMaxLineBytes + 1, 'x'));
    ASSERT_TRUE(WaitUntil([&] { return m_disconnected.size() == 1; }));
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[ERROR] 1 127.0.0.1:")), 1);
}

TEST_F(HmdDeviceServiceTest, ReportsAPortThatIsTakenToTheOperator)
{
    HmdDeviceService::Options options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    options.port = m_port;
    // The same address and port that the fixture's service already holds.
    HmdDeviceService second(m_log, &m_thread, options);
    try {
        second.StartSocket();
        FAIL() << "second server listened on a taken port";
    } catch (const StartupError& e) {
        // The operator message includes the port number.
        EXPECT_EQ(e.OperatorMessage(), QStringLiteral("无法监听端口 ") + QString::number(m_port) +
                                           QStringLiteral("，可能已有另一个播控程序在运行。"));
    }
}

TEST(HmdDeviceServiceWildcardTest, ListensOnEveryIPv4Address)
{
    QThread thread;
    thread.start();
    RecordingLogService log;
    {
        // With no bindAddress set, the log shows the server listening on 0.0.0.0.
        HmdDeviceService::Options options;
        options.port = 0;
        HmdDeviceService service(log, &thread, options);
        service.StartSocket();
        EXPECT_TRUE(log.Contains(QStringLiteral("[INFO] HMD Server started on 0.0.0.0:") +
                                 QString::number(service.ListeningPort())));
    }
    thread.quit();
    thread.wait();
}

// A headset on a plain blocking socket: it writes and reads while the test
// thread's event loop stands still, so nothing the server raises is taken
// meanwhile.
class BlockingHeadset
{
public:
    // receiveBuffer > 0 shrinks the socket's receive buffer before connecting.
    BlockingHeadset(quint16 port, int receiveBuffer = 0) : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        // A small receive buffer makes the server's writes back up sooner.
        if (receiveBuffer > 0) {
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        // Guards against a hang only.
        const timeval limit{5, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~BlockingHeadset() { ::close(m_fd); }
    bool Connected() const { return m_connected; }
    // False once the server has closed the connection.
    bool Send(const std::string& bytes)
    {
        // send may write only part of the buffer, so the loop continues from where the last call
        // stopped.
        for (std::size_t sent = 0; sent < bytes.size();) {
            // MSG_NOSIGNAL makes a send on a closed connection fail with an error instead of
            // raising SIGPIPE, which would end the test process.
            const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Reads until count lines have come; false when the connection ended first.
    bool ReadLines(int count)
    {
        std::string received;
        char buffer[4096];
        int lines = 0;
        while (lines < count) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // Zero means the server closed the connection; a negative value includes the receive
            // time-out.
            if (n <= 0) {
                return false;
            }
            // Only '\n' bytes are counted, across reads, and the content is discarded.
            for (ssize_t i = 0; i < n; ++i) {
                lines += buffer[i] == '\n' ? 1 : 0;
            }
        }
        return true;
    }

private:
    int m_fd;
    bool m_connected = false;
};

std::string StateReportLine(const std::string& uuid, const std::string& serial)
{
    // The uuid and serial are inserted without escaping, so callers pass plain ASCII.
    return "{\"request\":{\"uuid\":\"" + uuid +
           "\",\"function\":\"module/deviceStatus\",\"params\":{\"equipment_sn\":\"" + serial + "\"}}}\r\n";
}

// The window takes what waits when it gets to it; a headset that reported
// several times meanwhile is raised once, with its newest state.
TEST_F(HmdDeviceServiceTest, ReportsTheWindowHasNotTakenYetAreReplacedByTheNewest)
{
    auto first = Connect();
    BlockingHeadset second(m_port);
    ASSERT_TRUE(second.Connected());
    ASSERT_TRUE(WaitUntil([&] { return m_newDevices.size() == 2; }));

    std::string burst;
    for (int i = 0; i < 50; ++i) {
        const std::string number = std::to_string(i);
        burst += StateReportLine(std::string("r").append(number), std::string("SN").append(number));
    }
    // The ping's answer follows every report before it: all are raised by then.
    burst += "{\"request\":{\"uuid\":\"p\",\"function\":\"module/ping\"}}\r\n";
    // The blocking socket keeps the test thread's event loop still, so events queued for it are
    // not delivered yet.
    ASSERT_TRUE(second.Send(burst));
    // 51 lines are the 50 report answers plus the ping's answer.
    ASSERT_TRUE(second.ReadLines(51));
    EXPECT_TRUE(m_reports.empty()); // the test thread took nothing yet

    first->SendLine(StateReportLine("f", "FIRST"));
    ASSERT_TRUE(WaitUntil([&] { return m_reports.size() == 2; }));
    Settle();
    ASSERT_EQ(m_reports.size(), 2u);
    // Client 2's 50 reports arrive as one event with the newest serial, SN49, and it comes before
    // client 1's report because it was queued first.
    EXPECT_EQ(m_reports[0].first, 2);
    EXPECT_EQ(m_reports[0].second.equipment_sn, QStringLiteral("SN49"));
    EXPECT_EQ(m_reports[1].first, 1);
    EXPECT_EQ(m_reports[1].second.equipment_sn, QStringLiteral("FIRST"));
}

// A headset that reports but never reads its answers is closed once they
// pile up past the bound, with one line naming it; the others go on.
TEST_F(HmdDeviceServiceTest, AHeadsetThatNeverReadsIsClosedOnceItsUnsentAnswersPassTheBound)
{
    // 64 KiB, which is the 65536 the warning names.
    constexpr qint64 kBound = 64 * 1024;
    m_service.reset();
    Start(QHostAddress(QHostAddress::LocalHost),
          [](HmdDeviceService::Options& options) { options.maxUnsentBytes = kBound; });
    auto healthy = Connect();
    // This headset never reads, and its receive buffer is 4096 bytes.
    BlockingHeadset deaf(m_port, 4096);
    ASSERT_TRUE(deaf.Connected());
    ASSERT_TRUE(WaitUntil([&] { return m_newDevices.size() == 2; }));
    const QString endPoint = m_newDevices.back().RemoteEndPoint;

    // Long identifiers make long answers: the system's buffers fill first,
    // then the server's own.
    const std::string uuid(4000, 'u');
    const std::string report = StateReportLine(uuid, "DEAF");
    bool open = true;
    // Sending stops when the server has closed the connection or a send times out; 20,000 only
    // caps the loop.
    for (int i = 0; i < 20'000 && open; ++i) {
        open = deaf.Send(report);
    }
    ASSERT_TRUE(WaitUntil([&] { return !m_disconnected.empty(); }));
    EXPECT_EQ(m_disconnected, (std::vector<int>{2}));
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[WARNING] Client 2 ") + endPoint +
                                      QStringLiteral(" closed: more than 65536 bytes waiting to be sent")),
              1);

    // The other headset is still answered after the slow reader has been closed.
    healthy->SendLine(kA);
    ASSERT_TRUE(healthy->WaitForLines(1));
    EXPECT_EQ(healthy->Lines().back(), Ack("\"aa\""));
}

// Hundreds of connections, watched as one: each report is answered on its
// own connection and raised with its own number, and the quiet ones stay.
TEST_F(HmdDeviceServiceTest, ManyConnectionsAreEachAnsweredAndRaisedWithTheirOwnNumber)
{
    constexpr int kHeadsets = 400;
    std::vector<std::unique_ptr<BlockingHeadset>> headsets;
    for (int i = 0; i < kHeadsets; ++i) {
        headsets.push_back(std::make_unique<BlockingHeadset>(m_port));
        ASSERT_TRUE(headsets.back()->Connected());
    }
    // Connections are announced on the test thread only while its event loop runs, which is why
    // the test waits here.
    ASSERT_TRUE(WaitUntil([&] { return m_newDevices.size() == kHeadsets; }));
    // Every other headset reports; the others stay silent.
    for (int i = 0; i < kHeadsets; i += 2) {
        const std::string number = std::to_string(i);
        ASSERT_TRUE(headsets[static_cast<std::size_t>(i)]->Send(
            StateReportLine(std::string("u").append(number), std::string("H").append(number))));
    }
    // Answers are read only after all reports have been sent, so the server handles the reports
    // while the readers wait.
    for (int i = 0; i < kHeadsets; i += 2) {
        EXPECT_TRUE(headsets[static_cast<std::size_t>(i)]->ReadLines(1)) << i;
    }
    ASSERT_TRUE(WaitUntil([&] { return m_reports.size() == kHeadsets / 2; }));
    std::map<QString, int> clientOfSerial;
    for (const auto& [clientId, state] : m_reports) {
        clientOfSerial[state.equipment_sn] = clientId;
    }
    ASSERT_EQ(clientOfSerial.size(), static_cast<std::size_t>(kHeadsets / 2));
    // Numbers follow the accept order, which follows the connect order here.
    for (int i = 0; i < kHeadsets; i += 2) {
        // Headset i was the (i + 1)th connection accepted, so the serial H<i> belongs to client i
        // + 1.
        EXPECT_EQ(clientOfSerial[QStringLiteral("H%1").arg(i)], i + 1);
    }
    Settle();
    // The 200 silent headsets are still connected at the end of the test.
    EXPECT_EQ(m_service->GetConnectedClientIds().size(), kHeadsets);
    EXPECT_TRUE(m_disconnected.empty());
}

} // namespace
