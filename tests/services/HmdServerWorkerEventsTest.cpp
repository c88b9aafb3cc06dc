/*
 * Tests a queue of worker events (connects, state reports, disconnects) that is drained in batches
 * by TakeAll. A new report from a client replaces that client's report still waiting in the batch,
 * keeps its place, and is counted by ReplacedReports. Once a batch is taken, a later report is
 * appended at the end again. Each Put returns true only when it lands in an empty queue.
 */
#include "services/HmdServerWorkerEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = HmdServerWorkerEvents::Event::Kind;

// Only the serial is filled in, so the serial alone tells apart the reports that Describe prints.
HmdState Sn(const char* serial)
{
    HmdState state;
    state.equipment_sn = QString::fromLatin1(serial);
    return state;
}

// One event as "kind:client[:serial]", so that a whole batch reads as one list.
std::vector<std::string> Describe(const std::vector<HmdServerWorkerEvents::Event>& events)
{
    std::vector<std::string> out;
    for (const auto& event : events) {
        const std::string id = std::to_string(event.client.Id);
        switch (event.kind) {
        case Kind::Connected:
            out.push_back("connected:" + id);
            break;
        case Kind::StateReport:
            out.push_back("report:" + id + ":" + event.state.equipment_sn.toStdString());
            break;
        case Kind::Disconnected:
            out.push_back("disconnected:" + id);
            break;
        }
    }
    return out;
}

// A1 goes in third, A2 and A3 each overwrite it there, so two replacements; B1 stays put because
// only client 1 reported again, and the disconnect of client 2 does not remove B1.
TEST(HmdServerWorkerEventsTest, TheNewestReportOfAHeadsetWaitsInThePlaceOfItsFirst)
{
    HmdServerWorkerEvents events;
    events.PutConnected({1, QStringLiteral("127.0.0.1:1")});
    events.PutConnected({2, QStringLiteral("127.0.0.1:2")});
    events.PutStateReport(1, Sn("A1"));
    events.PutStateReport(2, Sn("B1"));
    events.PutStateReport(1, Sn("A2"));
    events.PutDisconnected(2);
    events.PutStateReport(1, Sn("A3"));

    EXPECT_EQ(Describe(events.TakeAll()),
              (std::vector<std::string>{"connected:1", "connected:2", "report:1:A3", "report:2:B1",
                                        "disconnected:2"}));
    EXPECT_EQ(events.ReplacedReports(), 2u);
    // TakeAll empties the queue, so a second call straight after finds nothing.
    EXPECT_TRUE(events.TakeAll().empty());
}

// After the first TakeAll nothing of client 1's old report is left to replace, so A2 follows
// connected:3 instead of coming first.
TEST(HmdServerWorkerEventsTest, AReportAfterABatchWasTakenStartsANewPlace)
{
    HmdServerWorkerEvents events;
    events.PutStateReport(1, Sn("A1"));
    events.PutConnected({2, QStringLiteral("127.0.0.1:2")});
    EXPECT_EQ(Describe(events.TakeAll()), (std::vector<std::string>{"report:1:A1", "connected:2"}));

    events.PutConnected({3, QStringLiteral("127.0.0.1:3")});
    events.PutStateReport(1, Sn("A2"));
    EXPECT_EQ(Describe(events.TakeAll()), (std::vector<std::string>{"connected:3", "report:1:A2"}));
}

TEST(HmdServerWorkerEventsTest, OnlyTheFirstEventOfABatchAsksForAWakeUp)
{
    HmdServerWorkerEvents events;
    EXPECT_TRUE(events.PutStateReport(1, Sn("A1")));
    // A report that replaces a waiting one also returns false, because the queue is not empty.
    EXPECT_FALSE(events.PutStateReport(1, Sn("A2")));
    EXPECT_FALSE(events.PutConnected({2, QStringLiteral("127.0.0.1:2")}));
    EXPECT_FALSE(events.PutDisconnected(2));
    events.TakeAll();
    // TakeAll emptied the queue, so the next event of any kind asks for a wake-up again.
    EXPECT_TRUE(events.PutDisconnected(1));
    events.TakeAll();
    EXPECT_TRUE(events.PutConnected({4, QStringLiteral("127.0.0.1:4")}));
}

} // namespace
