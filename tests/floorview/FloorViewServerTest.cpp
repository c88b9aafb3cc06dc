/*
 * Tests FloorViewServer over real loopback sockets. Start runs the server on a NetworkThread,
 * binds port 0, installs a key and token and replaces the clock with one that reads the atomic
 * now, so refusal windows move when the test adds to now. Exchange writes raw HTTP bytes on a
 * QTcpSocket, so malformed, oversized or partial requests go out exactly as written, and OpenPage
 * opens a QWebSocket with a chosen cookie and Origin. Results that cross threads, such as emitted
 * actions and published state, are awaited with Settle and WaitUntil.
 */
#include "floorview/FloorViewServer.h"
#include "concurrency/NetworkThread.h"
#include "support/EventLoopWait.h"
#include "support/RecordingLogService.h"

#include <QNetworkRequest>
#include <QTcpSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// One parsed answer: status is the first line, head runs to the blank line, and body is everything
// after it.
struct Response
{
    QByteArray status;
    QByteArray head;
    QByteArray body;
    QByteArray Header(const QByteArray& name) const
    {
        // The name is matched case-insensitively together with its colon, and the first match
        // wins; an absent header gives an empty value. mid skips the name and colon, and trimmed
        // drops the space and the carriage return left by splitting on line feeds.
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith(QByteArray(name.toLower() + ':'))) {
                return line.mid(name.size() + 1).trimmed();
            }
        }
        return {};
    }
};

class FloorViewServerTest : public testing::Test
{
protected:
    RecordingLogService log;
    std::unique_ptr<NetworkThread> thread;
    // Atomic because the server reads the clock on its network thread while the test thread
    // changes now.
    std::atomic<std::int64_t> now{1'000'000};
    std::unique_ptr<FloorViewServer> server;
    const QByteArray key = FloorViewAccess::NewSecret();
    const QByteArray token = FloorViewAccess::NewSecret();

    void Start(FloorViewServerWorker::Options options = {})
    {
        // Set after the caller's options, so a Restart with custom options still runs on test
        // time.
        options.Clock = [this] { return now.load(); };
        thread = std::make_unique<NetworkThread>(QStringLiteral("floorview-test"));
        server = std::make_unique<FloorViewServer>(log, thread->Thread(), options);
        server->SetSecrets(key, token);
        // Port 0 lets the system pick a free port, which Port reports; an empty string from Start
        // means the server listens.
        ASSERT_TRUE(server->Start(QHostAddress::LocalHost, 0).isEmpty());
    }
    void SetUp() override { Start(); }
    // The worker's thread stops first, as at the console's exit.
    void TearDown() override
    {
        if (thread) {
            thread->Stop();
        }
        server.reset();
        thread.reset();
    }
    void Restart(FloorViewServerWorker::Options options)
    {
        // Going through TearDown stops the old thread before its server is destroyed; the test's
        // own TearDown later stops the new pair.
        TearDown();
        Start(options);
    }

    QString Origin() const { return QStringLiteral("http://127.0.0.1:") + QString::number(server->Port()); }

    // Sends raw bytes as one connection and reads the answer to its end.
    Response Exchange(const QByteArray& request)
    {
        // Each call blocks for at most 5 s. Reading goes on until the server closes the connection
        // or 5 s pass without data.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->Port());
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write(request);
        socket.waitForBytesWritten(5000);
        QByteArray answer;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000)) {
            answer += socket.readAll();
        }
        answer += socket.readAll();
        Response response;
        // The +4 skips the blank line; without one, the whole answer counts as head and the body
        // is empty.
        const qsizetype end = answer.indexOf("\r\n\r\n");
        response.status = answer.left(answer.indexOf("\r\n"));
        response.head = end < 0 ? answer : answer.left(end);
        response.body = end < 0 ? QByteArray() : answer.mid(end + 4);
        return response;
    }
    Response Get(const QByteArray& target, const QByteArray& headers = {})
    {
        // Each extra header must end with \r\n; the final \r\n closes the head.
        return Exchange("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    }
    QByteArray SignIn()
    {
        const Response response = Get("/?key=" + key);
        const QByteArray cookie = response.Header("Set-Cookie");
        // The value sits between = and ;. For name=abc; HttpOnly, = is at 4 and ; at 8, so mid(5,
        // 3) gives abc.
        return cookie.mid(cookie.indexOf('=') + 1, cookie.indexOf(';') - cookie.indexOf('=') - 1);
    }
    QByteArray CookieHeader(const QByteArray& cookie) { return "Cookie: quvan_floor=" + cookie + "\r\n"; }
    Response Post(const QByteArray& body, const QByteArray& headers)
    {
        return Exchange("POST /action HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n" + headers + "\r\n" + body);
    }

    std::unique_ptr<QWebSocket> OpenPage(const QByteArray& cookie, const QString& origin)
    {
        // The origin given here goes out as the handshake's Origin header. open returns at once,
        // so callers wait for the state.
        auto socket = std::make_unique<QWebSocket>(origin);
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:") + QString::number(server->Port()) +
                                     QStringLiteral("/ws")));
        if (!cookie.isEmpty()) {
            request.setRawHeader("Cookie", "quvan_floor=" + cookie);
        }
        socket->open(request);
        return socket;
    }

    static std::shared_ptr<const FloorViewState> StateWithTeam(const QString& name)
    {
        auto state = std::make_shared<FloorViewState>();
        FloorViewTeam team;
        team.Id = QStringLiteral("T-1");
        team.Name = name;
        state->Teams.push_back(team);
        return state;
    }
};

TEST_F(FloorViewServerTest, EveryRequestWithoutKeyOrCookieGets401AndNothingElse)
{
    // Every target here gets the same bare 401, whether it exists or not, is malformed, or carries
    // a well-formed cookie that no session holds. Credentials are therefore checked before any
    // path is looked up.
    const QByteArray requests[] = {
        "GET / HTTP/1.1\r\n\r\n",
        "GET /floor.js HTTP/1.1\r\n\r\n",
        "GET /floor.css HTTP/1.1\r\n\r\n",
        "GET /session HTTP/1.1\r\n\r\n",
        "GET /ws HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n",
        "GET /metrics HTTP/1.1\r\n\r\n",
        "GET /../etc/passwd HTTP/1.1\r\n\r\n",
        "GET /nothing HTTP/1.1\r\n\r\n",
        "GET /?key= HTTP/1.1\r\n\r\n",
        "POST /action HTTP/1.1\r\nX-Quvan-Floor: 1\r\nContent-Length: 2\r\n\r\n{}",
        "GET / HTTP/1.1\r\nCookie: quvan_floor=0123456789abcdef0123456789abcdef\r\n\r\n",
    };
    for (const QByteArray& request : requests) {
        const Response response = Exchange(request);
        EXPECT_EQ(response.status, "HTTP/1.1 401 Unauthorized") << request.constData();
        EXPECT_EQ(response.Header("Content-Length"), "0") << request.constData();
        EXPECT_TRUE(response.body.isEmpty()) << request.constData();
    }
}

TEST_F(FloorViewServerTest, TheKeyIsTradedForAStrictHttpOnlyCookieAndLeavesTheAddress)
{
    // The redirect to / takes the key out of the address, and no-referrer stops browsers from
    // passing that address on as a Referer.
    const Response response = Get("/?key=" + key);
    EXPECT_EQ(response.status, "HTTP/1.1 303 See Other");
    EXPECT_EQ(response.Header("Location"), "/");
    const QByteArray cookie = response.Header("Set-Cookie");
    EXPECT_TRUE(cookie.startsWith("quvan_floor=")) << cookie.constData();
    EXPECT_TRUE(cookie.contains("; HttpOnly")) << cookie.constData();
    EXPECT_TRUE(cookie.contains("; SameSite=Strict")) << cookie.constData();
    // The cookie carries its own value rather than the key, and the loop below checks that neither
    // shows up in any log line.
    EXPECT_FALSE(cookie.contains(key));
    EXPECT_EQ(response.Header("Referrer-Policy"), "no-referrer");
    for (const QString& line : log.Lines()) {
        EXPECT_FALSE(line.contains(QString::fromLatin1(key))) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromLatin1(cookie))) << line.toStdString();
    }
}

TEST_F(FloorViewServerTest, WithTheCookieThePageLoadsAndNoOtherSpellingReachesAFile)
{
    const QByteArray cookie = CookieHeader(SignIn());
    const Response page = Get("/", cookie);
    EXPECT_EQ(page.status, "HTTP/1.1 200 OK");
    EXPECT_TRUE(page.body.contains("<!DOCTYPE html>"));
    EXPECT_TRUE(page.Header("Content-Security-Policy").contains("script-src 'self'"));
    EXPECT_EQ(Get("/floor.js", cookie).status, "HTTP/1.1 200 OK");
    EXPECT_EQ(Get("/floor.css", cookie).status, "HTTP/1.1 200 OK");
    EXPECT_EQ(Get("/session", cookie).status, "HTTP/1.1 204 No Content");
    // Encoded, dotted, doubled, cased and trailing-slash spellings all get 404 with an empty body:
    // targets match only as exact strings.
    for (const QByteArray& target :
         {QByteArray("/../floor.js"), QByteArray("/%2e%2e/floor.js"), QByteArray("/floor.js%00"),
          QByteArray("//floor.js"), QByteArray("/./floor.js"), QByteArray("/index.html"),
          QByteArray("/FLOOR.JS"), QByteArray("/floor.js/")}) {
        const Response response = Get(target, cookie);
        EXPECT_EQ(response.status, "HTTP/1.1 404 Not Found") << target.constData();
        EXPECT_TRUE(response.body.isEmpty());
    }
    // The length 25 keeps the raw NUL inside the request line. A raw NUL gets 400, while the
    // encoded %00 above is only an unknown path.
    EXPECT_EQ(Exchange(QByteArray("GET /floor.js\0 HTTP/1.1\r\n", 25) + cookie + "\r\n").status,
              "HTTP/1.1 400 Bad Request");
}

TEST_F(FloorViewServerTest, AChangeNeedsTheCookieAndTheHeaderAFormCannotSend)
{
    QList<std::pair<FloorViewAction, QString>> actions;
    QObject::connect(server.get(), &FloorViewServer::ActionRequested,
                     [&](const FloorViewAction& action, const QString& address) {
                         actions.append({action, address});
                     });
    const QByteArray cookie = CookieHeader(SignIn());
    const QByteArray body = R"({"do":"pause","team":"T-1"})";
    // Without the custom header, or with it set to anything but 1, the answer is 403. The header
    // without a cookie gets 401, an unknown do value gets 400, and GET gets 405.
    EXPECT_EQ(Post(body, cookie).status, "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(Post(body, cookie + "X-Quvan-Floor: yes\r\n").status, "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(Post(body, "X-Quvan-Floor: 1\r\n").status, "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(Post("{\"do\":\"close\",\"team\":\"T-1\"}", cookie + "X-Quvan-Floor: 1\r\n").status,
              "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(Get("/action", cookie).status, "HTTP/1.1 405 Method Not Allowed");
    // Settle gives any wrongly emitted action time to arrive before the test asserts that none
    // did.
    Settle();
    EXPECT_EQ(actions.count(), 0);
    // Only the cookie, the header set to 1 and a known action together get 202. The action then
    // arrives asynchronously with its kind, team id and the sender's address.
    EXPECT_EQ(Post(body, cookie + "X-Quvan-Floor: 1\r\n").status, "HTTP/1.1 202 Accepted");
    ASSERT_TRUE(WaitUntil([&] { return actions.count() == 1; }));
    EXPECT_EQ(actions.at(0).first,
              (FloorViewAction{FloorViewAction::Kind::PauseTeam, QStringLiteral("T-1")}));
    EXPECT_EQ(actions.at(0).second, QStringLiteral("127.0.0.1"));
}

TEST_F(FloorViewServerTest, TenWrongKeysInAMinuteRefuseTheAddressForAMinute)
{
    // The clock never moves, so all guesses share one window. kMaxWrongSecrets - 1 answers are 401
    // and the next is 429; while the address is refused, even the right key and the right metrics
    // token get 429.
    for (int i = 1; i < FloorViewAccess::kMaxWrongSecrets; ++i) {
        EXPECT_EQ(Get("/?key=0000").status, "HTTP/1.1 401 Unauthorized") << i;
    }
    EXPECT_EQ(Get("/?key=0000").status, "HTTP/1.1 429 Too Many Requests");
    EXPECT_EQ(Get("/?key=" + key).status, "HTTP/1.1 429 Too Many Requests");
    EXPECT_EQ(Get("/metrics", "Authorization: Bearer " + token + "\r\n").status,
              "HTTP/1.1 429 Too Many Requests");
    // The refusal logs one warning, however many requests it turns away.
    EXPECT_EQ(
        log.CountStartingWith(QStringLiteral("[WARNING] Floor view: 127.0.0.1 sent too many wrong keys")), 1);
    now += FloorViewAccess::kRefusalMs;
    EXPECT_EQ(Get("/?key=" + key).status, "HTTP/1.1 303 See Other");
}

TEST_F(FloorViewServerTest, OversizedHeadsAndBodiesAreRefused)
{
    const QByteArray cookie = CookieHeader(SignIn());
    // The pad alone is kMaxHeadBytes, so the rest of the head pushes it over the limit and the
    // answer is 431.
    EXPECT_EQ(Get("/", "X-Pad: " + QByteArray(HttpHeadReader::kMaxHeadBytes, 'a') + "\r\n").status,
              "HTTP/1.1 431 Request Header Fields Too Large");
    // 65537 is one byte over 65536. A valid cookie goes with it, so the size alone decides the
    // 413.
    EXPECT_EQ(Exchange("POST /action HTTP/1.1\r\nContent-Length: 65537\r\n" + cookie + "\r\n").status,
              "HTTP/1.1 413 Content Too Large");
    // No cookie is sent, yet chunked framing gets 400, not 401.
    EXPECT_EQ(Exchange("GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n").status,
              "HTTP/1.1 400 Bad Request");
}

TEST_F(FloorViewServerTest, AConnectionThatSendsNoWholeRequestIsClosedAtItsDeadline)
{
    FloorViewServerWorker::Options options;
    options.RequestTimeoutMs = 100;
    Restart(options);
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, server->Port());
    ASSERT_TRUE(idle.waitForConnected(5000));
    // The head lacks its closing blank line, so the server waits for more until the 100 ms
    // deadline closes the socket.
    idle.write("GET / HTTP/1.1\r\nHost: a\r\n");
    ASSERT_TRUE(WaitUntil([&] { return idle.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(FloorViewServerTest, ConnectionsBeyondTheCapAreClosedAtOnce)
{
    FloorViewServerWorker::Options options;
    options.MaxRequests = 2;
    Restart(options);
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    // Settling between connects lets the server take them in order, so the third is the one over
    // the cap of two.
    for (int i = 0; i < 3; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, server->Port());
        ASSERT_TRUE(sockets.back()->waitForConnected(5000));
        Settle(20);
    }
    ASSERT_TRUE(WaitUntil([&] { return sockets[2]->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(sockets[0]->state(), QAbstractSocket::ConnectedState);
    // The two held connections still get their answers.
    sockets[0]->write("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(sockets[0]->waitForReadyRead(5000));
    // The first connection is still held and gets answered; without a cookie, that answer is 401.
    EXPECT_TRUE(sockets[0]->readAll().startsWith("HTTP/1.1 401"));
}

TEST_F(FloorViewServerTest, MetricsNeedTheBearerTokenAndEscapeLabelValues)
{
    // The key sent as a bearer token is refused, with a Bearer challenge.
    const Response refused = Get("/metrics", "Authorization: Bearer " + key + "\r\n");
    EXPECT_EQ(refused.status, "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(refused.Header("WWW-Authenticate"), "Bearer");
    auto state = std::make_shared<FloorViewState>();
    FloorViewHeadset headset;
    // The serial holds a quote, a newline and text shaped like another series line. The expected
    // output escapes both, so all of it stays inside the label.
    headset.Serial = QStringLiteral("QV\"1\nquvan_players 999");
    headset.BatteryPercent = 42;
    headset.Charging = true;
    headset.Status = QStringLiteral("in-team");
    state->Headsets.push_back(headset);
    state->BridgeConnected = true;
    server->Publish(state);
    const auto scrape = [&] { return Get("/metrics", "Authorization: Bearer " + token + "\r\n"); };
    // Publish reaches the worker asynchronously, so scraping repeats until the published state
    // shows up.
    ASSERT_TRUE(WaitUntil([&] { return scrape().body.contains("quvan_bridge_connected 1"); }));
    const Response metrics = scrape();
    EXPECT_EQ(metrics.status, "HTTP/1.1 200 OK");
    EXPECT_TRUE(metrics.Header("Content-Type").startsWith("text/plain; version=0.0.4"));
    EXPECT_TRUE(
        metrics.body.contains("quvan_headset_battery_ratio{serial=\"QV\\\"1\\nquvan_players 999\"} 0.42\n"))
        << metrics.body.constData();
    // The leading newline requires a whole line, so the escaped text inside the label cannot
    // satisfy it; the real players series reads 0.
    EXPECT_TRUE(metrics.body.contains("\nquvan_players 0\n"));
    for (const char* series :
         {"quvan_headsets_connected 1", "quvan_headset_charging{", "quvan_teams_running 0",
          "quvan_alerts_open 0", "quvan_bridge_snapshots_total 0", "quvan_commands_sent_total 0",
          "quvan_sessions_total 0", "process_cpu_seconds_total ", "process_resident_memory_bytes "}) {
        EXPECT_TRUE(metrics.body.contains(series)) << series;
    }
}

TEST_F(FloorViewServerTest, APageListensOnlyWithTheCookieFromItsOwnOrigin)
{
    const QByteArray cookie = SignIn();
    // There are two refused cases: the right origin without a cookie, and a valid cookie from a
    // foreign origin. Either way, the socket closes without ever connecting.
    for (const auto& [pageCookie, origin] :
         {std::pair{QByteArray(), Origin()}, std::pair{cookie, QStringLiteral("http://evil.example")}}) {
        auto page = OpenPage(pageCookie, origin);
        bool connected = false;
        QObject::connect(page.get(), &QWebSocket::connected, [&] { connected = true; });
        ASSERT_TRUE(WaitUntil([&] { return page->state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_FALSE(connected);
    }
}

TEST_F(FloorViewServerTest, APageGetsTheNewestStateAndEndsWithANewKey)
{
    auto page = OpenPage(SignIn(), Origin());
    QStringList received;
    QObject::connect(page.get(), &QWebSocket::binaryMessageReceived,
                     [&](const QByteArray& bytes) { received << QString::fromUtf8(bytes); });
    ASSERT_TRUE(WaitUntil([&] { return page->state() == QAbstractSocket::ConnectedState; }));
    server->Publish(StateWithTeam(QStringLiteral("<img src=x onerror=alert(1)>")));
    ASSERT_TRUE(WaitUntil([&] { return !received.isEmpty(); }));
    // Only the presence of a name field is checked here, not how the markup in the name is
    // written.
    EXPECT_TRUE(received.last().contains(QStringLiteral("\"name\":\"")));
    server->Publish(StateWithTeam(QStringLiteral("Team 2")));
    // A second Publish reaches the page that is already open, so the page follows the newest
    // state.
    ASSERT_TRUE(WaitUntil([&] { return received.last().contains(QStringLiteral("Team 2")); }));

    server->SetSecrets(FloorViewAccess::NewSecret(), token);
    ASSERT_TRUE(WaitUntil([&] { return page->state() == QAbstractSocket::UnconnectedState; }));
    // SignIn still sends the fixture's key, which the new key replaced, so no Set-Cookie comes
    // back and the cookie value is empty; that request gets 401.
    const QByteArray oldCookie = CookieHeader(SignIn());
    EXPECT_EQ(Get("/", oldCookie).status, "HTTP/1.1 401 Unauthorized");
}

TEST_F(FloorViewServerTest, AFloodOfMessagesFromAPageEndsIt)
{
    auto page = OpenPage(SignIn(), Origin());
    ASSERT_TRUE(WaitUntil([&] { return page->state() == QAbstractSocket::ConnectedState; }));
    // kMaxPageMessagesPerSecond * 5 + 1 messages go out at once; the page is closed and one
    // warning names it.
    for (int i = 0; i <= FloorViewServerWorker::kMaxPageMessagesPerSecond * 5; ++i) {
        page->sendTextMessage(QStringLiteral("flood"));
    }
    ASSERT_TRUE(WaitUntil([&] { return page->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(log.CountStartingWith(QStringLiteral("[WARNING] Floor view: the page of ")), 1);
}

TEST_F(FloorViewServerTest, APortAlreadyTakenIsSaidAtOnce)
{
    // This uses the same thread and the port the first server holds, so Start returns an error at
    // once and nothing listens.
    FloorViewServer second(log, thread->Thread());
    const QString error = second.Start(QHostAddress::LocalHost, server->Port());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(second.IsListening());
}

} // namespace

namespace {

TEST_F(FloorViewServerTest, APageThatWouldLetMoreThanAMebibyteWaitIsClosedWithOneLogLine)
{
    auto page = OpenPage(SignIn(), Origin());
    ASSERT_TRUE(WaitUntil([&] { return page->state() == QAbstractSocket::ConnectedState; }));
    auto state = std::make_shared<FloorViewState>();
    // 12000 names of 100 characters come to 1,200,000 characters, above the 1,048,576 bytes of a
    // mebibyte. The page is closed and the closing is logged once.
    for (int i = 0; i < 12'000; ++i) {
        FloorViewTeam team;
        team.Name = QString(100, QLatin1Char('t'));
        state->Teams.push_back(team);
    }
    server->Publish(state);
    ASSERT_TRUE(WaitUntil([&] { return page->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(log.CountStartingWith(QStringLiteral("[WARNING] Floor view: the page of ")), 1);
}

} // namespace
