// The bridge stream as the client reads it: frames cut from reads of any
// size, snapshot bodies decoded and made into the console's records.
#include "FuzzInput.h"
#include "messages.pb.h"
#include "protocol/ContentSnapshotCodec.h"
#include "protocol/CsvText.h"
#include "protocol/DisplayText.h"
#include "protocol/FrameDecoder.h"
#include "protocol/SyncMessageCodec.h"
#include "sync_received.pb.h"

namespace {
constexpr std::int32_t kSnapshotMessageId = 501;
constexpr std::int32_t kControlMessageId = 503;

// Whatever the bridge sent, a name reaches the screen and the session file
// with no control or direction character left as it is.
void ShowAndWrite(const QString& name)
{
    for (const QString& shown : {DisplayText(name), CsvText::CellText(CsvText::Cell(name))}) {
        for (const QChar c : shown) {
            if (DisplayEscape::IsEscaped(c.unicode())) {
                __builtin_trap();
            }
        }
    }
}

void ShowAndWrite(const ContentSnapshot& snapshot)
{
    ShowAndWrite(snapshot.ContentName);
    for (const TeamSnapshot& team : snapshot.Teams) {
        ShowAndWrite(team.Id);
        ShowAndWrite(team.TeamName);
        ShowAndWrite(team.CurStage);
        for (const PlayerSnapshot& player : team.Players) {
            ShowAndWrite(player.PlayerNick);
        }
    }
}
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
                        ShowAndWrite(ContentSnapshotCodec::ToSnapshot(*snapshot));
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
