#include "services/HmdDeviceService.h"

#include "concurrency/NetworkThread.h"
#include "services/ILogService.h"
#include "services/StartupError.h"

#include <QTcpServer>
#include <QThread>

#include <memory>

namespace {

QString EndPointText(const QHostAddress& address, quint16 port)
{
    return address.toString() + QLatin1Char(':') + QString::number(port);
}

} // namespace

HmdDeviceService::HmdDeviceService(ILogService& log, QThread* networkThread)
    : HmdDeviceService(log, networkThread, Options{})
{
}

HmdDeviceService::HmdDeviceService(ILogService& log, QThread* networkThread, Options options)
    : m_log(log), m_bindAddress(options.bindAddress), m_port(options.port),
      m_worker(new HmdServerWorker(log, std::move(options))), m_events(m_worker->Events()),
      m_paceTimer(new QTimer(this))
{
    m_worker->moveToThread(networkThread);
    OnThreadFinish(m_worker.data(), [worker = m_worker.data()] { worker->Close(); });
    // Events come in batches, at most one wake-up of this thread waiting.
    connect(m_worker.data(), &HmdServerWorker::EventsWaiting, this, &HmdDeviceService::OnEventsWaiting,
            Qt::QueuedConnection);
    m_paceTimer->setSingleShot(true);
    connect(m_paceTimer, &QTimer::timeout, this, &HmdDeviceService::TakeEvents);
}

void HmdDeviceService::OnEventsWaiting()
{
    // Taken at once after a quiet while; otherwise once the frame is over,
    // and what comes meanwhile joins the batch without waking this thread.
    const auto since =
        std::chrono::milliseconds(m_lastTake.isValid() ? m_lastTake.elapsed() : kEventPace.count());
    if (since >= kEventPace) {
        TakeEvents();
    } else if (!m_paceTimer->isActive()) {
        m_paceTimer->start(kEventPace - since);
    }
}

void HmdDeviceService::TakeEvents()
{
    m_lastTake.start();
    // The table of connected headsets changes before each signal is raised,
    // so a listener asking for it sees what the signal announced. Signals are
    // raised in the order the worker saw the events.
    for (HmdServerWorkerEvents::Event& event : m_events->TakeAll()) {
        switch (event.kind) {
        case HmdServerWorkerEvents::Event::Kind::Connected:
            m_clients.insert(event.client.Id, event.client);
            Q_EMIT OnNewDevice(event.client);
            break;
        case HmdServerWorkerEvents::Event::Kind::StateReport:
            Q_EMIT OnDeviceStatusUpdate(event.client.Id, event.state);
            break;
        case HmdServerWorkerEvents::Event::Kind::Disconnected:
            m_clients.remove(event.client.Id);
            Q_EMIT OnDeviceDisconnected(event.client.Id);
            break;
        }
    }
}

HmdDeviceService::~HmdDeviceService()
{
    // The worker ends every connection and request as it goes.
    DeleteOnItsThread(m_worker.data());
}

void HmdDeviceService::StartSocket()
{
    if (m_listening) {
        return;
    }
    auto server = std::make_unique<QTcpServer>();
    server->setListenBacklogSize(HmdServerWorker::kListenBacklog);
    if (!server->listen(m_bindAddress, m_port)) {
        const QString detail = QStringLiteral("The headset server could not listen on ") +
                               EndPointText(m_bindAddress, m_port) + QStringLiteral(": ") +
                               server->errorString();
        m_log.LogError(detail);
        throw StartupError(QStringLiteral("无法监听端口 %1，可能已有另一个播控程序在运行。").arg(m_port),
                           detail.toStdString());
    }
    m_listening = true;
    m_listeningPort = server->serverPort();
    m_log.Log(QStringLiteral("HMD Server started on ") +
              EndPointText(server->serverAddress(), server->serverPort()));
    // The worker accepts the connections itself; until it takes the server,
    // new connections wait in the system's listen backlog. Should the worker
    // be gone first, the server goes with the dropped call.
    server->pauseAccepting();
    server->moveToThread(m_worker->thread());
    auto handover = std::make_shared<std::unique_ptr<QTcpServer>>(std::move(server));
    PostTo(m_worker.data(), [worker = m_worker.data(), handover] { worker->Serve(handover->release()); });
}

void HmdDeviceService::Stop()
{
    m_listening = false;
    PostTo(m_worker.data(), [worker = m_worker.data()] { worker->Shutdown(); });
}

QCoro::Task<std::optional<RPCResponse>> HmdDeviceService::SendRequest(int clientId, RPCRequest request)
{
    if (!request.request || !request.request->uuid) {
        co_return std::nullopt;
    }
    auto channel = ResultChannel<RPCResponse>::Create();
    auto answer = std::make_shared<HmdServerWorker::AnswerSender>(std::move(channel.first));
    PostTo(m_worker.data(), [worker = m_worker.data(), clientId, request = std::move(request), answer] {
        worker->Send(clientId, request, std::move(*answer));
    });
    answer.reset();
    // Resumes on this thread, by a queued call; a worker that goes first
    // (the service destroyed) drops the sender, which counts as no answer.
    auto receiver = std::move(channel.second);
    co_return co_await receiver;
}

QList<int> HmdDeviceService::GetConnectedClientIds() const
{
    return m_clients.keys();
}

QList<HmdSocketClientInfo> HmdDeviceService::GetConnectedClients() const
{
    return m_clients.values();
}

quint16 HmdDeviceService::ListeningPort() const
{
    return m_listeningPort;
}
