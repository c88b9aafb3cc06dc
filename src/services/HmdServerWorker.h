#pragma once

#include "concurrency/ResultChannel.h"
#include "models/HmdMessages.h"
#include "platform/SocketPoller.h"
#include "protocol/HmdLineCutter.h"
#include "protocol/HmdLineDispatch.h"
#include "protocol/HmdMessageCodec.h"
#include "services/HmdServerWorkerEvents.h"
#include "services/PeerBoundedLog.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

class ILogService;
class QSocketNotifier;
class QTcpServer;
class QTimer;
class SocketPoller;

// The headset server's work on the network thread: numbers the connections,
// cuts the byte stream into CR LF lines, answers every headset request,
// raises state reports and pairs headset answers with the console's pending
// requests. It guards its door: connections that have not reported their
// state yet are let in only so many at a time, and closed when they stay
// silent. A request waits for its answer at least its time-out, never less.
//
// The connections are plain sockets watched by one SocketPoller (epoll on
// Linux): a turn of the network thread takes every ready socket at once, and
// costs nothing for the quiet ones, so thousands of headsets reporting once a
// second cost in proportion to their reports.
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
    // What one read of a connection takes at most; a connection that sends
    // more is read again in the next turn, after the others.
    static constexpr qint64 kSocketReadBufferBytes = 64 * 1024;
    // Ready sockets handled per turn at most; the rest in the next turn.
    static constexpr int kReadyPerTurn = 1024;
    // With this many connections or more, the network thread takes its
    // ready sockets at most once per kTurnPace: a venue of headsets reporting
    // once a second then costs a wake-up per few milliseconds, each serving
    // many reports, rather than a wake-up per report. An answer waits at
    // most that long.
    static constexpr std::size_t kPaceFromConnections = 64;
    static constexpr std::chrono::milliseconds kTurnPace{4};
    // Where the system offers no descriptor for the poller (Windows), how
    // often it is asked instead.
    static constexpr std::chrono::milliseconds kPollInterval{2};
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
    // What may wait to be sent to one headset, beyond what the system's send
    // buffer holds. A headset reads its answers within a moment; one that
    // reports but never reads would otherwise grow the console's memory by
    // every answer it is sent. Past this it is closed.
    static constexpr qint64 kMaxUnsentBytes = 1024 * 1024;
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
        qint64 maxUnsentBytes = kMaxUnsentBytes;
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

    // Connections, state reports and disconnections, for the UI thread to
    // take in batches; shared, so that it outlives whichever side goes first.
    std::shared_ptr<HmdServerWorkerEvents> Events() const { return m_events; }

Q_SIGNALS:
    // Events wait where none waited before: one wake-up per batch, not per
    // event. Connected queued, it reaches the UI thread once per turn of it.
    void EventsWaiting();

private:
    struct Connection
    {
        qintptr descriptor = -1;
        QString endPoint;
        HmdLineCutter lines;
        // Until the first state report: when the connection is closed unheard.
        QDeadlineTimer reportDue;
        // What the system's send buffer had no room for yet, in order.
        QByteArray unsent;
        bool watchingWrites = false;
    };
    struct PendingRequest
    {
        AnswerSender answer;
        QTimer* timer = nullptr;
        // The promised wait; the timer is checked against it, never trusted alone.
        QDeadlineTimer due;
    };

    void OnSocketsReady();
    void WatchListener(bool watch);
    void AcceptClientConnect();
    void AcceptMsg(int clientId);
    void ProcessMessage(int clientId, const QByteArray& line);
    void ProcessResponses();
    void SetTimeOut(const QString& uuid, QTimer* timer);
    void SendResponseAsync(int clientId, const RPCResponse& response);
    void OnClientOffline(int clientId);
    void SendUnsent(int clientId);
    // Writes one framed message, or queues what the system cannot take yet.
    // False when the message would leave more than maxUnsentBytes waiting:
    // the connection is closed then, and logged once.
    bool WriteMessage(int clientId, const std::string& json);
    void Announce(bool wake);
    // Ends a pending request: with the answer, or with none.
    void Complete(PendingRequest& entry, std::optional<RPCResponse> answer);

    // The door's bookkeeping of connections without a state report.
    void MarkReported(int clientId);
    bool DoorIsFull() const;
    void WarnDoorIsFull();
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
    qintptr m_listening = -1;
    bool m_listenerWatched = false;
    std::unique_ptr<SocketPoller> m_poller;
    QSocketNotifier* m_readyNotifier = nullptr;
    QTimer* m_pollTimer = nullptr;
    QTimer* m_paceTimer = nullptr;
    std::vector<SocketPoller::Ready> m_ready;
    std::vector<char> m_readBuffer;
    // While the lines of one read are answered: answers wait in the
    // connection's unsent bytes and go out in one send afterwards.
    bool m_holdWrites = false;
    bool m_running = false;
    int m_nextClientId = 1;
    std::map<int, Connection> m_connections;
    // Client numbers of the connections without a state report; numbers
    // grow in accept order, so the first is the one that has waited longest.
    std::set<int> m_unreported;
    QTimer* m_unreportedTimer = nullptr;
    QDeadlineTimer m_doorWarning{0};
    std::map<QString, PendingRequest> m_pending;
    std::deque<RPCResponse> m_answers;
    const std::shared_ptr<HmdServerWorkerEvents> m_events = std::make_shared<HmdServerWorkerEvents>();
};
