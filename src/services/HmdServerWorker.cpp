#include "services/HmdServerWorker.h"

#include "platform/SocketPoller.h"
#include "platform/TcpSend.h"
#include "platform/TcpSocketIo.h"
#include "protocol/BoundedExcerpt.h"
#include "services/IDGenerate.h"
#include "services/ILogService.h"

#include <QByteArrayView>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace {

// What a reset connection is logged with, as the socket layer names it.
const QString kConnectionResetText = QStringLiteral("Connection reset by peer");

// The listening socket's token in the poller; connections use their client numbers.
constexpr quint64 kListenerToken = 0;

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
    delete m_readyNotifier;
    m_readyNotifier = nullptr;
    qDeleteAll(findChildren<QTimer*>(Qt::FindDirectChildrenOnly));
    m_unreportedTimer = nullptr;
    m_pollTimer = nullptr;
    m_paceTimer = nullptr;
    m_poller.reset();
}

void HmdServerWorker::Serve(QTcpServer* server)
{
    Shutdown();
    delete m_server;
    m_server = server;
    m_server->setParent(this);
    // The server stays the owner of the listening socket (it was bound on the
    // UI thread, so a port already taken was known at once), but its own
    // accepting stays paused: the connections are accepted here, from the
    // poller, with the door and the share per turn below.
    m_server->pauseAccepting();
    m_listening = m_server->socketDescriptor();
    if (!m_poller) {
        m_poller = SocketPoller::Create();
        if (m_poller->ReadyDescriptor() >= 0) {
            m_readyNotifier = new QSocketNotifier(m_poller->ReadyDescriptor(), QSocketNotifier::Read, this);
            connect(m_readyNotifier, &QSocketNotifier::activated, this, &HmdServerWorker::OnSocketsReady);
        } else {
            m_pollTimer = new QTimer(this);
            connect(m_pollTimer, &QTimer::timeout, this, &HmdServerWorker::OnSocketsReady);
            m_pollTimer->start(kPollInterval);
        }
    }
    if (!m_poller->IsValid() || !m_poller->Add(m_listening, SocketPoller::Readable, kListenerToken)) {
        m_log.LogError(QStringLiteral("HMDServer Client Exception: the connections cannot be watched"));
        return;
    }
    m_listenerWatched = true;
    m_running = true;
}

void HmdServerWorker::Shutdown()
{
    m_running = false;
    std::vector<int> ids;
    for (const auto& [id, connection] : m_connections) {
        ids.push_back(id);
    }
    for (const int id : ids) {
        OnClientOffline(id);
    }
    if (m_poller && m_listening >= 0) {
        m_poller->Remove(m_listening);
    }
    m_listening = -1;
    m_listenerWatched = false;
    if (m_server) {
        m_server->close();
    }
}

void HmdServerWorker::OnSocketsReady()
{
    if (!m_poller) {
        return;
    }
    // Every ready socket in one turn (up to a share; the rest make the
    // notifier fire again at once): a quiet connection costs nothing here.
    m_ready.clear();
    m_poller->TakeReady(m_ready, kReadyPerTurn);
    for (const SocketPoller::Ready& ready : m_ready) {
        if (ready.token == kListenerToken) {
            AcceptClientConnect();
            continue;
        }
        const int clientId = static_cast<int>(ready.token);
        if (ready.writable) {
            SendUnsent(clientId);
        }
        if (ready.readable) {
            AcceptMsg(clientId);
        }
    }
    if (m_readyNotifier && m_connections.size() >= kPaceFromConnections) {
        m_readyNotifier->setEnabled(false);
        if (!m_paceTimer) {
            m_paceTimer = new QTimer(this);
            m_paceTimer->setSingleShot(true);
            connect(m_paceTimer, &QTimer::timeout, this, [this] {
                if (m_readyNotifier) {
                    m_readyNotifier->setEnabled(true); // fires at once when sockets are ready
                }
            });
        }
        m_paceTimer->start(kTurnPace);
    }
}

void HmdServerWorker::WatchListener(bool watch)
{
    if (!m_poller || m_listening < 0 || watch == m_listenerWatched) {
        return;
    }
    m_listenerWatched = watch;
    m_poller->Change(m_listening, watch ? SocketPoller::Readable : SocketPoller::None, kListenerToken);
}

void HmdServerWorker::AcceptClientConnect()
{
    for (int accepted = 0; m_running && m_listening >= 0; ++accepted) {
        if (DoorIsFull()) {
            // Newcomers wait, connected from their own side, in the system's
            // listen backlog until a stranger reports, leaves or is timed out.
            // Nobody is turned away.
            WarnDoorIsFull();
            WatchListener(false);
            break;
        }
        if (accepted == kAcceptsPerTurn) {
            // The rest in a later turn, after the other sockets had theirs:
            // the listener is still ready then.
            break;
        }
        const TcpAccepted next = AcceptTcpConnection(m_listening);
        if (next.descriptor < 0) {
            if (!next.errorText.isEmpty()) {
                m_log.LogWarning(QStringLiteral("HMDServer Client Exception: ") + next.errorText);
            }
            break;
        }
        const int clientId = m_nextClientId++;
        if (!m_poller->Add(next.descriptor, SocketPoller::Readable, static_cast<quint64>(clientId))) {
            m_log.LogWarning(QStringLiteral("HMDServer Client Exception: a connection cannot be watched"));
            CloseTcpSocket(next.descriptor);
            continue;
        }
        const QString endPoint = EndPointText(next.peerAddress, next.peerPort);
        m_connections[clientId] = Connection{next.descriptor,
                                             endPoint,
                                             HmdLineCutter{},
                                             QDeadlineTimer(m_options.unreportedTimeout),
                                             {},
                                             false};
        m_unreported.insert(clientId);
        m_log.Log(QStringLiteral("Client connected: local id:") + QString::number(clientId) +
                  QStringLiteral(", endPoint:") + endPoint);
        Announce(m_events->PutConnected(HmdSocketClientInfo{clientId, endPoint}));
    }
    ArmUnreportedTimer();
}

void HmdServerWorker::AcceptMsg(int clientId)
{
    const auto it = m_connections.find(clientId);
    if (it == m_connections.end()) {
        return;
    }
    // One read per turn: a connection that sends without pause is read again
    // in the next turn, after the others.
    m_readBuffer.resize(static_cast<std::size_t>(kSocketReadBufferBytes));
    const TcpReceived received =
        ReceiveFromTcpSocket(it->second.descriptor, m_readBuffer.data(), kSocketReadBufferBytes);
    switch (received.kind) {
    case TcpReceived::Kind::Data:
        break;
    case TcpReceived::Kind::WouldBlock:
        return;
    case TcpReceived::Kind::Closed:
        m_log.Log(QStringLiteral("Connection closed by client"));
        OnClientOffline(clientId);
        return;
    case TcpReceived::Kind::Reset:
        m_log.LogError(QStringLiteral("Socket exception: ") + kConnectionResetText);
        OnClientOffline(clientId);
        return;
    case TcpReceived::Kind::TimedOut:
        m_log.LogError(QStringLiteral("Socket receive operation timed out. ") + QString::number(clientId) +
                       QLatin1Char(' ') + it->second.endPoint);
        OnClientOffline(clientId);
        return;
    case TcpReceived::Kind::Failed:
        m_log.LogError(QStringLiteral("Socket exception: ") + received.errorText);
        OnClientOffline(clientId);
        return;
    }
    std::vector<QByteArray> lines;
    const bool overflow = it->second.lines.Append(QByteArrayView(m_readBuffer.data(), received.bytes),
                                                  lines) == HmdLineCutter::Result::Overflow;
    const QString endPoint = it->second.endPoint;
    // The answers to the lines of one read go out together, in one send.
    m_holdWrites = true;
    for (const QByteArray& line : lines) {
        // A line may end the connection (its answer found the headset not
        // reading); what followed it is of a headset already gone.
        if (m_connections.count(clientId) == 0) {
            m_holdWrites = false;
            return;
        }
        ProcessMessage(clientId, line);
    }
    m_holdWrites = false;
    SendUnsent(clientId);
    if (overflow) {
        m_log.LogError(QString::number(clientId) + QLatin1Char(' ') + endPoint +
                       QStringLiteral(" Exception: ") +
                       QStringLiteral("more than %1 bytes without CR LF; connection closed")
                           .arg(HmdLineCutter::kMaxLineBytes));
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
        // Limited per address, not per connection: a peer that reconnects
        // keeps its count.
        const QString peer =
            from != m_connections.end()
                ? from->second.endPoint.left(from->second.endPoint.lastIndexOf(QLatin1Char(':')))
                : QString();
        m_badLines.Log(PeerBoundedLog::Level::Error, peer,
                       QStringLiteral("Error processing message: ") + *action.error);
    }
    if (action.stateReport) {
        MarkReported(clientId);
        Announce(m_events->PutStateReport(clientId, std::move(*action.stateReport)));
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
    bool written = false;
    try {
        written = WriteMessage(clientId, HmdMessageCodec::Encode(request));
    } catch (const std::exception& e) {
        m_log.LogError(QStringLiteral("SendRequest ") + QString::number(clientId) + QLatin1Char(' ') +
                       QString::fromUtf8(e.what()));
    }
    if (!written) {
        // Not sent, or the headset was closed for not reading: no answer comes.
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
        if (m_connections.count(clientId) != 0) {
            WriteMessage(clientId, HmdMessageCodec::Encode(response));
        }
    } catch (const std::exception& e) {
        m_log.LogError(QStringLiteral("SendResponse ") + QString::number(clientId) + QLatin1Char(' ') +
                       QString::fromUtf8(e.what()));
    }
}

bool HmdServerWorker::WriteMessage(int clientId, const std::string& json)
{
    Connection& connection = m_connections.at(clientId);
    const std::string framed = HmdMessageCodec::Frame(json);
    const auto size = static_cast<qint64>(framed.size());
    // Straight to the system while nothing waits; messages to one headset
    // never overtake each other.
    qint64 sent = 0;
    if (connection.unsent.isEmpty() && !m_holdWrites) {
        sent = std::max<qint64>(0, SendOnTcpSocket(connection.descriptor, framed.data(), size));
    }
    if (sent == size) {
        return true;
    }
    if (connection.unsent.size() + (size - sent) > m_options.maxUnsentBytes) {
        m_log.LogWarning(QStringLiteral("Client ") + QString::number(clientId) + QLatin1Char(' ') +
                         connection.endPoint +
                         QStringLiteral(" closed: more than %1 bytes waiting to be sent; it does not read")
                             .arg(m_options.maxUnsentBytes));
        // What waits is dropped with the connection.
        connection.unsent.clear();
        OnClientOffline(clientId);
        return false;
    }
    // The rest waits until the system has room again; a connection that failed
    // meanwhile is learnt by its next read.
    connection.unsent.append(framed.data() + sent, size - sent);
    if (!connection.watchingWrites && !m_holdWrites) {
        connection.watchingWrites = true;
        m_poller->Change(connection.descriptor, SocketPoller::Readable | SocketPoller::Writable,
                         static_cast<quint64>(clientId));
    }
    return true;
}

void HmdServerWorker::SendUnsent(int clientId)
{
    const auto it = m_connections.find(clientId);
    if (it == m_connections.end()) {
        return;
    }
    Connection& connection = it->second;
    if (connection.unsent.isEmpty() && !connection.watchingWrites) {
        return;
    }
    const qint64 sent =
        SendOnTcpSocket(connection.descriptor, connection.unsent.constData(), connection.unsent.size());
    if (sent > 0) {
        connection.unsent.remove(0, sent);
    }
    // Watched for room only while something waits.
    if (connection.unsent.isEmpty() == connection.watchingWrites) {
        connection.watchingWrites = !connection.unsent.isEmpty();
        m_poller->Change(connection.descriptor,
                         connection.watchingWrites ? SocketPoller::Readable | SocketPoller::Writable
                                                   : SocketPoller::Readable,
                         static_cast<quint64>(clientId));
    }
}

void HmdServerWorker::OnClientOffline(int clientId)
{
    const auto it = m_connections.find(clientId);
    if (it == m_connections.end()) {
        return; // already taken offline: a connection ends once
    }
    m_log.Log(QStringLiteral("OnClientOffline ") + QString::number(clientId));
    const Connection connection = std::move(it->second);
    m_connections.erase(it);
    const bool wasStranger = m_unreported.erase(clientId) != 0;
    // What was written goes out before the close, as far as the system takes it.
    if (!connection.unsent.isEmpty()) {
        SendOnTcpSocket(connection.descriptor, connection.unsent.constData(), connection.unsent.size());
    }
    if (m_poller) {
        m_poller->Remove(connection.descriptor);
    }
    CloseTcpSocket(connection.descriptor);
    Announce(m_events->PutDisconnected(clientId));
    if (wasStranger) {
        StrangerGone();
    }
}

void HmdServerWorker::Announce(bool wake)
{
    if (wake) {
        Q_EMIT EventsWaiting();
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

void HmdServerWorker::StrangerGone()
{
    if (m_running && !DoorIsFull()) {
        WatchListener(true); // connections that waited are ready to be taken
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
    OnClientOffline(clientId); // makes room
}
