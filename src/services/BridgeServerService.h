#pragma once

#include "services/BridgeClientWorker.h"
#include "services/IBridgeServerService.h"

#include <QPointer>

class ILogService;
class QThread;

// TCP client to the bridge server. This object lives on the UI thread and
// raises its connection events there; the socket, its timers and the frame
// cutting live in its worker (BridgeClientWorker) on the thread given at
// construction (the console gives the bridge a thread of its own). Frames
// are raised on that thread, so that the snapshot decoder living there
// takes them without a detour through the UI thread.
class BridgeServerService final : public IBridgeServerService
{
    Q_OBJECT
public:
    static constexpr std::int32_t kControlMessageId = 503;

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
    // Control commands handed to the connection since the start, for the
    // venue's monitoring.
    quint64 ControlCommandsSent() const { return m_controlCommandsSent; }

private:
    // Waits for the end of a connect the worker was asked for; throws with
    // the reason when it failed.
    static QCoro::Task<void> AwaitConnect(ResultChannel<QString>::Receiver done);

    ILogService& m_log;
    QPointer<BridgeClientWorker> m_worker;
    // As last heard from the worker; lets sends without a connection be
    // skipped here. The worker checks again before it writes.
    bool m_hasClient = false;
    bool m_connected = false;
    quint64 m_controlCommandsSent = 0;
};
