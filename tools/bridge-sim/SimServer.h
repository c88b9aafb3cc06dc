#pragma once

#include "SimulatedVenue.h"
#include "SnapshotRecording.h"
#include "Violations.h"
#include "protocol/FrameDecoder.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <memory>
#include <optional>

class QTcpSocket;

// The bridge server side: accepts consoles, sends them snapshots (simulated
// or replayed) and prints every control command and heartbeat they send.
// An outage closes the listener and every connection for a while, so the
// console's reconnection can be watched.
class SimServer final : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QHostAddress Bind = QHostAddress::LocalHost;
        quint16 Port = 7799;
        double Rate = 10.0; // snapshots per second (simulation)
        bool Quiet = false; // no heartbeat lines
        // Accepts consoles and sends them nothing: a bridge that hangs.
        bool Silent = false;
        std::optional<double> OutageAtSeconds;
        double OutageForSeconds = 3.0;
        // Faults added to the simulated snapshots (not to replays).
        Violations Faults;
    };

    // Simulates venue; or, with venue null, replays entries in a loop.
    SimServer(Options options, std::unique_ptr<SimulatedVenue> venue,
              std::vector<SnapshotRecording::Entry> replay, QObject* parent = nullptr);
    ~SimServer() override;
    bool Start();

    // The simulation being served (none when replaying) and its clock.
    SimulatedVenue* Venue() const { return m_venue.get(); }
    std::int64_t NowMs() const { return m_clock.elapsed(); }

private:
    struct Client
    {
        FrameDecoder Decoder;
        qint64 Heartbeats = 0;
        QString Peer;
    };

    bool Listen();
    void Accept();
    void HandleReadyRead(QTcpSocket* socket);
    void HandleFrame(Client& client, const MessageInfo& frame);
    void SendToAll(const QByteArray& frame);
    void SendSimulated();
    void SendNextReplayed();
    void BeginOutage();
    void Report();

    Options m_options;
    std::unique_ptr<SimulatedVenue> m_venue;
    std::vector<SnapshotRecording::Entry> m_replay;
    std::size_t m_replayIndex = 0;
    QTcpServer m_server;
    QHash<QTcpSocket*, std::shared_ptr<Client>> m_clients;
    QTimer m_tick;
    QTimer m_report;
    QElapsedTimer m_clock;
    std::int64_t m_simulatedTicks = 0;
    qint64 m_sentFrames = 0;
    qint64 m_sentBytes = 0;
};
