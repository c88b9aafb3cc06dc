#pragma once

#include "protocol/MessageInfo.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

#include <qcorotask.h>

// The console's TCP client to the content's bridge server: one connection,
// repaired automatically once it has been made, kept alive by heartbeats.
class IBridgeServerService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IBridgeServerService() override = default;

    // Connects once; completes when the connection is up, or throws after
    // a failure or the connect time-out. Does nothing while a client exists.
    virtual QCoro::Task<void> Connect(QString ip, int port) = 0;
    // Sends one frame while connected; skipped silently otherwise.
    virtual void SendMsg(std::int32_t messageId, std::int32_t headerParam, const QByteArray& body) = 0;
    // Sends a team control command (message id 503); always logged, never
    // queued while disconnected. Throws std::invalid_argument for a null string.
    virtual void SendControlCommand(const QString& contentId, const QString& teamId, std::int32_t cmd,
                                    const QString& jsonData) = 0;
    // Closes and forgets the client without raising events.
    virtual void Dispose() = 0;
    // Drops the current client, whatever it is doing (connected, connecting
    // or waiting to reconnect), and connects to ip:port as Connect does.
    // Raises OnClientReplaced between the old client's events and the new
    // one's. This default suits clients without a thread of their own.
    virtual QCoro::Task<void> Reconnect(QString ip, int port)
    {
        Dispose();
        Q_EMIT OnClientReplaced();
        co_await Connect(std::move(ip), port);
    }

Q_SIGNALS:
    // Raised on the thread the service lives on (the UI thread) with the
    // remote IP address (no port).
    void OnConnected(const QString& ip);
    void OnDisconnected(const QString& ip);
    // Raised on the client's own thread for every frame, in stream order:
    // a listener living there takes each frame as it is cut.
    void OnMessageReceived(const MessageInfo& message);
    // Raised by Reconnect once the old client is gone, on the thread the
    // service lives on: every event after it belongs to the connection to
    // the new address.
    void OnClientReplaced();
};
