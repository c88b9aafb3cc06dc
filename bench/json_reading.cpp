// JSON reading cost over input size, ours next to the library's plain parse.
//
// Ours is JsonReading::Parse: the strict reader every file and headset line
// goes through (depth limit, last repeated member counts, nothing after the
// value, members kept in their order). Library is nlohmann's own parse of the
// same text into its plain document (nlohmann::json, members in a sorted
// tree) without any callback: the floor our checks add to. Its ordered
// document is no yardstick: it searches every earlier member on each insert.
// A time per item that stays flat as the size grows is the linear cost the
// reader must keep; bytes per second are shown for every case.
//
// BM_JsonRead_*/N:         a map file whose "ArcadePoly" has N points.
// BM_JsonHeadsetLine_*/N:  a headset line {"a":[{},{},...]} of N bytes.
// BM_JsonManyMembers_*/N:  one object of N members.
#include "protocol/JsonReading.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string MapFileText(std::int64_t points)
{
    std::string text = "{\"ArcadePoly\":[";
    for (std::int64_t i = 0; i < points; ++i) {
        text += "{\"x\":" + std::to_string(i % 1000) + ".25,\"y\":-" + std::to_string(i % 977) + ".5}";
        text += i + 1 < points ? "," : "";
    }
    text += "],\"LocatePoint\":{\"x\":1,\"y\":2}}";
    return text;
}

std::string HeadsetLineText(std::int64_t bytes)
{
    std::string text = "{\"a\":[";
    while (static_cast<std::int64_t>(text.size()) + 4 < bytes) {
        text += "{},";
    }
    text += "{}]}";
    return text;
}

std::string ManyMembersText(std::int64_t members)
{
    std::string text = "{";
    for (std::int64_t i = 0; i < members; ++i) {
        text += "\"member" + std::to_string(i) + "\":" + std::to_string(i);
        text += i + 1 < members ? "," : "";
    }
    text += "}";
    return text;
}

template <std::string (*MakeText)(std::int64_t)> void Ours(benchmark::State& state)
{
    const std::string text = MakeText(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(JsonReading::Parse(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <std::string (*MakeText)(std::int64_t)> void Library(benchmark::State& state)
{
    const std::string text = MakeText(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_JsonRead_Ours(benchmark::State& state)
{
    Ours<MapFileText>(state);
}
void BM_JsonRead_Library(benchmark::State& state)
{
    Library<MapFileText>(state);
}
void BM_JsonHeadsetLine_Ours(benchmark::State& state)
{
    Ours<HeadsetLineText>(state);
}
void BM_JsonHeadsetLine_Library(benchmark::State& state)
{
    Library<HeadsetLineText>(state);
}
void BM_JsonManyMembers_Ours(benchmark::State& state)
{
    Ours<ManyMembersText>(state);
}
void BM_JsonManyMembers_Library(benchmark::State& state)
{
    Library<ManyMembersText>(state);
}

BENCHMARK(BM_JsonRead_Ours)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonRead_Library)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonHeadsetLine_Ours)
    ->RangeMultiplier(4)
    ->Range(64 << 10, 4 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonHeadsetLine_Library)
    ->RangeMultiplier(4)
    ->Range(64 << 10, 4 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonManyMembers_Ours)
    ->RangeMultiplier(10)
    ->Range(1'000, 1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonManyMembers_Library)
    ->RangeMultiplier(10)
    ->Range(1'000, 1'000'000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
