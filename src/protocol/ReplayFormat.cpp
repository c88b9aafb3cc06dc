/*
 * Implements the byte layout of replay files: little-endian integer helpers, the CRC-32 of chunks,
 * and the encoding and checking of the 24-byte header and of each chunk's eight-byte frame.
 * EncodeHeader and DecodeHeader agree on these offsets: magic at 0, version at 8, flags at 12,
 * creation time at 16. FrameChunk writes the length and then the CRC, which ReplayFileReader reads
 * back with ReadU32.
 */
#include "protocol/ReplayFormat.h"

#include <array>
#include <cstring>
#include <zlib.h>

namespace ReplayFormat {

namespace {

void AppendU64(QByteArray& out, std::uint64_t value)
{
    // Writes the least significant byte first, so 0x0102 becomes bytes 02 01 00 00 00 00 00 00.
    for (int i = 0; i < 8; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }
}

std::uint64_t ReadU64(const char* bytes)
{
    std::uint64_t value = 0;
    // Walks from the last byte to the first, shifting left each time, so the first byte lands
    // lowest: bytes 02 01 00 ... give 0x0102.
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

} // namespace

void AppendU32(QByteArray& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }
}

std::uint32_t ReadU32(const char* bytes)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

std::uint32_t Crc32(QByteArrayView bytes)
{
    // zlib's CRC-32 (the same polynomial) works a word at a time: opening a
    // replay checks every chunk of the day, so this is most of its cost.
    // A chunk is at most kMaxChunkBytes, well within zlib's length type.
    return static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0),
                                              reinterpret_cast<const Bytef*>(bytes.data()),
                                              static_cast<uInt>(bytes.size())));
}

QByteArray EncodeHeader(std::int64_t createdMs)
{
    QByteArray out(kMagic, sizeof kMagic);
    AppendU32(out, kVersion);
    // The flags word, written as zero; DecodeHeader does not read it.
    AppendU32(out, 0);
    // The creation time's bit pattern is stored as unsigned, so a negative time survives the round
    // trip through ReadU64 and the cast back.
    AppendU64(out, static_cast<std::uint64_t>(createdMs));
    return out;
}

std::optional<Header> DecodeHeader(QByteArrayView bytes, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<Header> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    // Too short or a wrong magic both report not a replay file; checking the size first keeps
    // memcmp and the reads at 8 and 16 inside bytes.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        return fail(QStringLiteral("not a replay file"));
    }
    Header header;
    header.Version = ReadU32(bytes.data() + 8);
    // Version 0 is refused, and so is any version above kVersion, with both numbers named in the
    // message.
    if (header.Version == 0) {
        return fail(QStringLiteral("not a replay file (version 0)"));
    }
    if (header.Version > kVersion) {
        return fail(QStringLiteral("written by a newer console (replay format version %1; this console "
                                   "reads up to version %2)")
                        .arg(header.Version)
                        .arg(kVersion));
    }
    header.CreatedMs = static_cast<std::int64_t>(ReadU64(bytes.data() + 16));
    return header;
}

QByteArray FrameChunk(const QByteArray& payload)
{
    QByteArray out;
    out.reserve(kChunkHeaderSize + payload.size());
    AppendU32(out, static_cast<std::uint32_t>(payload.size()));
    // The CRC covers the payload only, not the length, matching the check in ReplayFileReader.
    AppendU32(out, Crc32(payload));
    out.append(payload);
    return out;
}

} // namespace ReplayFormat
