#pragma once

#include "protocol/HmdLineCutter.h"
#include "protocol/HmdMessageCodec.h"
#include "services/IHmdDeviceService.h"

#include <QByteArray>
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

class ILogService;
class PeerCloseWatch;
class QTcpServer;
class QTcpSocket;
class QThread;
class QTimer;

// The TCP server of the venue's headsets: numbers the connections, cuts the
// byte stream into CR LF lines, answers every headset request, raises state
// reports and pairs headset answers with the console's pending requests.
// The object and its sockets live on the network thread; its signals are
// emitted there. Public methods may be called from any thread.
class HmdDeviceService final : public IHmdDeviceService
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 12345;
    static constexpr int kListenBacklog = 1024;
    static constexpr std::chrono::milliseconds kRequestTimeout{10'000};
    // A headset line is a few hundred bytes; a peer that sends this much
    // without a line end is broken or hostile and would exhaust memory.
    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;
    // What Qt may buffer per socket before we take it.
    static constexpr qint64 kSocketReadBufferBytes = 64 * 1024;

    struct Options
    {
        QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
        quint16 port = kDefaultPort;
        std::chrono::milliseconds requestTimeout = kRequestTimeout;
        // Identifier given to a headset request that carries no "uuid".
        HmdMessageCodec::UuidSource newUuid;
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
        HmdLineCutter lines{kMaxLineBytes};
        PeerCloseWatch* closeWatch = nullptr; // owned by the socket
    };
    struct PendingRequest
    {
        std::shared_ptr<AnswerPromise> promise;
        QTimer* timer = nullptr;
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

    ILogService& m_log;
    Options m_options;

    // Network thread only.
    QTcpServer* m_server = nullptr;
    bool m_running = false;
    int m_nextClientId = 1;
    std::map<int, Connection> m_connections;
    QHash<QString, PendingRequest> m_pending;
    std::deque<RPCResponse> m_answers;

    // Read from any thread.
    mutable QMutex m_clientsMutex;
    QMap<int, HmdSocketClientInfo> m_clients;
    std::atomic<quint16> m_listeningPort{0};
};
