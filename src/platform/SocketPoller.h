#pragma once

#include <QtGlobal>
#include <memory>
#include <vector>

// Many sockets watched as one: the network thread's event loop watches a
// single descriptor (ReadyDescriptor) and, when it turns readable, takes
// every socket that is ready in one call. The cost of a wake-up grows with
// the sockets that are ready, not with the sockets that are open; an event
// loop that polls every socket it knows at each wake-up makes thousands of
// quiet headsets cost as much as busy ones.
//
// A socket is known by a token of the caller's choosing; level-triggered: a
// socket stays ready until what made it ready is consumed.
class SocketPoller
{
public:
    enum Interest : unsigned
    {
        None = 0,
        Readable = 1,
        Writable = 2,
    };
    struct Ready
    {
        quint64 token = 0;
        bool readable = false; // data, an end of stream or an error waits: read to learn which
        bool writable = false;
    };

    static std::unique_ptr<SocketPoller> Create();
    virtual ~SocketPoller() = default;

    // False when the system refused (the reason is in ErrorText).
    virtual bool Add(qintptr descriptor, unsigned interest, quint64 token) = 0;
    virtual bool Change(qintptr descriptor, unsigned interest, quint64 token) = 0;
    // Before the socket is closed.
    virtual void Remove(qintptr descriptor) = 0;
    // Adds up to max ready sockets to ready, without waiting; how many were added.
    virtual int TakeReady(std::vector<Ready>& ready, int max) = 0;
    // Readable while a watched socket is ready; -1 where the system offers no
    // such descriptor, and the caller then asks TakeReady on a short timer.
    virtual qintptr ReadyDescriptor() const = 0;
    // Whether the poller could be made at all.
    virtual bool IsValid() const = 0;
};
