#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

// Builds the frames the console sends to the bridge server: the 16-byte
// little-endian header (message id, body length, flag 1, parameter)
// followed by the body, as one contiguous block for a single write.
namespace FrameWriter {

// The console marks every frame it sends with this header flag.
inline constexpr std::int32_t kHeaderFlag = 1;
inline constexpr std::int32_t kHeartbeatMessageId = 0;

QByteArray Build(std::int32_t messageId, std::int32_t headerParam, QByteArrayView body);
// The 17-byte keep-alive frame: message id 0 with one zero byte as body.
QByteArray Heartbeat();

} // namespace FrameWriter
