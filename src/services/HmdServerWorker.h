#pragma once

#include "models/HmdMessages.h"
#include "protocol/HmdLineCutter.h"
#include "protocol/HmdLineDispatch.h"
#include "protocol/HmdMessageCodec.h"
#include "concurrency/ResultChannel.h"
#include "services/PeerBoundedLog.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <map>
#include <set>

class ILogService;
class PeerCloseWatch;
class QTcpServer;
class QTcpSocket;
class QTimer;

// The headset server's work on the network thread: numbers the connections,
// cuts the byte stream into CR LF lines, answers every headset request,
// raises state reports and pairs headset answers with the console's pending
// requests. It guards its door: connections that have not reported their
// state yet are let in only so many at a time, and closed when they stay
// silent. A request waits for its answer at least its time-out, never less.
//
// Everything here runs on the worker's thread; its facade (HmdDeviceService)
// reaches it only by queued calls and hears from it only by its signals.
class HmdServerWorker final : public QObject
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

    // Carries the answer to one request back to the thread awaiting it; a
    // sender dropped unsent means no answer.
    using AnswerSender = ResultChannel<RPCResponse>::Sender;

    HmdServerWorker(ILogService& log, Options options);
    // Takes every connection offline; requests still waiting get no answer.
    ~HmdServerWorker() override;

    // Takes over a server already listening (moved to this thread) and
    // accepts its connections from now on.
    void Serve(QTcpServer* server);
    // Ends every connection and stops accepting.
    void Shutdown();
    // Shutdown, and ends every waiting request without an answer; the server
    // and the timers go. Nothing of the worker runs afterwards.
    void Close();
    // Writes the request and answers it through answer once the headset
    // replies; drops answer when the headset is not connected, the write
    // failed or the time-out passed.
    void Send(int clientId, const RPCRequest& request, AnswerSender answer);

Q_SIGNALS:
    void NewDevice(const HmdSocketClientInfo& client);
    void DeviceStatusUpdate(int clientId, const HmdState& state);
    void DeviceDisconnected(int clientId);

private:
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
        AnswerSender answer;
        QTimer* timer = nullptr;
        // The promised wait; the timer is checked against it, never trusted alone.
        QDeadlineTimer due;
    };

    void AcceptClientConnect();
    void AcceptMsg(int clientId);
    void OnSocketError(int clientId);
    void ProcessMessage(int clientId, const QByteArray& line);
    void ProcessResponses();
    void SetTimeOut(const QString& uuid, QTimer* timer);
    void SendResponseAsync(int clientId, const RPCResponse& response);
    void OnClientOffline(int clientId);
    // Writes one framed message; throws with the socket's error text.
    void WriteMessage(QTcpSocket* socket, const std::string& json);
    // Ends a pending request: with the answer, or with none.
    void Complete(PendingRequest& entry, std::optional<RPCResponse> answer);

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
    // A headset's bad lines are logged a few per window, not one per line.
    PeerBoundedLog m_badLines{m_log, this};
    const Options m_options;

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
    std::map<QString, PendingRequest> m_pending;
    std::deque<RPCResponse> m_answers;
};
