/*
 * Lays out outgoing frames in the same header order FrameDecoder reads: message id, body length,
 * flag and parameter, each a little-endian 32-bit word at offsets 0, 4, 8 and 12. Each frame is
 * built into one block, so a caller can send it with a single write.
 */
#include "protocol/FrameWriter.h"

#include "protocol/FrameDecoder.h"

#include <QtEndian>
#include <cstring>

namespace FrameWriter {

QByteArray Build(std::int32_t messageId, std::int32_t headerParam, QByteArrayView body)
{
    QByteArray frame(FrameDecoder::kHeaderSize + body.size(), Qt::Uninitialized);
    char* at = frame.data();
    qToLittleEndian<std::int32_t>(messageId, at);
    // The body size is narrowed to 32 bits, the same word TryRead reads as the body length.
    qToLittleEndian<std::int32_t>(static_cast<std::int32_t>(body.size()), at + 4);
    qToLittleEndian<std::int32_t>(kHeaderFlag, at + 8);
    qToLittleEndian<std::int32_t>(headerParam, at + 12);
    if (!body.isEmpty()) {
        std::memcpy(at + FrameDecoder::kHeaderSize, body.data(), static_cast<std::size_t>(body.size()));
    }
    return frame;
}

QByteArray Heartbeat()
{
    // The static one-byte zero body makes the frame 16 + 1 = 17 bytes.
    static const char kBody[1] = {0};
    return Build(kHeartbeatMessageId, 0, QByteArrayView(kBody, 1));
}

} // namespace FrameWriter
