// Throughput of the bridge receive path: cutting frames out of the TCP byte
// stream and decoding their SyncContentData bodies, against plain protobuf
// parsing of the same bodies. The _Ours/_Library pair is what
// bench/report.sh compares (goal: ours at least 0.9 of the library's rate).
#include "SampleSnapshot.h"
#include "messages.pb.h"
#include "protocol/ContentSnapshotCodec.h"
#include "protocol/FrameDecoder.h"
#include "protocol/FrameWriter.h"
#include "protocol/SyncMessageCodec.h"
#include "sync_received.pb.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTeams = 10;
constexpr int kPlayersPerTeam = 10;
constexpr int kFramesPerStream = 64;
// Typical TCP segment payload: reads rarely line up with frames.
constexpr qsizetype kReadSize = 1460;

QByteArray SnapshotBody(int sequence)
{
    return SampleSnapshotBody(sequence, kTeams, kPlayersPerTeam);
}

struct Stream
{
    std::vector<QByteArray> bodies;
    std::vector<QByteArray> reads;
    qsizetype bytes = 0;
};

const Stream& SnapshotStream()
{
    static const Stream stream = [] {
        Stream s;
        QByteArray wire;
        for (int i = 0; i < kFramesPerStream; ++i) {
            s.bodies.push_back(SnapshotBody(i));
            wire += FrameWriter::Build(501, 0, s.bodies.back());
        }
        s.bytes = wire.size();
        for (qsizetype at = 0; at < wire.size(); at += kReadSize) {
            s.reads.push_back(wire.mid(at, kReadSize));
        }
        return s;
    }();
    return stream;
}

void Report(benchmark::State& state, const Stream& stream)
{
    state.SetItemsProcessed(state.iterations() * kFramesPerStream);
    state.SetBytesProcessed(state.iterations() * stream.bytes);
    state.counters["body_bytes"] = static_cast<double>(stream.bodies.front().size());
}

// Framing alone: append each read and cut every complete frame.
void BM_FrameDecoder(benchmark::State& state)
{
    const Stream& stream = SnapshotStream();
    for (auto _ : state) {
        FrameDecoder decoder;
        MessageInfo frame;
        for (const QByteArray& read : stream.reads) {
            decoder.Append(read);
            while (decoder.Next(frame) == FrameDecoder::Status::Complete) {
                benchmark::DoNotOptimize(frame.Body.constData());
            }
        }
    }
    Report(state, stream);
}
BENCHMARK(BM_FrameDecoder);

// The console's receive path per frame, as the bridge client and the bridge
// session run it: reads land straight behind the kept bytes, each frame is
// cut into the one MessageInfo the client keeps for the stream, and its body
// is decoded into a shared snapshot.
void BM_BridgeSnapshot_Ours(benchmark::State& state)
{
    const Stream& stream = SnapshotStream();
    std::shared_ptr<ArenaPool> arenas = ArenaPool::Create();
    // The session keeps the newest snapshot until the next replaces it.
    std::shared_ptr<const ReceivedContentData> latest;
    for (auto _ : state) {
        FrameDecoder decoder;
        MessageInfo frame;
        for (const QByteArray& read : stream.reads) {
            decoder.AppendFrom(read.size(), [&read](char* at, qsizetype max) {
                const qsizetype n = std::min(max, read.size());
                std::memcpy(at, read.constData(), static_cast<std::size_t>(n));
                return n;
            });
            while (decoder.Next(frame) == FrameDecoder::Status::Complete) {
                latest = ContentSnapshotCodec::Decode(frame.Body, *arenas);
                benchmark::DoNotOptimize(latest.get());
            }
        }
    }
    Report(state, stream);
}
BENCHMARK(BM_BridgeSnapshot_Ours);

// The limit: plain protobuf parsing of the same bodies, nothing else.
void BM_BridgeSnapshot_Library(benchmark::State& state)
{
    const Stream& stream = SnapshotStream();
    for (auto _ : state) {
        for (const QByteArray& body : stream.bodies) {
            SyncContentData snapshot;
            benchmark::DoNotOptimize(
                snapshot.ParseFromArray(body.constData(), static_cast<int>(body.size())));
        }
    }
    Report(state, stream);
}
BENCHMARK(BM_BridgeSnapshot_Library);

} // namespace

BENCHMARK_MAIN();
