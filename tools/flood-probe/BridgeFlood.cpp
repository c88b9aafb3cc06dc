/*
 * Builds a fixed block of framed snapshots once, then streams it to a single console from a
 * background thread. The constructor fills m_block; Start binds a loopback listener and launches
 * Run on m_thread; Run accepts the first connection, drains whatever the console sends and sends
 * the block round and round, adding each write to m_bytesSent, which the main thread reads while
 * Run runs. Stop sets m_stop, joins the thread and closes the listener, and the destructor calls
 * it, so the thread never outlives the object.
 */
#include "BridgeFlood.h"
#include "SampleSnapshot.h"

#include "messages.pb.h"
#include "protocol/FrameWriter.h"
#include "protocol/SyncMessageCodec.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

constexpr int kSnapshotMessageId = 501;
// Distinct snapshots in the repeated block: positions and play time move.
constexpr int kFramesPerBlock = 64;
constexpr int kPollMs = 100;

} // namespace

BridgeFlood::BridgeFlood(Options options) : m_options(options)
{
    for (int i = 0; i < kFramesPerBlock; ++i) {
        const QByteArray body = SampleSnapshotBody(i, m_options.Teams, m_options.Players);
        // Every pass overwrites this, so it ends as the size of the last body; the sequence only
        // changes a few numbers, so the bodies differ little in size.
        m_bodyBytes = body.size();
        m_block += FrameWriter::Build(kSnapshotMessageId, 0, body);
    }
    // Used to turn bytes sent into frames: a 256000-byte block gives 4000 bytes per frame.
    m_meanFrameBytes = static_cast<double>(m_block.size()) / kFramesPerBlock;
}

BridgeFlood::~BridgeFlood()
{
    Stop();
}

bool BridgeFlood::Start(QString& error)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_options.Port);
    // A failed socket() also lands here, since m_listener < 0 is tested first; error then carries
    // errno from whichever call failed.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

void BridgeFlood::Stop()
{
    // Run tests this at least every kPollMs, so the join below waits about 100 ms plus one send at
    // most.
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
}

void BridgeFlood::Run()
{
    int peer = -1;
    // The poll timeout lets a Stop before any connection end the wait.
    while (!m_stop && peer < 0) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) > 0) {
            peer = ::accept(m_listener, nullptr, nullptr);
        }
    }
    // Only reached when Stop came before a console connected.
    if (peer < 0) {
        return;
    }
    m_connected = true;
    char discard[4096];
    qsizetype at = 0;
    while (!m_stop) {
        // The console's heartbeats are read and dropped.
        while (::recv(peer, discard, sizeof discard, MSG_DONTWAIT) > 0) {
        }
        pollfd writable{peer, POLLOUT, 0};
        // A timeout or poll error only retries, so m_stop is checked again each round.
        if (::poll(&writable, 1, kPollMs) <= 0) {
            continue;
        }
        const ssize_t sent = ::send(peer, m_block.constData() + at, static_cast<size_t>(m_block.size() - at),
                                    MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                continue;
            }
            // Any other error, such as the console closing the link, ends the stream and clears
            // m_connected.
            break;
        }
        m_bytesSent += static_cast<std::uint64_t>(sent);
        // send never asks for more than the block's remainder, so at reaches the block size at
        // most and then wraps: block 1000, at 900, sent 100 gives 0.
        at = (at + sent) % m_block.size();
    }
    m_connected = false;
    ::close(peer);
}
