#pragma once

#include "models/ContentSnapshot.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class ILogService;
class NetworkThread;
class ReplayRecorderWorker;

// Records every team session for replay into the replays folder (one file
// per day, see ReplayDayFile). A facade on the UI thread: every call is
// posted to the recorder's own thread and returns at once; a snapshot costs
// the UI thread one pointer copy. The pause and resume of recording (a full
// disk) come back as queued signals.
class ReplayRecorderService final : public QObject
{
    Q_OBJECT
public:
    ReplayRecorderService(ILogService& log, QString folder, int keepDays, std::int64_t maxBytes,
                          QObject* parent = nullptr);
    ~ReplayRecorderService() override;

    QString Folder() const { return m_folder; }

    void OnSnapshot(std::shared_ptr<const ContentSnapshot> snapshot, const QString& venueMapPath);
    void OnCommand(const QString& teamId, int code, const QString& text, const QString& source);
    void OnTeamClosed(const QString& teamId);
    void OnAlert(const QString& teamId, const QString& subject, const QString& message);
    void OnBattery(const QString& serial, int percent);
    void SetLimits(int keepDays, std::int64_t maxBytes);
    // For the moment the console quits: ends the open sessions and writes
    // the last chunk before returning.
    void FinishBeforeExit();

Q_SIGNALS:
    void RecordingPaused(const QString& reason);
    void RecordingResumed();

private:
    QString m_folder;
    std::unique_ptr<NetworkThread> m_thread;
    QPointer<ReplayRecorderWorker> m_worker;
    bool m_finished = false;
};
