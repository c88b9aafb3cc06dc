/*
 * Tracks each headset by its serial key: the client connections that speak for it, and whether its
 * low-battery or lost alert is already raised, so each condition alerts once until it clears.
 * Status reports feed the battery check and the client-to-serial map. Departures from the device
 * list look the serial up in that map. Both paths ask the launch records and the team list whether
 * the headset's team is playing. The bridge is followed apart with two flags, and every alert goes
 * through Raise, which logs a warning line and then hands the alert to the sink.
 */
#include "viewmodels/FleetAlertMonitor.h"

#include "services/IHmdDeviceService.h"
#include "services/ILaunchParameterRecordService.h"
#include "services/ILogService.h"
#include "viewmodels/DeviceItemViewModel.h"
#include "viewmodels/DeviceListViewModel.h"
#include "viewmodels/TeamListViewModel.h"

namespace {

// Serial numbers and team ids match as the launch records match them:
// trimmed, ignoring letter case.
QString Key(const QString& text)
{
    // For example " ab12 " and "AB12" give the same key.
    return text.trimmed().toUpper();
}

} // namespace

FleetAlertMonitor::FleetAlertMonitor(ILaunchParameterRecordService& records, TeamListViewModel& teams,
                                     ILogService& log, IAlertSink& alerts, QObject* parent)
    : QObject(parent), m_records(records), m_teams(teams), m_log(log), m_alerts(alerts)
{
}

void FleetAlertMonitor::Watch(IHmdDeviceService& hmd, DeviceListViewModel& devices)
{
    connect(
        &hmd, &IHmdDeviceService::OnDeviceStatusUpdate, this,
        [this](int clientId, const HmdState& state) { OnDeviceStatusUpdate(clientId, state); },
        Qt::QueuedConnection);
    // Direct: the list waits for the alert before it drops rows without one.
    connect(&devices, &DeviceListViewModel::HeadsetLeft, this, &FleetAlertMonitor::OnDeviceDisconnected,
            Qt::DirectConnection);
}

void FleetAlertMonitor::OnDeviceStatusUpdate(int clientId, const HmdState& state)
{
    const QString key = Key(state.equipment_sn);
    // A report without a serial number changes nothing: the client is not mapped and no alert
    // state is touched.
    if (key.isEmpty()) {
        return;
    }
    // A client never seen gives an empty value, which differs from any non-empty key, so a first
    // report also passes through Forget (doing nothing then) before the client is mapped.
    if (m_serialKeyByClient.value(clientId) != key) {
        // The client now speaks for another headset than before.
        Forget(clientId);
        m_serialKeyByClient.insert(clientId, key);
    }
    // The entry is created on the first report for this serial.
    Headset& headset = m_headsets[key];
    headset.serial = state.equipment_sn.trimmed();
    headset.clients.insert(clientId);
    // Heard from again: a later drop is a new event.
    headset.disconnectAlerted = false;

    const int percent = DeviceItemViewModel::PercentOf(state.headset_battery);
    // With a negative percent the battery flag stays as it was.
    if (percent < 0) {
        return;
    }
    // Reaching the threshold again clears the flag, so a later fall raises anew; with the
    // threshold at 10, a report of 10 clears the flag and a report of 9 during a game raises the
    // alert.
    if (percent >= kLowBatteryPercent) {
        headset.batteryAlerted = false;
        return;
    }
    const TeamItemViewModel* card = PlayingTeamOf(headset.serial);
    if (!card) {
        // Low, but not in a game: the next game raises it anew.
        headset.batteryAlerted = false;
        return;
    }
    if (headset.batteryAlerted) {
        return;
    }
    headset.batteryAlerted = true;
    const QString sequence = DeviceItemViewModel::FormatSequence(clientId);
    // The lambda calls tr each time the alert's text is made, so the text follows the operator's
    // current language; the log line is fixed and also names the serial and the team id.
    Raise(TranslatedAlert(AlertKind::LowBattery, AlertSubject::Headset, headset.serial,
                          [sequence, name = card->ShownTeamName()] {
                              return tr("设备 %1（队伍“%2”）电量低于 %3%")
                                  .arg(sequence, name, QString::number(kLowBatteryPercent));
                          }),
          QStringLiteral("Headset %1 (%2) battery at %3% while its team %4 is playing")
              .arg(sequence, headset.serial, QString::number(percent), card->Id()));
}

void FleetAlertMonitor::OnDeviceDisconnected(int clientId)
{
    const QString key = m_serialKeyByClient.value(clientId);
    // A client that never reported a serial has no key, and its departure raises nothing.
    if (key.isEmpty()) {
        return;
    }
    // Forget can erase the headset's entry when no client remains and no battery alert is held, so
    // the lookup below may find nothing.
    Forget(clientId);
    const auto it = m_headsets.constFind(key);
    // Still connected through a newer client: the headset has not gone.
    if (it != m_headsets.constEnd() && !it->clients.isEmpty()) {
        return;
    }
    // If the entry was erased, the upper-cased key serves as the serial for the records lookup and
    // the alert.
    const QString serial = it != m_headsets.constEnd() ? it->serial : key;
    const TeamItemViewModel* card = PlayingTeamOf(serial);
    if (!card) {
        return;
    }
    // The entry is recreated if it was erased, so disconnectAlerted lasts until the next status
    // report for this serial clears it.
    Headset& headset = m_headsets[key];
    headset.serial = serial;
    if (headset.disconnectAlerted) {
        return;
    }
    headset.disconnectAlerted = true;
    const QString sequence = DeviceItemViewModel::FormatSequence(clientId);
    Raise(TranslatedAlert(AlertKind::HeadsetLost, AlertSubject::Headset, serial,
                          [sequence, name = card->ShownTeamName()] {
                              return tr("设备 %1（队伍“%2”）在游戏中断开连接").arg(sequence, name);
                          }),
          QStringLiteral("Headset %1 (%2) disconnected while its team %3 is playing")
              .arg(sequence, serial, card->Id()));
}

void FleetAlertMonitor::OnBridgeConnectionChanged(bool isConnected)
{
    const bool wasConnected = m_bridgeConnected;
    m_bridgeConnected = isConnected;
    // A reconnect re-arms the alert for the next drop.
    if (isConnected) {
        m_bridgeAlerted = false;
        return;
    }
    // Before the first connection nothing has dropped.
    if (!wasConnected || m_bridgeAlerted) {
        return;
    }
    m_bridgeAlerted = true;
    Raise(TranslatedAlert(AlertKind::BridgeLost, AlertSubject::None, QString(),
                          [] { return tr("桥接服务器连接已断开"); }),
          QStringLiteral("Bridge server connection lost"));
}

void FleetAlertMonitor::OnBridgeAddressReplaced()
{
    // Marking the bridge as down without an alert means the drop that follows finds wasConnected
    // false and raises nothing.
    m_bridgeConnected = false;
}

QString FleetAlertMonitor::PlayingTeamIdOf(const QString& serial) const
{
    const TeamItemViewModel* card = PlayingTeamOf(serial);
    return card ? card->Id() : QString();
}

const TeamItemViewModel* FleetAlertMonitor::PlayingTeamOf(const QString& serial) const
{
    // Only the newest launch on the serial counts; an older launch into a team still running does
    // not.
    const std::optional<LaunchParameterRecord> launch = m_records.LatestLaunchOnDevice(serial);
    if (!launch) {
        return nullptr;
    }
    const QString teamKey = Key(launch->TeamId);
    // The team cards are scanned one by one, with both ids compared as keys.
    for (const TeamItemViewModel* card : m_teams.Teams()->Items()) {
        // A team the operator closed is ending on purpose.
        if (Key(card->Id()) == teamKey && !m_teams.IsTeamClosed(card->Id())) {
            return card;
        }
    }
    return nullptr;
}

void FleetAlertMonitor::Forget(int clientId)
{
    // A client with no mapping takes an empty key, and no entry has one because reports without a
    // serial return early, so nothing is removed.
    const QString key = m_serialKeyByClient.take(clientId);
    const auto it = m_headsets.find(key);
    if (it == m_headsets.end()) {
        return;
    }
    it->clients.remove(clientId);
    // Only what keeps an alert from repeating is worth remembering.
    if (it->clients.isEmpty() && !it->batteryAlerted) {
        m_headsets.erase(it);
    }
}

void FleetAlertMonitor::Raise(const Alert& alert, const QString& logLine)
{
    // The warning is logged before the sink gets the alert.
    m_log.LogWarning(logLine);
    m_alerts.Raise(alert);
}
