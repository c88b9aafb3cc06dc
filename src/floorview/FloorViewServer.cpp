/*
 * Runs the floor view's UI-thread side: it binds the listening socket itself, then hands that
 * socket and each later call to a worker on another thread by posting calls with PostTo. States
 * pass through a shared slot, and m_port doubles as the started-or-stopped marker that Stop
 * checks.
 */
#include "floorview/FloorViewServer.h"

#include "concurrency/NetworkThread.h"
#include "services/ILogService.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

namespace {

QString EndPoint(const QHostAddress& address, quint16 port)
{
    return (address.protocol() == QAbstractSocket::IPv6Protocol
                ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                : address.toString()) +
           QLatin1Char(':') + QString::number(port);
}

} // namespace

FloorViewServer::FloorViewServer(ILogService& log, QThread* thread, FloorViewServerWorker::Options options,
                                 QObject* parent)
    : QObject(parent), m_log(log), m_states(std::make_shared<FloorViewStateSlot>())
{
    // Without a clock given, the clock is milliseconds since construction, read from a
    // QElapsedTimer that is shared so the copied lambda keeps it alive.
    if (!options.Clock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        options.Clock = [timer] { return timer->elapsed(); };
    }
    auto* worker = new FloorViewServerWorker(log, m_states, std::move(options));
    worker->moveToThread(thread);
    m_worker = worker;
    connect(worker, &FloorViewServerWorker::ActionRequested, this, &FloorViewServer::ActionRequested,
            Qt::QueuedConnection);
}

FloorViewServer::~FloorViewServer()
{
    DeleteOnItsThread(m_worker.data());
}

QString FloorViewServer::Start(const QHostAddress& address, quint16 port)
{
    // Stopping first means a second Start shuts the previous listener before binding again.
    Stop();
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(address, port)) {
        const QString error = server->errorString();
        m_log.LogError(QStringLiteral("The floor view could not listen on ") + EndPoint(address, port) +
                       QStringLiteral(": ") + error);
        return error;
    }
    // serverPort gives the bound port, which differs from port when 0 asks for any free one.
    m_port = server->serverPort();
    m_log.Log(QStringLiteral("Floor view started on ") + EndPoint(server->serverAddress(), m_port));
    server->moveToThread(m_worker->thread());
    auto handover = std::make_shared<std::unique_ptr<QTcpServer>>(std::move(server));
    PostTo(m_worker.data(), [worker = m_worker.data(), handover] { worker->Serve(handover->release()); });
    return {};
}

void FloorViewServer::Stop()
{
    // Already stopped, or never started: nothing is posted or logged.
    if (m_port == 0) {
        return;
    }
    m_port = 0;
    m_log.Log(QStringLiteral("Floor view stopped"));
    PostTo(m_worker.data(), [worker = m_worker.data()] { worker->Shutdown(); });
}

void FloorViewServer::SetSecrets(const QByteArray& key, const QByteArray& metricsToken)
{
    PostTo(m_worker.data(),
           [worker = m_worker.data(), key, metricsToken] { worker->SetSecrets(key, metricsToken); });
}

void FloorViewServer::Publish(std::shared_ptr<const FloorViewState> state)
{
    // A TakeState is posted only when Put returns true; the worker reads whatever the slot holds
    // when that call runs.
    if (m_states->Put(std::move(state))) {
        PostTo(m_worker.data(), [worker = m_worker.data()] { worker->TakeState(); });
    }
}
