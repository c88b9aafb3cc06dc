/*
 * Accepts TCP connections from launched content players and turns the newline-separated lines they
 * send into join, leave and lost calls on a SimulatedVenue. Accept registers each socket with an
 * empty Connection. Read buffers the socket's bytes and hands each complete line to OnLine. OnLine
 * treats the first non-empty line as the launch parameters and joins the player; a later "leave"
 * marks the player as gone. Closed drops the socket's state and, for a joined player who never
 * sent "leave", reports the player lost at the time the injected clock gives.
 */
#include "ContentServer.h"

#include "SimulatedVenue.h"

#include <QTcpSocket>
#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

void Print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// A missing member and a non-string one, such as a number or null, both read as empty, so
// ParseLaunch treats them as absent; strings come back trimmed.
QString Member(const nlohmann::json& object, const char* name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()).trimmed()
                                                 : QString();
}

} // namespace

ContentServer::ContentServer(SimulatedVenue& venue, Clock nowMs, QObject* parent)
    : QObject(parent), m_venue(venue), m_nowMs(std::move(nowMs))
{
    connect(&m_server, &QTcpServer::newConnection, this, &ContentServer::Accept);
}

bool ContentServer::Listen(const QHostAddress& address, quint16 port)
{
    if (!m_server.listen(address, port)) {
        std::fprintf(stderr, "bridge-sim: cannot listen for content on %s:%u: %s\n",
                     address.toString().toUtf8().constData(), port,
                     m_server.errorString().toUtf8().constData());
        return false;
    }
    Print(QStringLiteral("content server listening on %1:%2 (launched players join here)")
              .arg(address.toString())
              .arg(port));
    return true;
}

std::optional<ContentServer::Launch> ContentServer::ParseLaunch(const QByteArray& line, QString* error)
{
    // With exceptions disabled, malformed JSON yields a discarded value, which is not an object,
    // so it gets the same refusal as valid non-object JSON.
    const nlohmann::json json =
        nlohmann::json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
    if (!json.is_object()) {
        *error = QStringLiteral("the launch parameters are not a JSON object");
        return std::nullopt;
    }
    Launch launch{Member(json, "contentID"), Member(json, "teamOriginID"), Member(json, "teamName"),
                  Member(json, "playerOriginID"), Member(json, "playerNick")};
    // TeamName and PlayerNick may be empty; only the three ids are required.
    if (launch.ContentId.isEmpty() || launch.TeamId.isEmpty() || launch.PlayerId.isEmpty()) {
        *error = QStringLiteral("the launch parameters lack contentID, teamOriginID or playerOriginID");
        return std::nullopt;
    }
    return launch;
}

void ContentServer::Accept()
{
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_connections.insert(socket, Connection{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Closed(socket); });
    }
}

void ContentServer::Read(QTcpSocket* socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end()) {
        return;
    }
    Connection& connection = *it;
    connection.Buffer += socket->readAll();
    qsizetype start = 0;
    // Example: a buffer holding "a\nb\nc" sends "a" and then "b" to OnLine and keeps "c" for the
    // next read.
    for (qsizetype end = connection.Buffer.indexOf('\n'); end >= 0;
         end = connection.Buffer.indexOf('\n', start)) {
        OnLine(socket, connection, connection.Buffer.mid(start, end - start).trimmed());
        start = end + 1;
    }
    // Only consumed bytes are removed, so what remains is the unfinished line.
    connection.Buffer.remove(0, start);
    // The limit applies to the leftover, i.e. an unterminated line; complete lines of any length
    // have already been handled above.
    if (connection.Buffer.size() > kMaxLineBytes) {
        Print(
            QStringLiteral("content connection sent a line longer than %1 bytes; closed").arg(kMaxLineBytes));
        socket->abort();
    }
}

void ContentServer::OnLine(QTcpSocket* socket, Connection& connection, const QByteArray& line)
{
    // Whitespace-only lines are empty after trimming and are skipped both before and after
    // joining.
    if (line.isEmpty()) {
        return;
    }
    // An empty PlayerId means the player has not joined, so this line must be the launch
    // parameters; a bad one ends the connection.
    if (connection.PlayerId.isEmpty()) {
        QString error;
        const std::optional<Launch> launch = ParseLaunch(line, &error);
        if (!launch) {
            Print(QStringLiteral("content join refused: ") + error);
            socket->abort();
            return;
        }
        connection.PlayerId = launch->PlayerId;
        m_venue.JoinPlayer(launch->ContentId, launch->TeamId, launch->TeamName, launch->PlayerId,
                           launch->PlayerNick, m_nowMs());
        Print(QStringLiteral("content joined: team %1 (%2), player %3 (%4), content %5")
                  .arg(launch->TeamId, launch->TeamName, launch->PlayerId, launch->PlayerNick,
                       launch->ContentId));
        return;
    }
    // After joining, every line other than "leave" is ignored.
    if (line == "leave") {
        // Left keeps Closed from also reporting this player as lost.
        connection.Left = true;
        m_venue.LeavePlayer(connection.PlayerId);
        Print(QStringLiteral("content left: player %1").arg(connection.PlayerId));
    }
}

void ContentServer::Closed(QTcpSocket* socket)
{
    // take removes the entry, so each socket's player is reported at most once.
    const Connection connection = m_connections.take(socket);
    socket->deleteLater();
    if (!connection.PlayerId.isEmpty() && !connection.Left) {
        m_venue.LosePlayer(connection.PlayerId, m_nowMs());
        Print(QStringLiteral("content lost: player %1 dropped out; kept standing for %2 s")
                  .arg(connection.PlayerId)
                  .arg(SimulatedVenue::kLostPlayerMs / 1000));
    }
}
