/*
 * Exercises the replay file format end to end. ReplayChunkCodec turns a list of ReplayEvent into a
 * chunk payload, ReplayFormat writes the file header and frames each payload, and ReplayFileReader
 * reads the header once and then returns one chunk per Next call. Helpers build a sample event
 * list, assemble files from chunks, and read a file back into a ReadBack summary. The tests cover
 * round trips, encoded size, damaged tails, foreign or newer headers, hostile payloads and the
 * checksum.
 */
#include "protocol/ReplayFormat.h"
#include "protocol/ReplayChunkCodec.h"
#include "protocol/ReplayFileReader.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Base time in milliseconds shared by the header and the events; event times are offsets from it.
constexpr std::int64_t kT0 = 1'765'000'000'000;

ReplayEvent Make(ReplayEventKind kind, std::int64_t t, std::uint32_t session)
{
    ReplayEvent event;
    event.Kind = kind;
    event.TimeMs = t;
    event.Session = session;
    return event;
}

// One session's events of several kinds, with non-ASCII text and both zero and non-zero Session
// values, so many field combinations get encoded.
QList<ReplayEvent> SampleEvents()
{
    QList<ReplayEvent> events;
    ReplayEvent start = Make(ReplayEventKind::SessionStart, kT0, 1);
    start.Text1 = QStringLiteral("team-1");
    start.Text2 = QStringLiteral("队伍一");
    start.Text3 = QStringLiteral("DemoQuest");
    start.Text4 = QStringLiteral("MapData/venue.map");
    events.append(start);
    ReplayEvent player = Make(ReplayEventKind::Player, kT0, 1);
    player.Slot = 0;
    player.Text1 = QStringLiteral("P-1");
    player.Text2 = QStringLiteral("Ann");
    events.append(player);
    for (int step = 0; step < 5; ++step) {
        ReplayEvent positions = Make(ReplayEventKind::Positions, kT0 + 200 * step, 1);
        // x grows linearly while z falls by 290*step*step (0, -290, -1160, ...), so successive
        // deltas are not constant; slot 3 never moves.
        positions.Positions.append(ReplayPosition{0, 1000 + 300 * step, 1700, -2000 - 290 * step * step});
        positions.Positions.append(ReplayPosition{3, -5, 0, 7});
        events.append(positions);
    }
    ReplayEvent stage = Make(ReplayEventKind::Stage, kT0 + 900, 1);
    stage.Text1 = QStringLiteral("Stage1");
    stage.Text2 = QStringLiteral("Area2");
    stage.Value = 12345;
    events.append(stage);
    ReplayEvent command = Make(ReplayEventKind::Command, kT0 + 950, 1);
    command.Code = 3;
    command.Text1 = QStringLiteral("暂停");
    command.Text2 = QStringLiteral("console");
    events.append(command);
    ReplayEvent alert = Make(ReplayEventKind::Alert, kT0 + 960, 0);
    alert.Text1 = QStringLiteral("QV006");
    alert.Text2 = QStringLiteral("设备 006 电量低于 10%");
    events.append(alert);
    ReplayEvent battery = Make(ReplayEventKind::Battery, kT0 + 970, 0);
    battery.Text1 = QStringLiteral("QV006");
    battery.Value = 9;
    events.append(battery);
    ReplayEvent end = Make(ReplayEventKind::SessionEnd, kT0 + 999, 1);
    end.Code = 1;
    events.append(end);
    return events;
}

// Header first, then each list encoded and framed as its own chunk, in the order given.
QByteArray FileOf(const QList<QList<ReplayEvent>>& chunks)
{
    QByteArray file = ReplayFormat::EncodeHeader(kT0);
    for (const QList<ReplayEvent>& chunk : chunks) {
        file += ReplayFormat::FrameChunk(ReplayChunkCodec::Encode(chunk));
    }
    return file;
}

// Records what ReadAll saw: whether the header passed and its error, the events of all whole
// chunks, the chunk count, whether reading stopped on damage, and the number of skipped bytes.
struct ReadBack
{
    bool headerOk = false;
    QString error;
    QList<ReplayEvent> events;
    int chunks = 0;
    bool damaged = false;
    qint64 skipped = 0;
};

// bytes is taken by value because QBuffer needs a non-const QByteArray; the buffer and reader live
// only inside this call.
ReadBack ReadAll(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ReplayFileReader reader(buffer);
    ReadBack back;
    back.headerOk = reader.ReadHeader();
    back.error = reader.Error();
    if (!back.headerOk) {
        return back;
    }
    QList<ReplayEvent> events;
    ReplayFileReader::Step step;
    // Next is called until it returns something other than Chunk; the step that ended the loop
    // tells a clean end from a damaged one.
    while ((step = reader.Next(events)) == ReplayFileReader::Step::Chunk) {
        ++back.chunks;
        back.events += events;
    }
    back.damaged = step == ReplayFileReader::Step::Damaged;
    back.skipped = reader.SkippedBytes();
    return back;
}

TEST(ReplayFormatTest, EveryKindOfEventComesBackAsWritten)
{
    for (const bool compress : {false, true}) {
        const QList<ReplayEvent> events = SampleEvents();
        QList<ReplayEvent> decoded;
        QString error;
        ASSERT_TRUE(ReplayChunkCodec::Decode(ReplayChunkCodec::Encode(events, compress), decoded, &error))
            << error.toStdString();
        EXPECT_EQ(decoded, events) << "compressed: " << compress;
    }
}

TEST(ReplayFormatTest, WalkingPlayersCostAFewBytesEach)
{
    // 40 players walking in straight lines for a second, five samples.
    QList<ReplayEvent> events;
    for (int sample = 0; sample < 5; ++sample) {
        ReplayEvent positions = Make(ReplayEventKind::Positions, kT0 + 200 * sample, 1);
        for (std::uint32_t slot = 0; slot < 40; ++slot) {
            const int x = static_cast<int>(slot) * 700 + 280 * sample;
            positions.Positions.append(ReplayPosition{slot, x, 1650, -3000 + 150 * sample});
        }
        events.append(positions);
    }
    const QByteArray raw = ReplayChunkCodec::Encode(events, false);
    // 40 players times 5 samples is 200 positions, so the uncompressed chunk must average under 6
    // bytes each, below 1200 bytes in total.
    EXPECT_LT(raw.size(), 40 * 5 * 6);
    // Compression may gain nothing, but it must never make the chunk larger.
    EXPECT_LE(ReplayChunkCodec::Encode(events, true).size(), raw.size());
}

TEST(ReplayFormatTest, FileReadsChunkByChunk)
{
    const QList<ReplayEvent> events = SampleEvents();
    // Split after the fourth event, so the first chunk holds the session start, the player and two
    // position samples.
    const ReadBack back = ReadAll(FileOf({events.mid(0, 4), events.mid(4)}));
    ASSERT_TRUE(back.headerOk);
    EXPECT_EQ(back.chunks, 2);
    EXPECT_FALSE(back.damaged);
    EXPECT_EQ(back.events, events);
}

TEST(ReplayFormatTest, TornOrDamagedTailIsSkippedAndCounted)
{
    const QList<ReplayEvent> events = SampleEvents();
    const QByteArray good = FileOf({events.mid(0, 4)});
    const QByteArray last = ReplayFormat::FrameChunk(ReplayChunkCodec::Encode(events.mid(4)));
    struct Case
    {
        const char* name;
        QByteArray tail;
    };
    // Each tail follows a good first chunk. The tails are a frame cut after 5 bytes, a payload
    // missing its last 3 bytes, a frame with one bit of its middle byte flipped, a frame whose
    // byte 3 is set to 0x7F, and 8 zero bytes.
    QByteArray flipped = last;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x40);
    QByteArray hugeLength = last;
    hugeLength[3] = '\x7F';
    const Case cases[] = {
        {"header cut", last.left(5)},
        {"payload cut", last.left(last.size() - 3)},
        {"bit flipped", flipped},
        {"length out of range", hugeLength},
        {"zero length", QByteArray(8, '\0')},
    };
    for (const Case& c : cases) {
        const ReadBack back = ReadAll(good + c.tail);
        ASSERT_TRUE(back.headerOk) << c.name;
        EXPECT_EQ(back.events, events.mid(0, 4)) << c.name;
        EXPECT_TRUE(back.damaged) << c.name;
        // The reader must keep the good chunk, report damage, and count every byte of the bad tail
        // as skipped.
        EXPECT_EQ(back.skipped, c.tail.size()) << c.name;
    }
}

TEST(ReplayFormatTest, HeaderRefusesOtherFilesAndNewerVersions)
{
    QByteArray newer = ReplayFormat::EncodeHeader(kT0);
    // Byte 8 of the header is overwritten with a version one above kVersion.
    newer[8] = static_cast<char>(ReplayFormat::kVersion + 1);
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* says;
    };
    const Case cases[] = {
        {"empty", QByteArray(), "not a replay file"},
        {"csv", QByteArray("Date,Start time,End time\r\n0000000000000000000"), "not a replay file"},
        {"newer", newer, "newer console"},
    };
    for (const Case& c : cases) {
        const ReadBack back = ReadAll(c.bytes);
        EXPECT_FALSE(back.headerOk) << c.name;
        // A rejection must also explain itself, so the error text is checked for the expected
        // phrase.
        EXPECT_TRUE(back.error.contains(QLatin1String(c.says))) << c.name << ": " << back.error.toStdString();
    }
}

TEST(ReplayFormatTest, HostilePayloadsAreRefusedNotTrusted)
{
    struct Case
    {
        const char* name;
        QByteArray payload;
    };
    // Each payload is hand-built to declare more than it holds or to use values the codec does not
    // define. Decode must return false with a non-empty error for each of them, the empty payload
    // included.
    QByteArray manyPositions("\0\0", 2);
    manyPositions += char(ReplayEventKind::Positions);
    manyPositions += QByteArray("\0\x01\xFF\xFF\x03", 5); // session 1, count 65535
    QByteArray longText("\0\0", 2);
    longText += char(ReplayEventKind::Alert);
    longText += QByteArray("\0\0\xFF\xFF\x7F", 5); // text of 2 MB declared
    QByteArray bigUnpacked("\x01\0\xFF\xFF\xFF\xFF\x0F", 7);
    QByteArray unknownFlag("\x80\0", 2);
    QByteArray unknownKind("\0\0\x63\0\0", 5);
    const Case cases[] = {
        {"positions beyond the bytes", manyPositions},
        {"text beyond the cap", longText},
        {"unpacked size beyond the cap", bigUnpacked},
        {"unknown flag", unknownFlag},
        {"unknown kind", unknownKind},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        QList<ReplayEvent> out;
        QString error;
        EXPECT_FALSE(ReplayChunkCodec::Decode(c.payload, out, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(ReplayFormatTest, ChecksumIsCrc32)
{
    // 0xCBF43926 is the standard CRC-32 check value for the ASCII digits 1 to 9.
    EXPECT_EQ(ReplayFormat::Crc32(QByteArrayView("123456789")), 0xCBF43926u);
}

} // namespace
