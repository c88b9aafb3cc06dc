#pragma once

#include "concurrency/LatestWinsSlot.h"
#include "floorview/FloorViewAccess.h"
#include "floorview/FloorViewState.h"
#include "protocol/FloorViewActionCodec.h"
#include "protocol/HttpHeadReader.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class ILogService;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketServer;

using FloorViewStateSlot = LatestWinsSlot<std::shared_ptr<const FloorViewState>>;

// The floor view's sockets, on their own thread: the listening socket, the
// browsers' requests (read by HttpHeadReader, one request per connection),
// the pages' WebSockets and the monitoring's scrapes. Every connection is
// bounded: a head of 16 KiB, a body of 64 KiB, 10 s to send its request, a
// cap on connections and pages; a page gets only the newest state, and a
// page that lets more than kMaxQueuedBytes wait is closed.
class FloorViewServerWorker final : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kCookieName = "quvan_floor";
    // The header every change must carry: a cross-site form cannot send it.
    static constexpr const char* kChangeHeader = "x-quvan-floor";
    static constexpr qint64 kMaxQueuedBytes = 1024 * 1024;
    // A page that has sent nothing waits at most this long before its next state.
    static constexpr int kHeartbeatMs = 5000;
    static constexpr int kMaxPageMessagesPerSecond = 20;
    static constexpr qint64 kMaxPageMessageBytes = 1024;

    struct Options
    {
        int MaxRequests = 32;
        int MaxPages = 64;
        // Time a connection has to send its whole request.
        int RequestTimeoutMs = 10'000;
        FloorViewAccess::Clock Clock;
    };

    FloorViewServerWorker(ILogService& log, std::shared_ptr<FloorViewStateSlot> states, Options options);
    ~FloorViewServerWorker() override;

    // Takes the listening socket the facade bound (ownership too).
    void Serve(QTcpServer* server);
    void Shutdown();
    // A new key ends every page and session.
    void SetSecrets(QByteArray key, QByteArray metricsToken);
    // A new state waits in the slot.
    void TakeState();

Q_SIGNALS:
    // A tablet asked for a change; address is the tablet's.
    void ActionRequested(const FloorViewAction& action, const QString& address);

private:
    struct Request
    {
        QTcpSocket* socket = nullptr;
        QString address;
        HttpHeadReader reader;
        std::optional<HttpRequestHead> head;
        QByteArray body;
        QTimer* deadline = nullptr;
    };
    struct Page
    {
        QWebSocket* socket = nullptr;
        QString address;
        // A newer state came while the page was still taking an older one.
        bool behind = false;
        std::int64_t windowStart = 0;
        int messages = 0;
    };

    void Accept();
    void ReadRequest(QTcpSocket* socket);
    void Handle(Request& request);
    void Respond(Request& request, QByteArrayView status, QByteArray headers = {}, QByteArray body = {});
    void Drop(QTcpSocket* socket);
    bool IsSignedIn(const HttpRequestHead& head) const;
    void OpenPage(Request& request);
    void AdoptPage();
    void OnPageMessage(QWebSocket* socket);
    void SendLatest(Page& page);
    void SendToAll();
    // Closes a page that let more than kMaxQueuedBytes wait; true when it did.
    bool CloseIfOverfull(QWebSocket* socket);
    void ClosePages(const QString& why);

    ILogService& m_log;
    std::shared_ptr<FloorViewStateSlot> m_states;
    Options m_options;
    FloorViewAccess m_access;
    QTcpServer* m_server = nullptr;
    QWebSocketServer* m_upgrades = nullptr;
    QTimer* m_heartbeat = nullptr;
    QHash<QTcpSocket*, Request> m_requests;
    QHash<QWebSocket*, Page> m_pages;
    std::shared_ptr<const FloorViewState> m_state;
    QByteArray m_stateJson;
};
