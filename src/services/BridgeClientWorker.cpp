#include "services/BridgeClientWorker.h"

#include "protocol/FrameWriter.h"
#include "services/ILogService.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kMaxPort = 65535;

} // namespace

BridgeClientWorker::BridgeClientWorker(ILogService& log, BridgeClientTimings timings)
    : m_log(log), m_timings(timings)
{
}

BridgeClientWorker::~BridgeClientWorker()
{
    Close();
}

void BridgeClientWorker::Close()
{
    // Silent, like a dispose without its log line: the facade is gone.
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
    // A connect still waiting ends without a failure.
    m_pendingConnect.reset();
}

void BridgeClientWorker::Connect(const QString& ip, int port, ConnectSender done)
{
    if (m_socket) {
        done.Send(QString());
        return;
    }
    m_host = ip;
    m_port = port;
    CreateClient(std::move(done));
}

void BridgeClientWorker::Reconnect(const QString& ip, int port, ConnectSender done)
{
    // A live connection ends the way any drop does, so that listeners stop
    // counting on it; then the client goes as on Dispose (failing an attempt
    // still in progress) and a new one is made.
    HandleDisconnected();
    DisposeClient();
    Q_EMIT ClientReplaced();
    m_host = ip;
    m_port = port;
    CreateClient(std::move(done));
}

void BridgeClientWorker::CreateClient(ConnectSender done)
{
    const QHostAddress address(m_host);
    m_pendingConnect.emplace(std::move(done));
    m_socket = new QTcpSocket(this);
    // Bounds what one pass of the receive handler has to cut and decode, so
    // the bridge thread's timers (the delayed snapshot update) stay on time.
    m_socket->setReadBufferSize(kSocketReadBufferBytes);
    SetState(true, false);
    m_connectTimer = new QTimer(this);
    // A coarse timer may fire 5 % early: a 5 s time-out would end at 4.75 s.
    m_connectTimer->setTimerType(Qt::PreciseTimer);
    m_connectTimer->setSingleShot(true);
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setInterval(m_timings.ReconnectInterval);
    if (!m_heartbeatTimer) {
        m_heartbeatTimer = new QTimer(this);
        m_heartbeatTimer->setInterval(m_timings.HeartbeatInterval);
        connect(m_heartbeatTimer, &QTimer::timeout, this, &BridgeClientWorker::SendHeartbeat);
    }

    connect(m_socket, &QTcpSocket::connected, this, &BridgeClientWorker::HandleConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &BridgeClientWorker::HandleDisconnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &BridgeClientWorker::HandleReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_pendingConnect) {
            HandleAttemptFailed(m_socket->errorString());
        } else if (m_socket->state() == QAbstractSocket::UnconnectedState) {
            // A failed reconnection attempt; the next check tries again.
            m_connectTimer->stop();
        }
    });
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_pendingConnect) {
            HandleAttemptFailed(QStringLiteral("Connection timed out after ") +
                                QString::number(m_timings.ConnectTimeout.count()) + QStringLiteral(" ms"));
        } else if (m_socket->state() != QAbstractSocket::ConnectedState) {
            m_socket->abort();
        }
    });
    connect(m_reconnectTimer, &QTimer::timeout, this, &BridgeClientWorker::CheckConnection);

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

void BridgeClientWorker::StartAttempt()
{
    m_log.Log(QStringLiteral("bridge server connecting..."));
    m_decoder.Clear();
    m_connectTimer->start(m_timings.ConnectTimeout);
    m_socket->connectToHost(QHostAddress(m_host), static_cast<quint16>(m_port));
}

void BridgeClientWorker::HandleConnected()
{
    m_connectTimer->stop();
    m_remoteIp = m_socket->peerAddress().toString();
    m_log.Log(QStringLiteral("bridge server connected"));
    SetState(true, true);
    m_sessionUp = true;
    Q_EMIT Connected(m_remoteIp);
    if (m_pendingConnect) {
        ConnectSender done = std::move(*m_pendingConnect);
        m_pendingConnect.reset();
        m_log.Log(QStringLiteral("bridge server connected"));
        if (!m_heartbeatTimer->isActive()) {
            m_heartbeatTimer->start();
        }
        m_reconnectTimer->start();
        done.Send(QString());
    }
}

void BridgeClientWorker::HandleDisconnected()
{
    if (!m_sessionUp) {
        return;
    }
    SetState(true, false);
    m_log.Log(QStringLiteral("bridge server Closing..."));
    m_log.Log(QStringLiteral("bridge server Closed"));
    m_sessionUp = false;
    m_decoder.Clear();
    Q_EMIT Disconnected(m_remoteIp);
}

void BridgeClientWorker::HandleAttemptFailed(const QString& message)
{
    std::optional<ConnectSender> done = std::move(m_pendingConnect);
    m_pendingConnect.reset();
    m_log.LogError(QStringLiteral("bridge server connect error: ") + message);
    DisposeClient();
    m_log.LogError(QStringLiteral("Connect error: ") + message);
    if (done) {
        done->Send(message);
    }
}

void BridgeClientWorker::HandleReadyRead()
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
            Q_EMIT MessageReceived(m_frame);
        }
    }
}

void BridgeClientWorker::CheckConnection()
{
    if (m_socket && m_socket->state() == QAbstractSocket::UnconnectedState) {
        StartAttempt();
    }
}

void BridgeClientWorker::SendHeartbeat()
{
    if (m_connected && m_socket) {
        static const QByteArray kHeartbeat = FrameWriter::Heartbeat();
        // A lost heartbeat is not worth more than the next one.
        m_socket->write(kHeartbeat);
    }
}

void BridgeClientWorker::SendFrame(const QByteArray& frame)
{
    if (!m_connected || !m_socket) {
        return;
    }
    if (m_socket->write(frame) != frame.size()) {
        m_log.LogError(QStringLiteral("bridge server send error: ") + m_socket->errorString());
    }
}

void BridgeClientWorker::DisposeClient()
{
    if (!m_socket) {
        return;
    }
    m_log.Log(QStringLiteral("client dispose"));
    SetState(false, false);
    m_sessionUp = false;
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
        ConnectSender done = std::move(*m_pendingConnect);
        m_pendingConnect.reset();
        done.Send(QStringLiteral("client disposed"));
    }
}

void BridgeClientWorker::SetState(bool hasClient, bool connected)
{
    if (hasClient == m_hasClient && connected == m_connected) {
        return;
    }
    m_hasClient = hasClient;
    m_connected = connected;
    Q_EMIT ClientStateChanged(hasClient, connected);
}
