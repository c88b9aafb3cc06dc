// Reading a day's session history over input size, for well-formed files and
// for the worst damage the reader resynchronises from.
//
// A time per byte that stays flat as the size grows is the linear cost the
// reader must keep; bytes per second are shown for every case.
//
// BM_SessionDay_Rows/N:        a file of N well-formed rows, as the console writes them.
// BM_SessionDay_OpenQuotes/N:  N lines that each open a quote and never close it:
//                              every line is reread by the records that started
//                              before it, up to the per-record line limit.
// BM_SessionDay_LongLine/N:    one damaged line of N bytes, then a row.
#include "protocol/TeamSessionCsvCodec.h"

#include <benchmark/benchmark.h>

namespace {

namespace Codec = TeamSessionCsvCodec;

TeamSessionRecord SampleRow(int i)
{
    TeamSessionRecord r;
    r.Date = QDate(2024, 5, 1);
    r.StartTime = QTime(10, 0, 0).addSecs(i);
    r.EndTime = r.StartTime.addSecs(900);
    r.DurationSeconds = 900;
    r.ContentName = QStringLiteral("DemoQuest");
    r.TeamId = QStringLiteral("team-%1").arg(i);
    r.TeamName = QStringLiteral("红队, \"%1\"").arg(i);
    r.PlayerCount = 4;
    r.PlayerNames = {QStringLiteral("小明"), QStringLiteral("Bo"), QStringLiteral("Cy"),
                     QStringLiteral("Di")};
    r.StagesReached = {QStringLiteral("Stage1"), QStringLiteral("Stage2"), QStringLiteral("Stage3")};
    r.End = TeamSessionEnd::Closed;
    r.LaunchParametersMatched = true;
    return r;
}

void Run(benchmark::State& state, const QByteArray& text)
{
    for (auto _ : state) {
        Codec::DecodedDay day = Codec::Decode(text);
        benchmark::DoNotOptimize(day);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size());
    state.counters["ns_per_byte"] =
        benchmark::Counter(static_cast<double>(text.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SessionDay_Rows(benchmark::State& state)
{
    QList<TeamSessionRecord> rows;
    for (int i = 0; i < state.range(0); ++i) {
        rows.append(SampleRow(i));
    }
    Run(state, Codec::EncodeFile(rows));
}
BENCHMARK(BM_SessionDay_Rows)->RangeMultiplier(10)->Range(100, 10'000);

void BM_SessionDay_OpenQuotes(benchmark::State& state)
{
    QByteArray text = Codec::FileStart();
    for (int i = 0; i < state.range(0); ++i) {
        text += "2024-05-01,10:00:00,\"open quote and more text on the line\r\n";
    }
    Run(state, text);
}
BENCHMARK(BM_SessionDay_OpenQuotes)->RangeMultiplier(10)->Range(100, 100'000);

void BM_SessionDay_LongLine(benchmark::State& state)
{
    QByteArray text =
        Codec::FileStart() + QByteArray(state.range(0), 'x') + "\r\n" + Codec::EncodeRow(SampleRow(0));
    Run(state, text);
}
BENCHMARK(BM_SessionDay_LongLine)->RangeMultiplier(10)->Range(1'000, 10'000'000);

} // namespace

BENCHMARK_MAIN();
