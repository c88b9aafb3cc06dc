#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <cstdint>
#include <functional>
#include <optional>

class QTcpSocket;
class SimulatedVenue;

// Stands in for the content's own server, which the content on a headset
// joins once the console has started it: each connection is one launched
// player. Its first line is the launch parameters the console handed the
// headset (one JSON object: "contentID", "teamOriginID", "teamName",
// "playerOriginID", "playerNick"); "leave" ends the game for that player; a
// connection that ends without it is a headset lost in the game.
// Simulated headsets join through headset-sim --content-server.
class ContentServer final : public QObject
{
    Q_OBJECT
public:
    // The longest line a content may send.
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    using Clock = std::function<std::int64_t()>;

    ContentServer(SimulatedVenue& venue, Clock nowMs, QObject* parent = nullptr);

    bool Listen(const QHostAddress& address, quint16 port);

    // The launch parameters' ids, or an error text; exposed for the tests.
    struct Launch
    {
        QString ContentId;
        QString TeamId;
        QString TeamName;
        QString PlayerId;
        QString PlayerNick;
    };
    static std::optional<Launch> ParseLaunch(const QByteArray& line, QString* error);

private:
    struct Connection
    {
        QByteArray Buffer;
        QString PlayerId; // empty until joined
        bool Left = false;
    };

    void Accept();
    void Read(QTcpSocket* socket);
    void OnLine(QTcpSocket* socket, Connection& connection, const QByteArray& line);
    void Closed(QTcpSocket* socket);

    SimulatedVenue& m_venue;
    Clock m_nowMs;
    QTcpServer m_server;
    QHash<QTcpSocket*, Connection> m_connections;
};
