#pragma once

#include "models/ContentSnapshot.h"
#include "services/ReplayIndex.h"
#include "viewmodels/ObservableObject.h"

#include <QDateTime>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include <qcorotask.h>

class ReplayPlayback;
class QThreadPool;

// The replay of one recorded session on the map, with its timeline: play
// and pause at ×1, ×4 or ×16, a drag to any moment, marks for commands,
// stage changes and alerts that jump there on a click, and the way back to
// live. Each moment is read off the UI thread from the replay file (see
// ReplayPlayback); while one read runs, only the newest wanted moment waits.
// The moments reach the map through FrameReady.
class ReplayTimelineViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the console")
    Q_PROPERTY(bool IsActive READ IsActive NOTIFY IsActiveChanged)
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged)
    Q_PROPERTY(bool IsPlaying READ IsPlaying NOTIFY IsPlayingChanged)
    Q_PROPERTY(int Speed READ Speed NOTIFY SpeedChanged)
    Q_PROPERTY(double Position READ Position NOTIFY PositionChanged)
    Q_PROPERTY(QString TeamName READ TeamName NOTIFY SessionChanged)
    Q_PROPERTY(QString SessionDay READ SessionDay NOTIFY SessionChanged)
    Q_PROPERTY(QString StartText READ StartText NOTIFY SessionChanged)
    Q_PROPERTY(QString EndText READ EndText NOTIFY SessionChanged)
    Q_PROPERTY(QString MomentText READ MomentText NOTIFY PositionChanged)
    Q_PROPERTY(QString ElapsedText READ ElapsedText NOTIFY PositionChanged)
    Q_PROPERTY(QString DurationText READ DurationText NOTIFY SessionChanged)
    Q_PROPERTY(QVariantList Marks READ Marks NOTIFY SessionChanged)
    Q_PROPERTY(QString Status READ Status NOTIFY StatusChanged)
    Q_PROPERTY(QString SuggestedExportFileName READ SuggestedExportFileName NOTIFY SessionChanged)
    Q_PROPERTY(QString ExportStatus READ ExportStatus NOTIFY ExportStatusChanged)

public:
    static constexpr int kTickMs = 100;
    // While paused the moment is shown again this often, so that the map
    // keeps its players (it lets a player go after 3 s without a report).
    static constexpr int kStillRefreshMs = 1000;
    // A session's row and its recording start within this of each other.
    static constexpr std::int64_t kStartToleranceMs = 15'000;

    // No default: QML may not make one (the console owns the replay).
    explicit ReplayTimelineViewModel(QObject* parent);
    ~ReplayTimelineViewModel() override;

    bool IsActive() const { return m_active; }
    bool IsLoading() const { return m_loading; }
    bool IsPlaying() const { return m_playing; }
    int Speed() const { return m_speed; }
    // 0 to 1 along the session.
    double Position() const;
    QString TeamName() const { return m_session.TeamName.isEmpty() ? m_session.TeamId : m_session.TeamName; }
    QString SessionDay() const;
    QString StartText() const;
    QString EndText() const;
    // The local time of the moment shown (HH:mm:ss).
    QString MomentText() const;
    QString ElapsedText() const;
    QString DurationText() const;
    // {position: 0..1, kind: "command" | "stage" | "alert", text, time}
    QVariantList Marks() const { return m_marks; }
    // Why a replay did not open, or that part of its file was damaged.
    QString Status() const { return m_status; }
    QString SuggestedExportFileName() const;
    QString ExportStatus() const { return m_exportStatus; }

    // Opens the session of the team that began at start, from the day file.
    void OpenSession(const QString& dayFile, const QString& teamId, const QDateTime& start);
    // Opens a replay file (an exported session), showing its first session.
    Q_INVOKABLE void OpenFile(const QUrl& file);
    Q_INVOKABLE void TogglePlay();
    Q_INVOKABLE void SetSpeed(int speed);
    Q_INVOKABLE void SeekToPosition(double position);
    Q_INVOKABLE void JumpToMark(int index);
    Q_INVOKABLE void BackToLive();
    // Writes the session shown as a replay file of its own.
    Q_INVOKABLE void ExportTo(const QUrl& file);
    void Retranslate();

    // The moment shown, ms since the epoch (for tests and the map's header).
    std::int64_t MomentMs() const { return m_session.StartMs + m_offsetMs; }

Q_SIGNALS:
    void IsActiveChanged();
    void IsLoadingChanged();
    void IsPlayingChanged();
    void SpeedChanged();
    void PositionChanged();
    void SessionChanged();
    void StatusChanged();
    void ExportStatusChanged();
    // A replay begins on the map; venueMapPath: the map it was recorded on.
    void ReplayStarted(const QString& venueMapPath);
    void FrameReady(const ContentSnapshot& snapshot);
    void ReplayEnded();

private:
    struct Opened
    {
        std::shared_ptr<ReplayPlayback> playback;
        ReplaySessionInfo session;
        QString error;
        QString damage;
    };

    QCoro::Task<void> OpenAsync(QString path, QString teamId, std::int64_t startMs, bool firstSession);
    void Start(QCoro::Task<void>&& task);
    QCoro::Task<void> ExportAsync(QString path);
    void RequestFrame();
    QCoro::Task<void> ReadFrameAsync(std::int64_t offsetMs);
    void OnTick();
    void SetOffset(std::int64_t offsetMs);
    void SetPlaying(bool playing);
    void SetStatus(const QString& status);
    void BuildMarks();
    std::int64_t DurationMs() const { return std::max<std::int64_t>(1, m_session.EndMs - m_session.StartMs); }

    std::unique_ptr<QThreadPool> m_pool;
    std::shared_ptr<ReplayPlayback> m_playback;
    ReplaySessionInfo m_session;
    QString m_damage;
    std::int64_t m_offsetMs = 0;
    std::uint64_t m_generation = 0;
    bool m_active = false;
    bool m_loading = false;
    bool m_playing = false;
    int m_speed = 1;
    bool m_frameInFlight = false;
    bool m_frameWanted = false;
    QVariantList m_marks;
    QString m_status;
    QString m_exportStatus;
    QTimer m_tick;
    int m_sinceRefreshMs = 0;
};
