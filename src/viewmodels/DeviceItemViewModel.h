#pragma once

#include <QtQml/qqmlregistration.h>

#include "models/HmdMessages.h"
#include "viewmodels/ObservableObject.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

// One row of the device panel: a headset client of the headset server.
// Not final: Qt 6.4 registers a default-constructible QML type by deriving from it.
class DeviceItemViewModel : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(int ClientId READ ClientId NOTIFY ClientIdChanged)
    Q_PROPERTY(QString DeviceId READ DeviceId NOTIFY DeviceIdChanged)
    Q_PROPERTY(QString DisplayText READ DisplayText NOTIFY DisplayTextChanged)
    Q_PROPERTY(QString SequenceText READ SequenceText NOTIFY SequenceTextChanged)
    Q_PROPERTY(bool IsSelected READ IsSelected WRITE SetIsSelected NOTIFY IsSelectedChanged)
    Q_PROPERTY(QVariant BatteryLevel READ BatteryLevelValue NOTIFY BatteryLevelChanged)
    Q_PROPERTY(QVariant IsCharging READ IsChargingValue NOTIFY IsChargingChanged)
    Q_PROPERTY(QString DeviceSnText READ DeviceSnText NOTIFY DeviceSnTextChanged)
    // What the operator sees of the battery: a whole percent (-1 before the
    // first report) and whether it is low enough to charge soon.
    Q_PROPERTY(int BatteryPercent READ BatteryPercent NOTIFY BatteryLevelChanged)
    Q_PROPERTY(bool IsBatteryLow READ IsBatteryLow NOTIFY BatteryLevelChanged)
    // A headset that stopped reporting may be frozen or out of range.
    Q_PROPERTY(bool IsStale READ IsStale NOTIFY IsStaleChanged)
    Q_PROPERTY(int SilentSeconds READ SilentSeconds NOTIFY SilentSecondsChanged)
    // The headset left while an alert concerns it: its row stays, greyed,
    // until the alert is acknowledged.
    Q_PROPERTY(bool IsLost READ IsLost NOTIFY IsLostChanged)
    // An alert about this headset is open.
    Q_PROPERTY(bool HasOpenAlert READ HasOpenAlert NOTIFY HasOpenAlertChanged)
    // What the headset is doing (see Activity), and the team it plays in or
    // is being started into (empty when free).
    Q_PROPERTY(Activity Activity READ GetActivity NOTIFY ActivityChanged)
    Q_PROPERTY(QString TeamId READ TeamId NOTIFY ActivityChanged)
    Q_PROPERTY(bool IsFree READ IsFree NOTIFY ActivityChanged)

public:
    enum class Activity
    {
        // Connected and in no running team: a start may go here.
        Free,
        // A start from this console is on its way, or answered and its team
        // not yet reported by the bridge.
        Starting,
        // Its newest launch from this console is into a team the bridge reports.
        Playing,
        // It left while an alert concerns it.
        Lost,
        // "结束" is closing the content on it: a start now could be closed too.
        Closing,
    };
    Q_ENUM(Activity)

    using ObservableObject::ObservableObject;

    int ClientId() const { return m_clientId; }
    QString DeviceId() const { return m_deviceId; }
    QString DisplayText() const { return m_displayText; }
    QString SequenceText() const { return m_sequenceText; }
    bool IsSelected() const { return m_isSelected; }
    void SetIsSelected(bool value)
    {
        SET_PROPERTY(m_isSelected, value, &DeviceItemViewModel::IsSelectedChanged);
    }
    std::optional<bool> IsCharging() const { return m_isCharging; }
    // Characters of a serial number shown in the row.
    static constexpr qsizetype kShownSerialChars = 64;
    QString DeviceSnText() const;

    // Fills the row from the headset server's record of the connection; the
    // serial number stays as last reported.
    void SetDeviceInfo(const HmdSocketClientInfo& client);
    // Takes over a state report; nothing when there is none.
    void UpdateDeviceInfo(const std::optional<HmdState>& state);

    // 7 as 007, 1234 as 1234.
    static QString FormatSequence(int clientId);

    // Headsets report every second; five silent seconds is more than a
    // dropped packet or two.
    static constexpr std::int64_t kStaleAfterMs = 5000;
    static constexpr int kLowBatteryPercent = 20;

    int BatteryPercent() const;
    // A reported level as a whole percent, -1 when absent or not a number.
    static int PercentOf(std::optional<float> level);
    bool IsBatteryLow() const;
    bool IsStale() const { return m_isStale; }
    int SilentSeconds() const { return m_silentSeconds; }
    // Times on a monotonic clock in milliseconds: the row was heard from at
    // reportedAtMs; RefreshLiveness tells how long ago that is at nowMs.
    void MarkReported(std::int64_t reportedAtMs);
    void RefreshLiveness(std::int64_t nowMs);

    bool IsLost() const { return m_isLost; }
    void SetIsLost(bool value)
    {
        if (SET_PROPERTY(m_isLost, value, &DeviceItemViewModel::IsLostChanged)) {
            Q_EMIT ActivityChanged();
        }
    }
    bool HasOpenAlert() const { return m_hasOpenAlert; }
    void SetHasOpenAlert(bool value)
    {
        SET_PROPERTY(m_hasOpenAlert, value, &DeviceItemViewModel::HasOpenAlertChanged);
    }

    Activity GetActivity() const { return m_isLost ? Activity::Lost : m_activity; }
    QString TeamId() const { return m_teamId; }
    bool IsFree() const { return GetActivity() == Activity::Free; }
    // A lost row keeps the team it was in when it left.
    void SetActivity(Activity activity, const QString& teamId);

Q_SIGNALS:
    void ClientIdChanged();
    void DeviceIdChanged();
    void DisplayTextChanged();
    void SequenceTextChanged();
    void IsSelectedChanged();
    void BatteryLevelChanged();
    void IsChargingChanged();
    void DeviceSnTextChanged();
    void IsStaleChanged();
    void SilentSecondsChanged();
    void IsLostChanged();
    void HasOpenAlertChanged();
    void ActivityChanged();

private:
    QVariant BatteryLevelValue() const;
    QVariant IsChargingValue() const;
    void SetBatteryLevel(std::optional<float> value);
    void SetIsCharging(std::optional<bool> value);

    int m_clientId = 0;
    QString m_deviceId = QStringLiteral("");
    QString m_displayText = QStringLiteral("");
    QString m_sequenceText = QStringLiteral("--");
    bool m_isSelected = false;
    std::optional<float> m_batteryLevel;
    std::optional<bool> m_isCharging;
    std::int64_t m_lastReportMs = 0;
    bool m_isStale = false;
    int m_silentSeconds = 0;
    bool m_isLost = false;
    bool m_hasOpenAlert = false;
    Activity m_activity = Activity::Free;
    QString m_teamId = QStringLiteral("");
};
