/*
 * Runs the broadcast timer and sender on the network thread. The Worker is built on the caller's
 * thread and then moved, and Start and Stop post their timer calls to it, so the QTimer is only
 * touched from its own thread. The timer stops when the thread finishes, and the destructor
 * deletes the worker on its own thread.
 */
#include "services/BroadcastService.h"

#include "concurrency/NetworkThread.h"

#include <QTimer>

// Lives on the network thread: the timer and the sender.
class BroadcastService::Worker final : public QObject
{
public:
    Worker(ILogService& log, const INetworkAdapterProvider& adapters, Options options)
        : m_sender(log, adapters, std::move(options))
    {
        m_timer.setInterval(m_sender.Interval());
        connect(&m_timer, &QTimer::timeout, this, [this] { m_sender.Send(); });
    }

    // Parented to the worker, so moveToThread takes the timer along.
    QTimer m_timer{this};
    BroadcastSender m_sender;
};

BroadcastService::BroadcastService(ILogService& log, const INetworkAdapterProvider& adapters,
                                   QThread* networkThread, Options options)
    : m_worker(new Worker(log, adapters, std::move(options)))
{
    m_worker->moveToThread(networkThread);
    OnThreadFinish(m_worker.data(), [worker = m_worker.data()] { worker->m_timer.stop(); });
}

BroadcastService::~BroadcastService()
{
    DeleteOnItsThread(m_worker.data());
}

void BroadcastService::Start()
{
    PostTo(m_worker.data(), [worker = m_worker.data()] { worker->m_timer.start(); });
}

void BroadcastService::Stop()
{
    PostTo(m_worker.data(), [worker = m_worker.data()] { worker->m_timer.stop(); });
}
