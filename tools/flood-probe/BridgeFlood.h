#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <thread>

// A bridge server on its own thread that writes snapshot frames (message id
// 501) to the first console that connects, as fast as the console reads
// them: blocking writes, so TCP flow control sets the pace.
class BridgeFlood final
{
public:
    struct Options
    {
        quint16 Port = 7799;
        int Teams = 10;
        int Players = 10;
    };

    explicit BridgeFlood(Options options);
    ~BridgeFlood();
    BridgeFlood(const BridgeFlood&) = delete;
    BridgeFlood& operator=(const BridgeFlood&) = delete;

    // Listens on 127.0.0.1; false with error filled when that fails.
    bool Start(QString& error);
    void Stop();

    bool Connected() const { return m_connected; }
    // Bytes written to the console so far.
    std::uint64_t BytesSent() const { return m_bytesSent; }
    double MeanFrameBytes() const { return m_meanFrameBytes; }
    qsizetype BodyBytes() const { return m_bodyBytes; }

private:
    void Run();

    Options m_options;
    QByteArray m_block; // many frames back to back, written again and again
    double m_meanFrameBytes = 0;
    qsizetype m_bodyBytes = 0;
    int m_listener = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_connected{false};
    std::atomic<std::uint64_t> m_bytesSent{0};
};
