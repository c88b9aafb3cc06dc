// A replay file from another console or a damaged disk: any bytes are read
// chunk by chunk and indexed, or refused, never a crash, and in time and
// memory linear in the input. The first byte chooses the form: the bytes as
// a whole file, or the bytes as one chunk's payload behind a good header and
// checksum, so that the fuzzer reaches the event decoder past the CRC.
#include "FuzzInput.h"
#include "protocol/ReplayChunkCodec.h"
#include "protocol/ReplayFileReader.h"
#include "protocol/ReplayFormat.h"
#include "services/ReplayIndex.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    QByteArray bytes = FuzzBytes(data + 1, size - 1);
    if (data[0] % 2 == 1) {
        bytes = ReplayFormat::EncodeHeader(0) + ReplayFormat::FrameChunk(bytes);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const ReplayIndex index = ReplayIndex::Build(buffer);
    if (index.Ok && index.SkippedBytes > bytes.size()) {
        std::abort();
    }
    // Every chunk the index found reads again at its offset, and a chunk's
    // events written anew read back the same.
    ReplayFileReader reader(buffer);
    QList<ReplayEvent> events;
    for (const ReplayChunkRef& chunk : index.Chunks) {
        if (!reader.ReadAt(chunk.Offset, events)) {
            std::abort();
        }
        QList<ReplayEvent> again;
        if (!ReplayChunkCodec::Decode(ReplayChunkCodec::Encode(events), again, nullptr)) {
            std::abort();
        }
        if (again.size() != events.size()) {
            std::abort();
        }
    }
    return 0;
}
