#pragma once

#include <QtQml/qqmlregistration.h>

#include "models/HmdMessages.h"
#include "services/IHmdDeviceService.h"
#include "services/ILogService.h"
#include "viewmodels/DeviceItemViewModel.h"
#include "viewmodels/DeviceListModel.h"
#include "viewmodels/ObservableObject.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>

class INetworkAdapterProvider;

// The headsets connected to the headset server, mirrored on the UI thread,
// what each is doing (free, starting, playing in a team, lost) and which of
// them the next start goes to. The list is the one owner of a departing
// headset's row: it handles the departure, then tells HeadsetLeft (where the
// fleet alerts raise theirs) and keeps the row, greyed and marked as lost,
// only while an alert concerns it, until the alert is acknowledged. With no
// headset, the list says where headsets connect: this PC's addresses and
// the headset port.
class DeviceListViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(ViewModelListModel* Devices READ Devices CONSTANT)
    Q_PROPERTY(DeviceItemViewModel* SelectedDevice READ SelectedDevice WRITE SetSelectedDevice NOTIFY
                   SelectedDeviceChanged)
    Q_PROPERTY(int SelectedCount READ SelectedCount NOTIFY SelectedCountChanged)
    // Whether the operator chose the selection as it stands: false while it
    // is the first headset picked at start-up, or after a disconnect changed it.
    Q_PROPERTY(bool IsSelectionChosen READ IsSelectionChosen NOTIFY SelectedCountChanged)
    // "选择空闲设备" takes every free headset at or above this battery percent.
    Q_PROPERTY(int FreeBatteryThreshold READ FreeBatteryThreshold WRITE SetFreeBatteryThreshold NOTIFY
                   FreeBatteryThresholdChanged)
    // How many headsets that choice would take now.
    Q_PROPERTY(int FreeChargedCount READ FreeChargedCount NOTIFY ActivitiesChanged)
    Q_PROPERTY(int HeadsetPort READ HeadsetPort CONSTANT)
    // The addresses one after another, as the empty list shows them; empty
    // when this PC has none.
    Q_PROPERTY(QString LocalAddressesText READ LocalAddressesText NOTIFY LocalAddressesChanged)

public:
    // The port the headset server listens on.
    static constexpr quint16 kHeadsetPort = 12345;
    static constexpr int kLivenessIntervalMs = 1000;
    // How often the PC's addresses are read again while no headset is connected.
    static constexpr std::int64_t kAddressRefreshMs = 5000;
    static constexpr int kDefaultFreeBatteryThreshold = 30;
    // An answered start counts as starting until its team shows in the
    // team list, or for this long at most.
    static constexpr std::int64_t kStartingGraceMs = 60'000;

    // What the list works with; every service outlives it.
    struct Services
    {
        IHmdDeviceService& hmd;
        ILogService& log;
        // The PC's network adapters; without them no address is shown.
        INetworkAdapterProvider* adapters = nullptr;
        quint16 headsetPort = kHeadsetPort;
        // A monotonic clock in milliseconds for how long headsets stay
        // silent; tests pass one they move by hand.
        std::function<std::int64_t()> monotonicMs = {};
    };

    explicit DeviceListViewModel(Services services, QObject* parent = nullptr);

    DeviceListModel* Devices() const { return m_devices; }
    DeviceItemViewModel* SelectedDevice() const { return m_selectedDevice; }
    // A plain click: this row only (null: none). Lost rows cannot be chosen.
    void SetSelectedDevice(DeviceItemViewModel* device);
    // Ctrl-click: adds or removes one row. Shift-click: the rows from the last
    // plain choice to this one.
    Q_INVOKABLE void ToggleSelected(DeviceItemViewModel* device);
    Q_INVOKABLE void SelectRange(DeviceItemViewModel* device);
    // A click on a row with the keyboard modifiers held (Qt::KeyboardModifiers).
    Q_INVOKABLE void ClickRow(DeviceItemViewModel* device, int modifiers);
    QList<DeviceItemViewModel*> SelectedDevices() const;
    int SelectedCount() const;
    bool IsSelectionChosen() const { return m_selectionChosen; }
    int FreeBatteryThreshold() const { return m_freeBatteryThreshold; }
    void SetFreeBatteryThreshold(int percent);
    int FreeChargedCount() const;
    // Chooses every free, reporting headset at or above the threshold
    // (and no other); returns how many.
    Q_INVOKABLE int ChooseFreeCharged();
    // The serial number the headset on this client reported; empty when none.
    QString SerialOfClient(int clientId) const;

    // What each headset is doing. Running teams are the ids the team list
    // shows and the operator has not closed.
    void SetRunningTeams(const QSet<QString>& teamIds);
    bool IsTeamRunning(const QString& teamId) const;
    // A start into teamId goes to these serial numbers now; it ended,
    // answered or not.
    void MarkStarting(const QStringList& serials, const QString& teamId);
    void EndStarting(const QString& serial, bool answered);
    // "结束" closes the content on these headsets (client numbers) now, or is done with them.
    void MarkClosing(const QList<int>& clientIds, bool closing);
    void RefreshActivities();
    // Lost headsets by the team they played in.
    QHash<QString, int> LostHeadsetsByTeam() const;

    int HeadsetPort() const { return m_services.headsetPort; }
    // This PC's IPv4 addresses on adapters that are up, loopback left out.
    QString LocalAddressesText() const { return m_localAddresses.join(tr("、", "between addresses")); }
    // The operator's language changed.
    void Retranslate() { Q_EMIT LocalAddressesChanged(); }
    void RefreshLocalAddresses();

    // Device list upkeep; the handlers run on the UI thread.
    void RefreshConnectedDevices();
    void AddOrUpdateDevice(const HmdSocketClientInfo& client);
    void MergeDevicesBySn(DeviceItemViewModel* device);
    // Marks the rows whose headsets have gone silent; runs every second.
    void RefreshLiveness();
    // The serial numbers that open alerts concern: their rows carry a
    // marker, and lost rows whose alerts were all acknowledged go away.
    void SetHeadsetsWithOpenAlerts(const QSet<QString>& serials);

Q_SIGNALS:
    void SelectedDeviceChanged();
    void SelectedCountChanged();
    void LocalAddressesChanged();
    void FreeBatteryThresholdChanged();
    void ActivitiesChanged();
    // A headset's connection ended and its row was dealt with; raised after
    // the row changed and before lost rows without an alert are dropped, so
    // an alert raised by a listener keeps the row.
    void HeadsetLeft(int clientId);
    void LostHeadsetsChanged();

private:
    void HandleStatusUpdate(int clientId, const HmdState& state);
    void HandleDisconnected(int clientId);
    void RemoveLostRowsWithoutAlert();
    bool HasOpenAlert(const DeviceItemViewModel& device) const;
    // The row of a connection, found by its client number in constant time:
    // every report of every headset looks its row up.
    DeviceItemViewModel* RowOfClient(int clientId) const;
    int IndexOfClient(int clientId) const;
    void ForgetRemovedRows(int first, int last);
    DeviceItemViewModel* FirstChoosableRow() const;
    void SetPrimary(DeviceItemViewModel* device);
    // Selects one row (none: nothing); byOperator tells whether the operator chose it.
    void SelectOnly(DeviceItemViewModel* device, bool byOperator);
    void SetSelectionChosen(bool chosen);
    void RefreshActivity(DeviceItemViewModel& device, std::int64_t now);
    bool IsFreeAndCharged(const DeviceItemViewModel& device) const;

    // A start under way (or answered, its team not yet running) on a serial.
    struct Starting
    {
        QString teamId;
        bool answered = false;
        std::int64_t answeredAtMs = 0;
    };

    Services m_services;
    DeviceListModel* m_devices;
    QPointer<DeviceItemViewModel> m_selectedDevice;
    // Client number -> row; a row leaves it as it leaves the list, by
    // whichever way it is removed.
    QHash<int, DeviceItemViewModel*> m_rowByClient;
    // Serial numbers with open alerts, trimmed and upper case.
    QSet<QString> m_alertedSerials;
    QStringList m_localAddresses;
    bool m_selectionChosen = false;
    int m_freeBatteryThreshold = kDefaultFreeBatteryThreshold;
    // Keyed by serial number, trimmed and upper case.
    QHash<QString, Starting> m_starting;
    QHash<QString, QString> m_teamBySerial;
    QSet<QString> m_runningTeams;
    QSet<int> m_closingClients;
    std::int64_t m_addressesReadAtMs = 0;
    QTimer* m_livenessTimer;
};
