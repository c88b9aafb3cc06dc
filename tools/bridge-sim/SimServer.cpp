/*
 * Serves snapshot frames to connected consoles over TCP and reads back what they send. Accept
 * gives each socket its own FrameDecoder; HandleReadyRead splits the stream into frames, and
 * HandleFrame counts heartbeats and prints control commands, which the venue applies when one is
 * simulated. A single m_tick timer drives sending: repeating at the configured rate for a
 * simulation, or re-armed after each frame with the recorded gap for a replay. Start must run
 * first, since it starts the clock that snapshots, commands and NowMs read. BeginOutage drops
 * everything and later reopens the listener with the same options.
 */
#include "SimServer.h"

#include "protocol/FrameWriter.h"
#include "protocol/SyncMessageCodec.h"

#include <QTcpSocket>

#include <cstdio>

namespace {
// Frame ids: 501 carries snapshots to the consoles, while 503 (control) and 0 (heartbeat) arrive
// from them.
constexpr std::int32_t kSnapshotMessageId = 501;
constexpr std::int32_t kControlMessageId = 503;
constexpr std::int32_t kHeartbeatMessageId = 0;
constexpr int kReportIntervalMs = 5000;
constexpr int kReplayLoopPauseMs = 100;

void Print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}
} // namespace

SimServer::SimServer(Options options, std::unique_ptr<SimulatedVenue> venue,
                     std::vector<SnapshotRecording::Entry> replay, QObject* parent)
    : QObject(parent), m_options(options), m_venue(std::move(venue)), m_replay(std::move(replay))
{
    connect(&m_server, &QTcpServer::newConnection, this, &SimServer::Accept);
    m_tick.setTimerType(Qt::PreciseTimer);
    if (m_venue) {
        // Interval in ms from the rate, with the rate clamped to at least 0.1 per second: 10/s
        // gives 100 ms, and 0.05/s counts as 0.1/s, giving 10000 ms.
        m_tick.setInterval(static_cast<int>(1000.0 / std::max(0.1, m_options.Rate)));
        connect(&m_tick, &QTimer::timeout, this, &SimServer::SendSimulated);
    } else {
        // A replay re-arms this single-shot timer after each frame with the gap to the next entry.
        m_tick.setSingleShot(true);
        connect(&m_tick, &QTimer::timeout, this, &SimServer::SendNextReplayed);
    }
    connect(&m_report, &QTimer::timeout, this, &SimServer::Report);
}

SimServer::~SimServer()
{
    // The consoles' sockets are children of the listener, which is destroyed
    // after the client table; a socket still connected then reports its
    // disconnection, and that must not reach the table any more.
    const auto sockets = m_server.findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
    }
}

bool SimServer::Start()
{
    // The clock starts even when listening then fails.
    m_clock.start();
    if (!Listen()) {
        return false;
    }
    // A replay begins at once with a 0 ms shot; a simulation keeps its rate interval.
    m_tick.start(m_venue ? m_tick.interval() : 0);
    m_report.start(kReportIntervalMs);
    if (m_options.OutageAtSeconds) {
        // Fires once, measured from Start, and converts the seconds to ms.
        QTimer::singleShot(static_cast<int>(*m_options.OutageAtSeconds * 1000), this,
                           &SimServer::BeginOutage);
    }
    return true;
}

bool SimServer::Listen()
{
    if (!m_server.listen(m_options.Bind, m_options.Port)) {
        std::fprintf(stderr, "bridge-sim: cannot listen on %s:%u: %s\n",
                     qPrintable(m_options.Bind.toString()), m_options.Port,
                     qPrintable(m_server.errorString()));
        return false;
    }
    Print(QStringLiteral("bridge-sim listening on ") + m_options.Bind.toString() + QLatin1Char(':') +
          QString::number(m_server.serverPort()));
    return true;
}

void SimServer::Accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Held by shared_ptr so the disconnected handler can take the client out of the table and
        // still print its peer.
        auto client = std::make_shared<Client>();
        client->Peer =
            socket->peerAddress().toString() + QLatin1Char(':') + QString::number(socket->peerPort());
        m_clients.insert(socket, client);
        Print(QStringLiteral("console connected: ") + client->Peer);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { HandleReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // take yields a null pointer when the socket is no longer in the table, so the
            // disconnection line prints at most once.
            if (const auto client = m_clients.take(socket)) {
                Print(QStringLiteral("console disconnected: ") + client->Peer);
            }
            socket->deleteLater();
        });
    }
}

void SimServer::HandleReadyRead(QTcpSocket* socket)
{
    // A socket not in the table gives a null pointer; the copy keeps the client alive through the
    // loop below.
    const std::shared_ptr<Client> client = m_clients.value(socket);
    if (!client) {
        return;
    }
    client->Decoder.Append(socket->readAll());
    MessageInfo frame;
    // Handles every complete frame in the buffer; Incomplete waits for more bytes, and Error
    // closes only this console.
    for (;;) {
        const FrameDecoder::Status status = client->Decoder.Next(frame);
        if (status == FrameDecoder::Status::Incomplete) {
            return;
        }
        if (status == FrameDecoder::Status::Error) {
            Print(QStringLiteral("framing error from ") + client->Peer + QStringLiteral(": ") +
                  client->Decoder.LastError() + QStringLiteral("; closing"));
            socket->abort();
            return;
        }
        HandleFrame(*client, frame);
    }
}

void SimServer::HandleFrame(Client& client, const MessageInfo& frame)
{
    // Heartbeats are only counted; Quiet hides their lines but not the count Report shows.
    if (frame.MessageId == kHeartbeatMessageId) {
        ++client.Heartbeats;
        if (!m_options.Quiet) {
            Print(QStringLiteral("heartbeat #") + QString::number(client.Heartbeats) +
                  QStringLiteral(" from ") + client.Peer);
        }
        return;
    }
    if (frame.MessageId != kControlMessageId) {
        Print(QStringLiteral("frame id ") + QString::number(frame.MessageId) + QStringLiteral(" (") +
              QString::number(frame.BodyLength) + QStringLiteral(" bytes) from ") + client.Peer +
              QStringLiteral(" ignored"));
        return;
    }
    SyncContentControlData command;
    // A body that fails to parse is reported, and the connection stays open.
    if (!command.ParseFromArray(frame.Body.constData(), static_cast<int>(frame.Body.size()))) {
        Print(QStringLiteral("undecodable control command from ") + client.Peer);
        return;
    }
    QString line = QStringLiteral("control from ") + client.Peer + QStringLiteral(": Cmd=") +
                   QString::number(command.cmd()) + QStringLiteral(" (") +
                   SimulatedVenue::CommandName(command.cmd()) + QStringLiteral(") ContentID=") +
                   QString::fromStdString(command.contentid()) + QStringLiteral(" TeamID=") +
                   QString::fromStdString(command.teamid()) + QStringLiteral(" JsonData=") +
                   QString::fromStdString(command.jsondata());
    if (m_venue) {
        // The venue gets the ms elapsed since Start, and the text it returns is appended to the
        // printed line.
        line += QStringLiteral(" -> ") + m_venue->Apply(command, m_clock.elapsed());
    }
    Print(line);
}

void SimServer::SendToAll(const QByteArray& frame)
{
    // Counters grow once per console per frame, so one snapshot sent to two consoles adds 2 to
    // m_sentFrames.
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        it.key()->write(frame);
        ++m_sentFrames;
        m_sentBytes += frame.size();
    }
}

void SimServer::SendSimulated()
{
    // Nothing is built with no console connected or in Silent mode, so the tick counter advances
    // only for snapshots actually sent.
    if (m_clients.isEmpty() || m_options.Silent) {
        return;
    }
    SyncContentData snapshot = m_venue->Snapshot(m_clock.elapsed());
    const std::int64_t tick = m_simulatedTicks++;
    // The tick number lets the faults vary from one snapshot to the next.
    if (!m_options.Faults.IsEmpty()) {
        m_options.Faults.Apply(snapshot, tick, m_venue->FirstStage(), m_venue->FirstArea());
    }
    SendToAll(
        FrameWriter::Build(kSnapshotMessageId, 0,
                           QByteArray(SyncMessageCodec::Encode(snapshot) + m_options.Faults.ExtraBody())));
    if (m_options.Faults.Has(Violations::Kind::Undecodable)) {
        // With this fault, an undecodable frame follows each snapshot.
        SendToAll(FrameWriter::Build(kSnapshotMessageId, 0, Violations::UndecodableBody()));
    }
}

void SimServer::SendNextReplayed()
{
    if (m_replay.empty()) {
        return;
    }
    // m_replayIndex is below the entry count here, because it wraps to 0 when it reaches the end.
    const SnapshotRecording::Entry& entry = m_replay[m_replayIndex];
    SendToAll(entry.Frame);
    ++m_replayIndex;
    if (m_replayIndex == m_replay.size()) {
        m_replayIndex = 0;
        m_tick.start(kReplayLoopPauseMs);
        return;
    }
    // Example: offsets 0, 100 and 250 ms give waits of 100 and 150 ms, then a 100 ms pause before
    // entry 0 again; a negative gap becomes 0.
    const std::int64_t gap = m_replay[m_replayIndex].OffsetMs - entry.OffsetMs;
    m_tick.start(static_cast<int>(std::max<std::int64_t>(0, gap)));
}

void SimServer::BeginOutage()
{
    Print(QStringLiteral("outage: server down for ") + QString::number(m_options.OutageForSeconds) +
          QStringLiteral(" s"));
    // Closing the listener refuses new consoles for the outage, and the aborts below cut off those
    // already connected.
    m_server.close();
    // The keys are copied first, because each abort fires the disconnected handler, which removes
    // that socket from m_clients.
    const auto sockets = m_clients.keys();
    for (QTcpSocket* socket : sockets) {
        socket->abort();
    }
    // Listening resumes with the same bind address and port; a failure there is only printed.
    QTimer::singleShot(static_cast<int>(m_options.OutageForSeconds * 1000), this, [this] {
        Print(QStringLiteral("outage over"));
        Listen();
    });
}

void SimServer::Report()
{
    std::int64_t heartbeats = 0;
    // Only consoles still connected are summed; a console's heartbeat count leaves with it, while
    // the sent totals keep growing.
    for (const auto& client : m_clients) {
        heartbeats += client->Heartbeats;
    }
    Print(QStringLiteral("sent ") + QString::number(m_sentFrames) + QStringLiteral(" snapshots (") +
          QString::number(m_sentBytes) + QStringLiteral(" bytes) to ") + QString::number(m_clients.size()) +
          QStringLiteral(" console(s); heartbeats from connected consoles: ") + QString::number(heartbeats));
}
