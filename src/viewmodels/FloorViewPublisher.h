#pragma once

#include "floorview/FloorViewState.h"
#include "protocol/FloorViewActionCodec.h"
#include "viewmodels/HeadsetFloorStatus.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class AlertItemViewModel;
class AlertListViewModel;
class DeviceListViewModel;
class ILaunchParameterRecordService;
class ILogService;
class ISettingsService;
class TeamDetailViewModel;
class TeamListViewModel;

// On the UI thread: copies what the desk's view models show into a plain
// FloorViewState at most every kIntervalMs and hands it on (to the floor
// view's thread, latest wins); applies what a tablet asks for through the
// desk's own code, logs it with the tablet's address and says it on the
// console.
class FloorViewPublisher final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 200;
    // Outside texts reach the page cut to this many characters.
    static constexpr qsizetype kMaxTextChars = 128;

    struct Sources
    {
        DeviceListViewModel& devices;
        TeamListViewModel& teams;
        AlertListViewModel& alerts;
        TeamDetailViewModel& teamDetail;
        ISettingsService& settings;
        const ILaunchParameterRecordService& records;
        ILogService& log;
        std::function<bool()> isBridgeConnected;
        std::function<std::uint64_t()> commandsSent;
    };
    using Sink = std::function<void(std::shared_ptr<const FloorViewState>)>;

    explicit FloorViewPublisher(Sources sources, QObject* parent = nullptr);

    // Composes and hands on states until Stop.
    void Start(Sink sink);
    void Stop();
    bool IsRunning() const { return m_timer.isActive(); }

    std::shared_ptr<const FloorViewState> Compose();
    void CountSnapshot();
    void CountSession() { ++m_sessions; }

    // What a tablet at address asked for.
    void Apply(const FloorViewAction& action, const QString& address);

    // The colour of the team at this place in the team list.
    static QString TeamColour(int index);

Q_SIGNALS:
    void OnToastRequested(const QString& message, bool isSuccess);

private:
    void NumberInsertedAlerts(int first, int last);
    void Publish();
    void Acknowledge(const QString& alertId, const QString& address);
    void CommandTeam(const FloorViewAction& action, const QString& address);

    Sources m_sources;
    HeadsetFloorStatus m_headsetStatus;
    QTimer m_timer;
    Sink m_sink;
    // Each open alert's number for the tablets, given as it is raised.
    QHash<const AlertItemViewModel*, QString> m_alertIds;
    std::uint64_t m_nextAlertId = 1;
    std::uint64_t m_snapshots = 0;
    std::int64_t m_snapshotAtMs = 0;
    std::uint64_t m_sessions = 0;
};
