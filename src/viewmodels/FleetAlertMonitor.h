#pragma once

#include "flows/IAlertSink.h"
#include "models/HmdMessages.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class DeviceListViewModel;
class IHmdDeviceService;
class ILaunchParameterRecordService;
class ILogService;
class TeamItemViewModel;
class TeamListViewModel;

// Raises the alerts an operator must not miss while games run: a headset
// that drops out of a playing team, a headset under 10 % battery during a
// game, and the bridge connection going down. Each event raises one alert,
// naming the headset it concerns and its team, and logs one warning line; it is not
// repeated while its condition lasts and is raised again only after the
// condition has cleared.
//
// A headset's team is playing when the newest launch on its serial number
// names a team that the team list shows and the operator has not closed.
// Everything runs on the UI thread.
class FleetAlertMonitor final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLowBatteryPercent = 10;

    FleetAlertMonitor(ILaunchParameterRecordService& records, TeamListViewModel& teams, ILogService& log,
                      IAlertSink& alerts, QObject* parent = nullptr);

    // Follows the headset server's state reports (queued, on this object's
    // thread) and the device list's departures: the list owns a departing
    // headset's row and tells of the departure once the row is dealt with,
    // so the alert raised here keeps the lost row in view.
    void Watch(IHmdDeviceService& hmd, DeviceListViewModel& devices);

    void OnDeviceStatusUpdate(int clientId, const HmdState& state);
    void OnDeviceDisconnected(int clientId);
    void OnBridgeConnectionChanged(bool isConnected);
    // The operator moved the bridge to another address: the drop that
    // follows is theirs, not a loss to alert about.
    void OnBridgeAddressReplaced();

    // The team the headset plays in, or empty when it plays in none.
    QString PlayingTeamIdOf(const QString& serial) const;

private:
    // One headset by serial number: the clients that speak for it now (a
    // reconnect may overlap the old connection) and which alerts are raised.
    struct Headset
    {
        QString serial;
        QSet<int> clients;
        bool disconnectAlerted = false;
        bool batteryAlerted = false;
    };

    // The card of the team the headset plays in, or none.
    const TeamItemViewModel* PlayingTeamOf(const QString& serial) const;
    void Forget(int clientId);
    void Raise(const Alert& alert, const QString& logLine);

    ILaunchParameterRecordService& m_records;
    TeamListViewModel& m_teams;
    ILogService& m_log;
    IAlertSink& m_alerts;
    // Keyed by the serial number folded to upper case.
    QHash<QString, Headset> m_headsets;
    QHash<int, QString> m_serialKeyByClient;
    bool m_bridgeConnected = false;
    bool m_bridgeAlerted = false;
};
