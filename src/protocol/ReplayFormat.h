#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>

// The replay file: a header naming the format and its version, then chunks
// appended one after another. A chunk is its payload's length and CRC-32
// (both 32-bit little-endian) and the payload, so that a reader knows a torn
// or damaged chunk and stops before it, keeping every chunk before.
//
//   header  "QVREPLAY", version (u32 LE), flags (u32 LE, 0), created (i64 LE, UTC ms)
//   chunk   length (u32 LE), CRC-32 of payload (u32 LE), payload
//
// ReplayChunkCodec describes the payload.
namespace ReplayFormat {

inline constexpr char kMagic[8] = {'Q', 'V', 'R', 'E', 'P', 'L', 'A', 'Y'};
// The version this console writes and the newest it reads.
inline constexpr std::uint32_t kVersion = 1;
inline constexpr qsizetype kHeaderSize = 24;
inline constexpr qsizetype kChunkHeaderSize = 8;
// A chunk holds about a second of a venue; these bound what a damaged or
// hostile file can make a reader allocate.
inline constexpr std::uint32_t kMaxChunkBytes = 4u << 20;
inline constexpr qsizetype kMaxRawChunkBytes = 16 << 20;
// The file name extension of day files and exported sessions.
inline constexpr char kExtension[] = "qvr";

struct Header
{
    std::uint32_t Version = kVersion;
    std::int64_t CreatedMs = 0;
};

QByteArray EncodeHeader(std::int64_t createdMs);
// The header at the start of bytes; nothing, with the reason in error, when
// it is not a replay file or was written by a newer console.
std::optional<Header> DecodeHeader(QByteArrayView bytes, QString* error);

// CRC-32 (IEEE 802.3, as zlib's).
std::uint32_t Crc32(QByteArrayView bytes);

// A chunk as stored: its header followed by payload.
QByteArray FrameChunk(const QByteArray& payload);

void AppendU32(QByteArray& out, std::uint32_t value);
std::uint32_t ReadU32(const char* bytes);

} // namespace ReplayFormat
