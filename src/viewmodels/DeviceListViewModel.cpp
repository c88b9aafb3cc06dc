/*
 * Keeps the device panel's rows in step with the headset service and decides selection, lost rows
 * and each headset's activity. Service signals arrive queued and go to AddOrUpdateDevice,
 * HandleStatusUpdate and HandleDisconnected, which keep the client-number index m_rowByClient
 * alongside the list. A timer drives the refreshes of liveness, activity and local addresses.
 * Selection is a per-row flag plus a primary row and a flag saying whether the operator chose it.
 * A departed headset with a serial stays as a lost row only while an open alert names that serial.
 */
#include "viewmodels/DeviceListViewModel.h"

#include "platform/INetworkAdapterProvider.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Serial numbers match as the alerts name them: trimmed, ignoring letter case.
QString SerialKey(const QString& serial)
{
    // Team ids also go through this key, so they too match trimmed and regardless of case.
    return serial.trimmed().toUpper();
}

} // namespace

DeviceListViewModel::DeviceListViewModel(Services services, QObject* parent)
    : ObservableObject(parent), m_services(std::move(services)), m_devices(new DeviceListModel(this)),
      m_livenessTimer(new QTimer(this))
{
    // Without an injected clock, one elapsed timer started at construction serves as the clock.
    // The shared pointer keeps it alive inside the copied lambda.
    if (!m_services.monotonicMs) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        m_services.monotonicMs = [started] { return started->elapsed(); };
    }

    // This fires before rows leave the list. Every removal path, whether from a merge, a
    // disconnect or a refresh, therefore drops the index entry while the row can still be read.
    connect(m_devices, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { ForgetRemovedRows(first, last); });

    // Queued, so that each handler runs whole, after whatever raised the
    // event has finished with it.
    connect(
        &m_services.hmd, &IHmdDeviceService::OnNewDevice, this,
        [this](const HmdSocketClientInfo& client) { AddOrUpdateDevice(client); }, Qt::QueuedConnection);
    connect(
        &m_services.hmd, &IHmdDeviceService::OnDeviceStatusUpdate, this,
        [this](int clientId, const HmdState& state) { HandleStatusUpdate(clientId, state); },
        Qt::QueuedConnection);
    connect(
        &m_services.hmd, &IHmdDeviceService::OnDeviceDisconnected, this,
        [this](int clientId) { HandleDisconnected(clientId); }, Qt::QueuedConnection);

    // The work is queued, so the first rows appear once the event loop runs, after construction
    // has returned.
    RefreshConnectedDevices();
    RefreshLocalAddresses();

    m_livenessTimer->setInterval(kLivenessIntervalMs);
    connect(m_livenessTimer, &QTimer::timeout, this, &DeviceListViewModel::RefreshLiveness);
    m_livenessTimer->start();
}

void DeviceListViewModel::RefreshLiveness()
{
    const std::int64_t now = m_services.monotonicMs();
    for (DeviceItemViewModel* device : m_devices->Items()) {
        // Lost rows are skipped, so their staleness stays as it was when they left.
        if (!device->IsLost()) {
            device->RefreshLiveness(now);
        }
    }
    // A start's grace runs out, and a serial reported since is placed.
    RefreshActivities();
    // An empty list shows where headsets connect; a cable plugged in since
    // start-up brings a new address.
    if (m_devices->Count() == 0 && now - m_addressesReadAtMs >= kAddressRefreshMs) {
        RefreshLocalAddresses();
    }
}

void DeviceListViewModel::RefreshLocalAddresses()
{
    // The time is stamped before the read, so even a failed read waits a full interval before the
    // next try.
    m_addressesReadAtMs = m_services.monotonicMs();
    QStringList addresses;
    if (m_services.adapters) {
        try {
            for (const NetworkAdapter& adapter : m_services.adapters->Adapters()) {
                // Down and loopback adapters are skipped. Of the rest, only non-loopback IPv4
                // addresses count, and each address text appears once even when it is on two
                // adapters.
                if (!adapter.isUp || adapter.type == NetworkAdapter::Type::Loopback) {
                    continue;
                }
                for (const QHostAddress& address : adapter.unicastAddresses) {
                    const QString text = address.toString();
                    if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() &&
                        !addresses.contains(text)) {
                        addresses.append(text);
                    }
                }
            }
        } catch (const std::exception&) {
            // No adapter list: the view says no address is known.
            addresses.clear();
        }
    }
    SET_PROPERTY(m_localAddresses, addresses, &DeviceListViewModel::LocalAddressesChanged);
}

DeviceItemViewModel* DeviceListViewModel::RowOfClient(int clientId) const
{
    return m_rowByClient.value(clientId, nullptr);
}

int DeviceListViewModel::IndexOfClient(int clientId) const
{
    const DeviceItemViewModel* row = RowOfClient(clientId);
    // The result is -1 when the client has no row. Finding the index is a linear scan of the list.
    return row ? m_devices->IndexOf(row) : -1;
}

void DeviceListViewModel::ForgetRemovedRows(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        const DeviceItemViewModel* row = m_devices->At(i);
        // The entry is erased only if it still points at this row, so an entry for the same client
        // number that maps to a different row survives.
        if (const auto it = m_rowByClient.constFind(row->ClientId());
            it != m_rowByClient.constEnd() && it.value() == row) {
            m_rowByClient.erase(it);
        }
    }
}

DeviceItemViewModel* DeviceListViewModel::FirstChoosableRow() const
{
    for (DeviceItemViewModel* item : m_devices->Items()) {
        if (!item->IsLost()) {
            return item;
        }
    }
    return nullptr;
}

// ---- selection ----

void DeviceListViewModel::SetSelectedDevice(DeviceItemViewModel* device)
{
    // A plain operator click, so the selection counts as chosen.
    SelectOnly(device, true);
}

void DeviceListViewModel::SetSelectionChosen(bool chosen)
{
    // The view reads the chosen flag through SelectedCountChanged too.
    if (m_selectionChosen != chosen) {
        m_selectionChosen = chosen;
        Q_EMIT SelectedCountChanged();
    }
}

void DeviceListViewModel::SelectOnly(DeviceItemViewModel* device, bool byOperator)
{
    // A lost row cannot be selected, and the current selection stays untouched.
    if (device && device->IsLost()) {
        return;
    }
    // Passing nullptr clears every row and marks the selection as not chosen.
    SetSelectionChosen(byOperator && device);
    // A plain choice selects that one row only.
    for (DeviceItemViewModel* item : m_devices->Items()) {
        if (item != device) {
            item->SetIsSelected(false);
        }
    }
    SetPrimary(device);
    if (device) {
        device->SetIsSelected(true);
    }
    Q_EMIT SelectedCountChanged();
}

void DeviceListViewModel::SetPrimary(DeviceItemViewModel* device)
{
    if (m_selectedDevice == device) {
        return;
    }
    m_selectedDevice = device;
    Q_EMIT SelectedDeviceChanged();
}

void DeviceListViewModel::ToggleSelected(DeviceItemViewModel* device)
{
    // A row that is already out of the list is ignored.
    if (!device || device->IsLost() || m_devices->IndexOf(device) < 0) {
        return;
    }
    device->SetIsSelected(!device->IsSelected());
    SetSelectionChosen(true);
    // When the primary row is deselected, the next primary is the first row in list order that is
    // still selected, or none.
    if (device->IsSelected()) {
        SetPrimary(device);
    } else if (device == m_selectedDevice) {
        const QList<DeviceItemViewModel*> rest = SelectedDevices();
        SetPrimary(rest.isEmpty() ? nullptr : rest.front());
    }
    Q_EMIT SelectedCountChanged();
}

void DeviceListViewModel::ClickRow(DeviceItemViewModel* device, int modifiers)
{
    if (modifiers & Qt::ControlModifier) {
        ToggleSelected(device);
    } else if (modifiers & Qt::ShiftModifier) {
        SelectRange(device);
    } else {
        SetSelectedDevice(device);
    }
}

void DeviceListViewModel::SelectRange(DeviceItemViewModel* device)
{
    // Example: with the primary at index 2, a shift-click on index 5 selects rows 2 to 5, skips
    // any lost ones and clears all others. A shift-click on index 0 then selects rows 0 to 2.
    const int to = device && !device->IsLost() ? m_devices->IndexOf(device) : -1;
    if (to < 0) {
        return;
    }
    const int anchor = m_selectedDevice ? m_devices->IndexOf(m_selectedDevice) : -1;
    // With no primary in the list, a shift-click behaves as a plain click.
    if (anchor < 0) {
        SetSelectedDevice(device);
        return;
    }
    SetSelectionChosen(true);
    // The range runs from the last plain choice, which stays the anchor.
    for (int i = 0; i < m_devices->Count(); ++i) {
        DeviceItemViewModel* row = m_devices->At(i);
        row->SetIsSelected(!row->IsLost() && i >= std::min(anchor, to) && i <= std::max(anchor, to));
    }
    Q_EMIT SelectedCountChanged();
}

// Results come in list order. SelectedCount rescans every row on each call.
QList<DeviceItemViewModel*> DeviceListViewModel::SelectedDevices() const
{
    QList<DeviceItemViewModel*> selected;
    for (DeviceItemViewModel* item : m_devices->Items()) {
        if (item->IsSelected()) {
            selected.append(item);
        }
    }
    return selected;
}

int DeviceListViewModel::SelectedCount() const
{
    return static_cast<int>(SelectedDevices().size());
}

// ---- rows ----

void DeviceListViewModel::RefreshConnectedDevices()
{
    // The snapshot is taken now, but it is applied through the event loop, after any handlers
    // already queued.
    const QList<HmdSocketClientInfo> snapshot = m_services.hmd.GetConnectedClients();
    QMetaObject::invokeMethod(
        this,
        [this, snapshot] {
            QSet<int> connected;
            for (const auto& client : snapshot) {
                AddOrUpdateDevice(client);
                connected.insert(client.Id);
            }
            // Lost rows are gone from the server by definition; their alerts decide.
            for (int i = m_devices->Count() - 1; i >= 0; --i) {
                const DeviceItemViewModel* row = m_devices->At(i);
                if (!row->IsLost() && !connected.contains(row->ClientId())) {
                    m_devices->RemoveAt(i);
                }
            }
        },
        Qt::QueuedConnection);
}

void DeviceListViewModel::AddOrUpdateDevice(const HmdSocketClientInfo& client)
{
    DeviceItemViewModel* device = RowOfClient(client.Id);
    if (!device) {
        // The new row starts without a parent. Append makes the list its owner.
        device = new DeviceItemViewModel();
        // A headset's silence is counted from its connection until it reports.
        device->MarkReported(m_services.monotonicMs());
        m_devices->Append(device);
    }
    device->SetDeviceInfo(client);
    // Inserting the same client-to-row pair again is harmless.
    m_rowByClient.insert(client.Id, device);
    // The first headset is preselected, but not chosen: a start asks first.
    if (!m_selectedDevice) {
        // Only a missing primary triggers this, so a new connection never disturbs an existing
        // selection.
        SelectOnly(device, false);
    }
}

void DeviceListViewModel::HandleStatusUpdate(int clientId, const HmdState& state)
{
    DeviceItemViewModel* device = RowOfClient(clientId);
    if (!device) {
        return;
    }
    const QString serialBefore = device->DeviceId();
    device->UpdateDeviceInfo(state);
    // Any status message counts as hearing from the headset, whatever it contains.
    device->MarkReported(m_services.monotonicMs());
    // The flag is rechecked on every report, because the serial may have just arrived.
    device->SetHasOpenAlert(HasOpenAlert(*device));
    // A serial is merged when a row takes it, so no other row holds the
    // serial a row already had: only a new one needs a look at the others
    // (with 2,000 headsets reporting once a second the look at every row on
    // every report took most of the UI thread).
    if (device->DeviceId() != serialBefore) {
        MergeDevicesBySn(device);
    }
}

void DeviceListViewModel::HandleDisconnected(int clientId)
{
    // An unknown or already removed client is ignored.
    const int index = IndexOfClient(clientId);
    if (index < 0) {
        return;
    }
    DeviceItemViewModel* gone = m_devices->At(index);
    const bool wasPrimary = gone == m_selectedDevice;
    const bool wasSelected = gone->IsSelected();
    // Having a serial is what makes a row worth keeping. Keeping it means deselecting it and
    // flagging it lost, which also makes its activity read as Lost.
    const bool keptAsLost = !IsBlank(gone->DeviceId());
    if (!keptAsLost) {
        // Never reported: no alert can name it.
        m_devices->RemoveAt(index);
    } else {
        gone->SetIsSelected(false);
        gone->SetIsLost(true);
    }
    // The primary role passes to another selected row. If none is left, the first non-lost row is
    // preselected without being chosen.
    if (wasPrimary) {
        const QList<DeviceItemViewModel*> rest = SelectedDevices();
        if (rest.isEmpty()) {
            SelectOnly(FirstChoosableRow(), false);
        } else {
            SetPrimary(rest.front());
        }
    }
    if (wasSelected) {
        // The operator chose a headset that is gone: what is left was not chosen as it stands.
        SetSelectionChosen(false);
        Q_EMIT SelectedCountChanged();
    }
    // Whoever raises an alert about the departure does it now, so that the
    // row it names is still there to keep; then lost rows without one go.
    Q_EMIT HeadsetLeft(clientId);
    RemoveLostRowsWithoutAlert();
    if (keptAsLost) {
        Q_EMIT LostHeadsetsChanged();
    }
}

void DeviceListViewModel::MergeDevicesBySn(DeviceItemViewModel* device)
{
    const QString serial = device->DeviceId();
    if (IsBlank(serial)) {
        return;
    }
    // The row that just reported wins: a headset that reconnected under a new
    // client number replaces its stale or lost row.
    for (int i = m_devices->Count() - 1; i >= 0; --i) {
        DeviceItemViewModel* other = m_devices->At(i);
        if (other == device || other->DeviceId().compare(serial, Qt::CaseInsensitive) != 0) {
            continue;
        }
        m_services.log.Log(QStringLiteral("Duplicate device SN detected: ") + serial +
                           QStringLiteral(", keeping client ") + QString::number(device->ClientId()) +
                           QStringLiteral(", removing client ") + QString::number(other->ClientId()));
        const bool wasSelected = other->IsSelected();
        const bool wasLost = other->IsLost();
        // Selection and the primary role move to the surviving row before the old one goes.
        // Example: client 12 is lost and selected with serial ABC. When client 31 reports abc,
        // client 31 becomes selected and primary, and client 12's row is removed.
        if (wasSelected) {
            device->SetIsSelected(true);
        }
        if (other == m_selectedDevice) {
            SetPrimary(device);
        }
        m_devices->RemoveAt(i);
        if (wasSelected) {
            Q_EMIT SelectedCountChanged();
        }
        if (wasLost) {
            Q_EMIT LostHeadsetsChanged();
        }
    }
}

// ---- alerts ----

bool DeviceListViewModel::HasOpenAlert(const DeviceItemViewModel& device) const
{
    // A blank serial never matches, so a headset that has not reported can have no alert.
    return !IsBlank(device.DeviceId()) && m_alertedSerials.contains(SerialKey(device.DeviceId()));
}

void DeviceListViewModel::SetHeadsetsWithOpenAlerts(const QSet<QString>& serials)
{
    // The new set replaces the old one entirely. Each row's flag is then recomputed, and lost rows
    // whose alerts have closed are removed.
    m_alertedSerials.clear();
    for (const QString& serial : serials) {
        m_alertedSerials.insert(SerialKey(serial));
    }
    for (DeviceItemViewModel* device : m_devices->Items()) {
        device->SetHasOpenAlert(HasOpenAlert(*device));
    }
    RemoveLostRowsWithoutAlert();
}

void DeviceListViewModel::RemoveLostRowsWithoutAlert()
{
    bool removed = false;
    for (int i = m_devices->Count() - 1; i >= 0; --i) {
        const DeviceItemViewModel* row = m_devices->At(i);
        if (row->IsLost() && !HasOpenAlert(*row)) {
            m_devices->RemoveAt(i);
            removed = true;
        }
    }
    if (removed) {
        Q_EMIT LostHeadsetsChanged();
    }
}

QHash<QString, int> DeviceListViewModel::LostHeadsetsByTeam() const
{
    QHash<QString, int> lost;
    for (const DeviceItemViewModel* row : m_devices->Items()) {
        // Lost rows without a team are not counted. Counts are keyed by the team id as stored, not
        // by its normalised key.
        if (row->IsLost() && !IsBlank(row->TeamId())) {
            ++lost[row->TeamId()];
        }
    }
    return lost;
}

// ---- what each headset is doing ----

void DeviceListViewModel::SetRunningTeams(const QSet<QString>& teamIds)
{
    QSet<QString> keys;
    keys.reserve(teamIds.size());
    for (const QString& id : teamIds) {
        keys.insert(SerialKey(id));
    }
    // An unchanged set returns early and skips a refresh of every row.
    if (keys == m_runningTeams) {
        return;
    }
    m_runningTeams = std::move(keys);
    RefreshActivities();
}

bool DeviceListViewModel::IsTeamRunning(const QString& teamId) const
{
    return m_runningTeams.contains(SerialKey(teamId));
}

void DeviceListViewModel::MarkStarting(const QStringList& serials, const QString& teamId)
{
    for (const QString& serial : serials) {
        const QString key = SerialKey(serial);
        // Blank serials are skipped.
        if (key.isEmpty()) {
            continue;
        }
        // A new start for a serial replaces any pending one. The team stays remembered per serial
        // after the start ends, so Playing can be derived later.
        m_starting.insert(key, Starting{teamId, false, 0});
        m_teamBySerial.insert(key, teamId);
    }
    RefreshActivities();
}

void DeviceListViewModel::EndStarting(const QString& serial, bool answered)
{
    const auto it = m_starting.find(SerialKey(serial));
    if (it == m_starting.end()) {
        return;
    }
    // An answered start keeps its entry, so the grace period counts from the answer. An unanswered
    // one is dropped, and the row falls back to its remembered team or to Free.
    if (answered) {
        it->answered = true;
        it->answeredAtMs = m_services.monotonicMs();
    } else {
        m_starting.erase(it);
    }
    RefreshActivities();
}

void DeviceListViewModel::MarkClosing(const QList<int>& clientIds, bool closing)
{
    // Closing is tracked by client number, not by serial.
    for (int clientId : clientIds) {
        if (closing) {
            m_closingClients.insert(clientId);
        } else {
            m_closingClients.remove(clientId);
        }
    }
    RefreshActivities();
}

void DeviceListViewModel::RefreshActivities()
{
    const std::int64_t now = m_services.monotonicMs();
    for (DeviceItemViewModel* device : m_devices->Items()) {
        RefreshActivity(*device, now);
    }
    // The signal is emitted once per refresh, whether or not any row changed.
    Q_EMIT ActivitiesChanged();
}

void DeviceListViewModel::RefreshActivity(DeviceItemViewModel& device, std::int64_t now)
{
    using Activity = DeviceItemViewModel::Activity;
    const QString key = SerialKey(device.DeviceId());
    // The order of precedence is: closing first, then a blank serial means Free, then a pending
    // start, then a running remembered team means Playing, and otherwise Free.
    if (m_closingClients.contains(device.ClientId())) {
        device.SetActivity(Activity::Closing, m_teamBySerial.value(key));
        return;
    }
    if (key.isEmpty()) {
        device.SetActivity(Activity::Free, {});
        return;
    }
    const auto starting = m_starting.find(key);
    if (starting != m_starting.end()) {
        const bool teamShows = m_runningTeams.contains(SerialKey(starting->teamId));
        // A start stays Starting until it is answered. After the answer it stays Starting until
        // its team shows as running or kStartingGraceMs has passed since the answer. The entry is
        // then erased and the row falls through to the team check.
        if (!starting->answered || (!teamShows && now - starting->answeredAtMs <= kStartingGraceMs)) {
            device.SetActivity(Activity::Starting, starting->teamId);
            return;
        }
        m_starting.erase(starting);
    }
    const QString team = m_teamBySerial.value(key);
    if (!team.isEmpty() && m_runningTeams.contains(SerialKey(team))) {
        device.SetActivity(Activity::Playing, team);
    } else {
        device.SetActivity(Activity::Free, {});
    }
}

bool DeviceListViewModel::IsFreeAndCharged(const DeviceItemViewModel& device) const
{
    // The threshold is clamped to 0 to 100, so an unknown battery (-1) never passes, even at
    // threshold 0.
    return device.IsFree() && !device.IsStale() && device.BatteryPercent() >= m_freeBatteryThreshold;
}

void DeviceListViewModel::SetFreeBatteryThreshold(int percent)
{
    // Out-of-range values are clamped, so 150 becomes 100 and -5 becomes 0. ActivitiesChanged is
    // passed as well because FreeChargedCount depends on the threshold.
    SET_PROPERTY(m_freeBatteryThreshold, std::clamp(percent, 0, 100),
                 &DeviceListViewModel::FreeBatteryThresholdChanged, &DeviceListViewModel::ActivitiesChanged);
}

int DeviceListViewModel::FreeChargedCount() const
{
    const QList<DeviceItemViewModel*>& rows = m_devices->Items();
    return static_cast<int>(std::count_if(
        rows.begin(), rows.end(), [this](const DeviceItemViewModel* d) { return IsFreeAndCharged(*d); }));
}

int DeviceListViewModel::ChooseFreeCharged()
{
    // This replaces the whole selection with every free, charged, non-stale row. The first one in
    // list order becomes primary. When none qualifies, nothing is selected and there is no
    // primary.
    DeviceItemViewModel* first = nullptr;
    int chosen = 0;
    for (DeviceItemViewModel* device : m_devices->Items()) {
        const bool take = IsFreeAndCharged(*device);
        device->SetIsSelected(take);
        if (take) {
            first = first ? first : device;
            ++chosen;
        }
    }
    SetPrimary(first);
    SetSelectionChosen(chosen > 0);
    Q_EMIT SelectedCountChanged();
    return chosen;
}

QString DeviceListViewModel::SerialOfClient(int clientId) const
{
    const int index = IndexOfClient(clientId);
    // An unknown client gives a null QString.
    return index < 0 ? QString() : m_devices->At(index)->DeviceId();
}
