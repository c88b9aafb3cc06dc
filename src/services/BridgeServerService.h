#pragma once

#include "protocol/FrameDecoder.h"
#include "services/IBridgeServerService.h"
#include "services/ILogService.h"

#include <QPromise>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

class QTcpSocket;
class QThread;
class QTimer;

// How long a connect attempt may take, how often a dropped connection is
// retried and how often a heartbeat goes out; tests shorten them.
struct BridgeClientTimings
{
    std::chrono::milliseconds ConnectTimeout{5000};
    std::chrono::milliseconds ReconnectInterval{1000};
    std::chrono::milliseconds HeartbeatInterval{3000};
};

// TCP client to the bridge server. The socket and its timers live on the
// thread given at construction (the console gives the bridge a thread of its
// own); the public methods may be called from any thread and hop there. Once the first connection has
// succeeded the client repairs drops on its own, checking once per reconnect interval, until Dispose
// or a Reconnect to another address.
class BridgeServerService final : public IBridgeServerService
{
    Q_OBJECT
public:
    static constexpr std::int32_t kControlMessageId = 503;
    // Most bytes taken from the socket before the frames in them are cut.
    static constexpr qint64 kReadPieceBytes = 256 * 1024;
    // Most bytes the socket takes from the system before the client reads them.
    static constexpr qint64 kSocketReadBufferBytes = 1024 * 1024;

    using Timings = BridgeClientTimings;

    BridgeServerService(ILogService& log, QThread* networkThread, Timings timings = {},
                        QObject* parent = nullptr);
    ~BridgeServerService() override;

    QCoro::Task<void> Connect(QString ip, int port) override;
    void SendMsg(std::int32_t messageId, std::int32_t headerParam, const QByteArray& body) override;
    void SendControlCommand(const QString& contentId, const QString& teamId, std::int32_t cmd,
                            const QString& jsonData) override;
    void Dispose() override;
    QCoro::Task<void> Reconnect(QString ip, int port) override;

    // The client's timers as they stand (name, kind, interval), for checks
    // that every time-out runs on a timer that cannot fire early.
    struct TimerInfo
    {
        QString Name;
        Qt::TimerType Type = Qt::CoarseTimer;
        std::chrono::milliseconds Interval{0};
    };
    std::vector<TimerInfo> DescribeTimers() const;

private:
    using ConnectPromise = std::shared_ptr<QPromise<void>>;

    // Everything below runs on the network thread only.
    void CreateClient(const ConnectPromise& promise);
    void StartAttempt();
    void HandleConnected();
    void HandleDisconnected();
    void HandleAttemptFailed(const QString& message);
    void HandleReadyRead();
    void CheckConnection();
    void SendHeartbeat();
    void DisposeClient();
    void Write(const QByteArray& frame);

    ILogService& m_log;
    const Timings m_timings;
    // Lives on the network thread; parent of the socket and timers.
    QObject* m_context = nullptr;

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
    ConnectPromise m_pendingConnect;

    // Read from any thread to skip sends early; written on the network thread.
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_hasClient{false};
};
