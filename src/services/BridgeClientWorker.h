#pragma once

#include "concurrency/ResultChannel.h"
#include "protocol/FrameDecoder.h"
#include "protocol/MessageInfo.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class ILogService;
class QTcpSocket;
class QTimer;

// How long a connect attempt may take, how often a dropped connection is
// retried and how often a heartbeat goes out; tests shorten them.
struct BridgeClientTimings
{
    std::chrono::milliseconds ConnectTimeout{5000};
    std::chrono::milliseconds ReconnectInterval{1000};
    std::chrono::milliseconds HeartbeatInterval{3000};
};

// The bridge client's work on the bridge thread: the socket, its connect
// time-out, the reconnection check and the heartbeat, and the cutting of
// the stream into frames. Once the first connection has succeeded it repairs
// drops on its own, checking once per reconnect interval, until the client
// is disposed or replaced.
//
// Everything here runs on the worker's thread; its facade
// (BridgeServerService) reaches it only by queued calls.
class BridgeClientWorker final : public QObject
{
    Q_OBJECT
public:
    // Most bytes taken from the socket before the frames in them are cut.
    static constexpr qint64 kReadPieceBytes = 256 * 1024;
    // Most bytes the socket takes from the system before the client reads them.
    static constexpr qint64 kSocketReadBufferBytes = 1024 * 1024;

    // The end of a connect: empty when connected, else why it failed. A
    // sender dropped unsent (the worker gone) ends the wait without either.
    using ConnectSender = ResultChannel<QString>::Sender;

    BridgeClientWorker(ILogService& log, BridgeClientTimings timings);
    // Closes the socket without raising events; a connect still waiting ends.
    ~BridgeClientWorker() override;

    // Makes a client and connects it, unless a client exists already.
    void Connect(const QString& ip, int port, ConnectSender done);
    // Ends the current client whatever it is doing, raises ClientReplaced
    // and connects a new one to ip:port.
    void Reconnect(const QString& ip, int port, ConnectSender done);
    // Closes and forgets the client without raising events.
    void DisposeClient();
    // Closes the socket and stops the timers without raising events; a
    // connect still waiting ends. Nothing of the worker runs afterwards.
    void Close();
    // Writes one frame while connected; nothing otherwise.
    void SendFrame(const QByteArray& frame);

Q_SIGNALS:
    void Connected(const QString& ip);
    void Disconnected(const QString& ip);
    // Every frame, in stream order; the record is reused for the next frame.
    void MessageReceived(const MessageInfo& message);
    void ClientReplaced();
    // Whether a client exists and whether it is connected, after each change.
    void ClientStateChanged(bool hasClient, bool connected);

private:
    void CreateClient(ConnectSender done);
    void StartAttempt();
    void HandleConnected();
    void HandleDisconnected();
    void HandleAttemptFailed(const QString& message);
    void HandleReadyRead();
    void CheckConnection();
    void SendHeartbeat();
    void SetState(bool hasClient, bool connected);

    ILogService& m_log;
    const BridgeClientTimings m_timings;

    QTcpSocket* m_socket = nullptr;
    QTimer* m_connectTimer = nullptr;
    QTimer* m_reconnectTimer = nullptr;
    QTimer* m_heartbeatTimer = nullptr;
    FrameDecoder m_decoder;
    // One frame record for the whole stream: its body block is reused while
    // no listener keeps a copy of it.
    MessageInfo m_frame;
    QString m_host;
    int m_port = 0;
    QString m_remoteIp;
    bool m_sessionUp = false;
    bool m_hasClient = false;
    bool m_connected = false;
    // Set while a connect waits for its end.
    std::optional<ConnectSender> m_pendingConnect;
};
