#include "services/HmdServerWorker.h"

#include "platform/TcpPeerClose.h"
#include "platform/TcpSend.h"
#include "protocol/BoundedExcerpt.h"
#include "services/IDGenerate.h"
#include "services/ILogService.h"
#include "concurrency/NetworkThread.h"

#include <QByteArrayView>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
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

HmdServerWorker::Options WithDefaults(HmdServerWorker::Options options)
{
    if (!options.newUuid) {
        options.newUuid = [] { return IDGenerate::Shared().NextStringId(); };
    }
    return options;
}

} // namespace

HmdServerWorker::HmdServerWorker(ILogService& log, Options options)
    : m_log(log), m_options(WithDefaults(std::move(options)))
{
}

HmdServerWorker::~HmdServerWorker()
{
    Close();
}

void HmdServerWorker::Close()
{
    Shutdown();
    // Nobody will answer now: waiting callers get nothing at once.
    for (auto& [uuid, entry] : m_pending) {
        Complete(entry, std::nullopt);
    }
    m_pending.clear();
    delete m_server;
    m_server = nullptr;
    qDeleteAll(findChildren<QTimer*>(Qt::FindDirectChildrenOnly));
    m_unreportedTimer = nullptr;
}

void HmdServerWorker::Serve(QTcpServer* server)
{
    delete m_server;
    m_server = server;
    m_server->setParent(this);
    connect(m_server, &QTcpServer::newConnection, this, &HmdServerWorker::AcceptClientConnect);
    connect(m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        m_log.LogWarning(QStringLiteral("HMDServer Client Exception: ") + m_server->errorString());
    });
    m_running = true;
    // Connections that arrived while the server changed threads were
    // announced to nobody.
    AcceptClientConnect();
}

void HmdServerWorker::Shutdown()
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

void HmdServerWorker::AcceptClientConnect()
{
    m_acceptQueued = false;
    while (m_server && m_server->hasPendingConnections()) {
        if (m_running && DoorIsFull()) {
            // Newcomers wait, connected from their own side, in the server's
            // few pending connections and then in the system's listen backlog,
            // until a stranger reports, leaves or is timed out. Nobody is
            // turned away, and a report sent while waiting lets its headset in
            // at once.
            WarnDoorIsFull();
            break;
        }
        if (m_acceptedInTurn >= kAcceptsPerTurn) {
            // The rest in a later turn, after the other sockets had theirs; the
            // server stops accepting by itself once its pending list is full.
            QueueAccept();
            break;
        }
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (!socket) {
            break;
        }
        if (!m_running) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_acceptedInTurn;
        const int clientId = m_nextClientId++;
        const QString endPoint = EndPointText(socket->peerAddress(), socket->peerPort());
        socket->setReadBufferSize(kSocketReadBufferBytes);
        m_connections[clientId] = Connection{socket, endPoint, HmdLineCutter{}, new PeerCloseWatch(socket),
                                             QDeadlineTimer(m_options.unreportedTimeout)};
        m_unreported.insert(clientId);
        const HmdSocketClientInfo info{clientId, endPoint};
        m_log.Log(QStringLiteral("Client connected: local id:") + QString::number(clientId) +
                  QStringLiteral(", endPoint:") + endPoint);

        connect(socket, &QTcpSocket::readyRead, this, [this, clientId] { AcceptMsg(clientId); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, clientId] { OnSocketError(clientId); });
        connect(socket, &QTcpSocket::disconnected, this, [this, clientId] { OnClientOffline(clientId); });
        Q_EMIT NewDevice(info);
        // Bytes that arrived with the connection do not raise readyRead again;
        // a state report among them lets the headset in before the door counts.
        if (socket->bytesAvailable() > 0) {
            AcceptMsg(clientId);
        }
        // A connection that ended while it waited to be taken announced its
        // end before anybody listened: it is taken offline here, or it would
        // stay in the tables for good.
        if (m_connections.count(clientId) != 0 && socket->state() == QAbstractSocket::UnconnectedState) {
            OnSocketError(clientId);
        }
    }
    ArmUnreportedTimer();
}

void HmdServerWorker::AcceptMsg(int clientId)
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
        m_log.LogError(QString::number(clientId) + QLatin1Char(' ') + endPoint +
                       QStringLiteral(" Exception: ") +
                       QStringLiteral("more than %1 bytes without CR LF; connection closed")
                           .arg(HmdLineCutter::kMaxLineBytes));
        if (m_connections.count(clientId) != 0) {
            socket->abort();
        }
    }
}

void HmdServerWorker::OnSocketError(int clientId)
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

void HmdServerWorker::ProcessMessage(int clientId, const QByteArray& line)
{
    HmdLineAction action = HmdLineDispatch::Dispatch(line, m_options.newUuid);
    if (action.acknowledgement) {
        SendResponseAsync(clientId, *action.acknowledgement);
    }
    if (action.answerText) {
        m_log.Log(QStringLiteral("VRID: ") + QString::number(clientId) +
                  QStringLiteral(" Received response: ") +
                  BoundedExcerpt(QByteArrayView(*action.answerText)));
    }
    if (action.error) {
        const auto from = m_connections.find(clientId);
        const QString peer =
            from != m_connections.end() ? from->second.socket->peerAddress().toString() : QString();
        m_badLines.Log(PeerBoundedLog::Level::Error, peer,
                       QStringLiteral("Error processing message: ") + *action.error);
    }
    if (action.stateReport) {
        MarkReported(clientId);
        Q_EMIT DeviceStatusUpdate(clientId, *action.stateReport);
    }
    if (action.answer) {
        m_answers.push_back(std::move(*action.answer));
        ProcessResponses();
    }
}

void HmdServerWorker::ProcessResponses()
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
        PendingRequest entry = std::move(it->second);
        m_pending.erase(it);
        try {
            Complete(entry, std::move(answer));
        } catch (const std::exception& e) {
            m_log.LogError(QStringLiteral("Error handling HMD message: ") + QString::fromUtf8(e.what()));
        }
    }
}

void HmdServerWorker::Send(int clientId, const RPCRequest& request, AnswerSender answer)
{
    PendingRequest entry{std::move(answer), nullptr, {}};
    const auto connection = m_connections.find(clientId);
    if (connection == m_connections.end() || !request.request || !request.request->uuid) {
        Complete(entry, std::nullopt);
        return;
    }
    const QString uuid = *request.request->uuid;
    // Registered before writing so that an immediate answer finds its entry.
    if (const auto previous = m_pending.find(uuid); previous != m_pending.end()) {
        PendingRequest replaced = std::move(previous->second);
        m_pending.erase(previous);
        Complete(replaced, std::nullopt);
    }
    QTimer* timer = new QTimer(this);
    timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the wait is a promise to the
    // operator's flows, so it is measured to the millisecond and checked.
    timer->setTimerType(Qt::PreciseTimer);
    entry.timer = timer;
    entry.due = QDeadlineTimer(m_options.requestTimeout, Qt::PreciseTimer);
    m_pending.insert_or_assign(uuid, std::move(entry));
    try {
        WriteMessage(connection->second.socket, HmdMessageCodec::Encode(request));
    } catch (const std::exception& e) {
        m_log.LogError(QStringLiteral("SendRequest ") + QString::number(clientId) + QLatin1Char(' ') +
                       QString::fromUtf8(e.what()));
        if (const auto it = m_pending.find(uuid); it != m_pending.end() && it->second.timer == timer) {
            PendingRequest failed = std::move(it->second);
            m_pending.erase(it);
            Complete(failed, std::nullopt);
        }
        return;
    }
    connect(timer, &QTimer::timeout, this, [this, uuid, timer] { SetTimeOut(uuid, timer); });
    timer->start(m_options.requestTimeout);
}

void HmdServerWorker::SetTimeOut(const QString& uuid, QTimer* timer)
{
    const auto it = m_pending.find(uuid);
    if (it == m_pending.end() || it->second.timer != timer) {
        return;
    }
    if (!it->second.due.hasExpired()) {
        // Woken before the promised time: wait for the rest of it.
        timer->start(std::chrono::ceil<std::chrono::milliseconds>(it->second.due.remainingTimeAsDuration()));
        return;
    }
    PendingRequest entry = std::move(it->second);
    m_pending.erase(it);
    Complete(entry, std::nullopt);
}

void HmdServerWorker::Complete(PendingRequest& entry, std::optional<RPCResponse> answer)
{
    if (entry.timer) {
        entry.timer->stop();
        entry.timer->deleteLater();
        entry.timer = nullptr;
    }
    if (answer) {
        entry.answer.Send(std::move(*answer));
    } else {
        // Dropped unsent: the awaiting caller gets nothing.
        AnswerSender unanswered = std::move(entry.answer);
    }
}

void HmdServerWorker::SendResponseAsync(int clientId, const RPCResponse& response)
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

void HmdServerWorker::WriteMessage(QTcpSocket* socket, const std::string& json)
{
    const std::string framed = HmdMessageCodec::Frame(json);
    const auto size = static_cast<qint64>(framed.size());
    // Straight to the system while nothing waits in the socket's buffer: a
    // write through the buffer switches the socket's write notifier on and
    // off, and the event loop Qt runs on Linux walks the notifiers of every
    // connected headset at each switch. With two thousand headsets answered
    // once a second that walk was a third of the network thread's time.
    qint64 sent = 0;
    if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState) {
        sent = std::max<qint64>(0, SendOnTcpSocket(socket->socketDescriptor(), framed.data(), size));
    }
    if (sent == size) {
        return;
    }
    // The rest, or a failure, goes the socket's own way and is reported in its terms.
    if (socket->write(framed.data() + sent, size - sent) != size - sent) {
        throw std::runtime_error(socket->errorString().toStdString());
    }
    // Hand the message to the system now, not at the next turn of the event
    // loop: a headset's close that arrived with its request is read in this
    // same turn, and the socket is then gone with whatever it still buffered.
    socket->flush();
}

void HmdServerWorker::OnClientOffline(int clientId)
{
    const auto it = m_connections.find(clientId);
    if (it == m_connections.end()) {
        return; // already taken offline: a connection ends once
    }
    m_log.Log(QStringLiteral("OnClientOffline ") + QString::number(clientId));
    QTcpSocket* socket = it->second.socket;
    m_connections.erase(it);
    const bool wasStranger = m_unreported.erase(clientId) != 0;
    socket->disconnect(this);
    // What was written goes out before the close; abort() would drop it.
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->flush();
    }
    socket->abort();
    socket->deleteLater();
    Q_EMIT DeviceDisconnected(clientId);
    if (wasStranger) {
        StrangerGone();
    }
}

void HmdServerWorker::MarkReported(int clientId)
{
    if (m_unreported.erase(clientId) != 0) {
        if (const auto it = m_connections.find(clientId); it != m_connections.end()) {
            it->second.reportDue = QDeadlineTimer(QDeadlineTimer::Forever);
        }
        StrangerGone();
    }
}

bool HmdServerWorker::DoorIsFull() const
{
    return m_unreported.size() >= static_cast<std::size_t>(std::max(1, m_options.maxUnreportedConnections));
}

void HmdServerWorker::WarnDoorIsFull()
{
    if (m_doorWarning.hasExpired()) {
        m_log.LogWarning(
            QStringLiteral("HMD Server waits to accept: %1 connections have sent no state report")
                .arg(m_unreported.size()));
        m_doorWarning = QDeadlineTimer(kDoorWarningInterval);
    }
}

void HmdServerWorker::QueueAccept()
{
    if (!m_acceptQueued) {
        m_acceptQueued = true;
        // Runs in a later turn of the event loop, with a new share of accepts.
        PostTo(this, [this] {
            m_acceptedInTurn = 0;
            AcceptClientConnect();
        });
    }
}

void HmdServerWorker::StrangerGone()
{
    if (m_running && m_server && m_server->hasPendingConnections() && !DoorIsFull()) {
        QueueAccept();
    }
}

void HmdServerWorker::CloseOverdueUnreported()
{
    // Deadlines follow accept order, so the overdue ones are at the front. A
    // crowd accepted together falls due together; it is closed a share per
    // turn, so that the sockets of the headsets are read in between.
    int closed = 0;
    while (!m_unreported.empty()) {
        const auto it = m_connections.find(*m_unreported.begin());
        if (it != m_connections.end() && !it->second.reportDue.hasExpired()) {
            break;
        }
        if (closed == kAcceptsPerTurn) {
            m_unreportedTimer->start(0);
            return;
        }
        CloseUnreported(*m_unreported.begin(),
                        QStringLiteral("closed: no state report within %1 s")
                            .arg(std::chrono::duration<double>(m_options.unreportedTimeout).count()));
        ++closed;
    }
    ArmUnreportedTimer();
}

void HmdServerWorker::ArmUnreportedTimer()
{
    if (m_unreported.empty()) {
        if (m_unreportedTimer) {
            m_unreportedTimer->stop();
        }
        return;
    }
    if (!m_unreportedTimer) {
        m_unreportedTimer = new QTimer(this);
        m_unreportedTimer->setSingleShot(true);
        connect(m_unreportedTimer, &QTimer::timeout, this, &HmdServerWorker::CloseOverdueUnreported);
    }
    if (m_unreportedTimer->isActive()) {
        return; // it wakes for the oldest, or earlier, and re-arms then
    }
    const auto it = m_connections.find(*m_unreported.begin());
    const auto remaining =
        it == m_connections.end()
            ? std::chrono::milliseconds(0)
            : std::chrono::ceil<std::chrono::milliseconds>(it->second.reportDue.remainingTimeAsDuration());
    m_unreportedTimer->start(remaining);
}

void HmdServerWorker::CloseUnreported(int clientId, const QString& reason)
{
    const auto it = m_connections.find(clientId);
    if (it == m_connections.end()) {
        m_unreported.erase(clientId);
        return;
    }
    m_log.LogWarning(QStringLiteral("Client ") + QString::number(clientId) + QLatin1Char(' ') +
                     it->second.endPoint + QLatin1Char(' ') + reason);
    QTcpSocket* socket = it->second.socket;
    socket->abort(); // ends the connection: OnClientOffline follows and makes room
    if (m_connections.count(clientId) != 0) {
        OnClientOffline(clientId);
    }
}
