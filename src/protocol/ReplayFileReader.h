#pragma once

#include "models/ReplayEvent.h"
#include "protocol/ReplayFormat.h"

#include <QList>
#include <QString>
#include <optional>

class QIODevice;

// Reads a replay file chunk by chunk from its start, or one chunk at a known
// offset. It stops at the first chunk that is cut short or fails its
// checksum: what comes before is good, what comes after is skipped and
// counted (a power cut leaves at most a torn last chunk). Linear in the
// file; holds one chunk at a time.
class ReplayFileReader
{
public:
    enum class Step
    {
        Chunk,
        End,
        // The file is damaged from ChunkOffset() on; SkippedBytes() says how much.
        Damaged,
    };

    explicit ReplayFileReader(QIODevice& device);

    // Reads the header; false, with Error(), when the file is not a replay
    // file or is of a newer version.
    bool ReadHeader();
    const ReplayFormat::Header& Header() const { return m_header; }

    // Reads the next chunk's events into events (replacing them).
    Step Next(QList<ReplayEvent>& events);
    // Checks the next chunk and reads only when its first event happened
    // (firstMs; none for a chunk without events), leaving the body packed:
    // where each chunk lies and begins is learnt at a fraction of the cost.
    Step NextTime(std::optional<std::int64_t>& firstMs);
    // Reads the chunk stored at offset (one Next returned it before).
    bool ReadAt(qint64 offset, QList<ReplayEvent>& events);

    // Where the chunk last read (or found damaged) starts.
    qint64 ChunkOffset() const { return m_chunkOffset; }
    // The end of the last good chunk: where an appender continues.
    qint64 GoodEnd() const { return m_goodEnd; }
    // Bytes after GoodEnd that were not read, once Next returned Damaged.
    qint64 SkippedBytes() const { return m_skipped; }
    QString Error() const { return m_error; }

private:
    bool ReadChunk(QList<ReplayEvent>& events);
    // The next chunk's payload, its length and checksum checked; empty on damage.
    QByteArray ReadPayload();

    QIODevice& m_device;
    ReplayFormat::Header m_header;
    qint64 m_chunkOffset = 0;
    qint64 m_goodEnd = 0;
    qint64 m_skipped = 0;
    QString m_error;
};
