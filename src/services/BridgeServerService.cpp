#include "services/BridgeServerService.h"

#include "messages.pb.h"
#include "protocol/BoundedExcerpt.h"
#include "protocol/FrameWriter.h"
#include "protocol/SyncMessageCodec.h"

#include <QFuture>
#include <QHostAddress>
#include <QMetaObject>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <qcorofuture.h>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kMaxPort = 65535;

// Runs action on the network thread: at once when already there, else queued.
template <typename Action> void OnThreadOf(QObject* context, Action&& action)
{
    if (context->thread() == QThread::currentThread()) {
        action();
    } else {
        QMetaObject::invokeMethod(context, std::forward<Action>(action), Qt::QueuedConnection);
    }
}

} // namespace

BridgeServerService::BridgeServerService(ILogService& log, QThread* networkThread, Timings timings,
                                         QObject* parent)
    : IBridgeServerService(parent), m_log(log), m_timings(timings), m_context(new QObject)
{
    qRegisterMetaType<MessageInfo>();
    m_context->moveToThread(networkThread);
}

BridgeServerService::~BridgeServerService()
{
    // The socket and timers must die on their own thread, and before this
    // object, since their handlers call back into it.
    QObject* context = m_context;
    auto teardown = [this] {
        if (m_socket) {
            m_socket->disconnect();
            m_socket->abort();
            delete m_socket;
            m_socket = nullptr;
        }
        delete m_connectTimer;
        delete m_reconnectTimer;
        delete m_heartbeatTimer;
        m_connectTimer = m_reconnectTimer = m_heartbeatTimer = nullptr;
        if (m_pendingConnect) {
            m_pendingConnect->finish();
            m_pendingConnect.reset();
        }
    };
    if (context->thread() == QThread::currentThread() || !context->thread()->isRunning()) {
        teardown();
        delete context;
    } else {
        QMetaObject::invokeMethod(context, teardown, Qt::BlockingQueuedConnection);
        context->deleteLater();
    }
}

QCoro::Task<void> BridgeServerService::Connect(QString ip, int port)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    OnThreadOf(m_context, [this, ip, port, promise] {
        if (m_socket) {
            promise->finish();
            return;
        }
        m_host = ip;
        m_port = port;
        CreateClient(promise);
    });
    co_await done;
}

QCoro::Task<void> BridgeServerService::Reconnect(QString ip, int port)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    OnThreadOf(m_context, [this, ip, port, promise] {
        // A live connection ends the way any drop does, so that listeners
        // stop counting on it; then the client goes as on Dispose (failing
        // an attempt still in progress) and a new one is made.
        HandleDisconnected();
        DisposeClient();
        Q_EMIT OnClientReplaced();
        m_host = ip;
        m_port = port;
        CreateClient(promise);
    });
    co_await done;
}

void BridgeServerService::CreateClient(const ConnectPromise& promise)
{
    const QHostAddress address(m_host);
    m_pendingConnect = promise;
    m_socket = new QTcpSocket(m_context);
    // Bounds what one pass of the receive handler has to cut and decode, so
    // the bridge thread's timers (the delayed snapshot update) stay on time.
    m_socket->setReadBufferSize(kSocketReadBufferBytes);
    m_hasClient = true;
    m_connectTimer = new QTimer(m_context);
    m_connectTimer->setObjectName(QStringLiteral("connect time-out"));
    // A coarse timer may fire 5 % early: a 5 s time-out would end at 4.75 s.
    m_connectTimer->setTimerType(Qt::PreciseTimer);
    m_connectTimer->setSingleShot(true);
    m_reconnectTimer = new QTimer(m_context);
    m_reconnectTimer->setObjectName(QStringLiteral("reconnection check"));
    m_reconnectTimer->setInterval(m_timings.ReconnectInterval);
    if (!m_heartbeatTimer) {
        m_heartbeatTimer = new QTimer(m_context);
        m_heartbeatTimer->setObjectName(QStringLiteral("heartbeat"));
        m_heartbeatTimer->setInterval(m_timings.HeartbeatInterval);
        connect(m_heartbeatTimer, &QTimer::timeout, m_context, [this] { SendHeartbeat(); });
    }

    connect(m_socket, &QTcpSocket::connected, m_context, [this] { HandleConnected(); });
    connect(m_socket, &QTcpSocket::disconnected, m_context, [this] { HandleDisconnected(); });
    connect(m_socket, &QTcpSocket::readyRead, m_context, [this] { HandleReadyRead(); });
    connect(m_socket, &QTcpSocket::errorOccurred, m_context, [this](QAbstractSocket::SocketError) {
        if (m_pendingConnect) {
            HandleAttemptFailed(m_socket->errorString());
        } else if (m_socket->state() == QAbstractSocket::UnconnectedState) {
            // A failed reconnection attempt; the next check tries again.
            m_connectTimer->stop();
        }
    });
    connect(m_connectTimer, &QTimer::timeout, m_context, [this] {
        if (m_pendingConnect) {
            HandleAttemptFailed(QStringLiteral("Connection timed out after ") +
                                QString::number(m_timings.ConnectTimeout.count()) + QStringLiteral(" ms"));
        } else if (m_socket->state() != QAbstractSocket::ConnectedState) {
            m_socket->abort();
        }
    });
    connect(m_reconnectTimer, &QTimer::timeout, m_context, [this] { CheckConnection(); });

    if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol || m_port <= 0 ||
        m_port > kMaxPort) {
        HandleAttemptFailed(QStringLiteral("Invalid remote endpoint: ") + m_host + QLatin1Char(':') +
                            QString::number(m_port));
        return;
    }
    m_log.Log(QStringLiteral("start connect: ") + m_host + QLatin1Char(':') + QString::number(m_port) +
              QStringLiteral("..."));
    StartAttempt();
}

void BridgeServerService::StartAttempt()
{
    m_log.Log(QStringLiteral("bridge server connecting..."));
    m_decoder.Clear();
    m_connectTimer->start(m_timings.ConnectTimeout);
    m_socket->connectToHost(QHostAddress(m_host), static_cast<quint16>(m_port));
}

void BridgeServerService::HandleConnected()
{
    m_connectTimer->stop();
    m_remoteIp = m_socket->peerAddress().toString();
    m_log.Log(QStringLiteral("bridge server connected"));
    m_connected = true;
    m_sessionUp = true;
    Q_EMIT OnConnected(m_remoteIp);
    if (m_pendingConnect) {
        ConnectPromise promise = std::move(m_pendingConnect);
        m_log.Log(QStringLiteral("bridge server connected"));
        if (!m_heartbeatTimer->isActive()) {
            m_heartbeatTimer->start();
        }
        m_reconnectTimer->start();
        promise->finish();
    }
}

void BridgeServerService::HandleDisconnected()
{
    if (!m_sessionUp) {
        return;
    }
    m_connected = false;
    m_log.Log(QStringLiteral("bridge server Closing..."));
    m_log.Log(QStringLiteral("bridge server Closed"));
    m_sessionUp = false;
    m_decoder.Clear();
    Q_EMIT OnDisconnected(m_remoteIp);
}

void BridgeServerService::HandleAttemptFailed(const QString& message)
{
    ConnectPromise promise = std::move(m_pendingConnect);
    m_log.LogError(QStringLiteral("bridge server connect error: ") + message);
    DisposeClient();
    m_log.LogError(QStringLiteral("Connect error: ") + message);
    if (promise) {
        promise->setException(std::make_exception_ptr(std::runtime_error(message.toStdString())));
        promise->finish();
    }
}

void BridgeServerService::HandleReadyRead()
{
    // Reads go straight into the decoder's buffer, a bounded piece at a time,
    // so a flood neither grows the buffer nor holds the thread in one pass
    // longer than one piece takes to decode.
    while (m_socket && m_socket->bytesAvailable() > 0) {
        m_decoder.AppendFrom(std::min<qint64>(m_socket->bytesAvailable(), kReadPieceBytes),
                             [this](char* at, qsizetype max) { return m_socket->read(at, max); });
        while (m_socket) {
            const FrameDecoder::Status status = m_decoder.Next(m_frame);
            if (status == FrameDecoder::Status::Incomplete) {
                break;
            }
            if (status == FrameDecoder::Status::Error) {
                // Without a sync marker nothing after a bad header can be trusted;
                // drop the connection and let the reconnection start clean.
                m_log.LogError(QStringLiteral("bridge server framing error: ") + m_decoder.LastError() +
                               QStringLiteral(", closing connection"));
                m_socket->abort();
                return;
            }
            Q_EMIT OnMessageReceived(m_frame);
        }
    }
}

void BridgeServerService::CheckConnection()
{
    if (m_socket && m_socket->state() == QAbstractSocket::UnconnectedState) {
        StartAttempt();
    }
}

void BridgeServerService::SendHeartbeat()
{
    if (m_connected && m_socket) {
        static const QByteArray kHeartbeat = FrameWriter::Heartbeat();
        // A lost heartbeat is not worth more than the next one.
        m_socket->write(kHeartbeat);
    }
}

void BridgeServerService::SendMsg(std::int32_t messageId, std::int32_t headerParam, const QByteArray& body)
{
    if (!m_connected || !m_hasClient) {
        return;
    }
    QByteArray frame = FrameWriter::Build(messageId, headerParam, body);
    OnThreadOf(m_context, [this, frame = std::move(frame)] {
        if (m_connected && m_socket) {
            Write(frame);
        }
    });
}

void BridgeServerService::Write(const QByteArray& frame)
{
    if (m_socket->write(frame) != frame.size()) {
        m_log.LogError(QStringLiteral("bridge server send error: ") + m_socket->errorString());
    }
}

void BridgeServerService::SendControlCommand(const QString& contentId, const QString& teamId,
                                             std::int32_t cmd, const QString& jsonData)
{
    m_log.Log(QStringLiteral("team: ") + BoundedExcerpt(teamId) + QStringLiteral(", send cmd: ") +
              QString::number(cmd) + QStringLiteral(", ") + BoundedExcerpt(jsonData));
    if (!m_hasClient) {
        return;
    }
    if (contentId.isNull() || teamId.isNull() || jsonData.isNull()) {
        throw std::invalid_argument("control command strings must not be null");
    }
    SyncContentControlData command;
    command.set_cmd(cmd);
    command.set_contentid(contentId.toStdString());
    command.set_teamid(teamId.toStdString());
    command.set_jsondata(jsonData.toStdString());
    SendMsg(kControlMessageId, 0, SyncMessageCodec::Encode(command));
}

std::vector<BridgeServerService::TimerInfo> BridgeServerService::DescribeTimers() const
{
    std::vector<TimerInfo> timers;
    const auto describe = [this, &timers] {
        for (const QTimer* timer : {m_connectTimer, m_reconnectTimer, m_heartbeatTimer}) {
            if (timer) {
                timers.push_back(
                    {timer->objectName(), timer->timerType(), std::chrono::milliseconds(timer->interval())});
            }
        }
    };
    if (m_context->thread() == QThread::currentThread() || !m_context->thread()->isRunning()) {
        describe();
    } else {
        QMetaObject::invokeMethod(m_context, describe, Qt::BlockingQueuedConnection);
    }
    return timers;
}

void BridgeServerService::Dispose()
{
    OnThreadOf(m_context, [this] { DisposeClient(); });
}

void BridgeServerService::DisposeClient()
{
    if (!m_socket) {
        return;
    }
    m_log.Log(QStringLiteral("client dispose"));
    m_connected = false;
    m_sessionUp = false;
    m_hasClient = false;
    m_heartbeatTimer->stop();
    m_reconnectTimer->stop();
    m_connectTimer->stop();
    // Disposing is silent: no closing or closed events reach the listeners.
    m_socket->disconnect();
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    m_connectTimer->deleteLater();
    m_reconnectTimer->deleteLater();
    m_connectTimer = m_reconnectTimer = nullptr;
    m_decoder.Clear();
    if (m_pendingConnect) {
        ConnectPromise promise = std::move(m_pendingConnect);
        promise->setException(std::make_exception_ptr(std::runtime_error("client disposed")));
        promise->finish();
    }
}
