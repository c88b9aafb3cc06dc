/*
 * Tests DeviceListViewModel and its DeviceItemViewModel rows by emitting FakeHmdDeviceService
 * signals and draining the event loop so the list's queued handlers run. The fixture builds the
 * list with a fake adapter provider and a clock read from nowMs, so silence and address refreshes
 * are driven by moving nowMs and calling RefreshLiveness. The tests cover rows added on connection
 * and filled by state reports, and merges of rows whose serials match ignoring case. They also
 * cover selection on merge, disconnect and click, battery conversion and stale rows. Lost rows
 * kept while an alert names their serial, and the local addresses shown while the list is empty,
 * close the file.
 */
#include "viewmodels/DeviceListViewModel.h"

#include "support/FakeNetworkAdapterProvider.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeHmdDeviceService.h"
#include "support/launch/SignalCounter.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

HmdSocketClientInfo Client(int id)
{
    return {id, QStringLiteral("127.0.0.1:%1").arg(40000 + id)};
}

// A full report: serial, battery given as the fraction 0.5 and charging on, which the fill test
// expects to see as 50 percent and charging true.
HmdState StateWithSn(const QString& sn)
{
    HmdState state;
    state.equipment_sn = sn;
    state.headset_battery = 0.5f;
    state.is_charge = true;
    return state;
}

class DevicePanelDeviceListTest : public ::testing::Test
{
protected:
    // The list is built only when a test asks, so a test can seed hmd.clients or the adapters
    // first; the drain lets the initial refresh of connected clients land.
    void Create()
    {
        list = std::make_unique<DeviceListViewModel>(
            DeviceListViewModel::Services{hmd, log, &adapters, DeviceListViewModel::kHeadsetPort, clock});
        Drain();
    }

    // Queued handlers run when the UI thread processes its events.
    static void Drain()
    {
        // A second pass also runs events queued while the first pass was handling others.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    void Connect(int id)
    {
        Q_EMIT hmd.OnNewDevice(Client(id));
        Drain();
    }
    void Report(int id, const HmdState& state)
    {
        Q_EMIT hmd.OnDeviceStatusUpdate(id, state);
        Drain();
    }
    void Disconnect(int id)
    {
        Q_EMIT hmd.OnDeviceDisconnected(id);
        Drain();
    }

    QList<int> ClientIds() const
    {
        QList<int> ids;
        for (const auto* item : list->Devices()->Items()) {
            ids.append(item->ClientId());
        }
        return ids;
    }
    // Looks a row up by client number; nullptr when none, which tests use to show that a row has
    // gone.
    DeviceItemViewModel* Row(int clientId) const
    {
        for (auto* item : list->Devices()->Items()) {
            if (item->ClientId() == clientId) {
                return item;
            }
        }
        return nullptr;
    }
    int SelectedCount() const
    {
        int n = 0;
        for (const auto* item : list->Devices()->Items()) {
            n += item->IsSelected() ? 1 : 0;
        }
        return n;
    }

    FakeHmdDeviceService hmd;
    RecordingLogService log;
    FakeNetworkAdapterProvider adapters;
    std::int64_t nowMs = 1'000;
    // The list reads time only through this, so tests advance it by changing nowMs, starting at
    // 1000 ms.
    std::function<std::int64_t()> clock = [this] { return nowMs; };
    std::unique_ptr<DeviceListViewModel> list;
};

TEST_F(DevicePanelDeviceListTest, NewDeviceFromTheNetworkThreadAddsARowAndSelectsIt)
{
    Create();
    // Emitting from a plain std::thread makes the signal cross threads, so the list's handler is
    // queued for the UI thread instead of running at once.
    std::thread network([this] { Q_EMIT hmd.OnNewDevice(Client(5)); });
    network.join();
    EXPECT_EQ(list->Devices()->Count(), 0) << "nothing may change before the UI thread runs the handler";
    Drain();
    ASSERT_EQ(ClientIds(), QList<int>{5});
    DeviceItemViewModel* row = Row(5);
    // The sequence is padded to three digits; before any report, both texts fall back to "Device:
    // " plus the client number and DeviceId is empty.
    EXPECT_EQ(row->SequenceText(), QStringLiteral("005"));
    EXPECT_EQ(row->DisplayText(), QStringLiteral("Device: 5"));
    EXPECT_EQ(row->DeviceSnText(), QStringLiteral("Device: 5"));
    EXPECT_EQ(row->DeviceId(), QStringLiteral(""));
    EXPECT_EQ(list->SelectedDevice(), row);
    EXPECT_TRUE(row->IsSelected());
}

TEST_F(DevicePanelDeviceListTest, SerialIsShownEscapedAndBoundedButKeptAsSent)
{
    Create();
    Connect(1);
    // A serial carrying a newline, bracketed text, a right-to-left override and 100 extra
    // characters.
    const QString forged = QStringLiteral("PA1\n[fake]\u202E") + QString(100, QLatin1Char('x'));
    Report(1, StateWithSn(forged));
    DeviceItemViewModel* row = Row(1);
    EXPECT_EQ(row->DeviceId(), forged) << "the launch parameters need the serial as the headset sent it";
    const QString shown = row->DeviceSnText();
    // Control characters are shown as escape sequences, and the text is cut to under 100
    // characters and ends in an ellipsis.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("PA1\\n[fake]\\u202E"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…")));
    EXPECT_LT(shown.size(), 100);
}

TEST_F(DevicePanelDeviceListTest, SequenceTextHasAtLeastThreeDigits)
{
    // Padding only adds zeros, so 1234 keeps all four digits.
    const std::pair<int, const char*> cases[] = {
        {1, "001"}, {7, "007"}, {42, "042"}, {999, "999"}, {1234, "1234"}};
    for (const auto& [id, text] : cases) {
        EXPECT_EQ(DeviceItemViewModel::FormatSequence(id), QString::fromLatin1(text)) << id;
    }
}

TEST_F(DevicePanelDeviceListTest, StateReportFillsTheRowAndUnknownClientsAreIgnored)
{
    Create();
    Connect(1);
    // Client 9 never connected, so its report is dropped.
    Report(9, StateWithSn(QStringLiteral("GHOST")));
    EXPECT_EQ(ClientIds(), QList<int>{1}) << "a state report never creates a row";

    // Attached to row 1 before the report; a count of 1 shows the serial text changed exactly
    // once.
    SignalCounter snChanged(Row(1), &DeviceItemViewModel::DeviceSnTextChanged);
    Report(1, StateWithSn(QStringLiteral("PA1")));
    DeviceItemViewModel* row = Row(1);
    EXPECT_EQ(row->DeviceId(), QStringLiteral("PA1"));
    EXPECT_EQ(row->DisplayText(), QStringLiteral("Device: PA1"));
    EXPECT_EQ(row->DeviceSnText(), QStringLiteral("PA1"));
    // BatteryLevel keeps the reported fraction 0.5 while BatteryPercent gives 50.
    EXPECT_EQ(row->property("BatteryLevel"), QVariant(0.5f));
    EXPECT_EQ(row->BatteryPercent(), 50);
    EXPECT_EQ(row->IsCharging(), std::optional<bool>(true));
    EXPECT_EQ(snChanged.count(), 1);

    Report(1, HmdState{}); // no serial number, no battery
    EXPECT_EQ(row->DeviceId(), QStringLiteral(""));
    // Once the serial is cleared, the fallback text carries nothing after "Device: ", not the
    // client number.
    EXPECT_EQ(row->DeviceSnText(), QStringLiteral("Device: "));
    EXPECT_FALSE(row->property("BatteryLevel").isValid());
    EXPECT_EQ(row->BatteryPercent(), -1);
    EXPECT_FALSE(row->IsCharging().has_value());
}

TEST_F(DevicePanelDeviceListTest, BatteryLevelNaNEqualsNaN)
{
    DeviceItemViewModel row;
    HmdState state;
    // NaN never equals itself, so a plain comparison would re-emit BatteryLevelChanged on every
    // identical report; the second update must emit nothing.
    state.headset_battery = std::numeric_limits<float>::quiet_NaN();
    row.UpdateDeviceInfo(state);
    SignalCounter batteryChanged(&row, &DeviceItemViewModel::BatteryLevelChanged);
    row.UpdateDeviceInfo(state);
    EXPECT_EQ(batteryChanged.count(), 0);
    row.UpdateDeviceInfo(std::nullopt); // absent state: nothing at all
    EXPECT_EQ(batteryChanged.count(), 0);
}

TEST_F(DevicePanelDeviceListTest, NewDeviceForAKnownClientRefreshesTheRowAndKeepsItsSerial)
{
    Create();
    Connect(3);
    Report(3, StateWithSn(QStringLiteral("SN3")));
    // A second OnNewDevice for client 3 with another endpoint reuses the row in place. The row
    // keeps its reported serial while the display text returns to the client number.
    Q_EMIT hmd.OnNewDevice(HmdSocketClientInfo{3, QStringLiteral("127.0.0.1:1")});
    Drain();
    EXPECT_EQ(ClientIds(), QList<int>{3});
    EXPECT_EQ(Row(3)->DeviceId(), QStringLiteral("SN3"));
    EXPECT_EQ(Row(3)->DisplayText(), QStringLiteral("Device: 3"));
    EXPECT_EQ(Row(3)->SequenceText(), QStringLiteral("003"));
}

TEST_F(DevicePanelDeviceListTest, ReportingRowWinsAMergeBySerialIgnoringCase)
{
    Create();
    Connect(1);
    Connect(2);
    Connect(3);
    Report(1, StateWithSn(QStringLiteral("pa1")));
    Report(3, StateWithSn(QStringLiteral("other")));
    ASSERT_EQ(list->SelectedDevice(), Row(1));

    // Row 2's "PA1" matches row 1's "pa1" ignoring case. The reporting row 2 survives and row 1
    // goes, and the log names the serial as client 2 sent it.
    Report(2, StateWithSn(QStringLiteral("PA1")));
    EXPECT_EQ(ClientIds(), (QList<int>{2, 3}));
    EXPECT_EQ(list->SelectedDevice(), Row(2)) << "the selection moves with the headset";
    EXPECT_EQ(SelectedCount(), 1);
    EXPECT_TRUE(log.Contains(
        QStringLiteral("[INFO] Duplicate device SN detected: PA1, keeping client 2, removing client 1")));
}

TEST_F(DevicePanelDeviceListTest, MergeLeavesTheSelectionWhenTheStaleRowWasNotSelected)
{
    Create();
    Connect(1);
    Connect(2);
    Connect(3);
    Report(2, StateWithSn(QStringLiteral("X")));
    // Row 3 merges row 2 away; row 1, selected when it connected first, keeps the selection.
    Report(3, StateWithSn(QStringLiteral("x")));
    EXPECT_EQ(ClientIds(), (QList<int>{1, 3}));
    EXPECT_EQ(list->SelectedDevice(), Row(1));
}

TEST_F(DevicePanelDeviceListTest, RowThatChangesItsSerialToAnotherRowsIsMerged)
{
    Create();
    Connect(1);
    Connect(2);
    Report(1, StateWithSn(QStringLiteral("a")));
    Report(2, StateWithSn(QStringLiteral("b")));
    // Repeating a serial a row already has does not merge anything.
    Report(2, StateWithSn(QStringLiteral("b")));
    ASSERT_EQ(ClientIds(), (QList<int>{1, 2}));

    // Row 2 changes to "A", which collides with row 1's "a", so row 1 goes even though both rows
    // had reported before.
    Report(2, StateWithSn(QStringLiteral("A")));
    EXPECT_EQ(ClientIds(), QList<int>{2});
    EXPECT_TRUE(log.Contains(
        QStringLiteral("[INFO] Duplicate device SN detected: A, keeping client 2, removing client 1")));
}

TEST_F(DevicePanelDeviceListTest, RowsReportingTheirOwnSerialsAgainStayApart)
{
    Create();
    Connect(1);
    Connect(2);
    for (int round = 0; round < 3; ++round) {
        Report(1, StateWithSn(QStringLiteral("a")));
        Report(2, StateWithSn(QStringLiteral("b")));
    }
    EXPECT_EQ(ClientIds(), (QList<int>{1, 2}));
    EXPECT_EQ(log.CountStartingWith(QStringLiteral("[INFO] Duplicate device SN detected")), 0);
}

TEST_F(DevicePanelDeviceListTest, BlankSerialsAreNeverMerged)
{
    Create();
    Connect(1);
    Connect(2);
    // Serials made only of whitespace are blank and never match each other.
    Report(1, StateWithSn(QStringLiteral(" ")));
    Report(2, StateWithSn(QStringLiteral(" ")));
    EXPECT_EQ(ClientIds(), (QList<int>{1, 2}));
}

TEST_F(DevicePanelDeviceListTest, DisconnectMovesTheSelectionToTheFirstRemainingRow)
{
    Create();
    Connect(1);
    Connect(2);
    Connect(3);
    list->SetSelectedDevice(Row(2));
    EXPECT_FALSE(Row(1)->IsSelected());
    EXPECT_TRUE(Row(2)->IsSelected());

    Disconnect(3);
    // Removing another row leaves the selected row selected; only the selected row's own
    // disconnect moves it.
    EXPECT_EQ(list->SelectedDevice(), Row(2)) << "another row's disconnect keeps the selection";
    Disconnect(2);
    EXPECT_EQ(list->SelectedDevice(), Row(1));
    EXPECT_TRUE(Row(1)->IsSelected());
    Disconnect(7); // unknown: nothing
    Disconnect(1);
    // Removing the last row leaves no selection.
    EXPECT_EQ(list->SelectedDevice(), nullptr);
    EXPECT_EQ(list->Devices()->Count(), 0);
}

TEST_F(DevicePanelDeviceListTest, SelectionSetterNotifiesOnlyOnChange)
{
    Create();
    Connect(1);
    Connect(2);
    SignalCounter changed(list.get(), &DeviceListViewModel::SelectedDeviceChanged);
    // Row 1 was selected when it connected, so selecting it again emits nothing.
    list->SetSelectedDevice(Row(1));
    EXPECT_EQ(changed.count(), 0);
    // Setting through the Qt property system takes the same path as the setter: one signal, and
    // the old row deselected.
    list->setProperty("SelectedDevice", QVariant::fromValue<QObject*>(Row(2)));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(SelectedCount(), 1);
    EXPECT_TRUE(Row(2)->IsSelected());
    list->SetSelectedDevice(nullptr);
    // Clearing the selection deselects every row.
    EXPECT_EQ(SelectedCount(), 0);
}

TEST_F(DevicePanelDeviceListTest, InitialRefreshMirrorsTheConnectedClients)
{
    hmd.clients = {Client(4), Client(6)};
    Create();
    EXPECT_EQ(ClientIds(), (QList<int>{4, 6}));
    EXPECT_EQ(list->SelectedDevice(), Row(4));

    // A later refresh drops rows whose clients went away without touching the selection.
    Connect(8);
    list->SetSelectedDevice(Row(8));
    hmd.clients = {Client(6)};
    // Client 8's row goes although it was selected, because the refreshed client list no longer
    // names it.
    list->RefreshConnectedDevices();
    Drain();
    EXPECT_EQ(ClientIds(), QList<int>{6});
}

} // namespace

namespace {

// A battery level as reported, and the percent and low flag it must produce.
struct BatteryCase
{
    const char* name;
    std::optional<float> level;
    int percent;
    bool low;
};

class DeviceBatteryCases : public testing::TestWithParam<BatteryCase>
{
};

TEST_P(DeviceBatteryCases, ShowsThePercentAndFlagsALowBattery)
{
    const BatteryCase& c = GetParam();
    DeviceItemViewModel row;
    HmdState state;
    state.headset_battery = c.level;
    SignalCounter changed(&row, &DeviceItemViewModel::BatteryLevelChanged);
    row.UpdateDeviceInfo(state);
    EXPECT_EQ(row.BatteryPercent(), c.percent);
    EXPECT_EQ(row.IsBatteryLow(), c.low);
    // Any reported level, NaN included, emits BatteryLevelChanged once; no report emits nothing.
    EXPECT_EQ(changed.count(), c.level ? 1 : 0);
}

// Values up to 1 are fractions rounded to a percent, so 0.755 gives 76. Larger values are already
// percentages: 55 stays 55 and 250 is capped at 100. Low means below 20, so 0.2 gives 20 and is
// not low while 0.19 gives 19 and is. NaN gives -1 like no report.
INSTANTIATE_TEST_SUITE_P(
    Levels, DeviceBatteryCases,
    testing::Values(BatteryCase{"NotReported", std::nullopt, -1, false},
                    BatteryCase{"Full", 1.0f, 100, false}, BatteryCase{"Fraction", 0.755f, 76, false},
                    BatteryCase{"JustAboveLow", 0.2f, 20, false}, BatteryCase{"Low", 0.19f, 19, true},
                    BatteryCase{"Empty", 0.0f, 0, true}, BatteryCase{"PercentReported", 55.0f, 55, false},
                    BatteryCase{"Nan", std::numeric_limits<float>::quiet_NaN(), -1, false},
                    BatteryCase{"AboveHundred", 250.0f, 100, false}),
    [](const testing::TestParamInfo<BatteryCase>& info) { return std::string(info.param.name); });

} // namespace

TEST_F(DevicePanelDeviceListTest, SilentHeadsetTurnsStaleAfterFiveSecondsUntilItReportsAgain)
{
    Create();
    Connect(1);
    Connect(2);
    DeviceItemViewModel* first = Row(1);
    DeviceItemViewModel* second = Row(2);
    ASSERT_TRUE(first && second);
    // Inserted rows are counted to prove later reports update rows in place instead of adding them
    // again.
    SignalCounter rowsChanged(list->Devices(), &QAbstractItemModel::rowsInserted);

    // Timeline: both rows connect at 1000 ms, row 2 reports at 4000, and checks run at 6000, 7500
    // and 9500 ms. A row turns stale only after more than 5 s of silence.
    nowMs += 3'000;
    Report(2, StateWithSn(QStringLiteral("SN2")));
    nowMs += 2'000; // 5 s since the first headset connected: not yet
    list->RefreshLiveness();
    EXPECT_FALSE(first->IsStale());
    nowMs += 1'500;
    list->RefreshLiveness();
    EXPECT_TRUE(first->IsStale());
    // 6.5 s of silence is shown as whole seconds, rounded down to 6.
    EXPECT_EQ(first->SilentSeconds(), 6);
    EXPECT_FALSE(second->IsStale()); // heard from 3.5 s ago
    nowMs += 2'000;
    list->RefreshLiveness();
    EXPECT_EQ(first->SilentSeconds(), 8);
    // Row 2 has now been silent 5.5 s, and row 1 for 8.5 s shown as 8.
    EXPECT_TRUE(second->IsStale());

    Report(1, StateWithSn(QStringLiteral("SN1")));
    EXPECT_FALSE(first->IsStale());
    // A report resets the row's silence to 0 and clears stale.
    EXPECT_EQ(first->SilentSeconds(), 0);
    // The rows changed in place.
    EXPECT_EQ(Row(1), first);
    EXPECT_EQ(rowsChanged.count(), 0);
}

// ---- lost headsets and alert markers ----

TEST_F(DevicePanelDeviceListTest, AHeadsetThatLeavesWhileAlertedStaysGreyedUntilAcknowledged)
{
    Create();
    Connect(1);
    Connect(2);
    Report(1, StateWithSn(QStringLiteral("SN1")));
    Report(2, StateWithSn(QStringLiteral("SN2")));
    ASSERT_EQ(list->SelectedDevice(), Row(1));

    // The alert about the departure is raised by whoever hears of it from
    // the list, as the fleet alerts do, whenever the event loop runs them.
    QObject::connect(list.get(), &DeviceListViewModel::HeadsetLeft, list.get(),
                     [this] { list->SetHeadsetsWithOpenAlerts({QStringLiteral("sn1")}); });
    Q_EMIT hmd.OnDeviceDisconnected(1);
    Drain();

    DeviceItemViewModel* lost = Row(1);
    ASSERT_NE(lost, nullptr) << "the row stays while its alert is open";
    // Row 1 stays because the alert set by the HeadsetLeft handler names its serial; it is marked
    // lost and can't keep the selection.
    EXPECT_TRUE(lost->IsLost());
    EXPECT_TRUE(lost->HasOpenAlert());
    EXPECT_FALSE(lost->IsSelected());
    EXPECT_EQ(list->SelectedDevice(), Row(2)) << "the selection moves to a headset that is there";
    EXPECT_FALSE(Row(2)->HasOpenAlert());

    // A lost row cannot be chosen for a start.
    list->ClickRow(lost, Qt::NoModifier);
    list->ClickRow(lost, Qt::ControlModifier);
    list->SelectRange(lost);
    // A plain click, a Ctrl click and a range selection all leave the lost row out.
    EXPECT_EQ(list->SelectedDevices(), QList<DeviceItemViewModel*>{Row(2)});
    // Nor is it counted as silent.
    nowMs += 60'000;
    list->RefreshLiveness();
    EXPECT_FALSE(lost->IsStale());

    // Clearing the alerts drops the lost row.
    list->SetHeadsetsWithOpenAlerts({});
    EXPECT_EQ(ClientIds(), QList<int>{2}) << "acknowledged: the lost row goes";
}

TEST_F(DevicePanelDeviceListTest, AHeadsetThatLeavesWithoutAnAlertGoesAtOnce)
{
    Create();
    Connect(1);
    Connect(2);
    Report(1, StateWithSn(QStringLiteral("SN1")));
    // Row 2 has no serial yet, so its marker waits for its report; row 1 has no alert and goes at
    // once on disconnect.
    list->SetHeadsetsWithOpenAlerts({QStringLiteral("SN2")});
    Disconnect(1);
    Drain();
    EXPECT_EQ(ClientIds(), QList<int>{2});
    EXPECT_FALSE(Row(2)->HasOpenAlert()) << "a row without a serial carries no marker";
    Report(2, StateWithSn(QStringLiteral("SN2")));
    EXPECT_TRUE(Row(2)->HasOpenAlert()) << "its first report names the alerted headset";
}

TEST_F(DevicePanelDeviceListTest, AReconnectedHeadsetReplacesItsLostRowAndKeepsTheMarker)
{
    Create();
    Connect(1);
    Report(1, StateWithSn(QStringLiteral("SN1")));
    list->SetHeadsetsWithOpenAlerts({QStringLiteral("SN1")});
    Disconnect(1);
    Drain();
    ASSERT_TRUE(Row(1)->IsLost());

    Connect(5);
    // A new connection takes the selection, since the lost row can't hold it.
    EXPECT_EQ(list->SelectedDevice(), Row(5));
    // The report of "sn1" merges the lost row away by serial ignoring case, and row 5 inherits the
    // alert marker.
    Report(5, StateWithSn(QStringLiteral("sn1")));
    EXPECT_EQ(ClientIds(), QList<int>{5});
    EXPECT_TRUE(Row(5)->HasOpenAlert());
    EXPECT_FALSE(Row(5)->IsLost());
}

TEST_F(DevicePanelDeviceListTest, ALaterRefreshKeepsLostRows)
{
    Create();
    Connect(1);
    Report(1, StateWithSn(QStringLiteral("SN1")));
    list->SetHeadsetsWithOpenAlerts({QStringLiteral("SN1")});
    Disconnect(1);
    // A refresh keeps row 1, which is lost but still alerted.
    list->RefreshConnectedDevices();
    Drain();
    EXPECT_EQ(ClientIds(), QList<int>{1});
}

// ---- the empty list: where headsets connect ----

TEST_F(DevicePanelDeviceListTest, TheEmptyListNamesThisPcsAddressesAndTheHeadsetPort)
{
    adapters.Set(
        {FakeNetworkAdapterProvider::Adapter(QStringLiteral("lo"), true, {QStringLiteral("127.0.0.1")},
                                             NetworkAdapter::Type::Loopback),
         FakeNetworkAdapterProvider::Adapter(
             QStringLiteral("eth0"), true,
             {QStringLiteral("192.168.8.20"), QStringLiteral("fe80::1"), QStringLiteral("10.0.0.5")}),
         FakeNetworkAdapterProvider::Adapter(QStringLiteral("wlan0"), false, {QStringLiteral("10.9.9.9")},
                                             NetworkAdapter::Type::Wireless),
         FakeNetworkAdapterProvider::Adapter(QStringLiteral("eth1"), true,
                                             {QStringLiteral("10.0.0.5"), QStringLiteral("::1")})});
    Create();
    // The port shown is the one given in Services at creation, kHeadsetPort.
    EXPECT_EQ(list->HeadsetPort(), 12345);
    EXPECT_EQ(list->LocalAddressesText(), QStringLiteral("192.168.8.20、10.0.0.5"));
}

TEST_F(DevicePanelDeviceListTest, AddressesAreReadAgainEveryFewSecondsOnlyWhileTheListIsEmpty)
{
    Create();
    EXPECT_TRUE(list->LocalAddressesText().isEmpty());
    SignalCounter changed(list.get(), &DeviceListViewModel::LocalAddressesChanged);
    adapters.Set(
        {FakeNetworkAdapterProvider::Adapter(QStringLiteral("eth0"), true, {QStringLiteral("10.1.2.3")})});

    // One millisecond short of kAddressRefreshMs since creation, so no reread yet.
    nowMs += DeviceListViewModel::kAddressRefreshMs - 1;
    list->RefreshLiveness();
    EXPECT_TRUE(list->LocalAddressesText().isEmpty()) << "not yet";
    nowMs += 1;
    list->RefreshLiveness();
    EXPECT_EQ(list->LocalAddressesText(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(changed.count(), 1);

    Connect(1);
    // Adapter reads are counted from here and must not grow while a row exists.
    const int calls = adapters.Calls();
    nowMs += 10 * DeviceListViewModel::kAddressRefreshMs;
    list->RefreshLiveness();
    EXPECT_EQ(adapters.Calls(), calls) << "with headsets connected the adapters are left alone";
}

TEST_F(DevicePanelDeviceListTest, AnAdapterListThatFailsShowsNoAddress)
{
    adapters.Set(
        {FakeNetworkAdapterProvider::Adapter(QStringLiteral("eth0"), true, {QStringLiteral("10.1.2.3")})});
    // The provider holds an address but fails, so the list shows none.
    adapters.SetFailing(true);
    Create();
    EXPECT_TRUE(list->LocalAddressesText().isEmpty());
    EXPECT_EQ(list->LocalAddressesText(), QStringLiteral(""));
}
