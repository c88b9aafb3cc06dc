/*
 * Runs a ReplayRecorderWorker on its own thread and turns each public call into a lambda posted to
 * it, so the caller never touches the worker's state. The worker's pause and resume signals are
 * relayed through queued connections. Shutdown runs in a fixed order: FinishBeforeExit blocks
 * until the worker has ended the sessions and written, then the thread stops, then the worker is
 * deleted on its thread.
 */
#include "services/ReplayRecorderService.h"

#include "concurrency/NetworkThread.h"
#include "models/TeamSessionRecord.h"
#include "services/ReplayRecorderWorker.h"

ReplayRecorderService::ReplayRecorderService(ILogService& log, QString folder, int keepDays,
                                             std::int64_t maxBytes, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)),
      m_thread(std::make_unique<NetworkThread>(QStringLiteral("replay")))
{
    ReplayRecorderWorker::Options options;
    options.Folder = m_folder;
    options.KeepDays = keepDays;
    options.MaxBytes = maxBytes;
    // The worker is created without a parent so it can be moved to the recorder's thread; the
    // QPointer then tracks it.
    auto* worker = new ReplayRecorderWorker(log, std::move(options));
    worker->moveToThread(m_thread->Thread());
    m_worker = worker;
    connect(worker, &ReplayRecorderWorker::RecordingPaused, this, &ReplayRecorderService::RecordingPaused,
            Qt::QueuedConnection);
    connect(worker, &ReplayRecorderWorker::RecordingResumed, this, &ReplayRecorderService::RecordingResumed,
            Qt::QueuedConnection);
    // Start is posted rather than called, so the worker's timers are created on the thread that
    // will run them.
    PostTo(worker, [worker] { worker->Start(); });
}

// Finishing comes first because it needs the thread still running; the worker is deleted only
// after the thread has stopped.
ReplayRecorderService::~ReplayRecorderService()
{
    FinishBeforeExit();
    m_thread->Stop();
    DeleteOnItsThread(m_worker.data());
}

void ReplayRecorderService::OnSnapshot(std::shared_ptr<const ContentSnapshot> snapshot,
                                       const QString& venueMapPath)
{
    // A null snapshot is dropped here and never reaches the worker.
    if (!snapshot) {
        return;
    }
    // Only the shared pointer is moved into the lambda; the snapshot itself is not copied on this
    // thread.
    PostTo(m_worker, [worker = m_worker, snapshot = std::move(snapshot), venueMapPath]() mutable {
        worker->OnSnapshot(std::move(snapshot), venueMapPath);
    });
}

void ReplayRecorderService::OnCommand(const QString& teamId, int code, const QString& text,
                                      const QString& source)
{
    PostTo(m_worker, [worker = m_worker, teamId, code, text, source] {
        worker->OnCommand(teamId, code, text, source);
    });
}

void ReplayRecorderService::OnTeamClosed(const QString& teamId)
{
    PostTo(m_worker, [worker = m_worker, teamId] { worker->OnTeamClosed(teamId); });
}

void ReplayRecorderService::OnAlert(const QString& teamId, const QString& subject, const QString& message)
{
    PostTo(m_worker,
           [worker = m_worker, teamId, subject, message] { worker->OnAlert(teamId, subject, message); });
}

void ReplayRecorderService::OnBattery(const QString& serial, int percent)
{
    PostTo(m_worker, [worker = m_worker, serial, percent] { worker->OnBattery(serial, percent); });
}

void ReplayRecorderService::SetLimits(int keepDays, std::int64_t maxBytes)
{
    PostTo(m_worker, [worker = m_worker, keepDays, maxBytes] { worker->SetLimits(keepDays, maxBytes); });
}

void ReplayRecorderService::FinishBeforeExit()
{
    // Runs at most once. A blocking call to a thread that is not running would never return, so it
    // is skipped in that case.
    if (m_finished || !m_worker || !m_thread->Thread()->isRunning()) {
        return;
    }
    m_finished = true;
    // The last second is written before the process ends; the recorder's
    // thread does no other waiting, so this returns within a chunk's write.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->Finish(static_cast<int>(TeamSessionEnd::RunningAtExit)); },
        Qt::BlockingQueuedConnection);
}
