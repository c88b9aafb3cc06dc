#pragma once

#include "services/ReplayDayFile.h"
#include "services/ReplaySessionRecorder.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

class ILogService;
class QTimer;

// The replay recorder's work, on its own thread: samples the newest snapshot
// five times a second, writes what happened as one chunk every second to the
// day's file (so a crash loses at most that second), starts a new file when
// the day turns and keeps the folder within its limits. When a chunk cannot
// be written (the disk is full) recording pauses, said once, and what
// happens meanwhile is let go; every second it tries again and resumes when
// the disk takes the chunk.
class ReplayRecorderWorker final : public QObject
{
    Q_OBJECT
public:
    // UTC milliseconds since the epoch; tests pass a fake.
    using Clock = std::function<std::int64_t()>;

    struct Options
    {
        QString Folder;
        int KeepDays = 14;
        std::int64_t MaxBytes = std::int64_t{2048} << 20;
        Clock Now;
        std::chrono::milliseconds SampleInterval{200};
        std::chrono::milliseconds FlushInterval{1000};
        // The folder's size is checked every this many chunks besides each new day.
        int RetentionEveryFlushes = 600;
    };

    ReplayRecorderWorker(ILogService& log, Options options);
    ~ReplayRecorderWorker() override;

    // On the worker's thread: starts the sample and flush timers.
    void Start();
    void OnSnapshot(std::shared_ptr<const ContentSnapshot> snapshot, const QString& venueMapPath);
    void OnCommand(const QString& teamId, int code, const QString& text, const QString& source);
    void OnTeamClosed(const QString& teamId);
    void OnAlert(const QString& teamId, const QString& subject, const QString& message);
    void OnBattery(const QString& serial, int percent);
    void SetLimits(int keepDays, std::int64_t maxBytes);
    void Sample();
    void Flush();
    // Ends every open session, writes the last chunk and closes the file.
    void Finish(int endCode);

    bool IsPaused() const { return m_paused; }
    QString FilePath() const { return m_file.Path(); }

Q_SIGNALS:
    void RecordingPaused(const QString& reason);
    void RecordingResumed();

private:
    // Opens today's file when none or another day's is open; false (and
    // paused) when it cannot be opened.
    bool EnsureDayFile(std::int64_t now);
    void Pause(const QString& reason);
    void ApplyRetention(QDate today);
    void StopTimers();

    ILogService& m_log;
    Options m_options;
    ReplaySessionRecorder m_recorder;
    ReplayDayFile m_file;
    QTimer* m_sampleTimer = nullptr;
    QTimer* m_flushTimer = nullptr;
    bool m_paused = false;
    // The next chunk starts with the open sessions (a new day's file).
    bool m_repeatOpenSessions = false;
    int m_flushesSinceRetention = 0;
};
