/*
 * Runs the headset server on its own thread, listening on a loopback port that the system picks,
 * and connects simulated headsets that report their state every kReportInterval and answer
 * requests. The fixture records on the test thread, through m_context, the newest state per client
 * id, a count of all reports, the disconnections, and the requests each headset received, keyed by
 * its client id. Tests send requests through SendRequest and check both the service's answers and
 * what the headsets saw. Faults such as silence, slow or late answers, garbage, a dropped
 * connection or a reused serial are switched on per headset through its options.
 */
#include "SimulatedHeadset.h"

#include "protocol/HmdRequestBuilder.h"
#include "services/HmdDeviceService.h"
#include "services/IDGenerate.h"
#include "support/EventLoopWait.h"
#include "support/RecordingLogService.h"

#include <QThread>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

// The real headset server against simulated headsets over loopback.
namespace {

using namespace std::chrono_literals;

// Reports every 20 ms make the waits for states short.
constexpr auto kReportInterval = 20ms;
// Fault delays derive from this value: SlowButInTime waits 500 / 4 = 125 ms, and AnswersLate waits
// 500 * 2 = 1000 ms.
constexpr auto kRequestTimeout = 500ms;

// The console's requests, with identifiers from the process-wide generator.
RPCRequest CloseRequest(const QString& package)
{
    // Identifiers come from the shared generator, so every request in the run carries its own
    // uuid.
    return HmdRequestBuilder::Close(IDGenerate::Shared().NextStringId(),
                                    CloseLibrary{HmdRequestBuilder::kApkType, package});
}

RPCRequest OpenRequest(const QString& package, const QString& extra)
{
    return HmdRequestBuilder::Open(
        IDGenerate::Shared().NextStringId(),
        OpenLibrary{HmdRequestBuilder::kApkType, package, QStringLiteral(""), extra});
}

class HeadsetSimulatorIntegrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The thread is running before the service that is given it is created.
        m_thread.start();
        HmdDeviceService::Options options;
        options.bindAddress = QHostAddress(QHostAddress::LocalHost);
        // Port 0 lets the system choose a free port; ListeningPort reports it to the headsets.
        options.port = 0;
        options.requestTimeout = kRequestTimeout;
        m_service = std::make_unique<HmdDeviceService>(m_log, &m_thread, options);
        // m_context lives on the test thread, so these handlers run there, and the fixture's maps
        // are only ever touched by that thread.
        QObject::connect(m_service.get(), &IHmdDeviceService::OnDeviceStatusUpdate, &m_context,
                         [this](int id, const HmdState& state) {
                             // Only the newest state per id is kept, while m_reports counts every
                             // report received.
                             m_states[id] = state;
                             ++m_reports;
                         });
        QObject::connect(m_service.get(), &IHmdDeviceService::OnDeviceDisconnected, &m_context,
                         [this](int id) { m_disconnected.push_back(id); });
        m_service->StartSocket();
    }
    void TearDown() override
    {
        // Headsets are stopped first, while the service still runs. The service is then destroyed
        // before its thread is stopped.
        m_headsets.clear();
        m_service.reset();
        m_thread.quit();
        m_thread.wait();
    }
    SimulatedHeadset& AddHeadset(SimulatedHeadsetOptions options)
    {
        // Port and interval are overwritten whatever the caller set, so every headset reaches this
        // service at the test's pace.
        options.port = m_service->ListeningPort();
        options.reportInterval = kReportInterval;
        auto headset = std::make_unique<SimulatedHeadset>(options);
        SimulatedHeadset* h = headset.get();
        // Requests are keyed by the headset's configured clientId, not by the number the service
        // gave the connection. The raw pointer h stays valid because m_headsets owns the headset
        // until TearDown.
        QObject::connect(
            h, &SimulatedHeadset::RequestReceived, &m_context,
            [this, h](const HeadsetRequest& r) { m_requests[h->Options().clientId].push_back(r); });
        headset->Start();
        m_headsets.push_back(std::move(headset));
        return *h;
    }
    static SimulatedHeadsetOptions Headset(int n)
    {
        SimulatedHeadsetOptions o;
        o.clientId = n;
        // The number is padded with zeros to four digits, so headset 1's serial ends in 0001;
        // ReusedSerialNumberArrivesFromTwoConnections relies on that form.
        o.serialNumber = QStringLiteral("QVSIM%1").arg(n, 4, 10, QLatin1Char('0'));
        return o;
    }
    // Waits until every headset so far is connected and has been reported.
    bool WaitForStates(size_t count)
    {
        // m_states holds one entry per reporting id, so this waits for count distinct headsets,
        // not for count reports.
        return WaitUntil([&] { return m_states.size() >= count; });
    }

    QThread m_thread;
    RecordingLogService m_log;
    std::unique_ptr<HmdDeviceService> m_service;
    QObject m_context;
    std::map<int, HmdState> m_states;
    int m_reports = 0;
    std::vector<int> m_disconnected;
    std::map<int, std::vector<HeadsetRequest>> m_requests;
    std::vector<std::unique_ptr<SimulatedHeadset>> m_headsets;
};

TEST_F(HeadsetSimulatorIntegrationTest, HeadsetsReportAndAnswerOpenAndCloseRequests)
{
    for (int n = 1; n <= 3; ++n) {
        AddHeadset(Headset(n));
    }
    ASSERT_TRUE(WaitForStates(3));
    std::map<int, QString> serialByClient;
    for (const auto& [id, state] : m_states) {
        serialByClient[id] = state.equipment_sn;
        EXPECT_TRUE(state.headset_battery.has_value());
        // The address comes from the report's content, not from the connection, which is loopback.
        EXPECT_EQ(state.device_ip, QStringLiteral("192.168.50.101"));
    }
    // Three distinct ids show that each headset was reported under its own number.
    ASSERT_EQ(serialByClient.size(), 3u);

    const QString extra = QStringLiteral("{\"venueID\":\"场馆 1\",\"roomID\":7}");
    for (const auto& [id, serial] : serialByClient) {
        // Close and then open are sent to one headset at a time, each awaited to its end.
        const auto closed =
            QCoro::waitFor(m_service->SendRequest(id, CloseRequest(QStringLiteral("com.quvan.game"))));
        const auto opened =
            QCoro::waitFor(m_service->SendRequest(id, OpenRequest(QStringLiteral("com.quvan.game"), extra)));
        ASSERT_TRUE(closed && closed->response) << serial.toStdString();
        ASSERT_TRUE(opened && opened->response) << serial.toStdString();
        EXPECT_EQ(opened->response->code, 0);
    }
    // Each headset must have seen exactly those two requests, in sending order, with the package
    // and the extra JSON, non-ASCII text included, passed on unchanged.
    for (const auto& [client, requests] : m_requests) {
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].function, QStringLiteral("module/closeLibrary"));
        EXPECT_EQ(requests[1].function, QStringLiteral("module/openLibrary"));
        EXPECT_EQ(requests[1].name, QStringLiteral("com.quvan.game"));
        EXPECT_EQ(requests[1].extra, extra);
    }
    // None of the exchanges above may log an error.
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[ERROR]")), 0);
}

struct FaultCase
{
    const char* name;
    // The headset reads requests but never replies.
    bool neverAnswer;
    // How long the headset waits before each answer.
    std::chrono::milliseconds answerDelay;
    // Whether SendRequest is expected to return an answer before the 500 ms time-out.
    bool answered;
};

class HeadsetFaultTest : public HeadsetSimulatorIntegrationTest,
                         public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(HeadsetFaultTest, SendRequestResult)
{
    SimulatedHeadsetOptions o = Headset(1);
    o.neverAnswer = GetParam().neverAnswer;
    o.answerDelay = GetParam().answerDelay;
    SimulatedHeadset& headset = AddHeadset(o);
    ASSERT_TRUE(WaitForStates(1));
    const auto answer = QCoro::waitFor(
        m_service->SendRequest(1, OpenRequest(QStringLiteral("com.quvan.game"), QStringLiteral("x"))));
    EXPECT_EQ(answer.has_value(), GetParam().answered);
    // The request reached the headset even in the cases where no answer came back in time.
    EXPECT_EQ(m_requests[1].size(), 1u);
    // A late answer arrives after the time-out and is dropped quietly.
    Settle(static_cast<int>(GetParam().answerDelay.count()) + 50);
    EXPECT_EQ(m_log.CountStartingWith(QStringLiteral("[ERROR]")), 0);
    // A missed answer must not cost the headset its connection.
    EXPECT_TRUE(headset.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Faults, HeadsetFaultTest,
                         ::testing::Values(FaultCase{"Prompt", false, 0ms, true},
                                           FaultCase{"SlowButInTime", false, kRequestTimeout / 4, true},
                                           FaultCase{"NeverAnswers", true, 0ms, false},
                                           FaultCase{"AnswersLate", false, kRequestTimeout * 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadsetSimulatorIntegrationTest, GarbageIsLoggedAndTheConnectionGoesOn)
{
    SimulatedHeadsetOptions o = Headset(1);
    o.sendGarbage = true;
    SimulatedHeadset& headset = AddHeadset(o);
    // Garbage is sent alongside the reports; three raised reports show that the service kept
    // reading after it.
    ASSERT_TRUE(WaitUntil([&] { return m_reports >= 3; }));
    EXPECT_GE(m_log.CountStartingWith(QStringLiteral("[ERROR] Error processing message: ")), 2);
    EXPECT_TRUE(headset.IsConnected());
    EXPECT_TRUE(m_disconnected.empty());
    // At least three answers reached the headset, so the service went on answering on the same
    // connection.
    EXPECT_GE(headset.AnswersReceived(), 3);
}

TEST_F(HeadsetSimulatorIntegrationTest, DroppedConnectionIsReported)
{
    SimulatedHeadsetOptions o = Headset(1);
    // Headset 1 closes its connection after 100 ms, while headset 2 stays.
    o.dropAfter = 100ms;
    AddHeadset(o);
    AddHeadset(Headset(2));
    ASSERT_TRUE(WaitUntil([&] { return !m_disconnected.empty(); }));
    EXPECT_EQ(m_disconnected, std::vector<int>{1});
    EXPECT_EQ(m_service->GetConnectedClientIds(), QList<int>{2});
    // A request to an id that has gone returns nothing.
    EXPECT_FALSE(QCoro::waitFor(m_service->SendRequest(1, CloseRequest(QStringLiteral("p")))));
}

TEST_F(HeadsetSimulatorIntegrationTest, ReusedSerialNumberArrivesFromTwoConnections)
{
    // The two connections share one serial; the service keys states by connection number, so both
    // are kept and raised.
    AddHeadset(Headset(1));
    SimulatedHeadsetOptions twin = Headset(2);
    twin.serialNumber = QStringLiteral("QVSIM0001");
    AddHeadset(twin);
    ASSERT_TRUE(WaitForStates(2));
    EXPECT_EQ(m_states[1].equipment_sn, QStringLiteral("QVSIM0001"));
    EXPECT_EQ(m_states[2].equipment_sn, QStringLiteral("QVSIM0001"));
}

// No server is involved here: NextReport builds the next report line, and chopped(2) strips its CR
// LF ending before decoding.
TEST(SimulatedHeadsetTest, ReportsDrainTheBatteryAndStartChargingWhenLow)
{
    SimulatedHeadsetOptions o;
    // Battery starts one step above kChargeFrom. The first report shows it drained to kChargeFrom
    // with charging on, and the second shows it rising again.
    o.battery = SimulatedHeadset::kChargeFrom + 0.01f;
    o.batteryStep = 0.01f;
    SimulatedHeadset headset(o);
    const HmdRequest<HmdState> first =
        HmdMessageCodec::DecodeStateReport(headset.NextReport().chopped(2).toStdString());
    ASSERT_TRUE(first.request && first.request->params);
    EXPECT_EQ(first.request->function, QStringLiteral("module/deviceStatus"));
    EXPECT_FLOAT_EQ(*first.request->params->headset_battery, SimulatedHeadset::kChargeFrom);
    EXPECT_EQ(first.request->params->is_charge, true);
    const HmdRequest<HmdState> second =
        HmdMessageCodec::DecodeStateReport(headset.NextReport().chopped(2).toStdString());
    EXPECT_GT(*second.request->params->headset_battery, *first.request->params->headset_battery);
    // Each report carries a fresh uuid.
    EXPECT_NE(first.request->uuid, second.request->uuid);
}

} // namespace
