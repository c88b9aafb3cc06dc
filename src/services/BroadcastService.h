#pragma once

#include "services/BroadcastSender.h"
#include "services/IBroadcastService.h"

#include <QPointer>

class ILogService;
class INetworkAdapterProvider;
class QThread;

// Announces the console once a second (BroadcastSender) from a timer on the
// network thread. Start and Stop may be called from any thread and return
// at once.
class BroadcastService final : public IBroadcastService
{
    Q_OBJECT
public:
    static constexpr quint16 kPort = BroadcastSender::kPort;
    static constexpr std::chrono::milliseconds kInterval = BroadcastSender::kInterval;
    using Options = BroadcastSender::Options;

    BroadcastService(ILogService& log, const INetworkAdapterProvider& adapters, QThread* networkThread,
                     Options options = {});
    ~BroadcastService() override;

    void Start() override;
    void Stop() override;

private:
    class Worker;
    QPointer<Worker> m_worker;
};
