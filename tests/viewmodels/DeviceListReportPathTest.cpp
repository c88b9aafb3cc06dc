#include "viewmodels/DeviceListViewModel.h"

#include "services/HmdDeviceService.h"
#include "support/EventLoopWait.h"
#include "support/RecordingLogService.h"
#include "support/launch/FakeHmdDeviceService.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

// How state reports find their rows: by client number, whichever way rows
// came and went, and in batches from the headset server without moving rows.
namespace {

HmdState StateWithSn(const QString& sn)
{
    HmdState state;
    state.equipment_sn = sn;
    return state;
}

QList<int> ClientIds(const DeviceListViewModel& list)
{
    QList<int> ids;
    for (const auto* item : list.Devices()->Items()) {
        ids.append(item->ClientId());
    }
    return ids;
}

QStringList Serials(const DeviceListViewModel& list)
{
    QStringList serials;
    for (const auto* item : list.Devices()->Items()) {
        serials.append(item->DeviceId());
    }
    return serials;
}

void Drain()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class DeviceListReportLookupTest : public ::testing::Test
{
protected:
    void Connect(int id)
    {
        Q_EMIT hmd.OnNewDevice({id, QStringLiteral("127.0.0.1:%1").arg(40000 + id)});
        Drain();
    }
    void Report(int id, const QString& serial)
    {
        Q_EMIT hmd.OnDeviceStatusUpdate(id, StateWithSn(serial));
        Drain();
    }
    void Disconnect(int id)
    {
        Q_EMIT hmd.OnDeviceDisconnected(id);
        Drain();
    }

    FakeHmdDeviceService hmd;
    RecordingLogService log;
    std::int64_t nowMs = 1'000;
    DeviceListViewModel list{DeviceListViewModel::Services{
        hmd, log, nullptr, DeviceListViewModel::kHeadsetPort, [this] { return nowMs; }}};
};

TEST_F(DeviceListReportLookupTest, EachReportReachesItsOwnRowWhateverTheOrder)
{
    for (int id = 1; id <= 40; ++id) {
        Connect(id);
    }
    for (int id = 40; id >= 1; --id) {
        Report(id, QStringLiteral("SN%1").arg(id));
    }
    QList<int> ids;
    QStringList serials;
    for (int id = 1; id <= 40; ++id) {
        ids.append(id);
        serials.append(QStringLiteral("SN%1").arg(id));
    }
    EXPECT_EQ(ClientIds(list), ids) << "rows stay in the order the headsets connected";
    EXPECT_EQ(Serials(list), serials);
}

// A row can leave by a merge, a disconnection or a refresh; a report for its
// client number afterwards lands on no row at all.
TEST_F(DeviceListReportLookupTest, AReportForARowThatLeftLandsNowhere)
{
    Connect(1);
    Connect(2);
    Connect(3);
    Report(1, QStringLiteral("PA1"));
    Report(2, QStringLiteral("PA1")); // the row of client 1 is merged away
    Disconnect(3);                    // no serial: its row goes at once
    ASSERT_EQ(ClientIds(list), QList<int>{2});

    Report(1, QStringLiteral("LATE1"));
    Report(3, QStringLiteral("LATE3"));
    EXPECT_EQ(ClientIds(list), QList<int>{2});
    EXPECT_EQ(Serials(list), QStringList{QStringLiteral("PA1")});

    Connect(4); // numbers are never reused; a new one finds its row
    Report(4, QStringLiteral("PA4"));
    EXPECT_EQ(Serials(list), (QStringList{QStringLiteral("PA1"), QStringLiteral("PA4")}));
}

TEST_F(DeviceListReportLookupTest, AReconnectedHeadsetTakesOverThroughItsNewNumberOnly)
{
    Connect(1);
    Report(1, QStringLiteral("PA1"));
    Disconnect(1); // no alert concerns it: the row goes
    Connect(2);
    Report(2, QStringLiteral("PA1"));
    Report(1, QStringLiteral("STALE"));
    EXPECT_EQ(ClientIds(list), QList<int>{2});
    EXPECT_EQ(Serials(list), QStringList{QStringLiteral("PA1")});
}

// The real server hands reports over in batches; the list ends with every
// headset's newest report on its own row, rows in connection order.
TEST(DeviceListFromTheServerTest, BurstsOfReportsLeaveEachRowWithItsNewestState)
{
    constexpr int kHeadsets = 20;
    constexpr int kReportsEach = 30;
    QThread network;
    network.start();
    RecordingLogService log;
    HmdDeviceService::Options options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    options.port = 0;
    HmdDeviceService hmd(log, &network, options);
    hmd.StartSocket();
    DeviceListViewModel list(DeviceListViewModel::Services{hmd, log});

    std::vector<std::unique_ptr<QTcpSocket>> headsets;
    for (int i = 0; i < kHeadsets; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, hmd.ListeningPort());
        ASSERT_TRUE(socket->waitForConnected(5000));
        headsets.push_back(std::move(socket));
        // One at a time, so that the client numbers follow this order.
        ASSERT_TRUE(WaitUntil([&] { return list.Devices()->Count() == i + 1; }));
    }
    for (int round = 0; round < kReportsEach; ++round) {
        for (int i = 0; i < kHeadsets; ++i) {
            const QByteArray line = QStringLiteral("{\"request\":{\"uuid\":\"r%1x%2\",\"function\":"
                                                   "\"module/deviceStatus\",\"params\":{\"equipment_sn\":"
                                                   "\"H%1R%2\"}}}\r\n")
                                        .arg(i)
                                        .arg(round)
                                        .toUtf8();
            headsets[static_cast<std::size_t>(i)]->write(line);
        }
    }
    QStringList newest;
    for (int i = 0; i < kHeadsets; ++i) {
        newest.append(QStringLiteral("H%1R%2").arg(i).arg(kReportsEach - 1));
    }
    EXPECT_TRUE(WaitUntil([&] { return Serials(list) == newest; })) << Serials(list).join(u' ').toStdString();
    QList<int> ids;
    for (int id = 1; id <= kHeadsets; ++id) {
        ids.append(id);
    }
    EXPECT_EQ(ClientIds(list), ids);

    headsets.clear();
    EXPECT_TRUE(WaitUntil([&] { return hmd.GetConnectedClientIds().isEmpty(); }));
    network.quit();
    network.wait();
}

} // namespace
