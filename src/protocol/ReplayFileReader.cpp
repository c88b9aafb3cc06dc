/*
 * Walks a replay file through one QIODevice. ReadHeader must run first: it places both offsets
 * just past the header. After that, Next or NextTime is called over and over, or ReadAt jumps
 * straight to a chunk offset found earlier. Next and NextTime both go through ReadPayload, which
 * reads the eight-byte chunk header, bounds the length and checks the CRC; Next then decodes the
 * events, while NextTime only asks the codec for the first time. m_goodEnd moves only after a
 * chunk passes, so after Damaged it still marks where the last good chunk ended, and m_error holds
 * the latest reason.
 */
#include "protocol/ReplayFileReader.h"

#include "protocol/ReplayChunkCodec.h"

#include <QIODevice>

ReplayFileReader::ReplayFileReader(QIODevice& device) : m_device(device) {}

bool ReplayFileReader::ReadHeader()
{
    // Seeking to 0 lets the header be read even after the device was read from elsewhere.
    if (!m_device.seek(0)) {
        m_error = QStringLiteral("cannot read the file");
        return false;
    }
    const QByteArray bytes = m_device.read(ReplayFormat::kHeaderSize);
    const std::optional<ReplayFormat::Header> header = ReplayFormat::DecodeHeader(bytes, &m_error);
    if (!header) {
        return false;
    }
    m_header = *header;
    // Chunks begin right after the 24-byte header, so both the good end and the next chunk's
    // offset start there.
    m_goodEnd = ReplayFormat::kHeaderSize;
    m_chunkOffset = m_goodEnd;
    return true;
}

ReplayFileReader::Step ReplayFileReader::Next(QList<ReplayEvent>& events)
{
    // The chunk about to be read starts where the last good one ended; setting this before reading
    // lets ChunkOffset name a chunk that then turns out damaged.
    m_chunkOffset = m_goodEnd;
    if (m_device.atEnd() || m_device.pos() >= m_device.size()) {
        return Step::End;
    }
    if (!ReadChunk(events)) {
        // Everything from the damaged chunk's start to the file's end counts as skipped: a
        // 1000-byte file damaged from offset 900 gives 100, and the result is clamped at zero.
        m_skipped = std::max<qint64>(0, m_device.size() - m_chunkOffset);
        return Step::Damaged;
    }
    // Only a chunk that decoded moves the good end, to the device position just past it.
    m_goodEnd = m_device.pos();
    return Step::Chunk;
}

ReplayFileReader::Step ReplayFileReader::NextTime(std::optional<std::int64_t>& firstMs)
{
    m_chunkOffset = m_goodEnd;
    if (m_device.atEnd() || m_device.pos() >= m_device.size()) {
        return Step::End;
    }
    const QByteArray payload = ReadPayload();
    if (payload.isEmpty()) {
        m_skipped = std::max<qint64>(0, m_device.size() - m_chunkOffset);
        return Step::Damaged;
    }
    firstMs = ReplayChunkCodec::FirstTime(payload);
    m_goodEnd = m_device.pos();
    return Step::Chunk;
}

bool ReplayFileReader::ReadAt(qint64 offset, QList<ReplayEvent>& events)
{
    // Offsets inside the header can hold no chunk, and a failing seek gives the same error.
    if (offset < ReplayFormat::kHeaderSize || !m_device.seek(offset)) {
        m_error = QStringLiteral("no chunk at offset %1").arg(offset);
        return false;
    }
    m_chunkOffset = offset;
    return ReadChunk(events);
}

bool ReplayFileReader::ReadChunk(QList<ReplayEvent>& events)
{
    // Cleared up front so a failed read never leaves events from an earlier chunk, and cleared
    // again after a failed decode so nothing partial is left behind.
    events.clear();
    const QByteArray payload = ReadPayload();
    if (payload.isEmpty()) {
        return false;
    }
    if (!ReplayChunkCodec::Decode(payload, events, &m_error)) {
        events.clear();
        return false;
    }
    return true;
}

QByteArray ReplayFileReader::ReadPayload()
{
    const QByteArray head = m_device.read(ReplayFormat::kChunkHeaderSize);
    if (head.size() < ReplayFormat::kChunkHeaderSize) {
        m_error = QStringLiteral("last chunk cut short");
        return {};
    }
    const std::uint32_t length = ReplayFormat::ReadU32(head.constData());
    const std::uint32_t checksum = ReplayFormat::ReadU32(head.constData() + 4);
    // A zero length is refused as well as one above kMaxChunkBytes, so a garbage length cannot
    // make read allocate more than that bound; the empty result is the damage signal for callers.
    if (length == 0 || length > ReplayFormat::kMaxChunkBytes) {
        m_error = QStringLiteral("chunk length %1 out of range").arg(length);
        return {};
    }
    QByteArray payload = m_device.read(length);
    if (payload.size() < static_cast<qsizetype>(length)) {
        m_error = QStringLiteral("last chunk cut short");
        return {};
    }
    // The checksum covers only the payload, as FrameChunk writes it.
    if (ReplayFormat::Crc32(payload) != checksum) {
        m_error = QStringLiteral("chunk checksum mismatch");
        return {};
    }
    return payload;
}
