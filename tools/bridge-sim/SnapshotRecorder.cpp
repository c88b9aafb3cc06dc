/*
 * Records a live bridge stream. Start truncates the output file, writes the recording magic and
 * connects. Once the socket connects, the clock, heartbeat timer and report timer start. Each read
 * feeds the frame decoder, and each complete snapshot frame is rebuilt with its header and
 * appended as one timed entry.
 */
#include "SnapshotRecorder.h"

#include "SnapshotRecording.h"
#include "protocol/FrameWriter.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QtEndian>

#include <cstdio>

namespace {
// Heartbeats begin only once the connection is up.
constexpr int kHeartbeatIntervalMs = 3000;
constexpr int kReportIntervalMs = 5000;
// Only frames with this id are recorded; all others are decoded and skipped.
constexpr std::int32_t kSnapshotMessageId = 501;
} // namespace

SnapshotRecorder::SnapshotRecorder(QString host, quint16 port, const QString& path, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_port(port), m_file(path)
{
}

bool SnapshotRecorder::Start()
{
    // Truncated, so an old recording at the same path is replaced rather than extended.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "bridge-sim: cannot write %s: %s\n", qPrintable(m_file.fileName()),
                     qPrintable(m_file.errorString()));
        return false;
    }
    m_file.write(SnapshotRecording::Magic());
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        std::printf("recording from %s:%u into %s\n", qPrintable(m_host), m_port,
                    qPrintable(m_file.fileName()));
        std::fflush(stdout);
        // Started here, so entry offsets count from the connection, not from Start.
        m_clock.start();
        m_heartbeat.start(kHeartbeatIntervalMs);
        m_report.start(kReportIntervalMs);
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, &SnapshotRecorder::HandleReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError) { Q_EMIT Failed(m_socket.errorString()); });
    connect(&m_heartbeat, &QTimer::timeout, this, [this] { m_socket.write(FrameWriter::Heartbeat()); });
    connect(&m_report, &QTimer::timeout, this, [this] {
        std::printf("recorded %lld snapshots, %lld bytes\n", static_cast<long long>(m_snapshots),
                    static_cast<long long>(m_bytes));
        std::fflush(stdout);
    });
    // Prints the final totals as the application quits.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        std::printf("recorded %lld snapshots, %lld bytes into %s\n", static_cast<long long>(m_snapshots),
                    static_cast<long long>(m_bytes), qPrintable(m_file.fileName()));
        std::fflush(stdout);
    });
    m_socket.connectToHost(QHostAddress(m_host), m_port);
    return true;
}

void SnapshotRecorder::HandleReadyRead()
{
    // Partial frames stay buffered in the decoder between reads.
    const QByteArray bytes = m_socket.readAll();
    m_decoder.Append(bytes);
    MessageInfo frame;
    for (;;) {
        const FrameDecoder::Status status = m_decoder.Next(frame);
        // Waits for more bytes.
        if (status == FrameDecoder::Status::Incomplete) {
            return;
        }
        if (status == FrameDecoder::Status::Error) {
            // Stops handling this read after a framing error.
            Q_EMIT Failed(QStringLiteral("framing error: ") + m_decoder.LastError());
            return;
        }
        if (frame.MessageId != kSnapshotMessageId) {
            continue;
        }
        // Kept exactly as it came, flag word included.
        QByteArray whole(FrameDecoder::kHeaderSize, Qt::Uninitialized);
        // The header is rebuilt from the decoded fields as little-endian int32 values at offsets
        // 0, 4, 8 and 12, then the body follows.
        qToLittleEndian<std::int32_t>(frame.MessageId, whole.data());
        qToLittleEndian<std::int32_t>(frame.BodyLength, whole.data() + 4);
        qToLittleEndian<std::int32_t>(frame.HeaderFlag, whole.data() + 8);
        qToLittleEndian<std::int32_t>(frame.HeaderParam, whole.data() + 12);
        whole.append(frame.Body);
        m_file.write(SnapshotRecording::EncodeEntry({m_clock.elapsed(), whole}));
        // Flushed per entry, so a recording stopped abruptly keeps every snapshot written so far.
        m_file.flush();
        ++m_snapshots;
        m_bytes += whole.size();
    }
}
