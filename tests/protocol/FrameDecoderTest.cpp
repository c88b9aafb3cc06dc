/*
 * Checks how a byte stream is cut into messages, each a 16-byte header of four little-endian
 * 32-bit words (id, body length, flag, parameter) followed by the body. Helpers build headers and
 * wire bytes from a MessageInfo. Two feeders push chunks into a FrameDecoder, either through
 * Append or through AppendFrom with a read callback, and call Next until it stops returning
 * Complete. Parameterised suites cut two-frame streams at every offset and probe the length
 * limits. Single tests cover partial frames, reuse of the body block, TryRead's position handling,
 * recovery after an error and the bytes FrameWriter produces.
 */
#include "protocol/FrameDecoder.h"
#include "protocol/FrameWriter.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Writes the four header words at byte offsets 0, 4, 8 and 12, each little-endian. The flag
// defaults to 1, the value FrameWriter::Build is expected to write.
QByteArray Header(std::int32_t id, std::int32_t length, std::int32_t flag = 1, std::int32_t param = 0)
{
    QByteArray header(FrameDecoder::kHeaderSize, '\0');
    qToLittleEndian<std::int32_t>(id, header.data());
    qToLittleEndian<std::int32_t>(length, header.data() + 4);
    qToLittleEndian<std::int32_t>(flag, header.data() + 8);
    qToLittleEndian<std::int32_t>(param, header.data() + 12);
    return header;
}

// BodyLength is taken from the body itself, so a frame built here is always consistent; a length
// that disagrees with the bytes that follow can only be written with Header.
MessageInfo Frame(std::int32_t id, const QByteArray& body, std::int32_t flag = 1, std::int32_t param = 0)
{
    return MessageInfo{id, static_cast<std::int32_t>(body.size()), flag, param, body};
}

QByteArray Wire(const MessageInfo& frame)
{
    // Header then body, back to back: exactly the bytes the decoder must take apart again.
    return Header(frame.MessageId, frame.BodyLength, frame.HeaderFlag, frame.HeaderParam) + frame.Body;
}

// Feeds the chunks one after the other and collects every frame cut.
std::vector<MessageInfo> Decode(FrameDecoder& decoder, const std::vector<QByteArray>& chunks)
{
    std::vector<MessageInfo> frames;
    for (const QByteArray& chunk : chunks) {
        decoder.Append(chunk);
        MessageInfo frame;
        // Next is called until it reports anything but Complete, so an unfinished tail waits in
        // the decoder for the next chunk.
        while (decoder.Next(frame) == FrameDecoder::Status::Complete) {
            frames.push_back(frame);
        }
    }
    return frames;
}

// Feeds the chunks the way the bridge client reads its socket: straight into
// the decoder through AppendFrom, offered more room than the read fills, and
// with one frame record for the whole stream.
std::vector<MessageInfo> DecodeReading(FrameDecoder& decoder, const std::vector<QByteArray>& chunks)
{
    std::vector<MessageInfo> frames;
    // Unlike Decode, one record is reused across every chunk and every frame, as a socket reader
    // would do.
    MessageInfo frame;
    for (const QByteArray& chunk : chunks) {
        // The callback is offered chunk.size() + 7 bytes but writes only chunk.size(), so
        // AppendFrom must keep the count the callback returns, not the room it offered. For
        // example, a 5-byte chunk is offered 12 and must report 5.
        const qsizetype written = decoder.AppendFrom(chunk.size() + 7, [&chunk](char* at, qsizetype max) {
            const qsizetype n = std::min(max, chunk.size());
            std::copy_n(chunk.constData(), n, at);
            return n;
        });
        EXPECT_EQ(written, chunk.size());
        while (decoder.Next(frame) == FrameDecoder::Status::Complete) {
            frames.push_back(frame);
        }
    }
    return frames;
}

using Feeder = std::vector<MessageInfo> (*)(FrameDecoder&, const std::vector<QByteArray>&);
// Both split tests run every case through each of the two feeders.
const Feeder kFeeders[] = {&Decode, &DecodeReading};

struct FramePairCase
{
    const char* name;
    MessageInfo first;
    MessageInfo second;
};

class FrameDecoderSplitTest : public ::testing::TestWithParam<FramePairCase>
{
};

// Whatever byte the TCP stream happens to break at, the two frames come out
// whole, in order, and nothing stays behind.
TEST_P(FrameDecoderSplitTest, TwoFramesSplitAtEveryOffset)
{
    const FramePairCase& c = GetParam();
    const QByteArray stream = Wire(c.first) + Wire(c.second);
    for (const Feeder feed : kFeeders) {
        // cut runs from 0 up to the full size inclusive, so an empty first chunk and an empty
        // second chunk are both tried, and so is every boundary inside each header and body.
        for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
            SCOPED_TRACE(cut);
            FrameDecoder decoder;
            const auto frames = feed(decoder, {stream.left(cut), stream.mid(cut)});
            ASSERT_EQ(frames.size(), 2u);
            EXPECT_EQ(frames[0], c.first);
            EXPECT_EQ(frames[1], c.second);
            // Once both frames are out, no byte may stay buffered.
            EXPECT_EQ(decoder.BufferedBytes(), 0);
        }
    }
}

// Three reads: the first cut anywhere, the second anywhere after it.
TEST_P(FrameDecoderSplitTest, TwoFramesInThreeReads)
{
    const FramePairCase& c = GetParam();
    const QByteArray stream = Wire(c.first) + Wire(c.second);
    for (qsizetype a = 0; a <= stream.size(); ++a) {
        // b starts at a, so the middle read may be empty. It then advances in steps of 3, so only
        // every third second cut is tried.
        for (qsizetype b = a; b <= stream.size(); b += 3) {
            for (const Feeder feed : kFeeders) {
                FrameDecoder decoder;
                const auto frames = feed(decoder, {stream.left(a), stream.mid(a, b - a), stream.mid(b)});
                ASSERT_EQ(frames.size(), 2u) << a << "/" << b;
                EXPECT_EQ(frames[0], c.first);
                EXPECT_EQ(frames[1], c.second);
            }
        }
    }
}

// The rows cover a multi-field body next to a 300-byte one, a one-byte body and empty bodies, and
// header words that are negative or at the 32-bit extremes, which must come out unchanged.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameDecoderSplitTest,
    ::testing::Values(
        FramePairCase{"snapshots",
                      Frame(501, QByteArray("\x0a\x03"
                                            "abc\x12\x04"
                                            "Demo",
                                            11)),
                      Frame(501, QByteArray(300, 'x'))},
        FramePairCase{"heartbeat_then_empty", Frame(0, QByteArray(1, '\0')), Frame(77, QByteArray())},
        FramePairCase{"empty_then_command", Frame(501, QByteArray()), Frame(503, QByteArray("\x08\x04", 2))},
        FramePairCase{"odd_header_words", Frame(-5, QByteArray("z"), -1, 0x7fffffff),
                      Frame(0x01020304, QByteArray(17, '\xff'), 0, -42)}),
    [](const ::testing::TestParamInfo<FramePairCase>& info) { return std::string(info.param.name); });

TEST(FrameDecoderTest, IncompleteFrameKeepsHeaderAndBodyBytes)
{
    FrameDecoder decoder;
    // The header announces 40 body bytes but only 25 follow, so Next must wait without consuming
    // anything: all 16 + 25 = 41 bytes stay buffered until the 15 missing bytes arrive.
    const QByteArray partial = Header(501, 40) + QByteArray(25, 'a');
    decoder.Append(partial);
    MessageInfo frame;
    EXPECT_EQ(decoder.Next(frame), FrameDecoder::Status::Incomplete);
    EXPECT_EQ(decoder.BufferedBytes(), partial.size());
    decoder.Append(QByteArray(15, 'b'));
    ASSERT_EQ(decoder.Next(frame), FrameDecoder::Status::Complete);
    EXPECT_EQ(frame.Body, QByteArray(QByteArray(25, 'a') + QByteArray(15, 'b')));
}

// The frame record's body block is reused for the next frame only while
// nobody else holds it: a body a listener kept stays as it was.
TEST(FrameDecoderTest, BodyBlockIsReusedOnlyWhenNobodyKeepsIt)
{
    FrameDecoder decoder;
    decoder.Append(
        QByteArray(Wire(Frame(501, "first")) + Wire(Frame(501, "secnd")) + Wire(Frame(501, "third"))));
    MessageInfo frame;
    ASSERT_EQ(decoder.Next(frame), FrameDecoder::Status::Complete);
    // kept shares the first body. It must still read "first" after the next Next, so the decoder
    // may not write into a block that someone else holds.
    const QByteArray kept = frame.Body;
    ASSERT_EQ(decoder.Next(frame), FrameDecoder::Status::Complete);
    EXPECT_EQ(kept, QByteArray("first"));
    EXPECT_EQ(frame.Body, QByteArray("secnd"));
    // Only frame holds the second body now, so the third body is expected in that very same block.
    const char* block = frame.Body.constData();
    ASSERT_EQ(decoder.Next(frame), FrameDecoder::Status::Complete);
    EXPECT_EQ(frame.Body, QByteArray("third"));
    EXPECT_EQ(frame.Body.constData(), block);
}

TEST(FrameDecoderTest, AppendFromKeepsOnlyWhatTheReadWrote)
{
    FrameDecoder decoder;
    const QByteArray wire = Wire(Frame(501, "abc"));
    // A callback returning -1, as a failed read does, adds nothing, and AppendFrom reports 0.
    EXPECT_EQ(decoder.AppendFrom(100, [](char*, qsizetype) { return qsizetype{-1}; }), 0);
    EXPECT_EQ(decoder.BufferedBytes(), 0);
    EXPECT_EQ(decoder.AppendFrom(100,
                                 [&wire](char* at, qsizetype) {
                                     // Only the first 10 of the 19 wire bytes are written although
                                     // 100 were offered. The other 9 arrive later through Append
                                     // and must join them.
                                     std::copy_n(wire.constData(), 10, at);
                                     return qsizetype{10};
                                 }),
              10);
    EXPECT_EQ(decoder.BufferedBytes(), 10);
    decoder.Append(wire.mid(10));
    MessageInfo frame;
    ASSERT_EQ(decoder.Next(frame), FrameDecoder::Status::Complete);
    EXPECT_EQ(frame, Frame(501, "abc"));
}

TEST(FrameDecoderTest, TryReadLeavesPositionOnIncompleteAndMovesItOnComplete)
{
    // Four junk bytes, then a complete frame of 16 + 4 bytes, then a header announcing 10 body
    // bytes that never follow.
    const QByteArray bytes = QByteArray("junk") + Wire(Frame(9, "body")) + Header(9, 10);
    qsizetype position = 4;
    MessageInfo frame;
    // TryRead starts at the given position, so starting at 4 skips the junk, and on Complete it
    // moves the position past the frame, to 24.
    ASSERT_EQ(FrameDecoder::TryRead(bytes, position, frame), FrameDecoder::Status::Complete);
    EXPECT_EQ(position, 4 + 16 + 4);
    EXPECT_EQ(frame, Frame(9, "body"));
    const qsizetype before = position;
    // The trailing header lacks its 10 body bytes, so TryRead must report Incomplete and leave the
    // position where it was for a later retry.
    EXPECT_EQ(FrameDecoder::TryRead(bytes, position, frame), FrameDecoder::Status::Incomplete);
    EXPECT_EQ(position, before);
}

struct BadHeaderCase
{
    const char* name;
    std::int32_t bodyLength;
    FrameDecoder::Status expected;
};

class FrameDecoderLengthTest : public ::testing::TestWithParam<BadHeaderCase>
{
};

TEST_P(FrameDecoderLengthTest, LengthsAtAndBeyondTheLimits)
{
    FrameDecoder decoder;
    // Every case sends a header plus 8 body bytes, 24 bytes in all, so an accepted length leaves
    // all 24 buffered while the decoder waits for the rest.
    decoder.Append(QByteArray(Header(501, GetParam().bodyLength) + QByteArray(8, 'q')));
    MessageInfo frame;
    EXPECT_EQ(decoder.Next(frame), GetParam().expected);
    // On Error the decoder drops its buffer and records a non-empty message.
    if (GetParam().expected == FrameDecoder::Status::Error) {
        EXPECT_EQ(decoder.BufferedBytes(), 0);
        EXPECT_FALSE(decoder.LastError().isEmpty());
    } else {
        EXPECT_EQ(decoder.BufferedBytes(), 24);
    }
}

// kMaxBufferedBytes caps header plus body. A length of cap - 16 makes a frame of exactly the cap
// and is waited for; cap - 15 is one byte over and refused, and so are negative lengths.
INSTANTIATE_TEST_SUITE_P(
    Lengths, FrameDecoderLengthTest,
    ::testing::Values(
        BadHeaderCase{"negative", -1, FrameDecoder::Status::Error},
        BadHeaderCase{"most_negative", INT32_MIN, FrameDecoder::Status::Error},
        BadHeaderCase{"largest_kept", FrameDecoder::kMaxBufferedBytes - 16, FrameDecoder::Status::Incomplete},
        BadHeaderCase{"one_beyond_cap", FrameDecoder::kMaxBufferedBytes - 15, FrameDecoder::Status::Error},
        BadHeaderCase{"largest_int", INT32_MAX, FrameDecoder::Status::Error}),
    [](const ::testing::TestParamInfo<BadHeaderCase>& info) { return std::string(info.param.name); });

TEST(FrameDecoderTest, DecodesAgainAfterAFramingError)
{
    FrameDecoder decoder;
    decoder.Append(Header(501, -3));
    MessageInfo frame;
    // The bad header is discarded on Error, so the good frame appended next is decoded from a
    // clean start.
    ASSERT_EQ(decoder.Next(frame), FrameDecoder::Status::Error);
    decoder.Append(Wire(Frame(501, "ok")));
    ASSERT_EQ(decoder.Next(frame), FrameDecoder::Status::Complete);
    EXPECT_EQ(frame.Body, QByteArray("ok"));
}

TEST(FrameWriterTest, HeartbeatIsSeventeenExactBytes)
{
    const QByteArray expected("\x00\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00", 17);
    // The heartbeat is compared byte for byte, so any change to its header words or its body fails
    // this test.
    EXPECT_EQ(FrameWriter::Heartbeat(), expected);
}

TEST(FrameWriterTest, BuildWritesLittleEndianHeaderWithFlagOne)
{
    // Build writes the id, the body length, flag 1 and the given parameter ahead of the body.
    // Decoding the result must give back the header words 503, 3, 1 and 7 and the same body.
    const QByteArray frame = FrameWriter::Build(503, 7, QByteArray("abc"));
    EXPECT_EQ(frame, QByteArray("\xf7\x01\x00\x00\x03\x00\x00\x00\x01\x00\x00\x00\x07\x00\x00\x00"
                                "abc",
                                19));
    FrameDecoder decoder;
    decoder.Append(frame);
    MessageInfo decoded;
    ASSERT_EQ(decoder.Next(decoded), FrameDecoder::Status::Complete);
    EXPECT_EQ(decoded, (MessageInfo{503, 3, 1, 7, QByteArray("abc")}));
}

} // namespace
