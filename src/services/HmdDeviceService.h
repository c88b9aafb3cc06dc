#pragma once

#include "services/HmdServerWorker.h"
#include "services/IHmdDeviceService.h"

#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <chrono>

class ILogService;
class QThread;

// The TCP server of the venue's headsets. This object lives on the UI thread
// and raises its signals there; the server, its connections, the door and
// the request time-outs live in its worker on the network thread
// (HmdServerWorker), which it calls only by queued calls and which answers
// only by queued signals and, for a request, through a ResultChannel.
// Connections, state reports and disconnections arrive in batches, one turn
// of the UI thread per batch; of a headset's reports only the newest waits
// (HmdServerWorkerEvents), so a fast reporter costs the window no more than
// one report per turn.
class HmdDeviceService final : public IHmdDeviceService
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = HmdServerWorker::kDefaultPort;
    static constexpr std::chrono::milliseconds kRequestTimeout = HmdServerWorker::kRequestTimeout;
    using Options = HmdServerWorker::Options;

    HmdDeviceService(ILogService& log, QThread* networkThread);
    HmdDeviceService(ILogService& log, QThread* networkThread, Options options);
    ~HmdDeviceService() override;

    // Binds the port on the calling thread, so that a port already taken is
    // known at once; throws StartupError then. The listening server then
    // moves to the worker.
    void StartSocket() override;
    // Ends every connection and closes the port; the worker does it in its
    // next turn, so the port is free again only then.
    void Stop() override;
    QCoro::Task<std::optional<RPCResponse>> SendRequest(int clientId, RPCRequest request) override;
    // As last heard from the worker.
    QList<int> GetConnectedClientIds() const override;
    QList<HmdSocketClientInfo> GetConnectedClients() const override;

    // The port actually listened on (differs from the option when it is 0).
    quint16 ListeningPort() const;

    // The window takes the server's events at most once per frame.
    static constexpr std::chrono::milliseconds kEventPace{16};

private:
    void OnEventsWaiting();
    void TakeEvents();

    ILogService& m_log;
    const QHostAddress m_bindAddress;
    const quint16 m_port;
    QPointer<HmdServerWorker> m_worker;
    const std::shared_ptr<HmdServerWorkerEvents> m_events;
    QElapsedTimer m_lastTake;
    QTimer* m_paceTimer;
    bool m_listening = false;
    quint16 m_listeningPort = 0;
    QMap<int, HmdSocketClientInfo> m_clients;
};
