#include "services/HmdDeviceService.h"

#include "platform/TcpPeerClose.h"
#include "protocol/BoundedExcerpt.h"
#include "protocol/JsonReading.h"
#include "services/IDGenerate.h"
#include "services/ILogService.h"
#include "services/StartupError.h"

#include <QByteArrayView>
#include <QFuture>
#include <QMutexLocker>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <qcorofuture.h>

#include <stdexcept>

// Reads the connection's state each time the system reports it readable,
// before Qt reads from it. Qt reports a reset like an orderly close and has
// closed the socket by then, so afterwards the two cannot be told apart.
class PeerCloseWatch final : public QObject
{
public:
    explicit PeerCloseWatch(QTcpSocket* socket) : QObject(socket), m_descriptor(socket->socketDescriptor())
    {
        for (QSocketNotifier* notifier : socket->findChildren<QSocketNotifier*>()) {
            if (notifier->type() == QSocketNotifier::Read) {
                notifier->installEventFilter(this);
            }
        }
    }
    TcpPeerClose Seen() const { return m_seen; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::SockAct && m_seen == TcpPeerClose::Unknown) {
            m_seen = ReadTcpPeerClose(m_descriptor);
        }
        return false;
    }

private:
    qintptr m_descriptor;
    TcpPeerClose m_seen = TcpPeerClose::Unknown;
};

namespace {

// What a reset connection is logged with; the socket layer names it no other way.
const QString kConnectionResetText = QStringLiteral("Connection reset by peer");

QString EndPointText(const QHostAddress& address, quint16 port)
{
    return address.toString() + QLatin1Char(':') + QString::number(port);
}

HmdDeviceService::Options WithDefaults(HmdDeviceService::Options options)
{
    if (!options.newUuid) {
        options.newUuid = [] { return IDGenerate::Shared().NextStringId(); };
    }
    return options;
}

} // namespace

HmdDeviceService::HmdDeviceService(ILogService& log, QThread* networkThread)
    : HmdDeviceService(log, networkThread, Options{})
{
}

HmdDeviceService::HmdDeviceService(ILogService& log, QThread* networkThread, Options options)
    : m_log(log), m_options(WithDefaults(std::move(options)))
{
    moveToThread(networkThread);
}

HmdDeviceService::~HmdDeviceService()
{
    // Sockets and timers belong to the network thread and must die there.
    RunOnNetworkThread([this] {
        Shutdown();
        // Nobody will answer now: waiting callers get nothing at once.
        for (PendingRequest& entry : m_pending) {
            Complete(entry, std::nullopt);
        }
        m_pending.clear();
        delete m_server;
        m_server = nullptr;
        qDeleteAll(findChildren<QTimer*>(Qt::FindDirectChildrenOnly));
    });
}

void HmdDeviceService::RunOnNetworkThread(const std::function<void()>& f)
{
    QThread* own = thread();
    if (own == QThread::currentThread() || own == nullptr || !own->isRunning()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
}

void HmdDeviceService::StartSocket()
{
    QString error;
    bool listening = false;
    RunOnNetworkThread([this, &error, &listening] { listening = Listen(error); });
    if (!listening) {
        const QString detail = QStringLiteral("The headset server could not listen on ") +
                               EndPointText(m_options.bindAddress, m_options.port) + QStringLiteral(": ") +
                               error;
        m_log.LogError(detail);
        throw StartupError(
            QStringLiteral("无法监听端口 %1，可能已有另一个播控程序在运行。").arg(m_options.port),
            detail.toStdString());
    }
}

bool HmdDeviceService::Listen(QString& error)
{
    if (m_server && m_server->isListening()) {
        return true;
    }
    delete m_server;
    m_server = new QTcpServer(this);
    m_server->setListenBacklogSize(kListenBacklog);
    if (!m_server->listen(m_options.bindAddress, m_options.port)) {
        error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, &HmdDeviceService::AcceptClientConnect);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        m_log.LogWarning(QStringLiteral("HMDServer Client Exception: ") + m_server->errorString());
    });
    m_running = true;
    m_listeningPort = m_server->serverPort();
    m_log.Log(QStringLiteral("HMD Server started on ") +
              EndPointText(m_server->serverAddress(), m_server->serverPort()));
    return true;
}

quint16 HmdDeviceService::ListeningPort() const
{
    return m_listeningPort;
}

void HmdDeviceService::Stop()
{
    RunOnNetworkThread([this] { Shutdown(); });
}

void HmdDeviceService::Shutdown()
{
    m_running = false;
    std::vector<int> ids;
    for (const auto& [id, connection] : m_connections) {
        ids.push_back(id);
    }
    for (const int id : ids) {
        const auto it = m_connections.find(id);
        if (it != m_connections.end()) {
            it->second.socket->abort(); // ends the connection: OnClientOffline follows
        }
        // A socket that was already unconnected emits nothing; take it offline here.
        if (m_connections.count(id) != 0) {
            OnClientOffline(id);
        }
    }
    if (m_server) {
        m_server->close();
    }
}

void HmdDeviceService::AcceptClientConnect()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (!socket) {
            break;
        }
        if (!m_running) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const int clientId = m_nextClientId++;
        const QString endPoint = EndPointText(socket->peerAddress(), socket->peerPort());
        socket->setReadBufferSize(kSocketReadBufferBytes);
        m_connections[clientId] =
            Connection{socket, endPoint, HmdLineCutter{kMaxLineBytes}, new PeerCloseWatch(socket)};
        const HmdSocketClientInfo info{clientId, endPoint};
        {
            QMutexLocker lock(&m_clientsMutex);
            m_clients.insert(clientId, info);
        }
        m_log.Log(QStringLiteral("Client connected: local id:") + QString::number(clientId) +
                  QStringLiteral(", endPoint:") + endPoint);

        connect(socket, &QTcpSocket::readyRead, this, [this, clientId] { AcceptMsg(clientId); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, clientId] { OnSocketError(clientId); });
        connect(socket, &QTcpSocket::disconnected, this, [this, clientId] { OnClientOffline(clientId); });
        Q_EMIT OnNewDevice(info);
        // Bytes that arrived with the connection do not raise readyRead again.
        if (socket->bytesAvailable() > 0) {
            AcceptMsg(clientId);
        }
    }
}

void HmdDeviceService::AcceptMsg(int clientId)
{
    const auto it = m_connections.find(clientId);
    if (it == m_connections.end()) {
        return;
    }
    Connection& connection = it->second;
    std::vector<QByteArray> lines;
    const bool overflow =
        connection.lines.Append(connection.socket->readAll(), lines) == HmdLineCutter::Result::Overflow;
    QTcpSocket* socket = connection.socket;
    const QString endPoint = connection.endPoint;

    for (const QByteArray& line : lines) {
        ProcessMessage(clientId, line);
    }
    if (overflow) {
        m_log.LogError(
            QString::number(clientId) + QLatin1Char(' ') + endPoint + QStringLiteral(" Exception: ") +
            QStringLiteral("more than %1 bytes without CR LF; connection closed").arg(kMaxLineBytes));
        if (m_connections.count(clientId) != 0) {
            socket->abort();
        }
    }
}

void HmdDeviceService::OnSocketError(int clientId)
{
    const auto it = m_connections.find(clientId);
    if (it == m_connections.end()) {
        return;
    }
    QTcpSocket* socket = it->second.socket;
    switch (socket->error()) {
    case QAbstractSocket::RemoteHostClosedError:
        if (it->second.closeWatch->Seen() == TcpPeerClose::Reset) {
            m_log.LogError(QStringLiteral("Socket exception: ") + kConnectionResetText);
        } else {
            m_log.Log(QStringLiteral("Connection closed by client"));
        }
        break;
    case QAbstractSocket::SocketTimeoutError:
        m_log.LogError(QStringLiteral("Socket receive operation timed out. ") + QString::number(clientId) +
                       QLatin1Char(' ') + it->second.endPoint);
        break;
    default:
        m_log.LogError(QStringLiteral("Socket exception: ") + socket->errorString());
        break;
    }
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        OnClientOffline(clientId);
    }
}

void HmdDeviceService::ProcessMessage(int clientId, const QByteArray& line)
{
    // Bytes that are not UTF-8 become replacement characters, as any text
    // decoder would make them; the JSON then usually fails and is dropped.
    const QByteArray utf8 = QByteArrayView(line).isValidUtf8() ? line : QString::fromUtf8(line).toUtf8();
    try {
        const JsonReading::Json root = JsonReading::Parse(utf8);
        if (root.is_null()) {
            return;
        }
        JsonReading::RequireObject(root, "$");
        const JsonReading::Json* request = JsonReading::Find(root, "request");
        if (request && !request->is_null()) {
            const RPCRequest decoded = HmdMessageCodec::ReadRequest(root, m_options.newUuid);
            if (!decoded.request) {
                return;
            }
            SendResponseAsync(clientId, HmdMessageCodec::MakeAcknowledgement(decoded.request->uuid));
            if (decoded.request->function == QLatin1String(HmdMessageCodec::kDeviceStatusFunction)) {
                const HmdRequest<HmdState> report = HmdMessageCodec::ReadStateReport(root);
                if (report.request && report.request->params) {
                    Q_EMIT OnDeviceStatusUpdate(clientId, *report.request->params);
                }
            }
            return;
        }
        const JsonReading::Json* response = JsonReading::Find(root, "response");
        if (response && !response->is_null()) {
            m_log.Log(QStringLiteral("VRID: ") + QString::number(clientId) +
                      QStringLiteral(" Received response: ") + BoundedExcerpt(QByteArrayView(utf8)));
            RPCResponse decoded = HmdMessageCodec::ReadResponse(root);
            if (decoded.response) {
                m_answers.push_back(std::move(decoded));
                ProcessResponses();
            }
        }
    } catch (const std::exception& e) {
        m_log.LogError(QStringLiteral("Error processing message: ") +
                       BoundedExcerpt(QByteArrayView(e.what())));
    }
}

void HmdDeviceService::ProcessResponses()
{
    while (!m_answers.empty()) {
        RPCResponse answer = std::move(m_answers.front());
        m_answers.pop_front();
        const std::optional<QString>& uuid = answer.response->uuid;
        if (!uuid) {
            continue;
        }
        const auto it = m_pending.find(*uuid);
        if (it == m_pending.end()) {
            continue;
        }
        PendingRequest entry = it.value();
        m_pending.erase(it);
        try {
            Complete(entry, std::move(answer));
        } catch (const std::exception& e) {
            m_log.LogError(QStringLiteral("Error handling HMD message: ") + QString::fromUtf8(e.what()));
        }
    }
}

QCoro::Task<std::optional<RPCResponse>> HmdDeviceService::SendRequest(int clientId, RPCRequest request)
{
    if (!request.request || !request.request->uuid) {
        co_return std::nullopt;
    }
    auto promise = std::make_shared<AnswerPromise>();
    QFuture<Answer> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        this,
        [this, clientId, request = std::move(request), promise] {
            SendOnNetworkThread(clientId, request, promise);
        },
        Qt::QueuedConnection);
    promise.reset();
    // Waits without blocking; resumes on the caller's thread. A promise that
    // dies unfinished (service gone) counts as no answer.
    // Named awaitable: GCC 12 mishandles temporaries inside a co_await expression.
    QFuture<void> done(future);
    auto finished = qCoro(done).waitForFinished();
    co_await std::move(finished);
    if (future.resultCount() > 0) {
        co_return future.result();
    }
    co_return std::nullopt;
}

void HmdDeviceService::SendOnNetworkThread(int clientId, const RPCRequest& request,
                                           const std::shared_ptr<AnswerPromise>& promise)
{
    PendingRequest entry{promise, nullptr};
    const auto connection = m_connections.find(clientId);
    if (connection == m_connections.end()) {
        Complete(entry, std::nullopt);
        return;
    }
    const QString uuid = *request.request->uuid;
    // Registered before writing so that an immediate answer finds its entry.
    if (const auto previous = m_pending.find(uuid); previous != m_pending.end()) {
        PendingRequest replaced = previous.value();
        m_pending.erase(previous);
        Complete(replaced, std::nullopt);
    }
    entry.timer = new QTimer(this);
    entry.timer->setSingleShot(true);
    m_pending.insert(uuid, entry);
    try {
        WriteMessage(connection->second.socket, HmdMessageCodec::Encode(request));
    } catch (const std::exception& e) {
        m_log.LogError(QStringLiteral("SendRequest ") + QString::number(clientId) + QLatin1Char(' ') +
                       QString::fromUtf8(e.what()));
        if (const auto it = m_pending.find(uuid); it != m_pending.end() && it->timer == entry.timer) {
            m_pending.erase(it);
        }
        Complete(entry, std::nullopt);
        return;
    }
    QTimer* timer = entry.timer;
    connect(timer, &QTimer::timeout, this, [this, uuid, timer] { SetTimeOut(uuid, timer); });
    timer->start(m_options.requestTimeout);
}

void HmdDeviceService::SetTimeOut(const QString& uuid, QTimer* timer)
{
    const auto it = m_pending.find(uuid);
    if (it == m_pending.end() || it->timer != timer) {
        return;
    }
    PendingRequest entry = it.value();
    m_pending.erase(it);
    Complete(entry, std::nullopt);
}

void HmdDeviceService::Complete(PendingRequest& entry, Answer answer)
{
    if (entry.timer) {
        entry.timer->stop();
        entry.timer->deleteLater();
        entry.timer = nullptr;
    }
    if (entry.promise) {
        entry.promise->addResult(std::move(answer));
        entry.promise->finish();
        entry.promise.reset();
    }
}

void HmdDeviceService::SendResponseAsync(int clientId, const RPCResponse& response)
{
    try {
        const std::string json = HmdMessageCodec::Encode(response);
        const auto it = m_connections.find(clientId);
        if (it != m_connections.end()) {
            WriteMessage(it->second.socket, json);
        }
    } catch (const std::exception& e) {
        m_log.LogError(QStringLiteral("SendResponse ") + QString::number(clientId) + QLatin1Char(' ') +
                       QString::fromUtf8(e.what()));
    }
}

void HmdDeviceService::WriteMessage(QTcpSocket* socket, const std::string& json)
{
    const std::string framed = HmdMessageCodec::Frame(json);
    if (socket->write(framed.data(), static_cast<qint64>(framed.size())) !=
        static_cast<qint64>(framed.size())) {
        throw std::runtime_error(socket->errorString().toStdString());
    }
    // Hand the message to the system now, not at the next turn of the event
    // loop: a headset's close that arrived with its request is read in this
    // same turn, and the socket is then gone with whatever it still buffered.
    socket->flush();
}

void HmdDeviceService::OnClientOffline(int clientId)
{
    const auto it = m_connections.find(clientId);
    if (it == m_connections.end()) {
        return; // already taken offline: a connection ends once
    }
    m_log.Log(QStringLiteral("OnClientOffline ") + QString::number(clientId));
    QTcpSocket* socket = it->second.socket;
    m_connections.erase(it);
    {
        QMutexLocker lock(&m_clientsMutex);
        m_clients.remove(clientId);
    }
    socket->disconnect(this);
    // What was written goes out before the close; abort() would drop it.
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->flush();
    }
    socket->abort();
    socket->deleteLater();
    Q_EMIT OnDeviceDisconnected(clientId);
}

QList<int> HmdDeviceService::GetConnectedClientIds() const
{
    QMutexLocker lock(&m_clientsMutex);
    return m_clients.keys();
}

QList<HmdSocketClientInfo> HmdDeviceService::GetConnectedClients() const
{
    QMutexLocker lock(&m_clientsMutex);
    return m_clients.values();
}
