/*
 * Turns a list of replay events into one chunk payload and back again. Encode writes each event's
 * fields into a body, storing the time as a delta from the previous event and each position as its
 * difference from a per-player Track prediction. It then compresses the body with zstd when that
 * makes it smaller. Decode reads the header, unpacks the body when flagged, and rebuilds the same
 * time chain and Track predictions through a Cursor. For this to work, encoder and decoder must
 * update their state in exactly the same order. Any read that fails rejects the chunk.
 */
#include "protocol/ReplayChunkCodec.h"

#include "protocol/ReplayFormat.h"

#include <QHash>

#include <limits>
#include <zstd.h>

namespace ReplayChunkCodec {

namespace {

// This is the only defined flag bit; FirstTime and Decode reject any payload that sets another
// bit.
constexpr std::uint8_t kCompressedFlag = 0x01;
// zstd's level: fast enough for a second of a venue in well under a millisecond.
constexpr int kCompressionLevel = 3;
// Smaller bodies are kept as they are: compression would not pay for its frame.
constexpr qsizetype kMinCompressedBody = 64;

// Decoding rejects a coded difference beyond 2^34. A real value lies in int32 and a prediction
// within about three times that range, so their difference stays under 2^33. The bound also keeps
// prediction plus difference far from int64 overflow.
constexpr std::int64_t kMaxPositionDifference = std::int64_t{1} << 34;

std::uint64_t ZigZag(std::int64_t value)
{
    // Maps signed values to unsigned so that small magnitudes get small codes: 0→0, -1→1, 1→2,
    // -2→3. The term value >> 63 is all ones for a negative value and zero otherwise.
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t UnZigZag(std::uint64_t value)
{
    // The term ~(value & 1) + 1 is zero for even codes and all ones for odd codes, so odd codes
    // flip back to negatives. For example, 3 gives 1 ^ ~0, which is -2.
    return static_cast<std::int64_t>((value >> 1) ^ (~(value & 1) + 1));
}

void PutVarint(QByteArray& out, std::uint64_t value)
{
    // Writes seven bits per byte, lowest first, with the high bit marking that more bytes follow.
    // For example, 300 becomes 0xAC 0x02.
    while (value >= 0x80) {
        out.append(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.append(static_cast<char>(value));
}

void PutSigned(QByteArray& out, std::int64_t value)
{
    PutVarint(out, ZigZag(value));
}

void PutText(QByteArray& out, const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > kMaxTextBytes) {
        // The byte at cut is the first one dropped. While it is a continuation byte (10xxxxxx),
        // cut steps back so the kept prefix ends on a whole character.
        qsizetype cut = kMaxTextBytes;
        // Never end inside a character.
        while (cut > 0 && (static_cast<unsigned char>(utf8.at(cut)) & 0xC0) == 0x80) {
            --cut;
        }
        utf8.truncate(cut);
    }
    PutVarint(out, static_cast<std::uint64_t>(utf8.size()));
    out.append(utf8);
}

// Per player within one chunk: where the next position is predicted.
struct Track
{
    std::int64_t last[3] = {0, 0, 0};
    std::int64_t step[3] = {0, 0, 0};
    // Counts the positions seen so far, capped at 2 by Advance; Predict uses it to choose between
    // zero, the last position, and the last position plus the last step.
    int seen = 0;
};

std::uint64_t TrackKey(std::uint32_t session, std::uint32_t slot)
{
    // The session goes in the high 32 bits and the slot in the low 32, so the same slot in two
    // sessions keeps separate tracks.
    return (static_cast<std::uint64_t>(session) << 32) | slot;
}

std::int64_t Predict(const Track& track, int axis)
{
    // For example, after positions 100 and 130 the prediction is 160, so an actual 158 is coded as
    // -2 and fits in one byte.
    switch (track.seen) {
    case 0:
        return 0;
    case 1:
        return track.last[axis];
    default:
        return track.last[axis] + track.step[axis];
    }
}

void Advance(Track& track, const std::int64_t value[3])
{
    for (int axis = 0; axis < 3; ++axis) {
        // The first position has no predecessor, so its step is zero. Afterwards last holds this
        // value for the next prediction.
        track.step[axis] = track.seen == 0 ? 0 : value[axis] - track.last[axis];
        track.last[axis] = value[axis];
    }
    track.seen = std::min(track.seen + 1, 2);
}

class Cursor
{
public:
    // Reads from a view without copying. Each read returns false rather than passing the end, and
    // the position may already have moved when it does.
    explicit Cursor(QByteArrayView bytes) : m_bytes(bytes) {}

    bool AtEnd() const { return m_pos >= m_bytes.size(); }
    qsizetype Remaining() const { return m_bytes.size() - m_pos; }

    bool Byte(std::uint8_t& value)
    {
        if (AtEnd()) {
            return false;
        }
        value = static_cast<std::uint8_t>(m_bytes[m_pos++]);
        return true;
    }

    bool Varint(std::uint64_t& value)
    {
        value = 0;
        // Accepts at most ten bytes (shifts 0 to 63). If a tenth byte still has its continuation
        // bit set, the read fails.
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t byte = 0;
            if (!Byte(byte)) {
                return false;
            }
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                return true;
            }
        }
        return false;
    }

    bool Signed(std::int64_t& value)
    {
        std::uint64_t raw = 0;
        if (!Varint(raw)) {
            return false;
        }
        value = UnZigZag(raw);
        return true;
    }

    bool U32(std::uint32_t& value)
    {
        std::uint64_t raw = 0;
        // Rejects values wider than 32 bits instead of truncating them.
        if (!Varint(raw) || raw > std::numeric_limits<std::uint32_t>::max()) {
            return false;
        }
        value = static_cast<std::uint32_t>(raw);
        return true;
    }

    bool Text(QString& value)
    {
        std::uint64_t size = 0;
        // The count is checked against both kMaxTextBytes and the bytes left before slicing, so a
        // damaged count can neither read past the end nor produce an oversized text.
        if (!Varint(size) || size > static_cast<std::uint64_t>(kMaxTextBytes) ||
            size > static_cast<std::uint64_t>(Remaining())) {
            return false;
        }
        value = QString::fromUtf8(m_bytes.sliced(m_pos, static_cast<qsizetype>(size)));
        m_pos += static_cast<qsizetype>(size);
        return true;
    }

    QByteArrayView Rest() const { return m_bytes.sliced(m_pos); }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

void EncodeEvent(QByteArray& body, const ReplayEvent& event, std::int64_t& previousTime,
                 QHash<std::uint64_t, Track>& tracks)
{
    body.append(static_cast<char>(event.Kind));
    // The subtraction is done in unsigned arithmetic so that it wraps instead of overflowing;
    // Decode adds the delta back the same way.
    PutSigned(body, static_cast<std::int64_t>(static_cast<std::uint64_t>(event.TimeMs) -
                                              static_cast<std::uint64_t>(previousTime)));
    previousTime = event.TimeMs;
    PutVarint(body, event.Session);
    switch (event.Kind) {
    case ReplayEventKind::SessionStart:
        PutText(body, event.Text1);
        PutText(body, event.Text2);
        PutText(body, event.Text3);
        PutText(body, event.Text4);
        PutSigned(body, event.Value);
        break;
    case ReplayEventKind::SessionEnd:
        PutSigned(body, event.Code);
        PutSigned(body, event.Value);
        break;
    case ReplayEventKind::Player:
        PutVarint(body, event.Slot);
        PutText(body, event.Text1);
        PutText(body, event.Text2);
        break;
    case ReplayEventKind::Positions: {
        // At most kMaxPositionsPerEvent positions are written and the rest are dropped, matching
        // the limit that Decode enforces.
        const qsizetype count = std::min<qsizetype>(event.Positions.size(), kMaxPositionsPerEvent);
        PutVarint(body, static_cast<std::uint64_t>(count));
        for (qsizetype i = 0; i < count; ++i) {
            const ReplayPosition& p = event.Positions.at(i);
            // An unseen player gets a default Track with seen zero. Decode creates tracks in the
            // same order, so both sides make identical predictions.
            Track& track = tracks[TrackKey(event.Session, p.Slot)];
            const std::int64_t value[3] = {p.X, p.Y, p.Z};
            PutVarint(body, p.Slot);
            for (int axis = 0; axis < 3; ++axis) {
                PutSigned(body, value[axis] - Predict(track, axis));
            }
            Advance(track, value);
        }
        break;
    }
    case ReplayEventKind::Stage:
        PutText(body, event.Text1);
        PutText(body, event.Text2);
        PutSigned(body, event.Value);
        break;
    case ReplayEventKind::Command:
        PutSigned(body, event.Code);
        PutText(body, event.Text1);
        PutText(body, event.Text2);
        break;
    case ReplayEventKind::Alert:
        PutText(body, event.Text1);
        PutText(body, event.Text2);
        break;
    case ReplayEventKind::Battery:
        PutText(body, event.Text1);
        PutSigned(body, event.Value);
        break;
    }
}

bool DecodeEvent(Cursor& in, ReplayEvent& event, std::int64_t& previousTime,
                 QHash<std::uint64_t, Track>& tracks)
{
    std::uint8_t kind = 0;
    std::int64_t delta = 0;
    // Every event starts with its kind, time delta and session, whatever its kind.
    if (!in.Byte(kind) || !in.Signed(delta) || !in.U32(event.Session)) {
        return false;
    }
    event.Kind = static_cast<ReplayEventKind>(kind);
    event.TimeMs = static_cast<std::int64_t>(static_cast<std::uint64_t>(previousTime) +
                                             static_cast<std::uint64_t>(delta));
    previousTime = event.TimeMs;
    std::int64_t code = 0;
    switch (event.Kind) {
    case ReplayEventKind::SessionStart:
        return in.Text(event.Text1) && in.Text(event.Text2) && in.Text(event.Text3) && in.Text(event.Text4) &&
               in.Signed(event.Value);
    case ReplayEventKind::SessionEnd:
        // A SessionEnd code is accepted only in 0..255; anything else counts as damage.
        if (!in.Signed(code) || code < 0 || code > 255) {
            return false;
        }
        event.Code = static_cast<std::int32_t>(code);
        return in.Signed(event.Value);
    case ReplayEventKind::Player:
        return in.U32(event.Slot) && in.Text(event.Text1) && in.Text(event.Text2);
    case ReplayEventKind::Positions: {
        std::uint64_t count = 0;
        // Each position takes four bytes at least.
        if (!in.Varint(count) || count > static_cast<std::uint64_t>(kMaxPositionsPerEvent) ||
            count > static_cast<std::uint64_t>(in.Remaining() / 4)) {
            return false;
        }
        event.Positions.reserve(static_cast<qsizetype>(count));
        for (std::uint64_t i = 0; i < count; ++i) {
            ReplayPosition p;
            if (!in.U32(p.Slot)) {
                return false;
            }
            Track& track = tracks[TrackKey(event.Session, p.Slot)];
            std::int64_t value[3] = {0, 0, 0};
            for (int axis = 0; axis < 3; ++axis) {
                std::int64_t diff = 0;
                // Any two 32-bit positions and a step between them differ by
                // less than this; more is damage.
                if (!in.Signed(diff) || diff < -kMaxPositionDifference || diff > kMaxPositionDifference) {
                    return false;
                }
                value[axis] = Predict(track, axis) + diff;
                // A decoded coordinate that does not fit int32 cannot come from Encode, whose
                // inputs are 32-bit.
                if (value[axis] < std::numeric_limits<std::int32_t>::min() ||
                    value[axis] > std::numeric_limits<std::int32_t>::max()) {
                    return false;
                }
            }
            Advance(track, value);
            p.X = static_cast<std::int32_t>(value[0]);
            p.Y = static_cast<std::int32_t>(value[1]);
            p.Z = static_cast<std::int32_t>(value[2]);
            event.Positions.append(p);
        }
        return true;
    }
    case ReplayEventKind::Stage:
        return in.Text(event.Text1) && in.Text(event.Text2) && in.Signed(event.Value);
    case ReplayEventKind::Command:
        if (!in.Signed(code) || code < std::numeric_limits<std::int32_t>::min() ||
            code > std::numeric_limits<std::int32_t>::max()) {
            return false;
        }
        event.Code = static_cast<std::int32_t>(code);
        return in.Text(event.Text1) && in.Text(event.Text2);
    case ReplayEventKind::Alert:
        return in.Text(event.Text1) && in.Text(event.Text2);
    case ReplayEventKind::Battery:
        return in.Text(event.Text1) && in.Signed(event.Value);
    }
    // An unknown kind byte makes the rest of the body unreadable, because its layout is unknown.
    return false;
}

} // namespace

QByteArray Encode(const QList<ReplayEvent>& events, bool compress)
{
    // The base is the first event's time, so the first delta is zero. An empty list gives base 0
    // and an empty body.
    const std::int64_t base = events.isEmpty() ? 0 : events.constFirst().TimeMs;
    QByteArray body;
    std::int64_t previousTime = base;
    QHash<std::uint64_t, Track> tracks;
    for (const ReplayEvent& event : events) {
        EncodeEvent(body, event, previousTime, tracks);
    }

    QByteArray payload;
    if (compress && body.size() >= kMinCompressedBody) {
        // ZSTD_compressBound gives the worst-case output size, so compression cannot run out of
        // room.
        QByteArray packed(static_cast<qsizetype>(ZSTD_compressBound(static_cast<size_t>(body.size()))),
                          Qt::Uninitialized);
        const size_t size = ZSTD_compress(packed.data(), static_cast<size_t>(packed.size()), body.constData(),
                                          static_cast<size_t>(body.size()), kCompressionLevel);
        // The compressed form is kept only if it is strictly smaller. Otherwise, or on error,
        // control falls through to the uncompressed payload.
        if (!ZSTD_isError(size) && static_cast<qsizetype>(size) < body.size()) {
            payload.append(static_cast<char>(kCompressedFlag));
            PutSigned(payload, base);
            // The raw size is stored so that Decode can bound its allocation before unpacking and
            // check it against the frame's own header.
            PutVarint(payload, static_cast<std::uint64_t>(body.size()));
            payload.append(packed.constData(), static_cast<qsizetype>(size));
            return payload;
        }
    }
    payload.append('\0');
    PutSigned(payload, base);
    payload.append(body);
    return payload;
}

std::optional<std::int64_t> FirstTime(QByteArrayView payload)
{
    Cursor header(payload);
    std::uint8_t flags = 0;
    std::int64_t base = 0;
    // A header with nothing after it came from an empty event list, so there is no first event
    // whose time to report.
    if (!header.Byte(flags) || !header.Signed(base) || (flags & ~kCompressedFlag) != 0 ||
        header.Rest().isEmpty()) {
        return std::nullopt;
    }
    return base;
}

bool Decode(QByteArrayView payload, QList<ReplayEvent>& out, QString* error)
{
    // Records the reason only when the caller passed somewhere to put it, and always yields false.
    const auto fail = [error](const char* why) {
        if (error) {
            *error = QString::fromLatin1(why);
        }
        return false;
    };
    Cursor header(payload);
    std::uint8_t flags = 0;
    std::int64_t base = 0;
    if (!header.Byte(flags) || !header.Signed(base)) {
        return fail("chunk header cut short");
    }
    if ((flags & ~kCompressedFlag) != 0) {
        return fail("chunk uses a feature this console does not know");
    }
    QByteArray unpacked;
    QByteArrayView body = header.Rest();
    if ((flags & kCompressedFlag) != 0) {
        std::uint64_t rawSize = 0;
        // The declared size is bounded by ReplayFormat::kMaxRawChunkBytes before anything is
        // allocated.
        if (!header.Varint(rawSize) ||
            rawSize > static_cast<std::uint64_t>(ReplayFormat::kMaxRawChunkBytes)) {
            return fail("compressed chunk too large");
        }
        const QByteArrayView packed = header.Rest();
        // Any value other than the stored size, including zstd's unknown-size and error results,
        // rejects the chunk before decompression.
        const unsigned long long declared =
            ZSTD_getFrameContentSize(packed.data(), static_cast<size_t>(packed.size()));
        if (declared != rawSize) {
            return fail("compressed chunk damaged");
        }
        unpacked.resize(static_cast<qsizetype>(rawSize));
        const size_t size = ZSTD_decompress(unpacked.data(), static_cast<size_t>(unpacked.size()),
                                            packed.data(), static_cast<size_t>(packed.size()));
        // Requiring exactly rawSize bytes guarantees that the whole buffer was filled from the
        // frame.
        if (ZSTD_isError(size) || size != rawSize) {
            return fail("compressed chunk damaged");
        }
        // The body now views unpacked, which stays alive until the loop below is done.
        body = unpacked;
    }

    Cursor in(body);
    std::int64_t previousTime = base;
    QHash<std::uint64_t, Track> tracks;
    // Events are appended as they decode, so on failure out keeps those before the damaged one.
    while (!in.AtEnd()) {
        ReplayEvent event;
        if (!DecodeEvent(in, event, previousTime, tracks)) {
            return fail("damaged event in chunk");
        }
        out.append(std::move(event));
    }
    return true;
}

} // namespace ReplayChunkCodec
