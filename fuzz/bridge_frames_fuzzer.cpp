// The bridge stream as the client reads it: frames cut from reads of any
// size, snapshot bodies decoded and made into the console's records.
#include "FuzzInput.h"
#include "messages.pb.h"
#include "protocol/ContentSnapshotCodec.h"
#include "protocol/FrameDecoder.h"
#include "protocol/SyncMessageCodec.h"
#include "sync_received.pb.h"

namespace {
constexpr std::int32_t kSnapshotMessageId = 501;
constexpr std::int32_t kControlMessageId = 503;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::shared_ptr<ArenaPool> arenas = ArenaPool::Create();
    FrameDecoder decoder;
    bool failed = false;
    ForEachRead(data, size, [&](const std::uint8_t* read, std::size_t length) {
        if (failed) {
            return;
        }
        decoder.Append(QByteArrayView(reinterpret_cast<const char*>(read), static_cast<qsizetype>(length)));
        MessageInfo frame;
        FrameDecoder::Status status;
        while ((status = decoder.Next(frame)) == FrameDecoder::Status::Complete) {
            try {
                if (frame.MessageId == kSnapshotMessageId) {
                    if (const auto snapshot = ContentSnapshotCodec::Decode(frame.Body, *arenas)) {
                        ContentSnapshotCodec::ToSnapshot(*snapshot);
                    }
                } else if (frame.MessageId == kControlMessageId) {
                    SyncMessageCodec::Decode<SyncContentControlData>(frame.Body);
                }
            } catch (const SyncMessageCodec::ParseError&) {
                // Skipped; the connection stays.
            }
        }
        // A framing error closes the connection: nothing after it is read.
        failed = status == FrameDecoder::Status::Error;
    });
    return 0;
}
