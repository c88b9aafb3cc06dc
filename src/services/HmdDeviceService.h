#pragma once

#include "protocol/HmdLineCutter.h"
#include "protocol/HmdLineDispatch.h"
#include "protocol/HmdMessageCodec.h"
#include "services/IHmdDeviceService.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QMutex>
#include <QPromise>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>

class ILogService;
class PeerCloseWatch;
class QTcpServer;
class QTcpSocket;
class QThread;
class QTimer;

// The TCP server of the venue's headsets: numbers the connections, cuts the
// byte stream into CR LF lines, answers every headset request, raises state
// reports and pairs headset answers with the console's pending requests.
// It guards its door: connections that have not reported their state yet are
// let in only so many at a time, and closed when they stay silent. A request
// waits for its answer at least its time-out, never less.
// The object and its sockets live on the network thread; its signals are
// emitted there. Public methods may be called from any thread.
class HmdDeviceService final : public IHmdDeviceService
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 12345;
    static constexpr int kListenBacklog = 1024;
    static constexpr std::chrono::milliseconds kRequestTimeout{10'000};
    // What Qt may buffer per socket before we take it.
    static constexpr qint64 kSocketReadBufferBytes = 64 * 1024;
    // The door: connections that have not yet sent a state report are
    // strangers, and at most this many are let in at a time. A headset
    // reports within a moment of connecting, so only the headsets connecting
    // in that moment are strangers; this many is a whole venue reconnecting at
    // once (the listen backlog's size). While the strangers are this many, new
    // connections wait (see AcceptClientConnect) rather than being refused,
    // so a rush of real headsets is slowed, never turned away.
    static constexpr int kMaxUnreportedConnections = kListenBacklog;
    // Headsets report every second; a connection that has reported nothing
    // for ten of those is no working headset. It is closed, so that idle
    // connections cannot hold the door (or rows of the device list) for long.
    static constexpr std::chrono::milliseconds kUnreportedTimeout{10'000};
    // Connections accepted, or strangers closed, per turn of the network
    // thread at most, so that a crowd arriving or timed out together does not
    // hold up the answers to the headsets.
    static constexpr int kAcceptsPerTurn = 64;
    // The warning that the door is full comes at most this often.
    static constexpr std::chrono::minutes kDoorWarningInterval{1};

    struct Options
    {
        QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
        quint16 port = kDefaultPort;
        std::chrono::milliseconds requestTimeout = kRequestTimeout;
        // Identifier given to a headset request that carries no "uuid".
        HmdMessageCodec::UuidSource newUuid;
        int maxUnreportedConnections = kMaxUnreportedConnections;
        std::chrono::milliseconds unreportedTimeout = kUnreportedTimeout;
    };

    HmdDeviceService(ILogService& log, QThread* networkThread);
    HmdDeviceService(ILogService& log, QThread* networkThread, Options options);
    ~HmdDeviceService() override;

    // Throws StartupError when the port cannot be bound.
    void StartSocket() override;
    void Stop() override;
    QCoro::Task<std::optional<RPCResponse>> SendRequest(int clientId, RPCRequest request) override;
    QList<int> GetConnectedClientIds() const override;
    QList<HmdSocketClientInfo> GetConnectedClients() const override;

    // The port actually listened on (differs from the option when it is 0).
    quint16 ListeningPort() const;

private:
    using Answer = std::optional<RPCResponse>;
    using AnswerPromise = QPromise<Answer>;

    struct Connection
    {
        QTcpSocket* socket = nullptr;
        QString endPoint;
        HmdLineCutter lines;
        PeerCloseWatch* closeWatch = nullptr; // owned by the socket
        // Until the first state report: when the connection is closed unheard.
        QDeadlineTimer reportDue;
    };
    struct PendingRequest
    {
        std::shared_ptr<AnswerPromise> promise;
        QTimer* timer = nullptr;
        // The promised wait; the timer is checked against it, never trusted alone.
        QDeadlineTimer due;
    };

    // Runs f on the network thread and waits for it.
    void RunOnNetworkThread(const std::function<void()>& f);

    bool Listen(QString& error);
    void Shutdown();
    void AcceptClientConnect();
    void AcceptMsg(int clientId);
    void OnSocketError(int clientId);
    void ProcessMessage(int clientId, const QByteArray& line);
    void ProcessResponses();
    void SendOnNetworkThread(int clientId, const RPCRequest& request,
                             const std::shared_ptr<AnswerPromise>& promise);
    void SetTimeOut(const QString& uuid, QTimer* timer);
    void SendResponseAsync(int clientId, const RPCResponse& response);
    void OnClientOffline(int clientId);
    // Writes one framed message; throws with the socket's error text.
    void WriteMessage(QTcpSocket* socket, const std::string& json);
    void Complete(PendingRequest& entry, Answer answer);

    // The door's bookkeeping of connections without a state report.
    void MarkReported(int clientId);
    bool DoorIsFull() const;
    void WarnDoorIsFull();
    void QueueAccept();
    // A connection without a state report reported or left: room for one.
    void StrangerGone();
    void CloseOverdueUnreported();
    void ArmUnreportedTimer();
    void CloseUnreported(int clientId, const QString& reason);

    ILogService& m_log;
    Options m_options;

    // Network thread only.
    QTcpServer* m_server = nullptr;
    bool m_running = false;
    int m_nextClientId = 1;
    std::map<int, Connection> m_connections;
    // Client numbers of the connections without a state report; numbers
    // grow in accept order, so the first is the one that has waited longest.
    std::set<int> m_unreported;
    QTimer* m_unreportedTimer = nullptr;
    // Accepted since the last continuation was queued: at most
    // kAcceptsPerTurn in one turn of the event loop.
    int m_acceptedInTurn = 0;
    bool m_acceptQueued = false;
    QDeadlineTimer m_doorWarning{0};
    QHash<QString, PendingRequest> m_pending;
    std::deque<RPCResponse> m_answers;

    // Read from any thread.
    mutable QMutex m_clientsMutex;
    QMap<int, HmdSocketClientInfo> m_clients;
    std::atomic<quint16> m_listeningPort{0};
};
