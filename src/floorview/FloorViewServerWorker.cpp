/*
 * Runs the floor view's web server on its own thread: the browser's page, its script and style, a
 * sign-in by key, change requests, a Prometheus scrape, and a WebSocket per open page that
 * receives the newest state. Each TCP connection goes Accept → ReadRequest → Handle → Respond (or
 * Drop), living in m_requests only until it is answered or dropped; a "/ws" GET instead leaves
 * m_requests in OpenPage and returns through the upgrade server as a page in m_pages. States
 * arrive through the shared slot in TakeState, are encoded once, and go out on a change and on
 * each heartbeat. Serve must be called before anything is accepted; Shutdown and SetSecrets close
 * every page.
 */
#include "floorview/FloorViewServerWorker.h"

#include "concurrency/NetworkThread.h"
#include "floorview/FloorViewMetrics.h"
#include "floorview/FloorViewPageJson.h"
#include "protocol/BoundedExcerpt.h"
#include "protocol/PrometheusText.h"
#include "services/ILogService.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// The page's files, by the exact paths that serve them; nothing else is
// ever read, whatever a request's path spells.
struct PageFile
{
    // Compared byte for byte with the request's path, so "/index.html" or "/floor.js?x" match
    // nothing.
    QByteArrayView path;
    // A Qt resource path, opened by QFile in ReadResource.
    const char* resource;
    QByteArrayView type;
};
// Handle walks these in order; a path not listed and not handled before ends in 404.
constexpr PageFile kPageFiles[] = {
    {"/", ":/floorview/index.html", "text/html; charset=utf-8"},
    {"/floor.js", ":/floorview/floor.js", "text/javascript; charset=utf-8"},
    {"/floor.css", ":/floorview/floor.css", "text/css; charset=utf-8"},
};

// Every answer: never cached, never sniffed, never framed, no address (the
// key!) sent on as a referrer; the page itself runs only its own script.
constexpr QByteArrayView kCommonHeaders = "Cache-Control: no-store\r\n"
                                          "X-Content-Type-Options: nosniff\r\n"
                                          "Referrer-Policy: no-referrer\r\n"
                                          "X-Frame-Options: DENY\r\n"
                                          "Connection: close\r\n";
// Sent only with "/" (the HTML), on top of kCommonHeaders.
constexpr QByteArrayView kPagePolicy =
    "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; "
    "connect-src 'self'; img-src 'self' data:; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'\r\n";

// Returns an empty array when the resource cannot be opened; the answer is then still 200 with
// Content-Length 0.
QByteArray ReadResource(const char* name)
{
    QFile file(QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString AddressOf(const QTcpSocket* socket)
{
    QHostAddress address = socket->peerAddress();
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

// m_access is built from m_options.Clock, which works because m_options is declared before
// m_access in the class and so is already moved in.
FloorViewServerWorker::FloorViewServerWorker(ILogService& log, std::shared_ptr<FloorViewStateSlot> states,
                                             Options options)
    : m_log(log), m_states(std::move(states)), m_options(std::move(options)), m_access(m_options.Clock)
{
    // Shutdown runs through OnThreadFinish, so the sockets and timers are torn down on the same
    // path as an explicit Shutdown.
    OnThreadFinish(this, [this] { Shutdown(); });
}

FloorViewServerWorker::~FloorViewServerWorker() = default;

// Calls Shutdown first, so a second Serve replaces the previous server, pages and requests rather
// than adding to them. The final Accept picks up connections that were queued before the signal
// was connected.
void FloorViewServerWorker::Serve(QTcpServer* server)
{
    Shutdown();
    server->setParent(this);
    m_server = server;
    m_upgrades = new QWebSocketServer(QStringLiteral("quvan-floor"), QWebSocketServer::NonSecureMode, this);
    // The same cap as m_pages, so the upgrade server does not queue more handshakes than could
    // become pages.
    m_upgrades->setMaxPendingConnections(m_options.MaxPages);
    m_upgrades->setHandshakeTimeout(std::chrono::milliseconds(m_options.RequestTimeoutMs));
    connect(m_upgrades, &QWebSocketServer::newConnection, this, &FloorViewServerWorker::AdoptPage);
    connect(m_server, &QTcpServer::newConnection, this, &FloorViewServerWorker::Accept);
    m_heartbeat = new QTimer(this);
    connect(m_heartbeat, &QTimer::timeout, this, &FloorViewServerWorker::SendToAll);
    m_heartbeat->start(kHeartbeatMs);
    Accept();
}

void FloorViewServerWorker::Shutdown()
{
    // Pages close before the upgrade server that made them is deleted.
    ClosePages(QStringLiteral("the floor view stopped"));
    // Keys are copied because Drop removes from m_requests while the loop runs.
    const auto sockets = m_requests.keys();
    for (QTcpSocket* socket : sockets) {
        Drop(socket);
    }
    delete m_heartbeat;
    m_heartbeat = nullptr;
    delete m_upgrades;
    m_upgrades = nullptr;
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

// The session store replaced by m_access goes with the old key, so open pages are closed rather
// than left running on a session that no longer exists.
void FloorViewServerWorker::SetSecrets(QByteArray key, QByteArray metricsToken)
{
    ClosePages(QStringLiteral("the floor view key was replaced"));
    m_access.SetSecrets(std::move(key), std::move(metricsToken));
}

void FloorViewServerWorker::TakeState()
{
    // An empty optional (nothing new in the slot) and a null pointer both leave the previous state
    // and its JSON in place.
    std::optional<std::shared_ptr<const FloorViewState>> state = m_states->Take();
    if (!state || !*state) {
        return;
    }
    m_state = std::move(*state);
    // Encoded once, shared by every page.
    m_stateJson = FloorViewPageJson::Encode(*m_state);
    SendToAll();
}

void FloorViewServerWorker::Accept()
{
    // Drains every queued connection in one call; m_server is rechecked because this is also
    // called from Serve right after it is set.
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        // At MaxRequests (32 by default) connections in flight, further ones are aborted
        // unanswered; an upgraded page no longer counts here.
        if (m_requests.size() >= m_options.MaxRequests) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        Request& request = m_requests[socket];
        request.socket = socket;
        request.address = AddressOf(socket);
        // The timer is the socket's child, so it dies with the socket; its time-out drops a
        // connection that has not sent its whole request in RequestTimeoutMs.
        request.deadline = new QTimer(socket);
        request.deadline->setSingleShot(true);
        connect(request.deadline, &QTimer::timeout, this, [this, socket] { Drop(socket); });
        request.deadline->start(m_options.RequestTimeoutMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Drop(socket); });
        // Bytes may already be buffered before readyRead is connected; without this call they
        // would wait for the next readyRead.
        if (socket->bytesAvailable() > 0) {
            ReadRequest(socket);
        }
    }
}

// Stops when the map no longer holds the socket, since signals can still arrive after Respond or
// Drop removed it.
void FloorViewServerWorker::ReadRequest(QTcpSocket* socket)
{
    const auto found = m_requests.find(socket);
    if (found == m_requests.end()) {
        return;
    }
    Request& request = *found;
    if (!request.head) {
        // Looked at, not taken: a WebSocket's head goes to the upgrade as it came.
        const QByteArray seen = socket->peek(HttpHeadReader::kMaxHeadBytes);
        HttpHeadReader::Result result = request.reader.Feed(seen);
        switch (result.State) {
        case HttpHeadReader::Status::Incomplete:
            return;
        case HttpHeadReader::Status::HeadTooLarge:
            Respond(request, "431 Request Header Fields Too Large");
            return;
        case HttpHeadReader::Status::BodyTooLarge:
            Respond(request, "413 Content Too Large");
            return;
        case HttpHeadReader::Status::Malformed:
            Respond(request, "400 Bad Request");
            return;
        case HttpHeadReader::Status::Complete:
            break;
        }
        request.head = std::move(result.Head);
        // Only a GET to exactly "/ws" is treated as an upgrade; the head stays unread in the
        // socket for QWebSocketServer.
        if (request.head->Path == "/ws" && request.head->Method == "GET") {
            OpenPage(request);
            return;
        }
        // Consumes exactly the head, so what is left in the buffer is the start of the body.
        socket->skip(result.HeadLength);
    }
    // For example, ContentLength 100 with 40 bytes already read asks for at most 60 more; with no
    // body (ContentLength 0) nothing is read and Handle runs at once.
    const qint64 wanted = request.head->ContentLength - request.body.size();
    if (wanted > 0) {
        request.body.append(socket->read(wanted));
    }
    if (request.body.size() < request.head->ContentLength) {
        return;
    }
    Handle(request);
}

bool FloorViewServerWorker::IsSignedIn(const HttpRequestHead& head) const
{
    return m_access.HasSession(head.Cookie(kCookieName));
}

// Order matters: /metrics uses a bearer token and its own verdict before any refusal or cookie
// check; every other path first passes the per-address refusal, then the key exchange, then the
// session cookie.
void FloorViewServerWorker::Handle(Request& request)
{
    const HttpRequestHead& head = *request.head;
    if (head.Path == "/metrics") {
        const QByteArray authorization = head.Header("authorization");
        // "Bearer " is 7 bytes, so "Bearer abc" yields "abc"; any other scheme yields an empty
        // token.
        const QByteArray token = authorization.startsWith("Bearer ") ? authorization.mid(7) : QByteArray();
        switch (m_access.CheckMetricsToken(request.address, token)) {
        case FloorViewAccess::Verdict::Refused:
            Respond(request, "429 Too Many Requests");
            return;
        case FloorViewAccess::Verdict::Wrong:
            Respond(request, "401 Unauthorized", "WWW-Authenticate: Bearer\r\n");
            return;
        case FloorViewAccess::Verdict::Granted:
            break;
        }
        // The method is checked only after the token, so a POST with a wrong token gets 401, not
        // 405.
        if (head.Method != "GET") {
            Respond(request, "405 Method Not Allowed");
            return;
        }
        // Before the first state has arrived, the metrics encode an empty FloorViewState.
        const FloorViewState empty;
        Respond(request, "200 OK",
                "Content-Type: " +
                    QByteArray(PrometheusText::kContentType.data(),
                               static_cast<qsizetype>(PrometheusText::kContentType.size())) +
                    "\r\n",
                FloorViewMetrics::Encode(m_state ? *m_state : empty, ReadProcessFigures()));
        return;
    }

    if (m_access.IsRefused(request.address)) {
        Respond(request, "429 Too Many Requests");
        return;
    }
    // The key in the address: traded for a session, then gone from the address bar.
    const QByteArray key = head.QueryValue("key");
    // Only GET "/" with a non-empty key trades the key; any other path with ?key= goes on to the
    // cookie check.
    if (head.Path == "/" && head.Method == "GET" && !key.isEmpty()) {
        switch (m_access.CheckKey(request.address, key)) {
        case FloorViewAccess::Verdict::Refused:
            m_log.LogWarning(QStringLiteral("Floor view: ") + request.address +
                             QStringLiteral(" sent too many wrong keys and is refused for a minute"));
            Respond(request, "429 Too Many Requests");
            return;
        case FloorViewAccess::Verdict::Wrong:
            Respond(request, "401 Unauthorized");
            return;
        case FloorViewAccess::Verdict::Granted:
            break;
        }
        const QByteArray cookie = m_access.OpenSession();
        m_log.Log(QStringLiteral("Floor view: a page opened from ") + request.address);
        // The 303 sends the browser back to "/" without the query, so the key leaves the address
        // bar; HttpOnly keeps the cookie from page script and SameSite=Strict keeps other sites
        // from sending it.
        Respond(request, "303 See Other",
                "Location: /\r\nSet-Cookie: " + QByteArray(kCookieName) + '=' + cookie +
                    "; Path=/; HttpOnly; SameSite=Strict\r\n");
        return;
    }
    if (!IsSignedIn(head)) {
        Respond(request, "401 Unauthorized");
        return;
    }
    if (head.Path == "/action") {
        if (head.Method != "POST") {
            Respond(request, "405 Method Not Allowed");
            return;
        }
        // The header value must be exactly "1"; the body is decoded only after this.
        if (head.Header(kChangeHeader) != "1") {
            Respond(request, "403 Forbidden");
            return;
        }
        const std::optional<FloorViewAction> action = FloorViewActionCodec::Decode(request.body);
        if (!action) {
            Respond(request, "400 Bad Request");
            return;
        }
        // 202 because the worker does not carry out the action: whoever handles ActionRequested
        // does.
        Q_EMIT ActionRequested(*action, request.address);
        Respond(request, "202 Accepted");
        return;
    }
    if (head.Path == "/session") {
        // A signed-in page can probe this path to learn whether its cookie still holds.
        Respond(request, "204 No Content");
        return;
    }
    for (const PageFile& file : kPageFiles) {
        if (head.Path == file.path) {
            if (head.Method != "GET") {
                Respond(request, "405 Method Not Allowed");
                return;
            }
            QByteArray headers = "Content-Type: " + file.type.toByteArray() + "\r\n";
            if (file.path == "/") {
                headers += kPagePolicy.toByteArray();
            }
            Respond(request, "200 OK", headers, ReadResource(file.resource));
            return;
        }
    }
    Respond(request, "404 Not Found");
}

void FloorViewServerWorker::Respond(Request& request, QByteArrayView status, QByteArray headers,
                                    QByteArray body)
{
    // Copied first: removing the entry below destroys the Request that the reference points to.
    QTcpSocket* socket = request.socket;
    QByteArray answer = "HTTP/1.1 " + status.toByteArray() + "\r\n" + kCommonHeaders.toByteArray() + headers +
                        "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    // One request per connection: the answer ends it.
    m_requests.remove(socket);
    // Removing this worker's connections keeps the deadline, readyRead and disconnected lambdas
    // from reaching Drop or ReadRequest for a socket that is already answered.
    socket->disconnect(this);
    socket->write(answer);
    socket->disconnectFromHost();
    // A socket already closed by disconnectFromHost is freed at once; otherwise it is freed when
    // the close completes.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
    } else {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that never reads its answer is not waited for.
        QTimer::singleShot(m_options.RequestTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

// Returns at once for a socket not in m_requests, so a time-out after a disconnect (or the
// reverse) runs the teardown only once.
void FloorViewServerWorker::Drop(QTcpSocket* socket)
{
    if (m_requests.remove(socket) == 0) {
        return;
    }
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void FloorViewServerWorker::OpenPage(Request& request)
{
    const HttpRequestHead& head = *request.head;
    // Refused addresses get 401 here, not the 429 Handle sends, and no key can be traded over
    // "/ws".
    if (m_access.IsRefused(request.address) || !IsSignedIn(head)) {
        Respond(request, "401 Unauthorized");
        return;
    }
    // A page from another site may carry the cookie too; only our own page may listen.
    const QByteArray origin = head.Header("origin");
    if (origin != "http://" + head.Header("host")) {
        Respond(request, "403 Forbidden");
        return;
    }
    if (m_pages.size() >= m_options.MaxPages) {
        Respond(request, "503 Service Unavailable");
        return;
    }
    QTcpSocket* socket = request.socket;
    // Taken before the remove, which destroys the Request.
    QTimer* deadline = request.deadline;
    m_requests.remove(socket); // request is gone from here on
    // Disconnected so the old readyRead and disconnected lambdas stop; the socket with its unread
    // head now belongs to the upgrade server.
    socket->disconnect(this);
    // The upgrade keeps its own time-out.
    delete deadline;
    m_upgrades->handleConnection(socket);
}

void FloorViewServerWorker::AdoptPage()
{
    while (m_upgrades && m_upgrades->hasPendingConnections()) {
        QWebSocket* socket = m_upgrades->nextPendingConnection();
        // Checked again because handshakes started under the cap can finish together and push past
        // it.
        if (m_pages.size() >= m_options.MaxPages) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        socket->setMaxAllowedIncomingFrameSize(kMaxPageMessageBytes);
        socket->setMaxAllowedIncomingMessageSize(kMaxPageMessageBytes);
        // 16 × 1024 bytes, so a page cannot make the socket buffer unbounded input.
        socket->setReadBufferSize(16 * kMaxPageMessageBytes);
        Page& page = m_pages[socket];
        page.socket = socket;
        page.address = socket->peerAddress().toString();
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket] { OnPageMessage(socket); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] { OnPageMessage(socket); });
        // Once a slow page's queue empties, it gets the state it missed while still busy.
        connect(socket, &QWebSocket::bytesWritten, this, [this, socket] {
            const auto found = m_pages.find(socket);
            if (found != m_pages.end() && found->behind && socket->bytesToWrite() == 0) {
                SendLatest(*found);
            }
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_pages.remove(socket);
            socket->deleteLater();
        });
        // A new page gets the current state at once instead of waiting for the next change or
        // heartbeat.
        SendLatest(page);
    }
}

void FloorViewServerWorker::OnPageMessage(QWebSocket* socket)
{
    // A page has nothing to say over its WebSocket (changes come as
    // requests); what it sends is dropped, and a flood ends the page.
    const auto found = m_pages.find(socket);
    if (found == m_pages.end()) {
        return;
    }
    // A fixed window per page: the first message at least 1000 ms after windowStart opens a new
    // window and resets the count.
    const std::int64_t now = m_options.Clock();
    if (now - found->windowStart >= 1000) {
        found->windowStart = now;
        found->messages = 0;
    }
    // With the limit of 20, the 21st message inside one window closes the page; before that,
    // messages are counted and otherwise ignored.
    if (++found->messages > kMaxPageMessagesPerSecond) {
        m_log.LogWarning(QStringLiteral("Floor view: the page of ") + found->address +
                         QStringLiteral(" sent a flood of messages and was closed"));
        m_pages.erase(found);
        socket->abort();
        socket->deleteLater();
    }
}

// Clears behind whether or not anything is sent; while no state has been encoded yet, pages get
// nothing.
void FloorViewServerWorker::SendLatest(Page& page)
{
    page.behind = false;
    if (m_stateJson.isEmpty()) {
        return;
    }
    // As bytes: the encoded state goes out as it is, not converted anew for every page.
    page.socket->sendBinaryMessage(m_stateJson);
    CloseIfOverfull(page.socket);
}

bool FloorViewServerWorker::CloseIfOverfull(QWebSocket* socket)
{
    // Up to 1 048 576 queued bytes is allowed; one byte more closes the page.
    if (socket->bytesToWrite() <= kMaxQueuedBytes) {
        return false;
    }
    const auto found = m_pages.find(socket);
    if (found != m_pages.end()) {
        m_log.LogWarning(QStringLiteral("Floor view: the page of ") + found->address +
                         QStringLiteral(" let more than 1 MiB wait unsent and was closed"));
        m_pages.erase(found);
    }
    // Disconnected before abort, so the page's disconnected lambda does not remove or delete it a
    // second time.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    return true;
}

// Runs on each new state and on each heartbeat; the heartbeat resends the same JSON. Keys are
// copied because CloseIfOverfull erases from m_pages inside the loop.
void FloorViewServerWorker::SendToAll()
{
    const auto sockets = m_pages.keys();
    for (QWebSocket* socket : sockets) {
        const auto found = m_pages.find(socket);
        if (found == m_pages.end() || CloseIfOverfull(socket)) {
            continue;
        }
        // A page still taking an older state gets the newest once it has.
        if (socket->bytesToWrite() > 0) {
            found->behind = true;
        } else {
            SendLatest(*found);
        }
    }
}

// The map is cleared before any close, so no handler that still fires during the close finds a
// page; the connections are cut for the same reason.
void FloorViewServerWorker::ClosePages(const QString& why)
{
    const auto pages = m_pages.keys();
    m_pages.clear();
    for (QWebSocket* socket : pages) {
        socket->disconnect(this);
        socket->close(QWebSocketProtocol::CloseCodeNormal, why);
        socket->deleteLater();
    }
}
