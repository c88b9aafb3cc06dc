#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

// How work crosses threads in the console, one way everywhere:
//
// - A socket service is a facade on the UI thread (its public methods, its
//   signals) and a worker object on a NetworkThread (sockets, timers,
//   decoding). The headsets share one thread; the bridge has its own, so a
//   flood of snapshots never delays a headset's answer.
// - The facade calls the worker only through PostTo: queued, never waiting.
// - Results reach the UI thread only as queued signals of the worker (or,
//   for a stream faster than the window, a LatestWinsSlot and a queued
//   wake-up). Nothing on the UI thread waits for another thread.
// - One-shot work off the UI thread (a file load, a process start, an
//   export) is awaited with OffThread (services/OffThread.h): the result is
//   posted back to the awaiting thread the same way.
// - A request's answer, or the end of a connect, comes back through a
//   ResultChannel (services/ResultChannel.h): a queued call to the awaiting
//   thread.
// - At exit the composition root stops the network threads before it
//   destroys any service, so no worker runs while what it uses goes away;
//   each worker stops its own timers and sockets as its thread finishes
//   (OnThreadFinish).
class NetworkThread final
{
public:
    explicit NetworkThread(const QString& name = QStringLiteral("network"))
    {
        m_thread.setObjectName(name);
        m_thread.start();
    }
    ~NetworkThread() { Stop(); }
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    QThread* Thread() { return &m_thread; }

    // Ends the thread's event loop and waits for it; objects deleted later
    // on it go at once (see DeleteOnItsThread).
    void Stop()
    {
        m_thread.quit();
        m_thread.wait();
    }

private:
    QThread m_thread;
};

// Runs action on context's thread, queued; returns at once. Nothing runs
// when context is gone by then.
template <typename Action> void PostTo(QObject* context, Action&& action)
{
    QMetaObject::invokeMethod(context, std::forward<Action>(action), Qt::QueuedConnection);
}

// Runs action on worker's thread as that thread finishes, while its event
// loop still stands: the worker stops its timers and sockets there. The
// composition root stops the threads before it destroys the services, so a
// worker is deleted afterwards from the UI thread, and timers still running
// then could not be stopped from it.
template <typename Action> void OnThreadFinish(QObject* worker, Action&& action)
{
    QObject::connect(worker->thread(), &QThread::finished, worker, std::forward<Action>(action),
                     Qt::DirectConnection);
}

// Deletes a worker from its facade's destructor: on its own thread while
// that runs, at once when it has stopped (nothing can run it any more).
inline void DeleteOnItsThread(QObject* worker)
{
    if (!worker) {
        return;
    }
    QThread* thread = worker->thread();
    if (thread == QThread::currentThread() || !thread || thread->isFinished() || !thread->isRunning()) {
        delete worker;
    } else {
        worker->deleteLater();
    }
}
