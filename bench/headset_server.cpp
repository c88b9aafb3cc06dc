// Headset server throughput and message decoding cost.
//
// BM_ServerIngest: 200 loopback connections each write a burst of state
// reports; the figure is reports per second that the server cuts, decodes
// and answers (counted by the answers the connections receive). What it
// raises as OnDeviceStatusUpdate is counted beside: the newest report of each
// headset per turn of the window, so fewer than were answered. Bounded: 50
// reports per connection per iteration, 5 iterations, 30 s limit per
// iteration.
// BM_Decode*: nanoseconds per decoded message.
#include "protocol/HmdMessageCodec.h"
#include "protocol/HmdRequestBuilder.h"
#include "services/HmdDeviceService.h"
#include "services/ILogService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// Each connection's burst holds this many framed reports, so Arg(200) expects 200 × 50 = 10,000
// answers per iteration.
constexpr int kReportsPerConnection = 50;
// Bounds both the wait for the server to register every connection and each iteration's wait for
// answers; past it the run is skipped.
constexpr qint64 kIterationLimitMs = 30'000;

// Discards every log call, so the server's logging adds nothing to the figures; ExportLog
// completes at once with an empty export.
class SilentLog final : public ILogService
{
public:
    void Log(const QString&) override {}
    void LogWarning(const QString&) override {}
    void LogError(const QString&) override {}
    QString LogFilePath() const override { return {}; }
    QCoro::Task<LogExport> ExportLog() override { co_return LogExport{}; }
};

// Encodes one device status request. The serial is padded to four digits (client 17 ends in 0017),
// the address ends in clientId % 250, and the id s<client>x<sequence> differs for every report of
// a burst.
std::string StateReport(int clientId, int sequence)
{
    HmdState state;
    state.headset_battery = 0.87f;
    state.left_controller_battery = 0.5f;
    state.right_controller_battery = 0.75f;
    state.is_charge = false;
    state.equipment_sn = QStringLiteral("PA7L10MGH%1").arg(clientId, 4, 10, QLatin1Char('0'));
    state.device_ip = QStringLiteral("192.168.50.%1").arg(clientId % 250);
    state.wifiSignal = -61.0f;
    const HmdRequest<HmdState> report{
        clientId, HmdRequestData<HmdState>{QStringLiteral("s%1x%2").arg(clientId).arg(sequence),
                                           QStringLiteral("module/deviceStatus"), state}};
    return HmdMessageCodec::Encode(report);
}

// The server runs on networkThread while the client sockets live on this thread, so their
// readyRead handlers fire only inside the processEvents loops below.
void BM_ServerIngest(benchmark::State& state)
{
    const int connections = static_cast<int>(state.range(0));
    QThread networkThread;
    networkThread.start();
    SilentLog log;
    HmdDeviceService::Options options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    // Port 0 lets the system pick a free port, which the clients read back through ListeningPort.
    options.port = 0;
    auto service = std::make_unique<HmdDeviceService>(log, &networkThread, options);
    service->StartSocket();
    // A direct connection runs the lambda on whichever thread emits the signal, so the counter is
    // atomic.
    std::atomic<int> raised{0};
    QObject::connect(
        service.get(), &IHmdDeviceService::OnDeviceStatusUpdate, service.get(), [&raised] { ++raised; },
        Qt::DirectConnection);
    int received = 0; // answers, on this thread

    std::vector<std::unique_ptr<QTcpSocket>> clients;
    std::vector<QByteArray> bursts;
    for (int i = 1; i <= connections; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket* raw = socket.get();
        // Counts one answer per newline; a read that ends partway through an answer is counted
        // when its newline arrives.
        QObject::connect(raw, &QTcpSocket::readyRead,
                         [raw, &received] { received += static_cast<int>(raw->readAll().count('\n')); });
        socket->connectToHost(QHostAddress::LocalHost, service->ListeningPort());
        if (!socket->waitForConnected(5000)) {
            state.SkipWithError("connection failed");
            return;
        }
        // Bursts are encoded and framed before timing starts, so the loop measures only the
        // server's work.
        QByteArray burst;
        for (int n = 0; n < kReportsPerConnection; ++n) {
            burst += QByteArray::fromStdString(HmdMessageCodec::Frame(StateReport(i, n)));
        }
        bursts.push_back(burst);
        clients.push_back(std::move(socket));
    }
    QElapsedTimer wait;
    wait.start();
    // Lets the server register all connections before timing starts.
    while (service->GetConnectedClientIds().size() < connections && wait.elapsed() < kIterationLimitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    const int total = connections * kReportsPerConnection;
    for (auto _ : state) {
        // Reset each turn because total is a per-iteration count.
        received = 0;
        QElapsedTimer timer;
        timer.start();
        // Every burst is queued before any waiting; the bytes leave during the processEvents loop
        // below.
        for (size_t i = 0; i < clients.size(); ++i) {
            clients[i]->write(bursts[i]);
        }
        while (received < total && timer.elapsed() < kIterationLimitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        if (received < total) {
            state.SkipWithError("server did not ingest every report in time");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * total);
    // Below 1 when the server folds reports; with 5 iterations, 50,000 reports are answered. max
    // keeps the divisor from being zero.
    state.counters["raised_per_answered"] =
        static_cast<double>(raised.load()) /
        static_cast<double>(std::max<qint64>(1, state.iterations() * total));
    // kIsRate divides by the run's time, which is wall-clock time here because of UseRealTime.
    state.counters["reports_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * total), benchmark::Counter::kIsRate);
    // The sockets close first, then the service is destroyed while networkThread still runs, and
    // only then is the thread stopped and joined.
    clients.clear();
    service.reset();
    networkThread.quit();
    networkThread.wait();
}
BENCHMARK(BM_ServerIngest)->Arg(200)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DecodeStateReport(benchmark::State& state)
{
    // Every iteration decodes the same encoded report.
    const std::string text = StateReport(17, 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(HmdMessageCodec::DecodeStateReport(text));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeStateReport);

void BM_DecodeRequest(benchmark::State& state)
{
    const std::string text = StateReport(17, 4);
    // A constant id source keeps id generation out of the timing.
    const HmdMessageCodec::UuidSource fresh = [] { return QStringLiteral("ab"); };
    for (auto _ : state) {
        benchmark::DoNotOptimize(HmdMessageCodec::DecodeRequest(text, fresh));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeRequest);

void BM_DecodeResponse(benchmark::State& state)
{
    const std::string text = "{\"response\":{\"uuid\":\"18f3a2c4b5d60001\",\"code\":0}}";
    for (auto _ : state) {
        benchmark::DoNotOptimize(HmdMessageCodec::DecodeResponse(text));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeResponse);

void BM_EncodeOpenRequest(benchmark::State& state)
{
    // An open request whose launch data is JSON text with a non-ASCII player name, encoded on each
    // iteration.
    const RPCRequest request = HmdRequestBuilder::Open(
        QStringLiteral("18f3a2c4b5d60001"),
        OpenLibrary{
            HmdRequestBuilder::kApkType, QStringLiteral("com.quvan.game"), QStringLiteral(""),
            QStringLiteral("{\"venueID\":\"1\",\"roomID\":\"2\",\"teamID\":\"3\",\"playerName\":\"玩家\"}")});
    for (auto _ : state) {
        benchmark::DoNotOptimize(HmdMessageCodec::Encode(request));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeOpenRequest);

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the sockets and the processEvents calls; unknown
    // flags end the run with status 1.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
