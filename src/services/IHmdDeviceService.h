#pragma once

#include "models/HmdMessages.h"

#include <QList>
#include <QObject>
#include <optional>

#include <qcorotask.h>

// The TCP server the venue's headsets connect to (port 12345). Used from the
// thread it lives on (the UI thread), where it also raises its signals.
class IHmdDeviceService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IHmdDeviceService() override = default;

    // Starts listening; throws when the port cannot be bound.
    virtual void StartSocket() = 0;
    virtual void Stop() = 0;
    // Sends a request and waits for its answer; nothing when the headset is
    // not connected or no answer arrived within 10 s (never sooner).
    virtual QCoro::Task<std::optional<RPCResponse>> SendRequest(int clientId, RPCRequest request) = 0;
    virtual QList<int> GetConnectedClientIds() const = 0;
    virtual QList<HmdSocketClientInfo> GetConnectedClients() const = 0;

Q_SIGNALS:
    // In the order the server saw them. A state report may stand for several:
    // a headset that reported again before the last one was raised is raised
    // once, with its newest state.
    void OnNewDevice(const HmdSocketClientInfo& client);
    void OnDeviceStatusUpdate(int clientId, const HmdState& state);
    void OnDeviceDisconnected(int clientId);
};
