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
// and which of them the next start goes to. A headset that leaves while an
// alert concerns it keeps its row, greyed and marked as lost, until the
// alert is acknowledged. With no headset, the list says where headsets
// connect: this PC's addresses and the headset port.
class DeviceListViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(ViewModelListModel* Devices READ Devices CONSTANT)
    Q_PROPERTY(DeviceItemViewModel* SelectedDevice READ SelectedDevice WRITE SetSelectedDevice NOTIFY
                   SelectedDeviceChanged)
    Q_PROPERTY(int SelectedCount READ SelectedCount NOTIFY SelectedCountChanged)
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

    Services m_services;
    DeviceListModel* m_devices;
    QPointer<DeviceItemViewModel> m_selectedDevice;
    // Client number -> row; a row leaves it as it leaves the list, by
    // whichever way it is removed.
    QHash<int, DeviceItemViewModel*> m_rowByClient;
    // Serial numbers with open alerts, trimmed and upper case.
    QSet<QString> m_alertedSerials;
    QStringList m_localAddresses;
    std::int64_t m_addressesReadAtMs = 0;
    QTimer* m_livenessTimer;
};
