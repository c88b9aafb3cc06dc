#pragma once

#include "models/HmdMessages.h"

#include <QtGlobal>
#include <mutex>
#include <unordered_map>
#include <vector>

// What the headset server's worker has to tell the UI thread, handed over in
// batches: the worker puts events as they happen, the UI thread takes all
// that wait in one turn. Connections and disconnections keep their order; of
// a headset's state reports only the newest one waits, in the place of the
// first, so however fast headsets report and however slow the window is, at
// most one report per headset waits and one wake-up is pending.
//
// A connection's report can only follow its connection and precede its
// disconnection, so keeping the newest report in the first one's place never
// moves it past either.
class HmdServerWorkerEvents
{
public:
    struct Event
    {
        enum class Kind
        {
            Connected,
            StateReport,
            Disconnected,
        };
        Kind kind;
        HmdSocketClientInfo client; // Id alone for reports and disconnections
        HmdState state;             // for reports
    };

    // Each returns true when nothing was waiting before, that is when the
    // caller must wake the consumer.
    bool PutConnected(const HmdSocketClientInfo& client)
    {
        std::lock_guard lock(m_lock);
        m_events.push_back(Event{Event::Kind::Connected, client, {}});
        return m_events.size() == 1;
    }
    bool PutStateReport(int clientId, HmdState state)
    {
        std::lock_guard lock(m_lock);
        if (const auto waiting = m_reportAt.find(clientId); waiting != m_reportAt.end()) {
            m_events[waiting->second].state = std::move(state);
            ++m_replaced;
            return false;
        }
        m_reportAt.emplace(clientId, m_events.size());
        m_events.push_back(
            Event{Event::Kind::StateReport, HmdSocketClientInfo{clientId, {}}, std::move(state)});
        return m_events.size() == 1;
    }
    bool PutDisconnected(int clientId)
    {
        std::lock_guard lock(m_lock);
        m_reportAt.erase(clientId);
        m_events.push_back(Event{Event::Kind::Disconnected, HmdSocketClientInfo{clientId, {}}, {}});
        return m_events.size() == 1;
    }

    // Every waiting event in order, leaving none.
    std::vector<Event> TakeAll()
    {
        std::vector<Event> taken;
        std::lock_guard lock(m_lock);
        taken.swap(m_events);
        m_reportAt.clear();
        return taken;
    }

    // Reports replaced by a newer one before the consumer took them.
    quint64 ReplacedReports() const
    {
        std::lock_guard lock(m_lock);
        return m_replaced;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Event> m_events;
    // Where each headset's waiting report stands in m_events.
    std::unordered_map<int, std::size_t> m_reportAt;
    quint64 m_replaced = 0;
};
