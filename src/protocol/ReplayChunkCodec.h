#pragma once

#include "models/ReplayEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

// The payload of one replay chunk: about a second of events, written in
// time order and read back whole.
//
//   flags (u8: bit 0 = body compressed with zstd), base time (zigzag varint, UTC ms),
//   [body size before compression (varint), when compressed], body
//
// The body is the events one after another: kind (u8), time since the event
// before (zigzag varint, the first from the base time), session (varint),
// then by kind: texts as a varint byte count and UTF-8; Slot, Code and Value
// as varints (signed ones zigzag). A Positions event is a count and per
// player its slot and X, Y, Z in millimetres, each coded as its difference
// from a prediction: nothing for the player's first position in the chunk,
// its last position for the second, and its last position moved on by its
// last step after that. Walking players thus cost a byte or two per
// coordinate, standing ones a byte. A chunk depends on no other, so a reader
// can start at any chunk.
namespace ReplayChunkCodec {

// Texts are cut to this many bytes of UTF-8 when written.
inline constexpr qsizetype kMaxTextBytes = 1024;
// Positions of one event, at most.
inline constexpr int kMaxPositionsPerEvent = 4096;

// The chunk's payload (without the length and checksum of ReplayFormat).
QByteArray Encode(const QList<ReplayEvent>& events, bool compress = true);
// Appends the payload's events to out; false, with the reason in error,
// when the payload is damaged (out may then hold the events before the
// damage). Linear in the payload; what it allocates is bounded by
// ReplayFormat::kMaxRawChunkBytes.
bool Decode(QByteArrayView payload, QList<ReplayEvent>& out, QString* error);
// The time of the payload's first event, read from its head without
// unpacking the body; none for a payload without events or not readable.
std::optional<std::int64_t> FirstTime(QByteArrayView payload);

} // namespace ReplayChunkCodec
